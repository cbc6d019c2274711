#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace zel::components
{
class BaseAttachment;
}

namespace zel::services
{
/** Owns the parameter state: collects the parameters the nodes create, builds the value tree
    state, reads and writes the host blob and preset files, and merges loaded state into the
    live tree. Message thread only. */
class ParametersTreeStateService
{
public:
    ParametersTreeStateService() = default;
    virtual ~ParametersTreeStateService();

    /** Renames the root of a loaded tree where an older product wrote it under another name. */
    virtual void migrateStateXml(std::unique_ptr<juce::XmlElement>& xml);
    virtual bool needsStateMigration() const;
    virtual void upgradeTree(juce::ValueTree& tree);
    virtual bool needsTreeUpgrade(const juce::ValueTree& tree) const;

    void addParameter(std::unique_ptr<juce::RangedAudioParameter> parameter);
    /** A parameter that came after states were already saved: a loaded state without it sets it
        to its default (not the live value), so that an older session or preset sounds as it did. */
    void markAddedLater(const juce::String& id) { parametersAddedLater.addIfNotAlreadyThere(id); }
    /** The pending parameter with this id, or null. Only meaningful before createValueTreeState. */
    juce::RangedAudioParameter* findParameter(const juce::String& id) const;
    void createValueTreeState(juce::AudioProcessor& processor, const juce::String& rootType);

    std::shared_ptr<juce::AudioProcessorValueTreeState> getValueTreeState() const { return valueTreeState; }
    std::shared_ptr<juce::UndoManager> getUndoManager() const { return undoManager; }

    void addAttachment(std::shared_ptr<zel::components::BaseAttachment> attachment);
    void clearAttachments();
    size_t getNumAttachments() const { return attachments.size(); }

    /** The host blob: JUCE's binary form of the state tree's XML (with what `writeExtras` adds). */
    void getState(juce::MemoryBlock& destination);
    /** Reads a host blob; anything that is not a blob of our tree is ignored. `readExtras` takes
        out what it added before the rest is merged into the live tree. */
    void setState(const void* data, int sizeInBytes);

    /** What the host's project keeps beside the parameters (never a preset): added to a copy of
        the state going to the host, and taken out of one coming back. */
    std::function<void(juce::ValueTree&)> writeExtras;
    std::function<void(juce::ValueTree&)> readExtras;

    /** Writes the state tree to a preset file. Returns false when the file could not be written;
        an existing file is only replaced once the new one is complete. */
    bool saveStateToFile(const juce::String& path);
    /** Reads a preset file and merges it into the live tree. Returns false, changing nothing,
        when the file cannot be read or does not hold a state tree of ours. */
    bool loadStateFromFile(const juce::String& path);

    /** Merges a loaded tree into the live one in place (locks, missing and extra children). */
    void applyState(juce::ValueTree loaded, juce::ValueTree live);

private:
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> pendingParameters;
    juce::StringArray parametersAddedLater;
    std::vector<std::shared_ptr<zel::components::BaseAttachment>> attachments;
    std::shared_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::shared_ptr<juce::UndoManager> undoManager;
};
} // namespace zel::services
