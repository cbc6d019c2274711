#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace zel::services
{
/** Owner of the user settings file (Vorel.settings in the user data folder): XML, written 3 s
    after the last change and when the service goes, under an inter-process lock. */
class AppPropertiesService
{
public:
    AppPropertiesService(const juce::String& applicationName, const juce::String& folderPath);
    virtual ~AppPropertiesService();

    /** The settings, read from the file on first use. A file that could make the XML reader
        recurse or expand entities without bound is moved aside (".damaged") unread. */
    juce::PropertiesFile* getUserSettings();

    static constexpr const char* editorSizeKey = "defaultEditorSize";
    static constexpr const char* colorModeKey = "defaultColorMode";
    static constexpr const char* defaultEditorSize = "x1";
    static constexpr const char* defaultColorMode = "Black";

    /** The size to use for a stored value: "x1", "x2" or "x4" as they are; anything else
        (missing, empty, unknown, other letter case) is "x1". */
    static juce::String validEditorSize(const juce::String& stored);
    /** The colour mode to use for a stored value: "Black" is the only one; anything else is
        "Black". */
    static juce::String validColorMode(const juce::String& stored);

    /** The stored editor size, validated. */
    juce::String readEditorSize();
    /** The stored colour mode, validated. */
    juce::String readColorMode();
    /** Stores a size (validated first, so an unknown one stores "x1"). */
    void writeEditorSize(const juce::String& size);
    /** Stores a colour mode (validated first). */
    void writeColorMode(const juce::String& mode);

    /** Writes pending changes now. */
    bool saveIfNeeded();

    /** Where the settings live. */
    juce::File getSettingsFile() const;

private:
    void setAsideUnsafeFile();

    juce::ApplicationProperties properties;
    std::shared_ptr<juce::InterProcessLock> processLock;
    bool checkedFile = false;
};
} // namespace zel::services
