#include "gui/displays/WaveformGraph.h"
#include "gui/displays/Backdrop.h"
#include "gui/displays/PixelCoverage.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>
#include <cstring>

namespace components
{
namespace
{
// Points kept beyond the largest visible span: the leftmost column of the widest view reaches a
// little further back than the span itself.
constexpr int spareHeldPoints = 64;
const juce::Range<float> hairline { -0.0005f, 0.0005f };
const juce::Colour graphBackground { 0xff0a0a0a }, gridColour { 0xff272727 };
} // namespace

AudioVisualizer::AudioVisualizer(int capacityToUse, int samplesPerPointToUse)
    : capacity(juce::jmax(2, capacityToUse)), visibleSpan(juce::jmin(1024, capacity)),
      held((size_t) (capacity + spareHeldPoints))
{
    envelope.samplesPerPoint = samplesPerPointToUse;
    setInterceptsMouseClicks(false, false);
}

void AudioVisualizer::appendPoint(juce::Range<float> point)
{
    // Silence shows as a hairline rather than nothing at all.
    if (juce::approximatelyEqual(point.getStart(), 0.0f) && juce::approximatelyEqual(point.getEnd(), 0.0f))
    {
        point = hairline;
        hairlinePoints = juce::jmin(hairlinePoints + 1, (int) held.size());
    }
    else
        hairlinePoints = 0;
    held[(size_t) (written % (juce::int64) held.size())] = point;
    ++written;
}

void AudioVisualizer::catchUp(juce::int64 count)
{
    const auto newest = newestPoint();
    if (count > written)
        hairlinePoints = newest == hairline ? (int) juce::jmin((juce::int64) held.size(), hairlinePoints + count - written) : 0;
    for (auto index = juce::jmax(written, count - (juce::int64) held.size()); index < count; ++index)
        held[(size_t) (index % (juce::int64) held.size())] = newest;
    written = juce::jmax(written, count);
}

juce::Range<float> AudioVisualizer::pointAt(juce::int64 index) const noexcept
{
    if (index < 0 || index >= written || index < written - (juce::int64) held.size())
        return {};
    return held[(size_t) (index % (juce::int64) held.size())];
}

juce::int64 AudioVisualizer::newestCompleteColumn(juce::int64 points, double pointsPerColumn) noexcept
{
    // Column c needs the points up to (c + 1) * pointsPerColumn and the one after it.
    return (juce::int64) std::floor((double) (points - 1) / pointsPerColumn) - 1;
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

    appendPoint({ envelope.gatheringMin, envelope.gatheringMax });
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

bool AudioVisualizer::needsRepaint() const noexcept
{
    // Once every point held is the silence hairline, scrolling changes nothing on screen.
    return ! (hairlinePoints >= (int) held.size() && paintedAllHairline);
}

namespace
{
template <typename Pixel>
ColumnInk fillColumn(const AudioVisualizer& visualizer, const juce::Image::BitmapData& canvas, int x, juce::int64 column,
                double pointsPerColumn, std::vector<float>& coverage, std::vector<float>& steps)
{
    const int height = canvas.height;
    if (x < 0 || x >= canvas.width || height <= 0 || pointsPerColumn <= 0.0)
        return {};
    if (coverage.size() < (size_t) height + 1)
    {
        coverage.assign((size_t) height + 1, 0.0f);
        steps.assign((size_t) height + 1, 0.0f);
    }

    // The column is cut into slices; across the middle of each slice the polygon through the
    // points' maxima and back through their minima covers one vertical span. The slices' spans,
    // weighted by their width, give each pixel the share of it the polygon covers. A slice spans
    // at most half a point, so that within it the outline is nearly straight.
    const int slices = juce::jlimit(4, 16, (int) std::ceil(2.0 * pointsPerColumn));
    const float weight = 1.0f / (float) slices;
    const auto colour = visualizer.colour.getPixelARGB();
    const float middle = 0.5f * (float) height, scale = 0.4f * (float) height;
    const double columnStart = (double) column * pointsPerColumn;
    int firstTouched = height, lastTouched = -1;
    // The rows every slice covers from top to bottom: those the column covers fully.
    float solidTop = 0.0f, solidBottom = (float) height;
    bool everySlice = true;
    for (int slice = 0; slice < slices; ++slice)
    {
        const double position = columnStart + ((double) slice + 0.5) * pointsPerColumn / (double) slices;
        const auto index = (juce::int64) std::floor(position);
        const auto fraction = (float) (position - (double) index);
        const auto a = visualizer.pointAt(index), b = visualizer.pointAt(index + 1);
        const float high = a.getEnd() + fraction * (b.getEnd() - a.getEnd());
        const float low = a.getStart() + fraction * (b.getStart() - a.getStart());
        // Never thinner than a pixel, so the silence hairline stays visible at every size; a line
        // that thin sits on one row rather than blurring over two.
        float centre = middle - scale * 0.5f * (high + low);
        const float half = juce::jmax(0.5f, 0.5f * scale * (high - low));
        if (half <= 0.5f)
            centre = std::floor(centre) + 0.5f;
        const float top = juce::jlimit(0.0f, (float) height, centre - half);
        const float bottom = juce::jlimit(0.0f, (float) height, centre + half);
        if (bottom <= top)
        {
            everySlice = false;
            continue;
        }
        solidTop = juce::jmax(solidTop, top);
        solidBottom = juce::jmin(solidBottom, bottom);
        const int firstRow = juce::jmin(height - 1, (int) top), lastRow = juce::jmin(height - 1, (int) bottom);
        if (firstRow == lastRow)
            coverage[(size_t) firstRow] += (bottom - top) * weight;
        else
        {
            // The rows in between are covered by the whole weight: a step up and a step down,
            // summed once below.
            coverage[(size_t) firstRow] += ((float) (firstRow + 1) - top) * weight;
            coverage[(size_t) lastRow] += (bottom - (float) lastRow) * weight;
            steps[(size_t) firstRow + 1] += weight;
            steps[(size_t) lastRow] -= weight;
        }
        firstTouched = juce::jmin(firstTouched, firstRow);
        lastTouched = juce::jmax(lastTouched, lastRow);
    }

    if (lastTouched < 0)
        return {};
    auto* pixel = canvas.getPixelPointer(x, firstTouched);
    float inside = 0.0f;
    for (int y = firstTouched; y <= lastTouched; ++y, pixel += canvas.lineStride)
    {
        inside += steps[(size_t) y];
        cover(*reinterpret_cast<Pixel*>(pixel), colour, inside + coverage[(size_t) y]);
        coverage[(size_t) y] = 0.0f;
        steps[(size_t) y] = 0.0f;
    }
    steps[(size_t) lastTouched + 1] = 0.0f;
    ColumnInk ink { { firstTouched, lastTouched + 1 }, {} };
    if (everySlice)
        ink.solid = ColumnRows { (int) std::ceil(solidTop), (int) std::floor(solidBottom) }.intersectedWith(ink.touched);
    return ink;
}
} // namespace

ColumnInk AudioVisualizer::drawColumn(const juce::Image::BitmapData& pixels, int x, juce::int64 column, double pointsPerColumn)
{
    if (pixels.pixelFormat == juce::Image::RGB)
        return fillColumn<juce::PixelRGB>(*this, pixels, x, column, pointsPerColumn, coverage, steps);
    if (pixels.pixelFormat == juce::Image::ARGB)
        return fillColumn<juce::PixelARGB>(*this, pixels, x, column, pointsPerColumn, coverage, steps);
    return {};
}

void AudioVisualizer::render(const juce::Image::BitmapData& pixels)
{
    if (pixels.width <= 0)
        return;
    const double pointsPerColumn = (double) visibleSpan / (double) pixels.width;
    const auto first = newestCompleteColumn(written, pointsPerColumn) - pixels.width + 1;
    for (int x = 0; x < pixels.width; ++x)
        drawColumn(pixels, x, first + x, pointsPerColumn);
    notePainted();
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
    // No image cache: the picture changes at every redraw, so a cache would only add a copy.
    setOpaque(true);
    startTimer(8);
    vblank = juce::VBlankAttachment(this, [this] {
        // Asked at every blank: the picture moves on at the start of each display frame. A hidden
        // graph draws nothing; shown again, it catches up at its next frame.
        if (isShowing() && frames.isNewFrame() && (inputEnvelope->needsRepaint() || outputEnvelope->needsRepaint()))
            advance();
    });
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
        // Both envelopes share the picture's columns, so they must count their points alike.
        // They do, within the block the audio thread may queue between the two pops, unless one
        // queue dropped blocks the other kept: the envelope behind then repeats its newest point.
        const auto slack = 2 * services::WaveformBufferQueueService::maxBlockSamples / juce::jmax(1, samplesPerPoint) + 1;
        const auto lead = inputEnvelope->pointCount() - outputEnvelope->pointCount();
        if (std::abs(lead) > slack)
            (lead > 0 ? outputEnvelope : inputEnvelope)->catchUp(juce::jmax(inputEnvelope->pointCount(), outputEnvelope->pointCount()));
    }
    // The queues are drained every tick so they never fill up; the picture moves on once per
    // display frame, with the other displays (see the constructor).
}

ColumnInk WaveformGraph::drawColumn(const juce::Image::BitmapData& pixels, int x, juce::int64 column,
                                    double pointsPerColumn, juce::PixelARGB background)
{
    const auto gridPixel = gridColour.getPixelARGB();
    auto* pixel = pixels.getPixelPointer(x, 0);
    for (int y = 0; y < pixels.height; ++y, pixel += pixels.lineStride)
    {
        const auto& shade = gridRows[(size_t) y] ? gridPixel : background;
        if (pixels.pixelFormat == juce::Image::RGB)
            reinterpret_cast<juce::PixelRGB*>(pixel)->set(shade);
        else
            reinterpret_cast<juce::PixelARGB*>(pixel)->set(shade);
    }
    ColumnInk ink;
    bool first = true;
    for (auto* envelope : { inputEnvelope.get(), outputEnvelope.get() }) // the input behind the output
        if (envelope->isVisible())
        {
            const auto drawn = envelope->drawColumn(pixels, x, column, pointsPerColumn);
            ink.touched = ink.touched.unitedWith(drawn.touched);
            ink.solid = first ? drawn.solid : ink.solid.intersectedWith(drawn.solid);
            first = false;
        }
    return ink;
}

void WaveformGraph::drawNewColumns(juce::int64 from, juce::int64 to, double pointsPerColumn)
{
    const int w = strip.getWidth(), h = strip.getHeight();
    const int count = (int) juce::jmax((juce::int64) 0, to - from + 1);
    if (count == 0 || h <= 0)
        return;
    // Down a pixel column of the strip every pixel lies in a line of memory of its own. The
    // columns are drawn instead into the rows of `scratch`, where each lies in one run of memory,
    // and copied into the strip a row at a time.
    if (scratch.getWidth() != h || scratch.getHeight() < count)
        scratch = juce::Image(juce::Image::RGB, h, juce::jmax(count, w), false, juce::SoftwareImageType());
    const juce::Image::BitmapData rows(scratch, juce::Image::BitmapData::readWrite);
    juce::Image::BitmapData columns(scratch, juce::Image::BitmapData::readWrite); // the same pixels, turned
    std::swap(columns.pixelStride, columns.lineStride);
    columns.width = scratch.getHeight();
    columns.height = h;

    const auto background = graphBackground.getPixelARGB();
    for (int j = 0; j < count; ++j)
        stripInk[(size_t) slotOf(from + j)] = drawColumn(columns, j, from + j, pointsPerColumn, background);

    // Consecutive columns sit side by side in the strip, up to where the ring wraps.
    const juce::Image::BitmapData into(strip, juce::Image::BitmapData::readWrite);
    constexpr auto pixelBytes = sizeof(juce::PixelRGB); // both pictures are RGB
    jassert(into.pixelStride == (int) pixelBytes && rows.pixelStride == (int) pixelBytes);
    const int firstSlot = slotOf(from);
    for (int y = 0; y < h; ++y)
    {
        auto* line = into.getLinePointer(y);
        const auto* drawn = rows.getLinePointer(0) + (size_t) y * pixelBytes;
        int slot = firstSlot;
        for (int j = 0; j < count; ++j, drawn += rows.lineStride)
        {
            std::memcpy(line + (size_t) slot * pixelBytes, drawn, pixelBytes);
            slot = slot + 1 == w ? 0 : slot + 1;
        }
    }
}

void WaveformGraph::advance()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    bool everything = false;
    if (strip.getWidth() != w || strip.getHeight() != h)
    {
        strip = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        stripInk.assign((size_t) w, ColumnInk {});
        gridRows.assign((size_t) h, false);
        for (int j = 1; j < 10; ++j)
            gridRows[(size_t) (j * h / 10)] = true;
        gridColumns.clear();
        for (int i = 1; i < 10; ++i)
            gridColumns.push_back(i * w / 10);
        gridPicture = juce::Image(juce::Image::RGB, (int) gridColumns.size(), h, false, juce::SoftwareImageType());
        stripPointsPerColumn = 0.0;
    }

    const double pointsPerColumn = (double) inputEnvelope->getVisibleSpan() / (double) w;
    const auto newest = AudioVisualizer::newestCompleteColumn(
        juce::jmin(inputEnvelope->pointCount(), outputEnvelope->pointCount()), pointsPerColumn);
    const auto first = newest - w + 1;
    const std::pair<bool, bool> visibility { inputEnvelope->isVisible(), outputEnvelope->isVisible() };
    if (stripPointsPerColumn != pointsPerColumn || visibility != stripVisibility || newest < newestInStrip)
    {
        // A zoom, a resize or a change of what is shown: everything is drawn afresh.
        stripPointsPerColumn = pointsPerColumn;
        stripVisibility = visibility;
        newestInStrip = first - 1;
        everything = true;
    }
    drawNewColumns(juce::jmax(newestInStrip + 1, first), newest, pointsPerColumn);
    newestInStrip = newest;

    // The vertical grid lines stay where they are on screen while the columns scroll under them:
    // the columns now under the lines are drawn on the line's colour into a picture of their own,
    // one pixel column per line, which the paint lays over the strip.
    {
        const juce::Image::BitmapData pixels(gridPicture, juce::Image::BitmapData::readWrite);
        for (size_t i = 0; i < gridColumns.size(); ++i)
            drawColumn(pixels, (int) i, first + gridColumns[i], pointsPerColumn, gridColour.getPixelARGB());
    }

    // On screen, a column can change only in the rows its envelopes touched before or touch now,
    // less the rows they covered fully both before and now: above and below those.
    std::vector<ColumnRows> upper((size_t) w), lower((size_t) w);
    everything = everything || (int) shownInk.size() != w;
    shownInk.resize((size_t) w);
    for (int x = 0; x < w; ++x)
    {
        const auto now = stripInk[(size_t) slotOf(first + x)];
        auto& before = shownInk[(size_t) x];
        const auto touched = before.touched.unitedWith(now.touched);
        const auto same = before.solid.intersectedWith(now.solid);
        if (same.isEmpty())
            upper[(size_t) x] = touched;
        else
        {
            upper[(size_t) x] = ColumnRows { touched.top, same.top };
            lower[(size_t) x] = ColumnRows { same.end, touched.end };
        }
        before = now;
    }
    shownFirst = first;
    inputEnvelope->notePainted();
    outputEnvelope->notePainted();

    requestedRepaints.clear();
    if (everything)
    {
        repaint();
        requestedRepaints.add(getLocalBounds());
        return;
    }
    for (const auto* rows : { &upper, &lower })
        coverColumns(*rows, [this](juce::Rectangle<int> area) {
            repaint(area);
            requestedRepaints.add(area);
        });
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
    if (w <= 0 || h <= 0)
        return;
    // The graph is opaque: only the rounded corners show the window behind it.
    const auto corners = cornerSquares(w, h, corner, true, ! multiBand);
    paintBackdrop(*this, g, corners);
    juce::Path shape;
    shape.addRoundedRectangle(0.0f, 0.0f, (float) w, (float) h, corner, corner, true, true, ! multiBand, ! multiBand);

    // The grid and both envelopes are drawn as pixel columns straight into one picture (far
    // cheaper than filling the envelopes as paths, whose outlines climb up and down every column);
    // `advance` draws the columns that are new.
    if (strip.getWidth() != w || strip.getHeight() != h)
        advance();

    // The oldest column shown sits at `wrap` in the strip: the strip is drawn in two pieces.
    const int wrap = slotOf(shownFirst);
    drawWithRoundedCorners(g, corners, shape, [&] {
        {
            const juce::Graphics::ScopedSaveState state(g);
            if (g.reduceClipRegion(0, 0, w - wrap, h))
                g.drawImageAt(strip, -wrap, 0);
        }
        if (wrap > 0)
        {
            const juce::Graphics::ScopedSaveState state(g);
            if (g.reduceClipRegion(w - wrap, 0, wrap, h))
                g.drawImageAt(strip, w - wrap, 0);
        }
        for (size_t i = 0; i < gridColumns.size(); ++i)
            g.drawImage(gridPicture, gridColumns[i], 0, 1, h, (int) i, 0, 1, h);
    });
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
void WaveformMouseListener::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Where the wheel turned, not where the pointer is now: the two differ for events that wait
    // in the queue, and for events a test or a host delivers.
    if (graph.getGraphScreenBounds().contains(event.getScreenPosition()))
        graph.zoom(wheel.deltaY);
}
} // namespace listeners
