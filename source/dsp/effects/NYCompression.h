#pragma once

#include "dsp/framework/Dsp.h"

#include <array>

namespace effects
{
/** The heavily compressed signal of the parallel ("NYC") compression, with make-up gain.

    Make-up: each channel gets back the level the compressor took from it. The audio is measured in
    cells of cellSeconds, counted from the start of playback whatever the host's blocks: per cell
    the loss is 20 log10(input RMS / output RMS) dB (at least -100), capped at maximumMakeupDb; a
    one-pole with a time constant of makeupTimeSeconds follows it (1 - exp(-n / (fs tau)) for a
    cell of n samples); and over the next cell the linear gain ramps from the last value to the new
    one, sample by sample, so nothing steps and the output does not depend on the block size. A
    channel whose output is silent keeps its samples, while its make-up relaxes towards 0 dB as for
    any cell the compressor left alone: a hit after silence starts from unity, not from the gain the
    last loud passage needed. */
class NYCompression : public zel::effects::Dsp
{
public:
    ~NYCompression() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    /** The make-up gain (dB) reached at the end of the last block on a channel. */
    float getMakeupDb(int channel) const noexcept;

    /** The largest make-up ever applied: the reduction the compressor gives a 0 dBFS peak,
        (1 - 1 / ratio) x -thresholdDb = 41.67 dB. More would only come from an envelope that
        outlives a drop to near silence, or from rounding on a nearly silent block. */
    float getMaximumMakeupDb() const noexcept { return maximumMakeupDb; }

    static constexpr double makeupTimeSeconds = 0.1;
    static constexpr double cellSeconds = 0.005;
    static constexpr int maxChannels = 8;

private:
    /** The compressor on the first channels, in place: per channel a peak envelope e follows |x|
        with the attack or release coefficient c (e <- |x| + c (e - |x|)), and above the threshold T
        the gain is (e / T)^(1 / ratio - 1). The same steps and constants as juce::dsp::Compressor,
        with the channels' envelopes side by side and the powers taken a stretch at a time. */
    void compress(float* const* channels, int numChannels, int numSamples) noexcept;
    /** Measures a stretch (input squares from `dry`, output from `wet`) and applies the make-up
        ramp to it, cell by cell. */
    void makeUp(const float* dry, float* wet, int channel, int numSamples) noexcept;
    /** The end of a cell on a channel: the new make-up from the cell's sums. */
    void finishCell(int channel) noexcept;
    /** The compressor's constants for the node's sample rate, as juce::dsp::Compressor derives them. */
    void updateCompressor() noexcept;

    float compressorThreshold = 0.0f;        // linear
    float compressorThresholdInverse = 0.0f;
    float compressorExponent = 0.0f;         // 1 / ratio - 1
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    std::array<float, maxChannels> envelope {};

    float releaseMs = 30.0f;
    float attackMs = 1.0f;
    float ratio = 6.0f;
    float thresholdDb = -50.0f;
    float makeupFigure = 0.0f;
    float maximumMakeupDb = 0.0f;
    std::array<float, maxChannels> makeupDb {};   // smoothed, per channel
    std::array<float, maxChannels> gainFrom {};   // linear: the ramp over the current cell
    std::array<float, maxChannels> gainTo {};
    std::array<double, maxChannels> inputSum {}, outputSum {}; // squares over the current cell
    int cellLength = 1;
    int cellPosition = 0; // samples of the current cell already taken
    float cellAlpha = 1.0f;
    juce::AudioBuffer<float> dryCopy; // the input of a stretch, sized in prepare
};
} // namespace effects
