#pragma once

#include "gui/displays/ColumnRows.h"
#include "gui/displays/DisplayFrames.h"
#include "services/analysis/WaveformBufferQueueService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace components
{
/** A scrolling (minimum, maximum) envelope of a signal, one point per `samplesPerPoint` samples.
    Points are numbered from the first one appended; pixel column c of a picture in which
    `pointsPerColumn` points share a column shows the points from c * pointsPerColumn up to
    (c + 1) * pointsPerColumn. A column therefore looks the same whenever it is drawn, which lets
    the waveform graph scroll its picture and draw only the columns that are new. */
class AudioVisualizer : public juce::Component
{
public:
    AudioVisualizer(int capacityToUse, int samplesPerPointToUse);

    /** Merges the channels (the louder sample wins, sign kept) and appends the result. */
    void push(const std::vector<std::vector<float>>& channels);
    void pushSample(float value);
    /** Appends one finished point; a point of exact silence becomes the hairline. */
    void appendPoint(juce::Range<float> point);
    /** Brings the point count up to `count` by repeating the newest point (points were lost). */
    void catchUp(juce::int64 count);

    void setVisibleSpan(int span) { visibleSpan = juce::jlimit(1, capacity, span); }
    int getVisibleSpan() const noexcept { return visibleSpan; }

    juce::int64 pointCount() const noexcept { return written; }
    /** Point `index`, or an empty range for a point not (or no longer) held. */
    juce::Range<float> pointAt(juce::int64 index) const noexcept;
    juce::Range<float> newestPoint() const noexcept { return pointAt(written - 1); }

    /** The newest column all of whose points have arrived, once `points` points have. */
    static juce::int64 newestCompleteColumn(juce::int64 points, double pointsPerColumn) noexcept;

    /** Draws column `column` of the envelope into pixel column `x` of an RGB or ARGB picture: one
        vertical span with anti-aliased ends, over whatever the column holds. Returns the rows
        it touched and the rows it covered fully. */
    ColumnInk drawColumn(const juce::Image::BitmapData& pixels, int x, juce::int64 column, double pointsPerColumn);

    /** Draws the visible envelope across the whole picture, the newest complete column at its
        right edge, and notes what was shown. */
    void render(const juce::Image::BitmapData& pixels);

    /** False while the picture could not differ from the last one drawn (silence throughout). */
    bool needsRepaint() const noexcept;
    /** Records that the picture now on screen shows every point held. */
    void notePainted() noexcept { paintedAllHairline = hairlinePoints >= (int) held.size(); }

    struct Envelope
    {
        int samplesPerPoint = 96;
        float gatheringMin = 0.0f, gatheringMax = 0.0f;
        std::atomic<int> samplesLeft { 0 };
    };

    Envelope envelope;
    juce::Colour colour;
    int capacity;
    int visibleSpan;

private:
    std::vector<juce::Range<float>> held; // a ring: point i sits at i % size
    juce::int64 written = 0;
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

    /** Brings the picture up to the newest audio: draws the columns that arrived and asks for
        the repaint of the areas that change on screen. */
    void advance();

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
    /** The areas asked to be repainted by `advance` (exposed for tests). */
    juce::RectangleList<int> requestedRepaints;

private:
    /** Lays the background and the grid's rows down pixel column `x`, then both envelopes'
        column `column` over them; returns the rows the envelopes touched, and the rows every
        envelope shown covered fully. */
    ColumnInk drawColumn(const juce::Image::BitmapData& pixels, int x, juce::int64 column, double pointsPerColumn,
                         juce::PixelARGB background);

    /** Where column `column` sits in the strip. */
    int slotOf(juce::int64 column) const noexcept
    {
        const auto w = (juce::int64) strip.getWidth();
        return (int) (((column % w) + w) % w);
    }
    /** Draws the columns `from` ... `to` of the envelopes into the strip and keeps their ink. */
    void drawNewColumns(juce::int64 from, juce::int64 to, double pointsPerColumn);

    DisplayFrames frames;

    // The picture scrolls through `strip`, a ring of columns: column c sits at x = c % width. Only
    // the columns that are new since the last redraw are drawn; a zoom or a resize starts afresh.
    juce::Image strip;
    juce::Image scratch; // the columns being drawn, one per row
    std::vector<ColumnInk> stripInk; // per column of the strip: the rows its envelopes touch and cover
    juce::int64 newestInStrip = 0;
    // What the screen shows: the column at its left edge, and per screen column the rows the
    // envelopes touch and cover there. Elsewhere a column shows only the background and the grid,
    // and where every envelope covers a row fully, before and after, the row looks the same: only
    // the rest of the touched rows can change when the picture scrolls.
    juce::int64 shownFirst = 0;
    std::vector<ColumnInk> shownInk;
    double stripPointsPerColumn = 0.0; // 0: nothing valid in the strip
    std::pair<bool, bool> stripVisibility { true, true };
    std::vector<bool> gridRows;
    // The vertical grid lines stay where they are on screen: their x positions, and what each
    // shows, one pixel column per line.
    std::vector<int> gridColumns;
    juce::Image gridPicture;
    juce::VBlankAttachment vblank; // last: it refers to this component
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
