#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/Backdrop.h"
#include "gui/displays/PixelCoverage.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>
#include <cstring>

namespace components
{
namespace
{
// The frequencies of the first and the last display point: the graph's left and right edges.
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
    // No image cache: the graph is drawn again only when its picture changes, and then all of it.
    setOpaque(true);
    startTimer(8);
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
        repaint();
        changed = false;
    }
    if (nextFrameReady)
    {
        computeFrame();
        nextFrameReady = false;
        // A frame that moves no point by half a pixel or more (steady noise, silence) is not drawn;
        // otherwise only the rows from the highest point of the old or new curve down change.
        const float halfPixel = 0.5f / (float) juce::jmax(1, getHeight());
        float highest = 0.0f;
        for (size_t i = 0; i < displayValues.size(); ++i)
        {
            changed = changed || std::abs(displayValues[i] - paintedValues[i]) >= halfPixel;
            highest = juce::jmax(highest, displayValues[i], paintedValues[i]);
        }
        if (changed)
        {
            const int top = juce::jmax(0, (int) std::floor((1.0f - highest) * (float) getHeight()) - 4);
            repaint(0, top, getWidth(), getHeight() - top);
        }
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

void SpectrumGraph::drawSegment(const juce::Image::BitmapData& canvas, int segment)
{
    const float first = position(firstFrequency), last = position(lastFrequency);
    if (segment == 0)
        buildSegment(segmentPath, 1, low.point == 1 ? first : first, low.point, low.point == points - 1 ? last : low.position);
    else if (segment == 1)
        buildSegment(segmentPath, low.point, low.point == 1 ? first : low.position, high.point,
                     high.point == points - 1 ? last : high.position);
    else
        buildSegment(segmentPath, high.point, high.point == 1 ? first : high.position, points - 1, last);

    const int width = canvas.width, height = canvas.height;
    if (segmentPath.isEmpty() || width <= 0 || height <= 1)
        return;

    // The curve as short lines in pixels, gathered per pixel column: how much of the column's
    // width it crosses, its mean height there (the top of the fill) and its highest and lowest
    // points (the extent of the one-pixel line).
    int firstColumn = width, lastColumn = -1;
    std::fill(columns.begin(), columns.end(), Column {});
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

    const bool active = segment == activeSegment;
    const auto& fillRows = active ? activeRows : greyRows;
    const auto line = (active ? accent : grey).getPixelARGB();
    for (int c = firstColumn; c <= lastColumn; ++c)
    {
        const auto& column = columns[(size_t) c];
        if (column.lowest < column.highest)
            continue;
        const float across = juce::jmin(1.0f, column.across);
        auto* base = canvas.getPixelPointer(c, 0);
        auto pixelAt = [&](int y) -> juce::PixelRGB& { return *reinterpret_cast<juce::PixelRGB*>(base + y * canvas.lineStride); };

        // The fill, from the curve down to the bottom, in the gradient's colour for each row.
        if (across > 0.0f)
        {
            const float top = juce::jlimit(1.0f, (float) height, column.heightTimesAcross / column.across);
            const int topRow = juce::jmin(height - 1, (int) top);
            cover(pixelAt(topRow), fillRows[(size_t) topRow], ((float) (topRow + 1) - top) * across);
            for (int y = topRow + 1; y < height; ++y)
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
            cover(pixelAt(firstRow), line, (bottom - top) * weight);
            continue;
        }
        cover(pixelAt(firstRow), line, ((float) (firstRow + 1) - top) * weight);
        for (int y = firstRow + 1; y < lastRow; ++y)
            cover(pixelAt(y), line, weight);
        cover(pixelAt(lastRow), line, (bottom - (float) lastRow) * weight);
    }
}

void SpectrumGraph::paint(juce::Graphics& g)
{
    paintedValues = displayValues;
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    if ((int) columns.size() != w || (int) activeRows.size() != h)
        resized();
    float corner = 14.0f;
    if (auto* baseLookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        corner = baseLookAndFeel->getCornerSize();

    // The graph is opaque: only the rounded bottom corners show the window behind it.
    paintBackdrop(*this, g, cornerSquares(w, h, corner, false, true));

    // Background, segments and top line go into one picture, drawn in one go: far cheaper than
    // filling and stroking the segments as paths, whose outlines climb up and down every column.
    if (picture.getWidth() != w || picture.getHeight() != h)
        picture = juce::Image(juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    {
        // Only the rows being redrawn are cleared; the segments are drawn whole.
        const juce::Image::BitmapData pixels(picture, juce::Image::BitmapData::writeOnly);
        const auto rows = g.getClipBounds().getIntersection(getLocalBounds());
        const auto backgroundPixel = background.getPixelARGB(), topLinePixel = topLine.getPixelARGB();
        const juce::uint8* blankRow = nullptr;
        for (int y = rows.getY(); y < rows.getBottom(); ++y)
        {
            auto* row = pixels.getLinePointer(y);
            if (y > 0 && blankRow != nullptr)
            {
                std::memcpy(row, blankRow, (size_t) (w * pixels.pixelStride));
                continue;
            }
            auto* pixel = reinterpret_cast<juce::PixelRGB*>(row);
            const auto colour = y == 0 ? topLinePixel : backgroundPixel;
            for (int x = 0; x < w; ++x)
                pixel[x].set(colour);
            if (y > 0)
                blankRow = row;
        }
        for (int segment = 0; segment < 3; ++segment)
            if (! bandHidden[(size_t) segment])
                drawSegment(pixels, segment);
    }

    juce::Path clip;
    clip.addRectangle(0.0f, 0.0f, (float) w, 20.0f);
    clip.addRoundedRectangle(0.0f, 1.0f, (float) w, (float) h, corner, corner, false, false, true, true);
    g.reduceClipRegion(clip);
    g.drawImageAt(picture, 0, 0);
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
    columns.resize((size_t) juce::jmax(0, getWidth()));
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
