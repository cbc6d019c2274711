/*
 * Checks that zel::gui::drawImage leaves exactly the pixels JUCE's own Graphics::drawImage leaves,
 * and that zel::gui::copyImageRows takes some cases and refuses others. Each row of the Case table
 * renders the same noisy 64 x 48 target three times, each through a software renderer clipped to
 * the `window` rectangle list: once with JUCE, once with drawImage, and once with copyImageRows.
 * noise builds seeded images that mix opaque, clear and partly covered pixels, and samePixels
 * compares the results row by row. A refused copy must leave its target identical to the untouched
 * `before` image.
 */
#include "gui/framework/ImageBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace
{
/** Pixels of every kind the copy treats apart: opaque, clear, all zeros, partly covered, and
    clear with colour left in it (not premultiplied; JUCE blends it all the same). */
juce::Image noise(juce::Image::PixelFormat format, int w, int h, int seed)
{
    // The image is not cleared here because the loop writes every pixel.
    juce::Image image(format, w, h, false, juce::SoftwareImageType());
    // The fixed seed gives the same image on every run: 7 for the source and 11 for the target.
    juce::Random random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto r = (juce::uint8) random.nextInt(256), g = (juce::uint8) random.nextInt(256),
                       b = (juce::uint8) random.nextInt(256);
            juce::PixelARGB pixel(255, r, g, b);
            // For ARGB images the kind comes in bands three columns wide, shifted by one per row;
            // for example x = 4, y = 2 gives (1 + 2) % 5 = 3, a partly covered pixel. Kinds 0 and
            // 4, and every RGB pixel, stay opaque.
            switch (format == juce::Image::ARGB ? (x / 3 + y) % 5 : 0)
            {
                case 1: pixel = juce::PixelARGB(0, 0, 0, 0); break;
                case 2: pixel = juce::PixelARGB(0, r, g, b); break;
                case 3:
                {
                    // Alpha runs from 1 to 254, so the pixel is never fully clear or fully opaque.
                    // The colour is premultiplied, so r = 200 at alpha 128 stores 100.
                    const auto alpha = (juce::uint8) (1 + random.nextInt(254));
                    pixel = juce::PixelARGB(alpha, (juce::uint8) (r * alpha / 255), (juce::uint8) (g * alpha / 255),
                                            (juce::uint8) (b * alpha / 255));
                    break;
                }
                default: break;
            }
            // A 1 x 1 bitmap gives a pointer to this pixel in the image's own layout, whichever
            // format it has.
            const juce::Image::BitmapData data(image, x, y, 1, 1, juce::Image::BitmapData::writeOnly);
            // For RGB the set conversion drops the alpha.
            if (format == juce::Image::ARGB)
                reinterpret_cast<juce::PixelARGB*>(data.data)->set(pixel);
            else
                reinterpret_cast<juce::PixelRGB*>(data.data)->set(pixel);
        }
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b, std::string& where)
{
    // Both images must have the same size and format. Rows are compared separately so that any
    // padding past width times pixel stride is ignored.
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly), db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
        {
            where = "row " + std::to_string(y);
            // Only the first differing row is reported.
            return false;
        }
    return true;
}

struct Case
{
    const char* name;
    juce::Image::PixelFormat sourceFormat, targetFormat;
    juce::Rectangle<int> source;      // area of the 40 x 30 source drawn
    juce::Point<int> at;              // where its top left goes
    std::function<void(juce::Graphics&)> prepare; // what a paint does to the context before drawing
    bool rowsCopied;                  // whether the copy may do the drawing itself
};
} // namespace

// A window's repaint draws through a software renderer onto an ARGB image with a list of
// rectangles as its clip, moved to each component's origin and cut to its bounds. In every case
// the drawing must leave exactly the pixels JUCE's own drawing leaves, and the row copy must take
// the cases it is meant for and refuse, untouched, the others.
TEST(ImageBlit, DrawsWhatJuceDrawsAndCopiesRowsWhereItCan)
{
    // Used by cases that change nothing in the context before drawing.
    const auto nothing = [](juce::Graphics&) {};
    // The first nine cases expect the row copy to take the drawing; the last seven expect it to
    // refuse.
    const Case cases[] = {
        { "opaque source", juce::Image::RGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 5, 4 }, nothing, true },
        { "translucent source", juce::Image::ARGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 5, 4 }, nothing, true },
        { "area of the source", juce::Image::ARGB, juce::Image::ARGB, { 7, 3, 20, 17 }, { 30, 20 }, nothing, true },
        { "partly off the target", juce::Image::RGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { -11, 35 }, nothing, true },
        { "component origin and bounds", juce::Image::ARGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { -3, 2 },
          [](juce::Graphics& g) {
              // With origin (9, 6), the image's top left at (-3, 2) lands at (6, 8) on the target.
              // The clip is then cut to 31 x 22 in component coordinates.
              g.setOrigin(9, 6);
              g.reduceClipRegion(0, 0, 31, 22);
          },
          true },
        { "holes in the clip", juce::Image::RGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 2, 2 },
          [](juce::Graphics& g) {
              // Two exclusions split the rectangular clip into several pieces.
              g.excludeClipRegion({ 10, 10, 5, 30 });
              g.excludeClipRegion({ 0, 20, 60, 3 });
          },
          true },
        { "a fraction of a pixel JUCE rounds away", juce::Image::ARGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::translation(0.05f, 0.1f)); }, true },
        { "a fraction of a pixel rounded at low quality", juce::Image::RGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) {
              // This case combines a fractional translation with low resampling quality, and
              // expects the copy.
              g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
              g.addTransform(juce::AffineTransform::translation(0.7f, -0.6f));
          },
          true },
        { "nothing left to draw on", juce::Image::ARGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) { g.reduceClipRegion(100, 100, 5, 5); }, true },
        { "a fraction of a pixel JUCE interpolates", juce::Image::ARGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::translation(0.4f, 0.0f)); }, false },
        { "a scale", juce::Image::RGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(1.5f)); }, false },
        { "a path in the clip", juce::Image::RGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) {
              juce::Path round;
              round.addEllipse(0.0f, 0.0f, 40.0f, 30.0f);
              // An ellipse clip is not a list of rectangles, so this case expects refusal.
              g.reduceClipRegion(round);
          },
          false },
        { "an opacity", juce::Image::ARGB, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 },
          [](juce::Graphics& g) { g.setOpacity(0.5f); }, false },
        { "an RGB target", juce::Image::ARGB, juce::Image::RGB, { 0, 0, 40, 30 }, { 1, 1 }, nothing, false },
        { "an alpha-only source", juce::Image::SingleChannel, juce::Image::ARGB, { 0, 0, 40, 30 }, { 1, 1 }, nothing, false },
        { "an area outside the source", juce::Image::RGB, juce::Image::ARGB, { 30, 0, 20, 30 }, { 1, 1 }, nothing, false },
    };

    // The three rectangles leave gaps (rows 37 to 39, for example), and the third reaches the
    // target's bottom-right corner at (64, 48).
    juce::RectangleList<int> window;
    window.add({ 0, 0, 64, 20 });
    window.add({ 3, 20, 50, 17 });
    window.add({ 40, 40, 24, 8 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // noise writes only RGB or ARGB pixels, so the alpha-only source is a cleared image
        // instead.
        const auto source = c.sourceFormat == juce::Image::SingleChannel
                                ? juce::Image(juce::Image::SingleChannel, 40, 30, true, juce::SoftwareImageType())
                                : noise(c.sourceFormat, 40, 30, 7);
        const auto before = noise(c.targetFormat, 64, 48, 11);
        // Each render starts from its own copy of identical pixels.
        auto expected = before.createCopy(), actual = before.createCopy();
        const auto [sx, sy, sw, sh] = std::tuple(c.source.getX(), c.source.getY(), c.source.getWidth(), c.source.getHeight());
        {
            // The scope ends before the pixels are compared, so the Graphics and the renderer are
            // gone by then.
            juce::LowLevelGraphicsSoftwareRenderer context(expected, {}, window);
            juce::Graphics g(context);
            c.prepare(g);
            // Source and destination sizes are equal, so any scaling or offset comes only from
            // `prepare`.
            g.drawImage(source, c.at.x, c.at.y, sw, sh, sx, sy, sw, sh);
        }
        {
            juce::LowLevelGraphicsSoftwareRenderer context(actual, {}, window);
            juce::Graphics g(context);
            c.prepare(g);
            zel::gui::drawImage(g, source, c.at.x, c.at.y, sw, sh, sx, sy, sw, sh);
        }
        auto copy = before.createCopy();
        {
            juce::LowLevelGraphicsSoftwareRenderer context(copy, {}, window);
            juce::Graphics g(context);
            c.prepare(g);
            // The return value says whether the rows were copied, and it must match the case.
            EXPECT_EQ(zel::gui::copyImageRows(g, source, c.source, c.at), c.rowsCopied);
        }
        std::string at;
        // A refused copy must leave the target exactly as `before`.
        EXPECT_TRUE(samePixels(copy, c.rowsCopied ? expected : before, at))
            << (c.rowsCopied ? "the row copy differs from JUCE's drawing at " : "a refused copy drew at ") << at;
        std::string where;
        // drawImage must match JUCE in every case, whether or not rows are copied.
        EXPECT_TRUE(samePixels(actual, expected, where)) << "differs from JUCE's drawing at " << where;
    }
}
