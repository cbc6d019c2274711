#include "presets/AppPropertiesService.h"

namespace zel::services
{
AppPropertiesService::AppPropertiesService(const juce::String& applicationName, const juce::String& folderPath)
    : processLock(std::make_shared<juce::InterProcessLock>("AppPropertiesService"))
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.folderName = folderPath;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = processLock.get();
    properties.setStorageParameters(options);
}

AppPropertiesService::~AppPropertiesService()
{
    // Unsaved changes are written now, while the lock still exists.
    properties.closeFiles();
}

juce::PropertiesFile* AppPropertiesService::getUserSettings()
{
    return properties.getUserSettings();
}
} // namespace zel::services
