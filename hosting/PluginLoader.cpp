/*
 * Loads plug-ins through a JUCE AudioPluginFormatManager that holds one VST3 and one LV2 format.
 * The describe methods ask the matching format for the plug-ins in a bundle or under a URI and
 * return a copy of the first description found, filling `error` when there is none. instantiate
 * then hands such a description back to the manager, which picks the format and creates the
 * instance.
 */
#include "PluginLoader.h"

namespace vorel::hosting
{
PluginLoader::PluginLoader()
{
    auto vst3Format = std::make_unique<juce::VST3PluginFormat>();
    auto lv2Format = std::make_unique<juce::LV2PluginFormat>();
    vst3 = vst3Format.get();
    lv2 = lv2Format.get();
    // addFormat takes ownership, and the raw pointers stay valid for as long as `formats` lives.
    formats.addFormat(vst3Format.release());
    formats.addFormat(lv2Format.release());
}

PluginLoader::~PluginLoader() = default;

std::unique_ptr<juce::PluginDescription> PluginLoader::describeVst3(const juce::File& bundle, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    vst3->findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }
    // Copied because `types` deletes its entries on return; when a bundle holds several plug-ins,
    // the later ones are ignored.
    return std::make_unique<juce::PluginDescription>(*types[0]);
}

std::unique_ptr<juce::PluginDescription> PluginLoader::describeLv2(const juce::File& bundleParent, const juce::String& uri,
                                                                   juce::String& error)
{
    juce::FileSearchPath path;
    path.add(bundleParent);
    for (const auto& system : { "/usr/lib/x86_64-linux-gnu/lv2", "/usr/lib/lv2", "/usr/local/lib/lv2" })
        if (juce::File(system).isDirectory())
            path.add(juce::File(system));
    lv2->searchPathsForPlugins(path, true, false);

    juce::OwnedArray<juce::PluginDescription> types;
    lv2->findAllTypesForFile(types, uri);
    if (types.isEmpty())
    {
        error = "no LV2 plug-in " + uri + " found";
        return nullptr;
    }
    return std::make_unique<juce::PluginDescription>(*types[0]);
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::instantiate(const juce::PluginDescription& description,
                                                                     double sampleRate, int blockSize, juce::String& error)
{
    return formats.createPluginInstance(description, sampleRate, blockSize, error);
}
} // namespace vorel::hosting
