#include "gui/displays/WaveformGraph.h"
#include "gui/displays/Backdrop.h"
#include "gui/displays/PixelCoverage.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>
#include <cstring>

namespace components
{
AudioVisualizer::AudioVisualizer(int capacityToUse, int samplesPerPointToUse)
    : capacity(capacityToUse), visibleSpan(juce::jmin(1024, capacityToUse))
{
    envelope.samplesPerPoint = samplesPerPointToUse;
    envelope.points.insertMultiple(0, juce::Range<float>(), capacity);
    setInterceptsMouseClicks(false, false);
}

void AudioVisualizer::pushSample(float v)
{
    const int left = envelope.samplesLeft.fetch_sub(1);
    if (left > 1)
    {
        envelope.gatheringMin = juce::jmin(envelope.gatheringMin, v);
        envelope.gatheringMax = juce::jmax(envelope.gatheringMax, v);
        return;
    }

    auto completed = juce::Range<float>(envelope.gatheringMin, envelope.gatheringMax);
    // Silence shows as a hairline rather than nothing at all.
    if (juce::approximatelyEqual(completed.getStart(), 0.0f) && juce::approximatelyEqual(completed.getEnd(), 0.0f))
    {
        completed = { -0.0005f, 0.0005f };
        hairlinePoints = juce::jmin(hairlinePoints + 1, capacity);
    }
    else
        hairlinePoints = 0;
    envelope.points.remove(0);
    envelope.points.add(completed);
    envelope.samplesLeft.store(envelope.samplesPerPoint);
    envelope.gatheringMin = envelope.gatheringMax = v;
}

void AudioVisualizer::push(const std::vector<std::vector<float>>& channels)
{
    if (channels.empty() || channels.front().empty())
        return;

    merged.assign(channels.front().begin(), channels.front().end());
    for (size_t c = 1; c < channels.size(); ++c)
    {
        const auto count = juce::jmin(merged.size(), channels[c].size());
        for (size_t i = 0; i < count; ++i)
            if (std::abs(channels[c][i]) > std::abs(merged[i]))
                merged[i] = channels[c][i];
    }

    for (auto v : merged)
        pushSample(v);
}

float AudioVisualizer::visibleExtent() const noexcept
{
    float extent = 0.0f;
    for (int i = juce::jmax(0, envelope.points.size() - visibleSpan); i < envelope.points.size(); ++i)
    {
        const auto& range = envelope.points.getReference(i);
        extent = juce::jmax(extent, std::abs(range.getStart()), std::abs(range.getEnd()));
    }
    return extent;
}

bool AudioVisualizer::needsRepaint() const noexcept
{
    // Once every point held is the silence hairline, scrolling changes nothing on screen.
    return ! (hairlinePoints >= capacity && paintedAllHairline);
}

namespace
{
template <typename Pixel>
void fillEnvelope(const AudioVisualizer& visualizer, const juce::Image::BitmapData& canvas, std::vector<float>& coverage,
                  std::vector<float>& steps)
{
    const int width = canvas.width, height = canvas.height;
    const int s = visualizer.visibleSpan, d = visualizer.capacity - s;
    const auto& points = visualizer.envelope.points;
    if (width <= 0 || height <= 0 || s < 2)
        return;
    coverage.assign((size_t) height, 0.0f);
    steps.assign((size_t) height + 1, 0.0f);

    auto valueAt = [&](int i, bool top) {
        const int index = d + i;
        if (index < 0 || index >= points.size())
            return 0.0f;
        const auto& range = points.getReference(index);
        return top ? range.getEnd() : range.getStart();
    };
    const auto last = (float) (s - 1);
    auto between = [&](float u, bool top) {
        const int i = juce::jmin((int) u, s - 2);
        const float a = valueAt(i, top), b = valueAt(i + 1, top);
        return a + (u - (float) i) * (b - a);
    };

    // Each pixel column is cut into slices; across the middle of each slice the polygon through
    // the points' maxima and back through their minima covers one vertical span. The slices'
    // spans, weighted by their width, give each pixel the share of it the polygon covers. A slice
    // spans at most half a point, so that within it the outline is nearly straight.
    const float unitsPerPixel = (float) s / (float) width;
    const int slices = juce::jlimit(4, 16, (int) std::ceil(2.0f * unitsPerPixel));
    const float unitsPerSlice = unitsPerPixel / (float) slices;
    const auto colour = visualizer.colour.getPixelARGB();
    const float middle = 0.5f * (float) height, scale = 0.4f * (float) height;
    for (int x = 0; x < width; ++x)
    {
        int firstTouched = height, lastTouched = -1;
        for (int slice = 0; slice < slices; ++slice)
        {
            const float u0 = ((float) x + (float) slice / (float) slices) * unitsPerPixel;
            if (u0 > last)
                break;
            const float u1 = juce::jmin(u0 + unitsPerSlice, last);
            const float middleOfSlice = 0.5f * (u0 + u1);
            const float high = between(middleOfSlice, true), low = between(middleOfSlice, false);
            const float weight = juce::jmax(0.0f, u1 - u0) / unitsPerPixel; // a cut-short last slice weighs less
            // Never thinner than a pixel, so the silence hairline stays visible at every size;
            // a line that thin sits on one row rather than blurring over two.
            float centre = middle - scale * 0.5f * (high + low);
            const float half = juce::jmax(0.5f, 0.5f * scale * (high - low));
            if (half <= 0.5f)
                centre = std::floor(centre) + 0.5f;
            const float top = juce::jlimit(0.0f, (float) height, centre - half);
            const float bottom = juce::jlimit(0.0f, (float) height, centre + half);
            if (bottom <= top || weight <= 0.0f)
                continue;
            const int firstRow = juce::jmin(height - 1, (int) top), lastRow = juce::jmin(height - 1, (int) bottom);
            if (firstRow == lastRow)
                coverage[(size_t) firstRow] += (bottom - top) * weight;
            else
            {
                // The rows in between are covered by the whole weight: a step up and a step
                // down, summed once for the column below.
                coverage[(size_t) firstRow] += ((float) (firstRow + 1) - top) * weight;
                coverage[(size_t) lastRow] += (bottom - (float) lastRow) * weight;
                steps[(size_t) firstRow + 1] += weight;
                steps[(size_t) lastRow] -= weight;
            }
            firstTouched = juce::jmin(firstTouched, firstRow);
            lastTouched = juce::jmax(lastTouched, lastRow);
        }

        if (lastTouched < 0)
            continue;
        auto* pixel = canvas.getPixelPointer(x, firstTouched);
        float inside = 0.0f;
        for (int y = firstTouched; y <= lastTouched; ++y, pixel += canvas.lineStride)
        {
            inside += steps[(size_t) y];
            cover(*reinterpret_cast<Pixel*>(pixel), colour, inside + coverage[(size_t) y]);
            coverage[(size_t) y] = 0.0f;
            steps[(size_t) y] = 0.0f;
        }
    }
}
} // namespace

void AudioVisualizer::render(const juce::Image::BitmapData& pixels)
{
    paintedAllHairline = hairlinePoints >= capacity;
    if (pixels.pixelFormat == juce::Image::RGB)
        fillEnvelope<juce::PixelRGB>(*this, pixels, coverage, steps);
    else if (pixels.pixelFormat == juce::Image::ARGB)
        fillEnvelope<juce::PixelARGB>(*this, pixels, coverage, steps);
}

WaveformGraph::WaveformGraph(std::shared_ptr<services::WaveformBufferQueueService> queueToUse,
                             std::function<void(bool)> visibilityCallbackToUse)
    : visibilityCallback(std::move(visibilityCallbackToUse)), queue(std::move(queueToUse))
{
    inputEnvelope = std::make_shared<AudioVisualizer>(maximumSpan, samplesPerPoint);
    outputEnvelope = std::make_shared<AudioVisualizer>(maximumSpan, samplesPerPoint);
    inputEnvelope->colour = juce::Colour(0xffeda960);
    outputEnvelope->colour = juce::Colour(0xccffffff);
    for (auto& envelope : { inputEnvelope, outputEnvelope })
    {
        envelope->setVisibleSpan(visibleSpan);
        envelope->setSize(getWidth(), getHeight());
        addAndMakeVisible(*envelope);
    }
    inputEnvelope->toBehind(outputEnvelope.get());
    // No image cache: the envelopes change at every redraw, so a cache would only add a copy.
    setOpaque(true);
    startTimer(8);
}

WaveformGraph::~WaveformGraph()
{
    stopTimer();
}

void WaveformGraph::timerCallback()
{
    if (queue != nullptr)
    {
        inputEnvelope->push(queue->popAllInput());
        outputEnvelope->push(queue->popAllOutput());
    }
    // The queues are drained every tick so they never fill up; the picture is redrawn every
    // fourth tick (31 per second). Each redraw hands the whole graph to the window system, which
    // at the largest size costs far more than drawing it, so the rate is what sets the cost.
    if ((++ticks % 4) != 0 || ! (inputEnvelope->needsRepaint() || outputEnvelope->needsRepaint()))
        return;
    // Rows beyond the loudest point shown, before and after, keep their grid: only the band
    // between them is redrawn.
    const float extent = juce::jmax(inputEnvelope->visibleExtent(), outputEnvelope->visibleExtent());
    const float reach = 0.4f * (float) getHeight() * juce::jmin(1.0f, juce::jmax(extent, paintedExtent)) + 3.0f;
    const int top = juce::jmax(0, (int) std::floor(0.5f * (float) getHeight() - reach));
    repaint(0, top, getWidth(), getHeight() - 2 * top);
    paintedExtent = extent;
}

void WaveformGraph::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    float corner = 14.0f;
    if (auto* baseLookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        corner = baseLookAndFeel->getCornerSize();

    const bool multiBand = stateName == "multiBand_0" || stateName == "multiBand_1" || stateName == "multiBand_2";
    if (stateName != "singleBand" && ! multiBand)
    {
        paintBackdrop(*this, g, getLocalBounds());
        return;
    }
    // The graph is opaque: only the rounded corners show the window behind it.
    paintBackdrop(*this, g, cornerSquares(w, h, corner, true, ! multiBand));
    juce::Path clip;
    clip.addRoundedRectangle(0.0f, 0.0f, (float) w, (float) h, corner, corner, true, true, ! multiBand, ! multiBand);
    g.reduceClipRegion(clip);

    // The grid and both envelopes go into one picture, drawn in one go: far cheaper than filling
    // the envelopes as paths, whose outlines climb up and down every pixel column.
    if (grid.getWidth() != w || grid.getHeight() != h)
    {
        grid = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        juce::Graphics gridGraphics(grid);
        gridGraphics.fillAll(juce::Colour(0xff0a0a0a));
        gridGraphics.setColour(juce::Colour(0xff272727));
        for (int i = 1; i <= 10; ++i)
            gridGraphics.fillRect(i * w / 10, 0, 1, h);
        for (int j = 1; j <= 10; ++j)
            gridGraphics.fillRect(0, j * h / 10, w, 1);
        canvas = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    }
    {
        const juce::Image::BitmapData from(grid, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pixels(canvas, juce::Image::BitmapData::writeOnly);
        const auto rows = g.getClipBounds().getIntersection(getLocalBounds());
        for (int y = rows.getY(); y < rows.getBottom(); ++y)
            std::memcpy(pixels.getLinePointer(y), from.getLinePointer(y), (size_t) (w * from.pixelStride));
        for (auto* envelope : { inputEnvelope.get(), outputEnvelope.get() }) // the input behind the output
            if (envelope->isVisible())
                envelope->render(pixels);
    }
    g.drawImageAt(canvas, 0, 0);
}

void WaveformGraph::resized()
{
    for (auto& envelope : { inputEnvelope, outputEnvelope })
        envelope->setBounds(envelope->getX(), envelope->getY(), getWidth(), getHeight());
}

void WaveformGraph::visibilityChanged()
{
    if (visibilityCallback)
        visibilityCallback(isVisible());
}

void WaveformGraph::zoom(float wheelDelta)
{
    const float b = juce::jlimit(-1.0f, 1.0f, 0.1f * wheelDelta);
    visibleSpan = juce::jlimit(minimumSpan, maximumSpan, visibleSpan - (int) ((float) zoomStep * b));
    inputEnvelope->setVisibleSpan(visibleSpan);
    outputEnvelope->setVisibleSpan(visibleSpan);
}
} // namespace components

namespace listeners
{
void WaveformMouseListener::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto position = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    if (graph.getGraphScreenBounds().contains(position))
        graph.zoom(wheel.deltaY);
}
} // namespace listeners
