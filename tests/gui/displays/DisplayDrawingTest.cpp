#include "core/VorelAudioProcessor.h"
#include "gui/displays/Backdrop.h"
#include "gui/displays/LevelMeter.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/WaveformGraph.h"
#include "gui/framework/GUIDefinitionBase.h"
#include "gui/layout/Layout.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int width = 300, height = 120;

/** An envelope shown `span` points wide, after 2 * span points, point i spanning ranges(i), drawn
    into a transparent picture. */
template <typename Ranges>
juce::Image drawEnvelope(int span, Ranges&& ranges)
{
    components::AudioVisualizer envelope(2 * span, 1);
    envelope.setVisibleSpan(span);
    envelope.colour = juce::Colours::white;
    for (int i = 0; i < 2 * span; ++i)
        envelope.appendPoint(ranges(i));
    envelope.setSize(width, height);

    juce::Image picture(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readWrite);
    envelope.render(pixels);
    return picture;
}

/** A redrawn picture against a fresh drawing of the same data: how many pixels differ from it,
    and how many changed since the picture before yet lie outside the areas asked to be repainted. */
struct RedrawCheck
{
    int differing = 0, outside = 0;
};

RedrawCheck checkRedraw(const juce::Image& before, const juce::Image& after, const juce::Image& fresh,
                        const juce::RectangleList<int>& requested)
{
    RedrawCheck check;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
        {
            check.differing += after.getPixelAt(x, y) != fresh.getPixelAt(x, y) ? 1 : 0;
            check.outside += after.getPixelAt(x, y) != before.getPixelAt(x, y) && ! requested.containsPoint(x, y) ? 1 : 0;
        }
    return check;
}

/** How much of each column a picture covers, in pixels (alpha summed down the column). */
std::vector<double> inkPerColumn(const juce::Image& picture)
{
    std::vector<double> ink((size_t) picture.getWidth(), 0.0);
    for (int x = 0; x < picture.getWidth(); ++x)
        for (int y = 0; y < picture.getHeight(); ++y)
            ink[(size_t) x] += picture.getPixelAt(x, y).getFloatAlpha();
    return ink;
}
} // namespace

TEST(WaveformDrawing, EnvelopeCoversItsRangeAndNothingElse)
{
    struct Case
    {
        const char* name;
        float low, high;
    };
    // y = 50 % - 40 % of the height times the value: a range maps to whole rows at this height.
    const Case cases[] = { { "symmetric", -0.5f, 0.5f }, { "above the middle", 0.25f, 0.75f }, { "full scale", -1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        const auto picture = drawEnvelope(100, [&](int) { return juce::Range<float>(c.low, c.high); });
        const float top = 0.5f * height - 0.4f * height * c.high, bottom = 0.5f * height - 0.4f * height * c.low;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
            {
                const float alpha = picture.getPixelAt(x, y).getFloatAlpha();
                if ((float) y >= top && (float) y + 1.0f <= bottom)
                {
                    ASSERT_FLOAT_EQ(alpha, 1.0f) << c.name << " inside at " << x << "," << y;
                }
                else if ((float) y + 1.0f <= top || (float) y >= bottom)
                {
                    ASSERT_FLOAT_EQ(alpha, 0.0f) << c.name << " outside at " << x << "," << y;
                }
            }
    }
}

TEST(WaveformDrawing, SilenceIsAOnePixelLine)
{
    const auto picture = drawEnvelope(100, [](int) { return juce::Range<float>(-0.0005f, 0.0005f); });
    for (int x = 0; x < width; x += 37)
    {
        int strong = 0;
        double ink = 0.0;
        for (int y = 0; y < height; ++y)
        {
            const float alpha = picture.getPixelAt(x, y).getFloatAlpha();
            ink += alpha;
            strong += alpha > 0.9f ? 1 : 0;
        }
        EXPECT_EQ(strong, 1) << x;
        EXPECT_NEAR(ink, 1.0, 0.02) << x;
    }
}

// The envelope used to be filled as a path; the column drawing must put the same ink where the
// path fill put it, whether several points share a column or a point spans several columns.
TEST(WaveformDrawing, InkMatchesAPathFillOfTheSamePolygon)
{
    for (const int points : { 2048, 512, 97 })
    {
        juce::Random random(points);
        std::vector<juce::Range<float>> ranges;
        for (int i = 0; i < 2 * points; ++i)
        {
            const float centre = 0.6f * std::sin((float) i * 0.05f) + 0.2f * (random.nextFloat() - 0.5f);
            const float spread = 0.02f + 0.3f * random.nextFloat();
            ranges.emplace_back(centre - spread, centre + spread);
        }
        const auto drawn = drawEnvelope(points, [&](int i) { return ranges[(size_t) i]; });

        // Point i lies at i / pointsPerColumn columns from the start; the picture ends with the
        // newest column all of whose points have arrived.
        const double pointsPerColumn = (double) points / width;
        const auto first = components::AudioVisualizer::newestCompleteColumn(2 * points, pointsPerColumn) - width + 1;
        juce::Path polygon;
        polygon.startNewSubPath(0.0f, -ranges[0].getEnd());
        for (int i = 1; i < 2 * points; ++i)
            polygon.lineTo((float) i, -ranges[(size_t) i].getEnd());
        for (int i = 2 * points - 1; i >= 0; --i)
            polygon.lineTo((float) i, -ranges[(size_t) i].getStart());
        polygon.closeSubPath();
        juce::Image filled(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g(filled);
            g.setColour(juce::Colours::white);
            g.fillPath(polygon, juce::AffineTransform::scale((float) (1.0 / pointsPerColumn), 0.4f * height)
                                    .translated((float) -first, 0.5f * height));
        }

        const auto ours = inkPerColumn(drawn), reference = inkPerColumn(filled);
        double total = 0.0, referenceTotal = 0.0;
        for (int x = 0; x < width; ++x)
        {
            EXPECT_NEAR(ours[(size_t) x], reference[(size_t) x], 1.5) << points << " points, column " << x;
            total += ours[(size_t) x];
            referenceTotal += reference[(size_t) x];
        }
        EXPECT_NEAR(total / referenceTotal, 1.0, 0.03) << points << " points";
    }
}

TEST(LevelMeterDrawing, RepaintAreaCoversEveryPixelThatChanges)
{
    VorelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto definition = dynamic_cast<gui::definitions::GuiDefinitionMasterComponent&>(*editor).getGuiDefinition();
    auto meter = definition->getComponent<zel::components::LevelMeter>("gainInput_LeftVolume");
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(meter->image.isValid()) << "the meter artwork is missing";
    meter->stopTimer();

    auto pictureAt = [&](double level) {
        meter->currentLevel = level;
        const int frame = meter->frameIndex();
        return std::make_pair(frame, meter->createComponentSnapshot(meter->getLocalBounds(), true, 1.0f));
    };
    const std::pair<double, double> moves[] = { { 0.0, 0.5 }, { 0.5, 0.05 }, { 0.02, 0.9 }, { 0.9, 0.89 }, { 0.3, 1.5 } };
    for (const auto& [fromLevel, toLevel] : moves)
    {
        const auto [from, before] = pictureAt(fromLevel);
        const auto [to, after] = pictureAt(toLevel);
        const auto area = meter->changedArea(from, to);
        int changed = 0;
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
                {
                    ++changed;
                    ASSERT_TRUE(area.contains(x, y)) << "frame " << from << " -> " << to << " changes " << x << "," << y
                                                     << " outside " << area.toString();
                }
        if (from != to)
        {
            EXPECT_GT(changed, 0) << from << " -> " << to;
        }
    }
}

// The graphs are opaque so the window's background is not drawn under them at every redraw; their
// rounded corners must still show that background, not black.
TEST(GraphDrawing, RoundedCornersShowTheWindowBehindThem)
{
    for (const char* state : { "singleBand", "multiBand_1" })
    {
        VorelAudioProcessor processor;
        vorel::test::setParameter(processor, "Single/Multi", std::string(state) == "singleBand" ? 1.0f : 0.0f);
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        auto definition = dynamic_cast<gui::definitions::GuiDefinitionMasterComponent&>(*editor).getGuiDefinition();
        definition->setKeys(definition->colorMode, "x1", state);
        auto* backdrop = dynamic_cast<zel::components::CustomImage*>(editor.get());
        ASSERT_NE(backdrop, nullptr);
        ASSERT_TRUE(backdrop->image.isValid());

        const auto window = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        std::vector<juce::Point<int>> corners;
        const auto waveform = definition->getComponent<juce::Component>("waveformRenderer_waveform");
        ASSERT_NE(waveform, nullptr);
        const auto graph = editor->getLocalArea(waveform.get(), waveform->getLocalBounds());
        corners.push_back(graph.getTopLeft());
        corners.push_back(graph.getTopRight().translated(-1, 0));
        if (std::string(state) == "singleBand")
            corners.push_back(graph.getBottomLeft().translated(0, -1));
        else
        {
            const auto spectrum = definition->getComponent<juce::Component>("vorelChain_Spectrum");
            ASSERT_NE(spectrum, nullptr);
            const auto lower = editor->getLocalArea(spectrum.get(), spectrum->getLocalBounds());
            corners.push_back(lower.getBottomLeft().translated(0, -1));
            corners.push_back(lower.getBottomRight().translated(-1, -1));
        }
        for (const auto corner : corners)
        {
            const auto shown = window.getPixelAt(corner.x, corner.y), behind = backdrop->image.getPixelAt(corner.x, corner.y);
            EXPECT_NEAR(shown.getRed(), behind.getRed(), 2) << state << " " << corner.toString();
            EXPECT_NEAR(shown.getGreen(), behind.getGreen(), 2) << state << " " << corner.toString();
            EXPECT_NEAR(shown.getBlue(), behind.getBlue(), 2) << state << " " << corner.toString();
        }
    }
}

TEST(WaveformDrawing, GraphShowsTheCentreLineBeforeAnyAudio)
{
    components::WaveformGraph graph(nullptr, {});
    graph.setWaveformState("singleBand");
    graph.setSize(400, 200);
    const auto picture = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
    int lit = 0;
    for (int x = 20; x < 380; x += 10)
        for (int y = 95; y < 105; ++y)
            lit += picture.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_EQ(lit, 36);
}

// The graph scrolls its picture, draws only the columns that arrived since the last redraw and asks
// for the repaint of the rows its envelopes touched before or touch now. After any run of redraws,
// zooms included, it must show exactly what a graph drawing everything at once shows, and every
// pixel that changed must lie in the areas it asked to repaint.
/** What a waveform graph shows, drawn at once the plain way: the background, the grid's lines,
    then each envelope over the whole width. The rounded corners are left out (black). */
juce::Image drawnAtOnce(const components::WaveformGraph& graph)
{
    const int w = graph.getWidth(), h = graph.getHeight();
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff0a0a0a));
        g.setColour(juce::Colour(0xff272727));
        for (int i = 1; i < 10; ++i)
        {
            g.fillRect(i * w / 10, 0, 1, h);
            g.fillRect(0, i * h / 10, w, 1);
        }
    }
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
        graph.inputEnvelope->render(pixels);
        graph.outputEnvelope->render(pixels);
    }
    for (const auto& corner : components::cornerSquares(w, h, 14.0f, true, true))
        image.clear(corner, juce::Colours::black);
    return image;
}

TEST(WaveformDrawing, ScrollingShowsWhatAFreshDrawingShows)
{
    juce::Random random(7);
    std::vector<float> input, output;
    auto graphOf = [](int span) {
        auto graph = std::make_unique<components::WaveformGraph>(nullptr, std::function<void(bool)> {});
        graph->stopTimer();
        graph->setWaveformState("singleBand");
        graph->setSize(333, 150);
        graph->inputEnvelope->setVisibleSpan(span);
        graph->outputEnvelope->setVisibleSpan(span);
        return graph;
    };
    // The rounded corners show the window behind the graph: left out of the comparison.
    auto picture = [](components::WaveformGraph& graph) {
        auto shown = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
        for (const auto& corner : components::cornerSquares(graph.getWidth(), graph.getHeight(), 14.0f, true, true))
            shown.clear(corner, juce::Colours::black);
        return shown;
    };

    auto scrolling = graphOf(1024);
    auto before = picture(*scrolling);
    int span = 1024;
    // Chunk sizes from less than a column to more than the whole width, and two zooms.
    for (const int chunk : { 50, 96 * 3, 7, 96 * 40, 96 * 700, 1000, 96 * 2500, 5, 96 * 90 })
    {
        std::vector<float> in((size_t) chunk), out((size_t) chunk);
        for (int i = 0; i < chunk; ++i)
        {
            const float loudness = 0.5f + 0.5f * std::sin((float) (input.size() + (size_t) i) * 0.0003f);
            in[(size_t) i] = loudness * (2.0f * random.nextFloat() - 1.0f);
            out[(size_t) i] = 0.7f * in[(size_t) i];
        }
        input.insert(input.end(), in.begin(), in.end());
        output.insert(output.end(), out.begin(), out.end());
        scrolling->inputEnvelope->push({ in });
        scrolling->outputEnvelope->push({ out });
        if (chunk == 96 * 700 || chunk == 5)
        {
            span = chunk == 5 ? 2048 : 300;
            scrolling->inputEnvelope->setVisibleSpan(span);
            scrolling->outputEnvelope->setVisibleSpan(span);
        }
        scrolling->advance();
        const auto requested = scrolling->requestedRepaints;
        const auto shown = picture(*scrolling);

        auto fresh = graphOf(span);
        fresh->inputEnvelope->push({ input });
        fresh->outputEnvelope->push({ output });
        const auto [differing, outside] = checkRedraw(before, shown, drawnAtOnce(*fresh), requested);
        ASSERT_EQ(differing, 0) << "after " << input.size() << " samples, span " << span;
        ASSERT_EQ(outside, 0) << "after " << input.size() << " samples: changed pixels outside the repainted areas";
        before = shown;
    }
}

// The spectrum keeps its picture and draws again only the rows where the curve was or now is, and
// asks for the repaint of strips around them. After each frame the picture must be exactly what a
// fresh drawing of the same values shows, and every pixel that changed must lie in those strips.
TEST(SpectrumDrawing, RedrawingWhereTheCurveMovedShowsWhatAFreshDrawingShows)
{
    auto graphOf = [] {
        auto graph = std::make_unique<components::SpectrumGraph>(nullptr);
        graph->stopTimer();
        graph->setSize(617, 171);
        graph->setActiveSegment(1);
        return graph;
    };
    auto picture = [](components::SpectrumGraph& graph) { return graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f); };

    juce::Random random(11);
    auto shape = [&](float loudness, float roughness) {
        std::array<float, components::SpectrumGraph::points> values {};
        for (size_t i = 0; i < values.size(); ++i)
        {
            const float tilt = 1.0f - 0.5f * (float) i / (float) values.size();
            values[i] = juce::jlimit(0.0f, 1.0f, loudness * tilt + roughness * (random.nextFloat() - 0.5f));
        }
        return values;
    };
    struct Frame
    {
        const char* name;
        float loudness, roughness;
    };
    const Frame frames[] = { { "hit", 0.9f, 0.2f },     { "decay", 0.7f, 0.2f },   { "same again", 0.7f, 0.0f },
                             { "quiet", 0.2f, 0.05f }, { "silence", 0.0f, 0.0f }, { "full", 1.0f, 0.0f },
                             { "rough", 0.5f, 0.8f } };

    auto graph = graphOf();
    auto before = picture(*graph);
    for (const auto& frame : frames)
    {
        graph->displayValues = shape(frame.loudness, frame.roughness);
        graph->showFrame();
        const auto requested = graph->requestedRepaints;
        const auto after = picture(*graph);

        auto fresh = graphOf();
        fresh->displayValues = graph->displayValues;
        const auto [differing, outside] = checkRedraw(before, after, picture(*fresh), requested);
        EXPECT_EQ(differing, 0) << frame.name;
        EXPECT_EQ(outside, 0) << frame.name << ": changed pixels outside the repainted strips";
        before = after;
    }
}

// Both envelopes share the picture's columns. When one queue dropped blocks the other kept, the
// envelope behind must be brought level, or the two would be drawn at different times for good.
TEST(WaveformDrawing, EnvelopesThatLostDifferentAudioAreBroughtBackInStep)
{
    auto queue = std::make_shared<services::WaveformBufferQueueService>();
    components::WaveformGraph graph(queue, {});
    graph.stopTimer();
    juce::AudioBuffer<float> block(1, services::WaveformBufferQueueService::maxBlockSamples);
    block.clear();
    block.setSample(0, 10, 0.5f);

    struct Case
    {
        const char* name;
        int inputBlocks, outputBlocks;
        bool level; // expected to end with equal counts
    };
    const Case cases[] = { { "one block apart: normal", 2, 1, false },
                           { "output dropped blocks", 6, 1, true },
                           { "input dropped blocks", 1, 6, true } };
    for (const auto& c : cases)
    {
        for (int i = 0; i < c.inputBlocks; ++i)
            ASSERT_TRUE(queue->pushInput(block, block.getNumSamples()));
        for (int i = 0; i < c.outputBlocks; ++i)
            ASSERT_TRUE(queue->pushOutput(block, block.getNumSamples()));
        graph.timerCallback();
        const auto after = graph.inputEnvelope->pointCount() - graph.outputEnvelope->pointCount();
        if (c.level)
        {
            EXPECT_EQ(after, 0) << c.name;
        }
        else
        {
            EXPECT_NE(after, 0) << c.name << ": a block apart is left as it is";
            // Even the counts out for the next case.
            queue->pushOutput(block, block.getNumSamples());
            graph.timerCallback();
        }
    }
}
