#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace look_and_feel
{
/** The product's drawing of what JUCE's own components paint (combo box, popup menu, labels,
    the slider value bubble), in Poppins SemiBold, plus three metrics that depend on the editor
    size and that the product's own painting code reads. */
class BaseLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BaseLookAndFeel();
    ~BaseLookAndFeel() override;

    /** Corner radius of the rounded graph panels. */
    virtual float getCornerSize();
    /** Point size of the font in popup menus, the combo box and the value bubble. */
    virtual float getFontSize();
    /** Line width of the combo box outline. */
    virtual float getOutlineThickness();

    void drawLabel(juce::Graphics&, juce::Label&) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected(juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow(juce::Graphics&, int width, int height, bool isScrollUpArrow) override;

    int getSliderThumbRadius(juce::Slider&) override;
    juce::Font getSliderPopupFont(juce::Slider&) override;
    int getSliderPopupPlacement(juce::Slider&) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    /** The product font at getFontSize() points. The member is resized too, so drawLabel draws at
        the size of the last call. */
    juce::Font getFont();

    juce::Font font;

    /** The product's colours. Every text colour keeps a contrast of at least 4.5:1 against the
        surface it is drawn on (WCAG's figure for small text): the menus' and the combo box's
        text on the body, highlighted items on the highlight, section headers on the body, and
        the value bubble's and tooltips' text on their fill. */
    struct Colours
    {
        static constexpr juce::uint32 body = 0xff1c1e1d;
        static constexpr juce::uint32 border = 0x991c1e1d;
        static constexpr juce::uint32 text = 0xff8f958f;      // 5.5:1 on the body
        static constexpr juce::uint32 highlight = 0xff343836;
        static constexpr juce::uint32 labelText = 0xffc9cfca; // 7.5:1 on the highlight
        static constexpr juce::uint32 header = 0xff8f958f;    // section headers, on the body
        static constexpr juce::uint32 bubble = 0xff2c2e2c;    // value bubble, tooltip, scroll arrows
        static constexpr juce::uint32 arrow = 0xff363832;
    };
};

class LookAndFeel_x1 : public BaseLookAndFeel
{
public:
    float getCornerSize() override { return 14.0f; }
    float getFontSize() override { return 10.0f; }
    float getOutlineThickness() override { return 1.0f; }
};

class LookAndFeel_x2 : public BaseLookAndFeel
{
public:
    float getCornerSize() override { return 20.0f; }
    float getFontSize() override { return 14.0f; }
    float getOutlineThickness() override { return 2.0f; }
};

class LookAndFeel_x4 : public BaseLookAndFeel
{
public:
    float getCornerSize() override { return 25.0f; }
    float getFontSize() override { return 18.0f; }
    float getOutlineThickness() override { return 3.0f; }
};
} // namespace look_and_feel
