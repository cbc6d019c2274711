#pragma once

#include "services/analysis/WaveformBufferQueueService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace components
{
/** A scrolling (minimum, maximum) envelope of a signal, one point per `samplesPerPoint` samples.
    Its waveform graph draws it, with the other envelope and the grid, into one picture. */
class AudioVisualizer : public juce::Component
{
public:
    AudioVisualizer(int capacityToUse, int samplesPerPointToUse);

    /** Merges the channels (the louder sample wins, sign kept) and appends the result. */
    void push(const std::vector<std::vector<float>>& channels);
    void pushSample(float value);
    void setVisibleSpan(int span) { visibleSpan = juce::jlimit(1, capacity, span); }
    int getVisibleSpan() const noexcept { return visibleSpan; }

    /** Draws the visible envelope into an RGB or ARGB picture of this component's size, one
        vertical span per pixel column with anti-aliased ends. */
    void render(const juce::Image::BitmapData& pixels);

    /** The largest absolute value among the points shown. */
    float visibleExtent() const noexcept;

    /** False while the picture could not differ from the last one drawn (silence throughout). */
    bool needsRepaint() const noexcept;

    struct Envelope
    {
        juce::Array<juce::Range<float>> points;
        int samplesPerPoint = 96;
        float gatheringMin = 0.0f, gatheringMax = 0.0f;
        std::atomic<int> samplesLeft { 0 };
    };

    Envelope envelope;
    juce::Colour colour;
    int capacity;
    int visibleSpan;

private:
    int hairlinePoints = 0; // how many of the newest points are the silence hairline
    bool paintedAllHairline = false;
    std::vector<float> merged;
    std::vector<float> coverage, steps; // per row of the column being drawn
};

/** What the waveform graph's wheel listener needs from it. */
class WaveformGraphEvents
{
public:
    virtual ~WaveformGraphEvents() = default;
    virtual void zoom(float wheelDelta) = 0;
    virtual juce::Rectangle<int> getGraphScreenBounds() const = 0;
};

/** The recent input (behind) and output (in front) envelopes over a dark grid. */
class WaveformGraph : public juce::Component, public WaveformGraphEvents, public juce::Timer
{
public:
    WaveformGraph(std::shared_ptr<services::WaveformBufferQueueService> queueToUse,
                  std::function<void(bool)> visibilityCallbackToUse);
    ~WaveformGraph() override;

    void timerCallback() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    void zoom(float wheelDelta) override;
    juce::Rectangle<int> getGraphScreenBounds() const override { return getScreenBounds(); }

    /** The arrangement the graph is drawn in ("singleBand", "multiBand_0" ...). */
    void setWaveformState(const std::string& state) { stateName = state; }
    const std::string& getWaveformState() const noexcept { return stateName; }

    std::function<void(bool)> visibilityCallback;
    int minimumSpan = 256;
    int zoomStep = 1024;
    int maximumSpan = 2048;
    int visibleSpan = 1024;
    int samplesPerPoint = 96;
    std::string stateName = "singleBand";
    std::shared_ptr<AudioVisualizer> inputEnvelope;
    std::shared_ptr<AudioVisualizer> outputEnvelope;
    std::shared_ptr<services::WaveformBufferQueueService> queue;

private:
    unsigned ticks = 0;
    float paintedExtent = 1.0f; // the loudest point shown by the last redraw (all rows at first)
    juce::Image grid, canvas;
};
} // namespace components

namespace listeners
{
/** A desktop-wide wheel listener that zooms the waveform graph while the mouse is over it. */
class WaveformMouseListener : public juce::MouseListener
{
public:
    explicit WaveformMouseListener(components::WaveformGraphEvents& graphToUse) : graph(graphToUse) {}

    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override;

    components::WaveformGraphEvents& graph;
};
} // namespace listeners
