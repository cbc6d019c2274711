#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorel::hosting
{
/** Loads plug-ins the way a host does, through JUCE's own VST3 and LV2 hosting. */
class PluginLoader
{
public:
    PluginLoader();
    ~PluginLoader();

    /** The description of the first plug-in in a VST3 bundle; null when none loads. */
    std::unique_ptr<juce::PluginDescription> describeVst3(const juce::File& bundle, juce::String& error);

    /** The description of the LV2 plug-in `uri` from the bundles in `bundleParent` (a folder that
        holds *.lv2 bundles; the system's LV2 folders are searched too). */
    std::unique_ptr<juce::PluginDescription> describeLv2(const juce::File& bundleParent, const juce::String& uri,
                                                         juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> instantiate(const juce::PluginDescription& description, double sampleRate,
                                                           int blockSize, juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
    juce::VST3PluginFormat* vst3 = nullptr;
    juce::LV2PluginFormat* lv2 = nullptr;
};
} // namespace vorel::hosting
