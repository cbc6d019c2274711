#pragma once

#include "services/analysis/SpectrumBufferQueueService.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace components
{
/** The spectrum of the incoming signal on a logarithmic axis, drawn as three segments split at
    the crossovers; the band being edited is drawn in the accent colour. */
class SpectrumGraph : public juce::Component, public juce::Timer
{
public:
    explicit SpectrumGraph(std::shared_ptr<services::SpectrumBufferQueueService> queueToUse);
    ~SpectrumGraph() override;

    void timerCallback() override;
    void paint(juce::Graphics&) override;
    void resized() override;

    void setActiveSegment(int segment) { activeSegment = segment; }
    int getActiveSegment() const noexcept { return activeSegment; }
    void setBandFreqTolerance(int tolerance) { bandFreqTolerance = tolerance; }
    int getBandFreqTolerance() const noexcept { return bandFreqTolerance; }

    /** The segment under a horizontal pixel position; within the tolerance of a crossover the
        active segment. */
    int hitTestSegment(float pixelX) const;

    /** Where a frequency sits on the logarithmic axis, in display points: 20 kHz lands on the
        last point. */
    static float position(float frequency);
    /** The display point nearest to a frequency. */
    static int pointOf(float frequency);
    /** The FFT bin a display point reads at a sample rate. */
    static int binFor(int point, float sampleRate);

    /** Runs the frame computation on the captured samples (exposed for tests). */
    void computeFrame();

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
    std::array<float, points> paintedValues {}; // what the last paint showed
    std::array<float, fftSize> fifo {};
    std::array<float, 2 * fftSize> fftBuffer {};
    int fifoIndex = 0;
    bool nextFrameReady = false;

private:
    static Crossover crossoverFor(float frequency);
    void buildSegment(juce::Path& path, int startPoint, float startX, int endPoint, float endX) const;
    void drawSegment(const juce::Image::BitmapData& canvas, int segment);

    /** What a segment's curve does within one pixel column. */
    struct Column
    {
        float across = 0.0f;            // the share of the column's width it crosses
        float heightTimesAcross = 0.0f; // its mean height there, times `across`
        float highest = 1.0e9f, lowest = -1.0e9f;
    };

    const juce::Colour accent { 0xffeda960 }, grey { 0xffb0b0b0 }, background { 0xff0a0a0a }, topLine { 0xff272727 };
    std::vector<juce::PixelARGB> activeRows, greyRows;
    std::vector<Column> columns;
    juce::AffineTransform pathTransform;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    juce::Path segmentPath;
    juce::Image picture;
};
} // namespace components
