/*
 * Tests BaseLookAndFeel and its x1, x2 and x4 sizes by checking their metrics and what they draw.
 * pixelsOf finds the bounding box of opaque pixels near a colour, and maxTextAlpha reads the
 * highest alpha in a component snapshot. Together they check the embedded font, the bubble
 * placement, the combo box outline widths, disabled labels, the placeholder position, the tick
 * dot, and the text contrast on each surface.
 */
#include "gui/GuiTestSupport.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"
#include "resources/Fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace look_and_feel;
namespace tg = vorel::test::gui;

namespace
{
/** The bounding box of the pixels close to a colour, empty when there are none. */
juce::Rectangle<int> pixelsOf(const juce::Image& image, juce::Colour colour, int tolerance = 24)
{
    // The box stays empty until the first matching pixel.
    juce::Rectangle<int> box;
    bool found = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // A pixel matches only if it is opaque, each channel is within `tolerance`, and it
            // differs from the pixel at (0, 0), which is taken as background. A tolerance of 0
            // demands the exact colour.
            if (p.getAlpha() == 255 && std::abs(p.getRed() - colour.getRed()) <= tolerance
                && std::abs(p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(p.getBlue() - colour.getBlue()) <= tolerance && p != image.getPixelAt(0, 0))
            {
                // Each match widens the box to include it.
                box = found ? box.getUnion({ x, y, 1, 1 }) : juce::Rectangle<int>(x, y, 1, 1);
                found = true;
            }
        }
    return box;
}

float maxTextAlpha(juce::Component& component)
{
    const auto snapshot = component.createComponentSnapshot(component.getLocalBounds());
    float alpha = 0.0f;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            alpha = juce::jmax(alpha, snapshot.getPixelAt(x, y).getFloatAlpha());
    return alpha;
}
} // namespace

TEST(LookAndFeel, SizeMetrics)
{
    struct Case
    {
        // A base-class pointer lets the base and the three sizes share one array.
        std::shared_ptr<BaseLookAndFeel> lookAndFeel;
        float corner, font, outline;
    };
    // The base reports zero for every metric, and each larger size raises all three.
    const Case cases[] = {
        { std::make_shared<BaseLookAndFeel>(), 0.0f, 0.0f, 0.0f },
        { std::make_shared<LookAndFeel_x1>(), 14.0f, 10.0f, 1.0f },
        { std::make_shared<LookAndFeel_x2>(), 20.0f, 14.0f, 2.0f },
        { std::make_shared<LookAndFeel_x4>(), 25.0f, 18.0f, 3.0f },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(c.lookAndFeel->getCornerSize(), c.corner);
        EXPECT_EQ(c.lookAndFeel->getFontSize(), c.font);
        EXPECT_EQ(c.lookAndFeel->getOutlineThickness(), c.outline);
        // The base case has no font size, so the popup font check is skipped for it.
        if (c.font > 0.0f)
        {
            EXPECT_NEAR(c.lookAndFeel->getPopupMenuFont().getHeightInPoints(), c.font, 0.01f);
        }
    }
}

TEST(LookAndFeel, UsesTheEmbeddedPoppinsSemiBold)
{
    // This is the byte size of the embedded font data.
    EXPECT_EQ(vorel::resources::poppinsSemiBoldSize(), 155232);
    LookAndFeel_x1 lookAndFeel;
    EXPECT_TRUE(lookAndFeel.font.getTypefaceName().startsWith("Poppins")) << lookAndFeel.font.getTypefaceName();
    juce::Slider slider;
    EXPECT_EQ(lookAndFeel.getSliderPopupFont(slider).getTypefaceName(), lookAndFeel.font.getTypefaceName());
    EXPECT_EQ(lookAndFeel.getSliderThumbRadius(slider), 0);
    // Without a parent window, the bubble goes below.
    EXPECT_EQ(lookAndFeel.getSliderPopupPlacement(slider), juce::BubbleComponent::below);
    // In a window: below the control where the bubble fits under it, else above.
    juce::Component window;
    window.setSize(200, 200);
    window.addAndMakeVisible(slider);
    // In the 200 px window, a slider at top 20 has room underneath; at top 150 its bottom is at
    // 190, so the bubble goes above.
    for (const auto& [top, placement] : { std::pair { 20, juce::BubbleComponent::below }, std::pair { 150, juce::BubbleComponent::above } })
    {
        slider.setBounds(50, top, 40, 40);
        EXPECT_EQ(lookAndFeel.getSliderPopupPlacement(slider), placement) << top;
    }
}

TEST(LookAndFeel, ComboBoxOutlineWidthFollowsTheSize)
{
    // Draws into a cleared 100 x 30 image and reads the pixel at column x on the middle row.
    const auto outlineAt = [](BaseLookAndFeel& lookAndFeel, int x) {
        juce::ComboBox box;
        juce::Image image(juce::Image::ARGB, 100, 30, true);
        juce::Graphics g(image);
        lookAndFeel.drawComboBox(g, 100, 30, false, 0, 0, 100, 30, box);
        return image.getPixelAt(x, 15);
    };
    LookAndFeel_x1 x1;
    LookAndFeel_x4 x4;
    const juce::Colour outline(BaseLookAndFeel::Colours::arrow), body(BaseLookAndFeel::Colours::body);
    // At x1 only column 0 is outline. At x4 the test checks column 1 as outline and column 3 as
    // body, leaving column 2 unchecked.
    EXPECT_EQ(outlineAt(x1, 0), outline);
    EXPECT_EQ(outlineAt(x1, 1), body);
    EXPECT_EQ(outlineAt(x4, 1), outline);
    EXPECT_EQ(outlineAt(x4, 3), body);
}

TEST(LookAndFeel, DisabledLabelIsDrawnOpaque)
{
    LookAndFeel_x1 lookAndFeel;
    juce::Label label("label", "INTERFACE SIZE");
    label.setLookAndFeel(&lookAndFeel);
    label.setBounds(0, 0, 120, 20);

    // The enabled label must reach full alpha, and disabling it must not lower that.
    const float enabled = maxTextAlpha(label);
    label.setEnabled(false);
    EXPECT_EQ(maxTextAlpha(label), enabled);
    EXPECT_EQ(enabled, 1.0f);

    const auto snapshot = label.createComponentSnapshot(label.getLocalBounds());
    // The exact label text colour must appear, which rules out a faded or blended colour.
    EXPECT_FALSE(pixelsOf(snapshot, juce::Colour(BaseLookAndFeel::Colours::labelText), 0).isEmpty());
    // The look-and-feel is detached before the label and it go out of scope.
    label.setLookAndFeel(nullptr);
}

TEST(LookAndFeel, EmptyComboBoxShowsItsPlaceholderCentred)
{
    LookAndFeel_x2 lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel(&lookAndFeel);
    box.setBounds(0, 0, 240, 48);
    box.setTextWhenNothingSelected("NO PRESET");

    const auto snapshot = box.createComponentSnapshot(box.getLocalBounds());
    // The 240 x 48 box has its centre at (120, 24), and the text's box must be centred within 3 px
    // of it.
    const auto text = pixelsOf(snapshot, juce::Colour(BaseLookAndFeel::Colours::text), 0);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.getCentreX(), 120, 3);
    EXPECT_NEAR(text.getCentreY(), 24, 3);
    box.setLookAndFeel(nullptr);
}

TEST(LookAndFeel, TickedPopupItemShowsADot)
{
    LookAndFeel_x4 lookAndFeel;
    juce::Image image(juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g(image);
        // The flags mean not a separator, active, not highlighted, ticked, and no submenu.
        lookAndFeel.drawPopupMenuItem(g, { 0, 0, 200, 40 }, false, true, false, true, false, "Punchy Drums", {}, nullptr,
                                      nullptr);
    }
    // The icon column starts after the 1-pixel inset and the 5-pixel margin; its width is the
    // maximum font height (38 / 1.3, rounded).
    const juce::Rectangle<float> icon(6.0f, 1.0f, 29.0f, 38.0f);
    // The icon box centre (20.5, 20) becomes (20, 20) as integers.
    const auto centre = icon.getCentre().toInt();
    // The dot must cover its centre and a point r pixels away in each of the four directions.
    const int r = juce::roundToInt(0.65f * lookAndFeel.getPopupMenuFont().getHeight() * 0.3f);
    for (auto offset : { juce::Point<int>(0, 0), { -r, 0 }, { r, 0 }, { 0, -r }, { 0, r } })
        EXPECT_EQ(image.getPixelAt(centre.x + offset.x, centre.y + offset.y), juce::Colour(BaseLookAndFeel::Colours::text))
            << offset.toString();
}

TEST(LookAndFeel, EveryTextColourReadsAtLeast4Point5To1OnItsSurface)
{
    // This pins down the contrast formula against a known pair before it is trusted for the cases
    // below.
    EXPECT_NEAR(tg::contrast(juce::Colour(0xff585d5a), juce::Colour(0xff1c1e1d)), 2.5, 0.05) << "the formula, on the old menu text";

    LookAndFeel_x1 lookAndFeel;
    using C = BaseLookAndFeel::Colours;
    struct Case
    {
        const char* what;
        juce::Colour text, surface;
    };
    const Case cases[] = {
        { "menu and combo box text", juce::Colour(C::text), juce::Colour(C::body) },
        { "highlighted menu item", juce::Colour(C::labelText), juce::Colour(C::highlight) },
        { "menu section header", juce::Colour(C::header), juce::Colour(C::body) },
        { "tooltip", lookAndFeel.findColour(juce::TooltipWindow::textColourId),
          lookAndFeel.findColour(juce::TooltipWindow::backgroundColourId) },
        { "slider value bubble", lookAndFeel.findColour(juce::TooltipWindow::textColourId), juce::Colour(C::bubble) },
    };
    for (const auto& c : cases)
        EXPECT_GE(tg::contrast(c.text, c.surface), 4.5) << c.what;
}
