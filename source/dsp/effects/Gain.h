#pragma once

#include "dsp/framework/Dsp.h"
#include "dsp/framework/LevelReadOut.h"

#include <atomic>

namespace effects
{
/** A smoothed gain stage with its own dB parameter that also publishes its level for a meter. */
class Gain : public zel::effects::Dsp
{
public:
    explicit Gain(const juce::String& parameterIdAndName);
    ~Gain() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void updateParameters() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    /** The level most recently published for the meter (linear peak). */
    double getPublishedLevel() const noexcept { return publishedLevel.load(std::memory_order_relaxed); }

    juce::AudioParameterFloat* getParameter() const noexcept { return gainParameter; }

    /** The highest sample peak (linear) since the editor last asked, for its peak readout. */
    zel::effects::LevelReadOut& getPeakReadOut() noexcept { return peakReadOut; }

    /** Hands the published level to a meter. */
    std::function<double()> getLevelReadOut() const
    {
        return [this] { return getPublishedLevel(); };
    }

protected:
    /** Adds the block's peak to the level gathered since the last publication, then publishes
        that level when the interval is over, so the meter sees every sample, whatever the block
        size. */
    void measure(const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void applyGain(juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    juce::String parameterId;
    float defaultValue = 0.0f;
    float minimum = -40.0f;
    float maximum = 15.0f;
    float skew = 2.2f;
    juce::AudioParameterFloat* gainParameter = nullptr;
    int meterIntervalMs = 15;
    int meterIntervalSamples = 0;
    int meterCountdown = 0;
    double latestLevel = 0.0; // the peak since the last publication
    double lastPublishedLevel = 0.0;
    std::atomic<double> publishedLevel { 0.0 };
    zel::effects::LevelReadOut peakReadOut;
    juce::dsp::Gain<float> gainProcessor;
    TextFunction valueToText;
};

class GainInput : public Gain
{
public:
    using Gain::Gain;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};

class GainOutput : public Gain
{
public:
    using Gain::Gain;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;
};
} // namespace effects
