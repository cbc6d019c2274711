#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zel::services
{
class ParametersTreeStateService;
class AppPropertiesService;
} // namespace zel::services

namespace zel::components
{
class GUIDefinitionBase;
}

namespace zel
{
using GUIDefinitionBase = zel::components::GUIDefinitionBase;

/** Value-to-text functions that nodes hand to the parameters they create. */
namespace text
{
juce::String integer(float value, int maximumLength);
juce::String percent(float value, int maximumLength);
juce::String frequency(float value, int maximumLength);
juce::String oneDecimal(float value, int maximumLength);
juce::String twoDecimals(float value, int maximumLength);
} // namespace text

/** The root of every processing node: leaves transform a buffer in place, chains run nodes. */
class BaseProcessing
{
public:
    /** What every node receives with each block. */
    struct ProcessorInfo
    {
        double sampleRate = 0.0;
        double bpm = 0.0;
        int numChannels = 0;
        int numSamples = 0;
    };

    using TextFunction = std::function<juce::String(float, int)>;

    BaseProcessing();
    virtual ~BaseProcessing();

    virtual void process(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) = 0;
    virtual void prepare(double sampleRate, int maximumBlockSize) = 0;
    /** Per block, before process, on the audio thread. */
    virtual void updateParameters() = 0;
    /** Forgets what the node has heard (filter memories, envelopes, delay lines) and settles any
        parameter ramp at the parameter's current value, as after a prepare. Audio thread: no
        allocation. Nodes without inner state keep the default. */
    virtual void reset() {}
    /** The editor is closing. */
    virtual void detachGui() = 0;
    virtual void requestUpdate() = 0;
    virtual bool isLeaf() = 0;
    virtual void onUpdateRequested() = 0;
    virtual void initialise(juce::AudioProcessor& processor) = 0;
    /** Binds the node to the editor's components. */
    virtual void attachGui(std::shared_ptr<GUIDefinitionBase>& guiDefinition) = 0;

    bool guiAttached = false;
    int elementId = -1;
    std::shared_ptr<zel::services::ParametersTreeStateService> paramsService;
    std::shared_ptr<zel::services::AppPropertiesService> appProperties;
    TextFunction textInteger;
    TextFunction textPercent;
    TextFunction textFrequency;
    TextFunction textOneDecimal;
    TextFunction textTwoDecimals;
    std::atomic<bool> updateRequested { false };
    bool initialised = false;
};
} // namespace zel
