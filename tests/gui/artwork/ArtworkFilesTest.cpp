/*
 * Checks the artwork in the shared data folder against the layout. Every image named by a control
 * in allScreens must load at each of the three sizes, with the size imageSizeFor gives and a frame
 * arrangement that matches its Strip kind. Further tests check that TRUE PEAK shares its off
 * frames with the oversampling OFF key, that the background is opaque, and that the gallery render
 * and the screenshot command produce window-sized images. framesDiffer and framesDifferAcross
 * compare blocks of pixels, so a strip whose frames are copies of each other fails. All of it
 * assumes the build has already drawn the artwork into getSharedDataFolder.
 */
#include "cli/CommandLine.h"
#include "cli/Screenshot.h"
#include "core/DataFolders.h"
#include "gui/framework/ComponentDefinition.h"
#include "gui/layout/Layout.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace gui::layout;

namespace
{
const char* const sizes[] = { "x1", "x2", "x4" };

// Builds GUI/Black/<size>/<name>.png under the shared data folder without checking that it exists;
// the callers assert on the loaded result.
juce::File artworkFile(const std::string& size, std::string_view name)
{
    return getSharedDataFolder().getChildFile("GUI/Black").getChildFile(size).getChildFile(std::string(name) + ".png");
}

// Compares two blocks of one image, both taken at a's width and height, and stops at the first
// pixel that differs. True means the two frames are not identical. Both rectangles must lie inside
// the image.
bool framesDiffer(const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (image.getPixelAt(a.getX() + x, a.getY() + y) != image.getPixelAt(b.getX() + x, b.getY() + y))
                return true;
    return false;
}

// Compares the same columns [x0, x0 + w) over rows 0 to h - 1 of two images, so one frame of a
// strip is checked against the same frame of another strip.
bool framesDifferAcross(const juce::Image& a, const juce::Image& b, int x0, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}
} // namespace

// The build draws the artwork into the build tree's shared data folder, where the test program
// finds it as the plug-in finds it in its bundle.
TEST(Artwork, EveryImageOfEveryScreenDecodesWithTheGeometryItsControlReads)
{
    for (auto screen : allScreens)
        for (auto& control : screen)
        {
            // Controls with no image name have no file to check.
            if (control.image.empty())
                continue;
            for (const std::string size : sizes)
            {
                SCOPED_TRACE(std::string(control.id) + " " + size);
                const auto file = artworkFile(size, control.image);
                ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
                const auto image = juce::ImageFileFormat::loadFrom(file);
                ASSERT_TRUE(image.isValid());

                // r is the control's own bounds at this size. The frame checks below measure
                // against r, while expected describes the whole image file.
                const auto r = control.bounds.at(size);
                const auto expected = imageSizeFor(control, size);
                EXPECT_EQ(image.getWidth(), expected.width);
                EXPECT_EQ(image.getHeight(), expected.height);

                switch (control.strip)
                {
                    // Integer division means the height must hold knobFrames whole squares: a 60
                    // px wide knob needs a height of 60 * knobFrames. Comparing the first frame
                    // with the second and with the last catches strips whose frames repeat.
                    case Strip::knob:
                        // Square frames stacked, as many as the knob reads: height / width.
                        EXPECT_EQ(image.getHeight() / image.getWidth(), knobFrames);
                        EXPECT_EQ(image.getWidth(), r.width);
                        EXPECT_TRUE(framesDiffer(image, { 0, 0, r.width, r.width }, { 0, r.width, r.width, r.width }));
                        EXPECT_TRUE(framesDiffer(image, { 0, 0, r.width, r.width },
                                                 { 0, (knobFrames - 1) * r.width, r.width, r.width }));
                        break;
                    case Strip::linearSlider:
                    case Strip::meter:
                    {
                        // Frames side by side, each as wide as the control, as high as the control.
                        const int frames = image.getWidth() / r.width;
                        EXPECT_EQ(image.getWidth() % r.width, 0);
                        EXPECT_EQ(image.getHeight(), r.height);
                        if (control.strip == Strip::meter)
                        {
                            // The meter must have at least one frame past meterTopFrame, and that
                            // first over frame must look different from the 0 dB frame.
                            EXPECT_GT(frames, meterTopFrame + 1); // frames above 0 dB for overs
                            EXPECT_TRUE(framesDiffer(image, { meterTopFrame * r.width, 0, r.width, r.height },
                                                     { (meterTopFrame + 1) * r.width, 0, r.width, r.height }));
                        }
                        EXPECT_TRUE(framesDiffer(image, { 0, 0, r.width, r.height },
                                                 { (frames - 1) * r.width, 0, r.width, r.height }));
                        break;
                    }
                    case Strip::threeFrames:
                    case Strip::twoFrames:
                        // Buttons draw one frame at its own size: the control's size.
                        EXPECT_EQ(image.getWidth() / expected.frames, r.width);
                        EXPECT_EQ(image.getHeight(), r.height);
                        EXPECT_TRUE(framesDiffer(image, { 0, 0, r.width, r.height },
                                                 { (expected.frames - 1) * r.width, 0, r.width, r.height }));
                        break;
                    case Strip::grid:
                        // A grid holds two by two frames, each control-sized; only the two top
                        // frames are compared with each other.
                        EXPECT_EQ(image.getWidth() / 2, r.width);
                        EXPECT_EQ(image.getHeight() / 2, r.height);
                        EXPECT_TRUE(framesDiffer(image, { 0, 0, r.width, r.height }, { r.width, 0, r.width, r.height }));
                        break;
                    case Strip::picture:
                        EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(r.width, r.height));
                        break;
                    case Strip::thumb:
                        EXPECT_EQ(image.getHeight(), r.height);
                        // A thumb is as tall as its track but must be narrower than a tenth of the
                        // track's width.
                        EXPECT_LT(image.getWidth(), r.width / 10);
                        break;
                    case Strip::line:
                        EXPECT_EQ(image.getWidth(), r.width);
                        // The pixel at the middle of the top row must be almost opaque.
                        EXPECT_GT(image.getPixelAt(r.width / 2, 0).getAlpha(), 200); // the line is on the top row
                        break;
                    case Strip::none: break;
                }
            }
        }
}

TEST(Artwork, SwitchesReadTheirState)
{
    // TRUE PEAK reads OFF until it is on, as the oversampling's OFF key reads (same key, same
    // size): its off frames are that key's, its on frame is not.
    for (const std::string size : sizes)
    {
        SCOPED_TRACE(size);
        const auto truePeak = juce::ImageFileFormat::loadFrom(artworkFile(size, "true_peak"));
        const auto off = juce::ImageFileFormat::loadFrom(artworkFile(size, "oversampling_off"));
        ASSERT_TRUE(truePeak.isValid() && off.isValid());
        ASSERT_EQ(truePeak.getBounds(), off.getBounds());
        // Each strip is split into three equal frames: frames 0 and 1 must match the OFF key pixel
        // for pixel, and frame 2 must not.
        const int w = truePeak.getWidth() / 3, h = truePeak.getHeight();
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_FALSE(framesDifferAcross(truePeak, off, frame * w, w, h)) << "frame " << frame;
        EXPECT_TRUE(framesDifferAcross(truePeak, off, 2 * w, w, h)) << "the on frame";
    }
}

TEST(Artwork, WindowBackgroundIsOpaqueAtEverySize)
{
    for (const std::string size : sizes)
    {
        const auto image = zel::components::loadArtwork(getSharedDataFolder(), "GUI/", "Black", size, "bg");
        ASSERT_TRUE(image.isValid()) << size;
        // Only an image with an alpha channel can fail here, and then only if its bottom-centre
        // pixel is not fully opaque.
        EXPECT_FALSE(image.hasAlphaChannel() && image.getPixelAt(image.getWidth() / 2, image.getHeight() - 1).getAlpha() < 255);
    }
}

TEST(Artwork, GalleryShowsTheWindowWithItsControls)
{
    for (const std::string size : sizes)
    {
        SCOPED_TRACE(size);
        const auto gallery = vorel::cli::renderGallery(size, getSharedDataFolder());
        ASSERT_TRUE(gallery.isValid());
        const auto window = find("VorelAudioProcessorEditor")->bounds.at(size);
        EXPECT_EQ(gallery.getWidth(), window.width);
        // The gallery must be taller than the window alone, while its width matches the window's
        // width exactly.
        EXPECT_GT(gallery.getHeight(), window.height);

        // The mix knob's pointer and ring are drawn over the background.
        const auto background = zel::components::loadArtwork(getSharedDataFolder(), "GUI/", "Black", size, "bg");
        const auto mix = find("dryWetGlobal_DryWetValue")->bounds.at(size);
        int changed = 0;
        // Samples every second pixel in each direction, about a quarter of the area. The threshold
        // of w * h / 16 therefore asks that roughly a quarter of the samples differ from the
        // background: an 80 x 80 knob gives 1600 samples and a threshold of 400.
        for (int y = mix.y; y < mix.bottom(); y += 2)
            for (int x = mix.x; x < mix.right(); x += 2)
                changed += gallery.getPixelAt(x, y) != background.getPixelAt(x, y) ? 1 : 0;
        EXPECT_GT(changed, mix.width * mix.height / 16);
    }

    // A folder without artwork must give a null image rather than a partial render.
    EXPECT_TRUE(vorel::cli::renderGallery("x1", juce::File::getSpecialLocation(juce::File::tempDirectory)
                                                     .getChildFile("no-artwork-here"))
                    .isNull());
}

TEST(Artwork, ScreenshotCommandWritesTheGalleryOrExplainsItsArguments)
{
    vorel::test::TemporaryFolder folder;
    const auto png = folder.folder.getChildFile("gallery.png");

    std::ostringstream out, err;
    // On success the command returns 0 and writes the x2 gallery, which must be 1431 px wide.
    EXPECT_EQ(vorel::cli::run({ "screenshot", "--size", "x2", png.getFullPathName() }, out, err), 0) << err.str();
    const auto image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1431);

    // The three bad argument sets are: no output file, an unknown size x3, and two output files.
    // Each must return 2 and explain the problem on err.
    for (const juce::StringArray& bad : { juce::StringArray { "screenshot" }, juce::StringArray { "screenshot", "--size", "x3", "a.png" },
                                          juce::StringArray { "screenshot", "a.png", "b.png" } })
    {
        std::ostringstream badOut, badErr;
        EXPECT_EQ(vorel::cli::run(bad, badOut, badErr), 2) << bad.joinIntoString(" ");
        EXPECT_FALSE(badErr.str().empty());
    }
}
