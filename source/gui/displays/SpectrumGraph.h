#pragma once

#include "gui/displays/ColumnRows.h"
#include "gui/displays/DisplayFrames.h"
#include "services/analysis/SpectrumBufferQueueService.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace components
{
/** The frequency content of the incoming signal on a logarithmic axis, drawn as three segments
    split at the crossovers; the band being edited is drawn in the accent colour. */
class SpectrumGraph : public juce::Component, public juce::Timer
{
public:
    explicit SpectrumGraph(std::shared_ptr<services::SpectrumBufferQueueService> queueToUse);
    ~SpectrumGraph() override;

    void timerCallback() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    void setActiveSegment(int segment);
    int getActiveSegment() const noexcept { return activeSegment; }
    void setBandFreqTolerance(int tolerance) { bandFreqTolerance = tolerance; }
    int getBandFreqTolerance() const noexcept { return bandFreqTolerance; }

    /** The segment under a horizontal pixel position; near a crossover (closer than the
        tolerance) the segment already selected. */
    int hitTestSegment(float pixelX) const;

    /** Where a frequency sits on the logarithmic axis, counted in the curve's points: 20 kHz is
        the last one. */
    static float position(float frequency);
    /** The point of the curve nearest to a frequency. */
    static int pointOf(float frequency);
    /** The FFT bin a point of the curve reads at a sample rate. */
    static int binFor(int point, float sampleRate);

    /** Runs the frame computation on the captured samples (exposed for tests). */
    void computeFrame();
    /** Shows new display values: redraws where the curve moved (exposed for tests). */
    void showFrame();
    /** The areas the last frame asked to be repainted (exposed for tests). */
    juce::RectangleList<int> requestedRepaints;

    std::function<bool()> band1Off, band2Off, band3Off;
    std::function<double()> sampleRateSource;
    std::function<float()> lowCrossoverSource, highCrossoverSource;
    std::shared_ptr<services::SpectrumBufferQueueService> queue;

    struct Crossover
    {
        float frequency = 0.0f;
        int point = 0;
        float position = 0.0f;
    };

    std::array<bool, 3> bandHidden { false, false, false };
    int bandFreqTolerance = 0;
    Crossover low, high;
    int activeSegment = 0;

    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int points = 1024;
    static constexpr float maximumFrequency = 20000.0f;

    float sampleRate = 44100.0f;
    std::array<float, points> displayValues {};
    std::array<float, points> paintedValues {}; // what the picture shows (or will at the next paint)
    std::array<float, fftSize> fifo {};
    std::array<float, 2 * fftSize> fftBuffer {};
    int fifoIndex = 0;
    bool nextFrameReady = false;
    bool frameToShow = false; // computed, waiting for the next display frame

private:
    static Crossover crossoverFor(float frequency);
    void buildSegment(juce::Path& path, int startPoint, float startX, int endPoint, float endX) const;

    /** What a segment's curve does within one pixel column. */
    struct Column
    {
        float across = 0.0f;            // the share of the column's width it crosses
        float heightTimesAcross = 0.0f; // its mean height there, times `across`
        float highest = 1.0e9f, lowest = -1.0e9f;
    };

    /** Works out where each segment's curve runs through each pixel column, from the display
        values, and which rows of each column the curve's top edge and line occupy. */
    void measureCurve();
    /** The columns' rows that changed are to be drawn again at the next paint; asks for the
        repaint of a few strips that cover them. */
    void markChanged(const std::vector<ColumnRows>& before);
    /** Draws the rows to be drawn again: background, then each segment's fill and line. */
    void drawChangedRows(const juce::Image::BitmapData& canvas);
    void drawSegmentRows(const juce::Image::BitmapData& canvas, int segment);
    /** The whole picture is to be drawn again. */
    void invalidatePicture();

    const juce::Colour accent { 0xffeda960 }, grey { 0xffb0b0b0 }, background { 0xff0a0a0a }, topLine { 0xff272727 };
    std::vector<juce::PixelARGB> activeRows, greyRows;
    std::array<std::vector<Column>, 3> segmentColumns;
    std::array<std::pair<int, int>, 3> segmentExtent {}; // first and last column each segment touches
    std::vector<ColumnRows> curveRows;  // per column: the rows the curve's edge and line occupy
    std::vector<ColumnRows> rowsToDraw; // per column: the rows the next paint draws again
    bool pictureValid = false;
    juce::AffineTransform pathTransform;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    juce::Path segmentPath;
    juce::Image picture;
    DisplayFrames frames;
    juce::VBlankAttachment vblank; // last: it refers to this component
};
} // namespace components
