#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zel::services
{
/** Owner of the user settings file (Vorel.settings in the user data folder). */
class AppPropertiesService
{
public:
    AppPropertiesService(const juce::String& applicationName, const juce::String& folderPath);
    virtual ~AppPropertiesService();

    /** The settings, read from the file on first use. */
    juce::PropertiesFile* getUserSettings();

private:
    juce::ApplicationProperties properties;
    std::shared_ptr<juce::InterProcessLock> processLock;
};
} // namespace zel::services
