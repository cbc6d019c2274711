// The texts the build draws into the artwork, read as the generator draws them: legible at 100 %
// (captions in 8 pt type, an 11 px font with capitals 7 to 8 px tall; everything else in a font
// of 10 px or more) and inside the box each is drawn in, so that larger type never runs over.

#include "Artwork.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using vorel::artwork::ArtworkText;

/** Every text of every artwork file at one size, by file name. */
std::map<std::string, std::vector<ArtworkText>> allTexts(const std::string& size)
{
    std::map<std::string, std::vector<ArtworkText>> texts;
    for (const auto& item : vorel::artwork::listArtwork())
        texts[item.name] = vorel::artwork::textsOf(item, size);
    return texts;
}
} // namespace

TEST(ArtworkText, CaptionsAt8PointAndBodyTextAt10PixelsAt100Percent)
{
    const auto texts = allTexts("x1");

    struct Case
    {
        const char* image;
        const char* text;
        float minimum; // font height in pixels at 100 %
    };
    const Case cases[] = {
        // Captions of the main window.
        { "bg", "INPUT", 11.0f },
        { "bg", "ATTACK", 11.0f },
        { "bg", "THRESHOLD", 11.0f },
        { "bg", "SINGLE", 11.0f },
        { "bg", "BYPASS", 11.0f },
        { "bg", "PRESET", 11.0f },
        // The options panel: its keys, the line under the product's name, the description.
        { "change_size_x1", "100%", 10.0f },
        { "change_size_x4", "200%", 10.0f },
        { "oversampling_off", "OFF", 10.0f },
        { "oversampling_8x", "8X", 10.0f },
        { "true_peak", "ON", 10.0f },
        { "settings_screen", "TRANSIENT SHAPER  \xc2\xb7  LIMITER  \xc2\xb7  CLIPPER", 10.0f },
        { "settings_screen", "ABOUT VOREL", 10.0f },
        { "settings_screen", "Shape attacks and tails per band,", 10.0f },
        // Meter scales, the bypass switch, the solo key.
        { "input_meter", "-60", 10.0f },
        { "output_meter", "-12", 10.0f },
        { "bypass_button", "OFF", 10.0f },
        { "solo_button", "S", 10.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.image) + ": " + juce::String::fromUTF8(c.text));
        ASSERT_EQ(texts.count(c.image), 1u);
        const ArtworkText* found = nullptr;
        for (const auto& text : texts.at(c.image))
            if (text.text == juce::String::fromUTF8(c.text))
                found = &text;
        ASSERT_NE(found, nullptr) << "the artwork carries this text";
        EXPECT_GE(found->pixelHeight, c.minimum);
    }

    // Nothing anywhere in the artwork is smaller, and nothing runs out of its box.
    for (const auto& [image, drawn] : texts)
        for (const auto& text : drawn)
        {
            SCOPED_TRACE(image + ": " + text.text.toStdString());
            EXPECT_GE(text.pixelHeight, 10.0f);
            EXPECT_LE(text.width, text.area.getWidth());
        }
}
