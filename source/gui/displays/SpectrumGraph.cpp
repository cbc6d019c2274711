#include "gui/displays/SpectrumGraph.h"
#include "gui/displays/Backdrop.h"
#include "gui/look_and_feel/BaseLookAndFeel.h"

#include <cmath>

namespace components
{
namespace
{
constexpr float firstFrequency = SpectrumGraph::maximumFrequency / (float) SpectrumGraph::points; // f_1
constexpr float lastFrequency = SpectrumGraph::maximumFrequency * (float) (SpectrumGraph::points - 1)
                                / (float) SpectrumGraph::points; // f_1023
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
    fillPath.preallocateSpace(3 * points + 32);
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

    if (nextFrameReady)
    {
        computeFrame();
        nextFrameReady = false;
        // A frame that moves no point by half a pixel or more (steady noise, silence) is not drawn.
        const float halfPixel = 0.5f / (float) juce::jmax(1, getHeight());
        for (size_t i = 0; i < displayValues.size() && ! changed; ++i)
            changed = std::abs(displayValues[i] - paintedValues[i]) >= halfPixel;
    }
    if (changed)
        repaint();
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

void SpectrumGraph::drawSegment(juce::Graphics& g, int segment)
{
    const float first = position(firstFrequency), last = position(lastFrequency);
    if (segment == 0)
        buildSegment(segmentPath, 1, low.point == 1 ? first : first, low.point, low.point == points - 1 ? last : low.position);
    else if (segment == 1)
        buildSegment(segmentPath, low.point, low.point == 1 ? first : low.position, high.point,
                     high.point == points - 1 ? last : high.position);
    else
        buildSegment(segmentPath, high.point, high.point == 1 ? first : high.position, points - 1, last);

    if (segmentPath.isEmpty())
        return;

    const bool active = segment == activeSegment;
    fillPath = segmentPath;
    const auto bounds = segmentPath.getBounds();
    fillPath.lineTo(bounds.getRight(), 0.0f);
    fillPath.lineTo(bounds.getX(), 0.0f);
    fillPath.closeSubPath();
    if (! g.getClipBounds().isEmpty())
    {
        g.setGradientFill(active ? activeFill : greyFill);
        g.fillPath(fillPath, pathTransform);
    }

    g.setColour(active ? accent : grey);
    g.strokePath(segmentPath, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                 pathTransform);
}

void SpectrumGraph::paint(juce::Graphics& g)
{
    paintedValues = displayValues;
    const int w = getWidth(), h = getHeight();
    float corner = 14.0f;
    if (auto* baseLookAndFeel = dynamic_cast<look_and_feel::BaseLookAndFeel*>(&getLookAndFeel()))
        corner = baseLookAndFeel->getCornerSize();

    // The graph is opaque: only the rounded bottom corners show the window behind it.
    paintBackdrop(*this, g, cornerSquares(w, h, corner, false, true));
    g.setColour(background);
    g.fillRect(0, 0, w, 20);
    g.setColour(topLine);
    g.fillRect(0.0f, 0.0f, (float) w, 1.0f);

    juce::Path clip;
    clip.addRoundedRectangle(0.0f, 1.0f, (float) w, (float) h, corner, corner, false, false, true, true);
    g.reduceClipRegion(clip);
    g.setColour(background);
    g.fillRect(0, 1, w, h);

    for (int segment = 0; segment < 3; ++segment)
        if (! bandHidden[(size_t) segment])
            drawSegment(g, segment);
}

void SpectrumGraph::resized()
{
    const auto h = (float) getHeight(), w = (float) getWidth();
    activeFill = juce::ColourGradient(accent, 0.0f, 0.0f, background, 0.0f, h, false);
    greyFill = juce::ColourGradient(grey, 0.0f, 0.0f, background, 0.0f, h, false);
    const float first = position(firstFrequency), last = position(lastFrequency);
    pathTransform = juce::AffineTransform::translation(-first, -1.0f)
                        .scaled(w / (last - first), -h);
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
