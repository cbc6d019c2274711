/*
 * A JUCE look-and-feel that draws labels, combo boxes, popup menus and slider value bubbles in the
 * fixed Colours palette. It uses one stored font. getFont resizes that font to getFontSize on each
 * call, and the combo box, popup menu and slider popup fonts all go through it. Corner size, font
 * size, outline thickness and thumb radius return zero here, so text height and outline widths
 * come from whatever these calls yield. The slider bubble goes below its slider unless the window
 * has too little room beneath it.
 */
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include "resources/Fonts.h"

namespace look_and_feel
{
using juce::Colour;

BaseLookAndFeel::BaseLookAndFeel() : font(vorel::resources::createPoppinsSemiBold())
{
    // Tooltips in the product's colours; the value bubble of a dragged slider draws its text in
    // the tooltip text colour too.
    setColour(juce::TooltipWindow::backgroundColourId, Colour(Colours::bubble));
    setColour(juce::TooltipWindow::textColourId, Colour(Colours::labelText));
    setColour(juce::TooltipWindow::outlineColourId, Colour(Colours::arrow));
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

float BaseLookAndFeel::getCornerSize()
{
    return 0.0f;
}

float BaseLookAndFeel::getFontSize()
{
    return 0.0f;
}

float BaseLookAndFeel::getOutlineThickness()
{
    return 0.0f;
}

juce::Font BaseLookAndFeel::getFont()
{
    // The stored font is overwritten on each call, so drawLabel, which reads the stored font
    // directly, uses the height from the latest getFont call.
    font = font.withPointHeight(getFontSize());
    return font;
}

void BaseLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    g.fillAll(label.findColour(juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        // Labels inside a combo box take the darker text colour; other labels take the label text
        // colour.
        const bool insideComboBox = label.findParentComponentOfClass<juce::ComboBox>() != nullptr;
        // Labels stay fully opaque when disabled; only the outline fades.
        g.setColour(Colour(insideComboBox ? Colours::text : Colours::labelText));
        g.setFont(font);

        const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
        // Allows as many lines as whole font heights fit, and at least one. Example: a 30 px area
        // with a 12 px font allows 2 lines.
        g.drawFittedText(label.getText(), area, label.getJustificationType(),
                         juce::jmax(1, (int) ((float) area.getHeight() / font.getHeight())),
                         label.getMinimumHorizontalScale());

        // A disabled parent also counts as disabled, so labels on a disabled group fade their
        // outline too.
        const bool disabled = ! label.isEnabled()
                              || (label.getParentComponent() != nullptr && ! label.getParentComponent()->isEnabled());
        g.setColour(label.findColour(juce::Label::outlineColourId).withMultipliedAlpha(disabled ? 0.5f : 1.0f));
    }
    else if (label.isEnabled())
    {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }

    g.drawRect(label.getLocalBounds());
}

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                   juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour(Colour(Colours::body));
    g.fillRect(0, 0, width, height);

    juce::Path arrow;
    // The drop arrow sits in the right tenth of the box. Example: at 200 x 30 its corners are
    // (180, 12), (190, 12) and (185, 18).
    arrow.addTriangle(0.9f * w, 0.4f * h, 0.95f * w, 0.4f * h, 0.925f * w, 0.6f * h);
    g.setColour(Colour(Colours::arrow));
    g.fillPath(arrow);

    // The half-pixel inset centres the stroke on pixel rows. jmax keeps the size from going
    // negative for boxes narrower than 1 px.
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), 5.0f,
                           getOutlineThickness());
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return getFont();
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(0, 0, box.getWidth(), box.getHeight());
    // The justification is reset and the label repainted only when it changed, which avoids a
    // repaint on every layout pass.
    if (label.getJustificationType() != juce::Justification(juce::Justification::centred))
    {
        label.setJustificationType(juce::Justification::centred);
        label.repaint();
    }
    label.setFont(getComboBoxFont(box));
}

void BaseLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    g.setColour(Colour(Colours::text));
    const auto labelFont = label.getLookAndFeel().getLabelFont(label);
    g.setFont(labelFont);

    // The label is moved to fill the box, so its bounds share the box's coordinates, and the text
    // is drawn into them directly.
    label.setBounds(0, 0, box.getWidth(), box.getHeight());
    if (label.getJustificationType() != juce::Justification(juce::Justification::centred))
        label.setJustificationType(juce::Justification::centred);

    const auto area = label.getBorderSize().subtractedFrom(label.getBounds());
    g.drawFittedText(box.getTextWhenNothingSelected(), area, label.getJustificationType(),
                     juce::jmax(1, (int) ((float) area.getHeight() / labelFont.getHeight())),
                     label.getMinimumHorizontalScale());
}

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(Colour(Colours::body));
    g.setColour(Colour(Colours::border));
    g.drawRect(0, 0, width, height);
}

void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced(5, 0);
        // Leaves the separator line just above mid-height. Example: a height of 10 removes
        // round(5) - 1 = 4 rows, and the line fills row 4. jmin keeps the removal within the
        // rectangle.
        r.removeFromTop(juce::jmin(r.getHeight(), juce::roundToInt((float) r.getHeight() * 0.5f) - 1));
        g.setColour(Colour(Colours::text));
        g.fillRect(r.removeFromTop(1));
        return;
    }

    const auto baseColour = textColour != nullptr ? *textColour : Colour(Colours::text);
    auto r = area.reduced(1);

    // Inactive items draw at half alpha. Highlighted items fill the row and switch to the label
    // text colour. All others use the caller's colour or the default text colour.
    if (! isActive)
        g.setColour(baseColour.withMultipliedAlpha(0.5f));
    else if (isHighlighted)
    {
        g.setColour(Colour(Colours::highlight));
        g.fillRect(r);
        g.setColour(Colour(Colours::labelText));
    }
    else
        g.setColour(baseColour);

    // The side margin is at most 5 px, and narrower on items under 100 px wide, at a twentieth of
    // the width.
    r.reduce(juce::jmin(5, area.getWidth() / 20), 0);

    auto itemFont = getPopupMenuFont();
    // Caps the font so the text height is the row height divided by 1.3. Example: a 26 px row
    // allows 20 px text.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (itemFont.getHeight() > maxFontHeight)
        itemFont.setHeight(maxFontHeight);
    g.setFont(itemFont);

    // The icon column is reserved even with no icon or tick, so the text of every item lines up.
    auto iconArea = r.removeFromLeft(juce::roundToInt(maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin(g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
        r.removeFromLeft(juce::roundToInt(maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A ticked item shows a dot.
        const auto diameter = 0.65f * itemFont.getHeight();
        g.fillEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        // The submenu chevron is sized from the unclamped menu font, so it does not shrink with
        // the text. It is drawn at the right edge of the space left for text.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath(x, halfH - arrowH * 0.5f);
        path.lineTo(x + arrowH * 0.6f, halfH);
        path.lineTo(x, halfH + arrowH * 0.5f);
        g.strokePath(path, juce::PathStrokeType(2.0f));
    }

    // Keeps 3 px between the text and the right edge or chevron.
    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = itemFont;
        shortcutFont.setHeight(shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        // The shortcut shares the text's rectangle but is right-aligned, at three quarters of the
        // item font height.
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void BaseLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 const juce::String& sectionName)
{
    g.setFont(getPopupMenuFont());
    g.setColour(Colour(Colours::header));
    // The header sits 12 px from the left. It is bottom-aligned within the top 80 % of its area,
    // which leaves a gap below it.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     juce::roundToInt((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return getFont();
}

void BaseLookAndFeel::drawPopupMenuUpDownArrow(juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto colour = Colour(Colours::bubble);

    // The fade runs from solid at mid-height to clear at the far edge: the bottom for the up
    // arrow, the top for the down arrow.
    g.setGradientFill(juce::ColourGradient(colour, 0.0f, h * 0.5f, colour.withAlpha(0.0f), 0.0f,
                                           isScrollUpArrow ? h : 0.0f, false));
    g.fillRect(1, 1, width - 2, height - 2);

    const auto hw = w * 0.5f;
    const auto arrowW = h * 0.3f;
    // The up arrow's base is at 0.6 of the height and its apex at 0.3; the down arrow is flipped.
    // The half width is 0.3 of the height.
    const auto y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const auto y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);

    juce::Path p;
    p.addTriangle(hw - arrowW, y1, hw + arrowW, y1, hw, y2);
    g.setColour(Colour(Colours::body));
    g.fillPath(p);
}

int BaseLookAndFeel::getSliderThumbRadius(juce::Slider&)
{
    return 0;
}

juce::Font BaseLookAndFeel::getSliderPopupFont(juce::Slider&)
{
    return getFont();
}

int BaseLookAndFeel::getSliderPopupPlacement(juce::Slider& slider)
{
    // Below the control, unless the window ends too close under it for the whole bubble (MIX
    // sits at the bottom edge): then above it. JUCE keeps the bubble 15 px from the control.
    constexpr int distance = 15;
    const auto* window = slider.getTopLevelComponent();
    if (window == &slider)
        return juce::BubbleComponent::below; // in no window yet
    const auto area = window->getLocalArea(&slider, slider.getLocalBounds());
    // The bubble height is estimated as 1.6 times the popup font height. Example: slider bottom
    // 580, window 600, font 14 gives 580 + 15 + 22 = 617 > 600, so the bubble goes above.
    const int bubbleHeight = juce::roundToInt(getSliderPopupFont(slider).getHeight() * 1.6f);
    return area.getBottom() + distance + bubbleHeight <= window->getHeight() ? juce::BubbleComponent::below
                                                                             : juce::BubbleComponent::above;
}

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The bubble may spread 3 px sideways beyond the body. It is drawn with corner size 10 and an
    // arrow base width of 0.
    p.addBubble(body, body.expanded(3.0f, 0.0f), tip, 10.0f, 0.0f);
    g.setColour(Colour(Colours::bubble));
    g.fillPath(p);
}
} // namespace look_and_feel
