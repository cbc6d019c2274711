#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/Backdrop.h"
#include "gui/displays/PixelCoverage.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>

namespace components
{
namespace
{
// The frequencies of the curve's first and last points: the graph's left and right edges.
constexpr float firstFrequency = SpectrumGraph::maximumFrequency / (float) SpectrumGraph::points;
constexpr float lastFrequency = SpectrumGraph::maximumFrequency * (float) (SpectrumGraph::points - 1)
                                / (float) SpectrumGraph::points;
} // namespace

float SpectrumGraph::position(float frequency)
{
    return std::log10(frequency) * (float) (points - 1) / std::log10(maximumFrequency);
}

int SpectrumGraph::pointOf(float frequency)
{
    return (int) std::nearbyint((float) points / maximumFrequency * frequency);
}

int SpectrumGraph::binFor(int point, float rate)
{
    const float ratio = maximumFrequency / rate;
    return (int) std::nearbyint((float) fftSize * ratio / (float) points * (float) point);
}

SpectrumGraph::Crossover SpectrumGraph::crossoverFor(float frequency)
{
    return { frequency, pointOf(frequency), position(frequency) };
}

SpectrumGraph::SpectrumGraph(std::shared_ptr<services::SpectrumBufferQueueService> queueToUse)
    : queue(std::move(queueToUse)), low(crossoverFor(800.0f)), high(crossoverFor(8000.0f))
{
    segmentPath.preallocateSpace(3 * points + 16);
    // No image cache: the graph keeps a picture of its own and draws again only where it changes.
    setOpaque(true);
    startTimer(8);
    vblank = juce::VBlankAttachment(this, [this] {
        // Asked at every blank, so that a frame computed in the middle of a display frame waits
        // for the start of the next one, where the other displays redraw too.
        if (frames.isNewFrame() && frameToShow)
        {
            frameToShow = false;
            showFrame();
        }
    });
}

SpectrumGraph::~SpectrumGraph()
{
    stopTimer();
}

void SpectrumGraph::timerCallback()
{
    // Only what changed is redrawn: a new frame comes every 2048 samples, far less often than
    // the timer ticks, and a full repaint of the graph is its main cost.
    bool changed = false;
    const std::array<bool, 3> hidden { band1Off ? band1Off() : false, band2Off ? band2Off() : false,
                                       band3Off ? band3Off() : false };
    changed = changed || hidden != bandHidden;
    bandHidden = hidden;
    if (sampleRateSource)
        sampleRate = (float) sampleRateSource();
    const auto follow = [&changed](Crossover& crossover, const std::function<float()>& source) {
        if (! source)
            return;
        const auto next = crossoverFor(source());
        changed = changed || next.point != crossover.point || ! juce::approximatelyEqual(next.position, crossover.position);
        crossover = next;
    };
    follow(low, lowCrossoverSource);
    follow(high, highCrossoverSource);

    if (queue != nullptr)
        for (auto& record : queue->popAll())
            for (auto sample : record)
            {
                if (fifoIndex == fftSize)
                {
                    if (! nextFrameReady)
                    {
                        fftBuffer[0] = fftBuffer[1] = 0.0f;
                        std::copy(fifo.begin(), fifo.end(), fftBuffer.begin());
                        nextFrameReady = true;
                    }
                    fifoIndex = 0;
                }
                fifo[(size_t) fifoIndex++] = sample;
            }

    if (changed)
    {
        // Crossovers moved or a band was switched off: the segments change shape or colour.
        invalidatePicture();
        changed = false;
    }
    if (nextFrameReady)
    {
        computeFrame();
        nextFrameReady = false;
        frameToShow = true; // drawn at the next display frame, with the other displays
    }
}

void SpectrumGraph::showFrame()
{
    // A frame that moves no point by half a pixel or more (steady noise, silence) is not drawn.
    const float halfPixel = 0.5f / (float) juce::jmax(1, getHeight());
    bool moved = false;
    for (size_t i = 0; i < displayValues.size() && ! moved; ++i)
        moved = std::abs(displayValues[i] - paintedValues[i]) >= halfPixel;
    if (moved && pictureValid)
    {
        const auto before = curveRows;
        measureCurve();
        markChanged(before);
    }
}

void SpectrumGraph::computeFrame()
{
    window.multiplyWithWindowingTable(fftBuffer.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform(fftBuffer.data());
    for (int k = 0; k < fftSize; ++k)
        fftBuffer[(size_t) k] *= 2.0f;

    const float reference = 20.0f * std::log10((float) fftSize);
    for (int i = 0; i < points; ++i)
    {
        const int k = binFor(i, sampleRate);
        auto& value = displayValues[(size_t) i];
        if (k > fftSize / 2)
        {
            value = 0.0f;
            continue;
        }
        const float magnitude = fftBuffer[(size_t) k];
        const float level = magnitude > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(magnitude)) : -100.0f;
        const float d = juce::jlimit(-100.0f, 0.0f, level - reference);
        const float target = (d + 100.0f) / 100.0f;
        value += (target > value ? 0.75f : 0.2f) * (target - value);
    }
}

void SpectrumGraph::buildSegment(juce::Path& path, int startPoint, float startX, int endPoint, float endX) const
{
    auto valueAt = [this](int point) { return displayValues[(size_t) juce::jlimit(0, points - 1, point)]; };
    path.clear();
    path.startNewSubPath(startX, valueAt(startPoint));
    for (int i = startPoint + 1; i < endPoint; ++i)
        path.lineTo(position((float) i * maximumFrequency / (float) points), valueAt(i));
    path.lineTo(endX, valueAt(endPoint));
    path = path.createPathWithRoundedCorners(10.0f);
}

void SpectrumGraph::setActiveSegment(int segment)
{
    if (segment != activeSegment)
        invalidatePicture();
    activeSegment = segment;
}

void SpectrumGraph::invalidatePicture()
{
    pictureValid = false;
    repaint();
    requestedRepaints = getLocalBounds();
}

void SpectrumGraph::measureCurve()
{
    paintedValues = displayValues;
    const int width = getWidth(), height = getHeight();
    curveRows.assign((size_t) juce::jmax(0, width), ColumnRows {});
    if (width <= 0 || height <= 1)
        return;

    const float first = position(firstFrequency), last = position(lastFrequency);
    for (int segment = 0; segment < 3; ++segment)
    {
        auto& columns = segmentColumns[(size_t) segment];
        columns.assign((size_t) width, Column {});
        auto& [firstColumn, lastColumn] = segmentExtent[(size_t) segment];
        firstColumn = width;
        lastColumn = -1;
        if (bandHidden[(size_t) segment])
            continue;
        if (segment == 0)
            buildSegment(segmentPath, 1, first, low.point, low.point == points - 1 ? last : low.position);
        else if (segment == 1)
            buildSegment(segmentPath, low.point, low.point == 1 ? first : low.position, high.point,
                         high.point == points - 1 ? last : high.position);
        else
            buildSegment(segmentPath, high.point, high.point == 1 ? first : high.position, points - 1, last);
        if (segmentPath.isEmpty())
            continue;

        // The curve as short lines in pixels, gathered per pixel column: how much of the column's
        // width it crosses, its mean height there (the top of the fill) and its highest and lowest
        // points (the extent of the one-pixel line).
        juce::PathFlatteningIterator lines(segmentPath, pathTransform, 0.25f);
        while (lines.next())
        {
            float x1 = lines.x1, y1 = lines.y1, x2 = lines.x2, y2 = lines.y2;
            if (x2 < x1)
            {
                std::swap(x1, x2);
                std::swap(y1, y2);
            }
            if (x2 <= 0.0f || x1 >= (float) width)
                continue;
            const int from = juce::jlimit(0, width - 1, (int) std::floor(x1));
            const int to = juce::jlimit(0, width - 1, (int) std::floor(x2));
            const float slope = x2 > x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
            for (int c = from; c <= to; ++c)
            {
                const float a = juce::jmax(x1, (float) c), b = juce::jmin(x2, (float) (c + 1));
                const float ya = x2 > x1 ? y1 + slope * (a - x1) : y1;
                const float yb = x2 > x1 ? y1 + slope * (b - x1) : y2;
                auto& column = columns[(size_t) c];
                firstColumn = juce::jmin(firstColumn, c);
                lastColumn = juce::jmax(lastColumn, c);
                const float across = juce::jmax(0.0f, b - a);
                column.across += across;
                column.heightTimesAcross += 0.5f * (ya + yb) * across;
                column.highest = juce::jmin(column.highest, juce::jmin(ya, yb));
                column.lowest = juce::jmax(column.lowest, juce::jmax(ya, yb));
            }
        }

        // Below the rows noted here a column holds only the fill, which stays as it is from one
        // frame to the next: only these rows can change.
        for (int c = firstColumn; c <= lastColumn; ++c)
        {
            const auto& column = columns[(size_t) c];
            if (column.lowest < column.highest)
                continue;
            ColumnRows rows;
            if (column.across > 0.0f)
            {
                const int topRow = juce::jmin(height - 1, (int) juce::jlimit(1.0f, (float) height, column.heightTimesAcross / column.across));
                rows = { topRow, topRow + 1 };
            }
            const float top = juce::jlimit(1.0f, (float) height, column.highest - 0.5f);
            const float bottom = juce::jlimit(1.0f, (float) height, column.lowest + 0.5f);
            if (bottom > top)
                rows = rows.unitedWith({ juce::jmin(height - 1, (int) top), juce::jmin(height - 1, (int) bottom) + 1 });
            curveRows[(size_t) c] = curveRows[(size_t) c].unitedWith(rows);
        }
    }
}

void SpectrumGraph::markChanged(const std::vector<ColumnRows>& before)
{
    const int width = (int) curveRows.size();
    if ((int) before.size() != width || (int) rowsToDraw.size() != width)
    {
        invalidatePicture();
        return;
    }

    // Each column's rows that may differ are those its curve occupied before or occupies now.
    requestedRepaints.clear(); // a hidden graph is never painted: keep only this frame's
    std::vector<ColumnRows> changed((size_t) width);
    for (size_t c = 0; c < changed.size(); ++c)
    {
        changed[c] = before[c].unitedWith(curveRows[c]);
        rowsToDraw[c] = rowsToDraw[c].unitedWith(changed[c]);
    }
    coverColumns(changed, [this](juce::Rectangle<int> area) {
        repaint(area);
        requestedRepaints.add(area);
    });
}

void SpectrumGraph::drawChangedRows(const juce::Image::BitmapData& canvas)
{
    const auto backgroundPixel = background.getPixelARGB(), topLinePixel = topLine.getPixelARGB();
    for (int c = 0; c < canvas.width && c < (int) rowsToDraw.size(); ++c)
    {
        const auto rows = rowsToDraw[(size_t) c];
        auto* pixel = canvas.getPixelPointer(c, juce::jmax(0, rows.top));
        for (int y = juce::jmax(0, rows.top); y < juce::jmin(canvas.height, rows.end); ++y, pixel += canvas.lineStride)
            reinterpret_cast<juce::PixelRGB*>(pixel)->set(y == 0 ? topLinePixel : backgroundPixel);
    }
    for (int segment = 0; segment < 3; ++segment)
        if (! bandHidden[(size_t) segment])
            drawSegmentRows(canvas, segment);
    std::fill(rowsToDraw.begin(), rowsToDraw.end(), ColumnRows {});
}

void SpectrumGraph::drawSegmentRows(const juce::Image::BitmapData& canvas, int segment)
{
    const int width = canvas.width, height = canvas.height;
    const auto& columns = segmentColumns[(size_t) segment];
    const auto [firstColumn, lastColumn] = segmentExtent[(size_t) segment];
    if ((int) columns.size() != width || (int) rowsToDraw.size() != width || height <= 1)
        return;

    const bool active = segment == activeSegment;
    const auto& fillRows = active ? activeRows : greyRows;
    const auto line = (active ? accent : grey).getPixelARGB();
    for (int c = firstColumn; c <= lastColumn; ++c)
    {
        const auto& column = columns[(size_t) c];
        const auto rows = rowsToDraw[(size_t) c];
        if (column.lowest < column.highest || rows.isEmpty())
            continue;
        const int from = juce::jmax(0, rows.top), to = juce::jmin(height, rows.end); // rows drawn: [from, to)
        const float across = juce::jmin(1.0f, column.across);
        auto* base = canvas.getPixelPointer(c, 0);
        auto pixelAt = [&](int y) -> juce::PixelRGB& { return *reinterpret_cast<juce::PixelRGB*>(base + y * canvas.lineStride); };
        auto coverRow = [&](int y, juce::PixelARGB colour, float amount) {
            if (y >= from && y < to)
                cover(pixelAt(y), colour, amount);
        };

        // The fill, from the curve down to the bottom, in the gradient's colour for each row.
        if (across > 0.0f)
        {
            const float top = juce::jlimit(1.0f, (float) height, column.heightTimesAcross / column.across);
            const int topRow = juce::jmin(height - 1, (int) top);
            coverRow(topRow, fillRows[(size_t) topRow], ((float) (topRow + 1) - top) * across);
            for (int y = juce::jmax(topRow + 1, from); y < to; ++y)
                cover(pixelAt(y), fillRows[(size_t) y], across);
        }

        // The line, one pixel thick; the columns where the segment starts or ends are cut short.
        // A steep line spreads its ink over the column's whole rise: as much ink as a line of
        // that length and one pixel thickness, no more.
        const float rise = column.lowest - column.highest;
        const float steepness = std::sqrt(1.0f + rise * rise) / (1.0f + rise);
        const float weight = ((c == firstColumn || c == lastColumn) ? across : 1.0f) * steepness;
        const float top = juce::jlimit(1.0f, (float) height, column.highest - 0.5f);
        const float bottom = juce::jlimit(1.0f, (float) height, column.lowest + 0.5f);
        if (bottom <= top)
            continue;
        const int firstRow = juce::jmin(height - 1, (int) top), lastRow = juce::jmin(height - 1, (int) bottom);
        if (firstRow == lastRow)
        {
            coverRow(firstRow, line, (bottom - top) * weight);
            continue;
        }
        coverRow(firstRow, line, ((float) (firstRow + 1) - top) * weight);
        for (int y = juce::jmax(firstRow + 1, from); y < juce::jmin(lastRow, to); ++y)
            cover(pixelAt(y), line, weight);
        coverRow(lastRow, line, (bottom - (float) lastRow) * weight);
    }
}

void SpectrumGraph::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    if ((int) curveRows.size() != w || (int) activeRows.size() != h)
        resized();
    float corner = 14.0f;
    if (auto* baseLookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        corner = baseLookAndFeel->getCornerSize();

    // The graph is opaque: only the rounded bottom corners show the window behind it.
    const auto corners = cornerSquares(w, h, corner, false, true);
    paintBackdrop(*this, g, corners);

    // Background, segments and top line are drawn as pixel columns into one picture that is kept
    // from one paint to the next: only the rows where the curve was or now is are drawn again.
    if (picture.getWidth() != w || picture.getHeight() != h)
    {
        picture = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        pictureValid = false;
    }
    if (! pictureValid)
    {
        measureCurve();
        rowsToDraw.assign((size_t) w, ColumnRows { 0, h });
        pictureValid = true;
    }
    {
        const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::readWrite);
        drawChangedRows(pixels);
    }
    requestedRepaints.clear();

    juce::Path shape;
    shape.addRectangle(0.0f, 0.0f, (float) w, 20.0f);
    shape.addRoundedRectangle(0.0f, 1.0f, (float) w, (float) h, corner, corner, false, false, true, true);
    drawWithRoundedCorners(g, corners, shape, [&] { g.drawImageAt(picture, 0, 0); });
}

void SpectrumGraph::resized()
{
    const auto h = (float) getHeight(), w = (float) getWidth();
    const float first = position(firstFrequency), last = position(lastFrequency);
    pathTransform = juce::AffineTransform::translation(-first, -1.0f)
                        .scaled(w / (last - first), -h);

    // The fills' vertical gradients, one colour per row.
    const juce::ColourGradient activeFill(accent, 0.0f, 0.0f, background, 0.0f, h, false);
    const juce::ColourGradient greyFill(grey, 0.0f, 0.0f, background, 0.0f, h, false);
    activeRows.resize((size_t) juce::jmax(0, getHeight()));
    greyRows.resize(activeRows.size());
    for (size_t y = 0; y < activeRows.size(); ++y)
    {
        const double proportion = ((double) y + 0.5) / (double) juce::jmax(1.0f, h);
        activeRows[y] = activeFill.getColourAtPosition(proportion).getPixelARGB();
        greyRows[y] = greyFill.getColourAtPosition(proportion).getPixelARGB();
    }
    curveRows.assign((size_t) juce::jmax(0, getWidth()), ColumnRows {});
    rowsToDraw.assign(curveRows.size(), ColumnRows {});
    pictureValid = false;
}

int SpectrumGraph::hitTestSegment(float pixelX) const
{
    const float first = position(firstFrequency), last = position(lastFrequency);
    const float x = first + (last - first) * pixelX / (float) juce::jmax(1, getWidth());
    const auto t = (float) bandFreqTolerance;
    if (x < low.position - t)
        return 0;
    if (x > low.position + t && x < high.position - t)
        return 1;
    if (x > high.position + t)
        return 2;
    return activeSegment;
}
} // namespace components
