/*
 * Wraps juce::ApplicationProperties for a per-user XML settings file guarded by an inter-process
 * lock, and stores two preferences, editor size and colour mode. The constructor only sets storage
 * parameters. The file is first reached through getUserSettings, which runs setAsideUnsafeFile
 * once per instance before JUCE parses anything. Every read and write goes through getUserSettings
 * and through validEditorSize or validColorMode, so values outside the allowed set come back as
 * the defaults and are stored as the defaults.
 */
#include "presets/AppPropertiesService.h"

#include "core/Log.h"
#include "presets/PresetFileFormat.h"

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
    // The options keep only a raw pointer, so the shared_ptr member holds the lock for the whole
    // life of the service.
    options.processLock = processLock.get();
    properties.setStorageParameters(options);
}

AppPropertiesService::~AppPropertiesService()
{
    // Unsaved changes are written now, while the lock still exists. JUCE writes the XML to a
    // temporary file and renames it over the old one, so the file is never left half-written.
    properties.closeFiles();
}

juce::File AppPropertiesService::getSettingsFile() const
{
    return properties.getStorageParameters().getDefaultFile();
}

void AppPropertiesService::setAsideUnsafeFile()
{
    const auto file = getSettingsFile();
    if (! file.existsAsFile())
        return;

    juce::String reason;
    // The size is checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > vorel::presets::maximumSettingsFileBytes)
        reason = "too large";
    else
    {
        juce::MemoryBlock bytes;
        // If the file can't be loaded, reason stays empty and the file is left in place for JUCE
        // to handle.
        if (file.loadFileAsData(bytes) && ! vorel::presets::isXmlTextSafeToParse(bytes.getData(), bytes.getSize()))
            reason = "nested too deeply or with a document type declaration";
    }
    if (reason.isEmpty())
        return;

    // Kept beside it rather than deleted: it might be worth a look.
    const auto aside = file.getSiblingFile(file.getFileName() + ".damaged");
    // Any earlier ".damaged" copy is removed so the move can succeed. If the move still fails, the
    // file is deleted, so the unsafe text is never parsed.
    aside.deleteFile();
    if (! file.moveFileTo(aside))
        file.deleteFile();
    logError("Settings file not read (" + reason + "), moved to " + aside.getFullPathName());
}

juce::PropertiesFile* AppPropertiesService::getUserSettings()
{
    if (! checkedFile)
    {
        // The flag is set before the check runs, so the check happens once per instance even when
        // it moves nothing.
        checkedFile = true;
        setAsideUnsafeFile();
    }
    return properties.getUserSettings();
}

juce::String AppPropertiesService::validEditorSize(const juce::String& stored)
{
    // The match is exact, so "X2" or "x3" both become "x1".
    for (const auto* size : { "x1", "x2", "x4" })
        if (stored == size)
            return stored;
    return defaultEditorSize;
}

juce::String AppPropertiesService::validColorMode(const juce::String& stored)
{
    // "Black" is the only value accepted.
    return stored == defaultColorMode ? stored : juce::String(defaultColorMode);
}

juce::String AppPropertiesService::readEditorSize()
{
    auto* settings = getUserSettings();
    // With no settings object, the empty string goes through validation and comes back as "x1".
    return validEditorSize(settings != nullptr ? settings->getValue(editorSizeKey, defaultEditorSize) : juce::String());
}

juce::String AppPropertiesService::readColorMode()
{
    auto* settings = getUserSettings();
    return validColorMode(settings != nullptr ? settings->getValue(colorModeKey, defaultColorMode) : juce::String());
}

void AppPropertiesService::writeEditorSize(const juce::String& size)
{
    if (auto* settings = getUserSettings())
        settings->setValue(editorSizeKey, validEditorSize(size));
}

void AppPropertiesService::writeColorMode(const juce::String& mode)
{
    if (auto* settings = getUserSettings())
        settings->setValue(colorModeKey, validColorMode(mode));
}

bool AppPropertiesService::saveIfNeeded()
{
    auto* settings = getUserSettings();
    // Returns false when there is no settings object, and otherwise returns whatever the
    // PropertiesFile reports.
    return settings != nullptr && settings->saveIfNeeded();
}
} // namespace zel::services
