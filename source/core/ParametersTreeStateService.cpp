/*
 * Collects parameters until the value tree state exists, then moves them all into its layout. From
 * then on it serialises that state for the host and for preset files. Both load paths parse,
 * optionally migrate the XML, check the root type, drop non-finite values and call applyState.
 * applyState walks the loaded and live trees together, honouring locks and parameters the loaded
 * tree lacks. The writeExtras and readExtras hooks carry extra state in the host blob only.
 */
#include "core/ParametersTreeStateService.h"

#include "core/Log.h"
#include "gui/controls/BaseAttachment.h"
#include "presets/PresetFileFormat.h"

namespace zel::services
{
ParametersTreeStateService::~ParametersTreeStateService() = default;

// By default there is no migration or upgrade: the checks return false, so the load paths skip
// both steps.
void ParametersTreeStateService::migrateStateXml(std::unique_ptr<juce::XmlElement>&) {}
bool ParametersTreeStateService::needsStateMigration() const { return false; }
void ParametersTreeStateService::upgradeTree(juce::ValueTree&) {}
bool ParametersTreeStateService::needsTreeUpgrade(const juce::ValueTree&) const { return false; }

void ParametersTreeStateService::addParameter(std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    if (parameter != nullptr)
        pendingParameters.push_back(std::move(parameter));
}

juce::RangedAudioParameter* ParametersTreeStateService::findParameter(const juce::String& id) const
{
    // Searches only the parameters not yet moved into the value tree state; after
    // createValueTreeState this list is empty, so every lookup returns null.
    for (const auto& parameter : pendingParameters)
        if (parameter->getParameterID() == id)
            return parameter.get();
    return nullptr;
}

void ParametersTreeStateService::createValueTreeState(juce::AudioProcessor& processor, const juce::String& rootType)
{
    undoManager = std::make_shared<juce::UndoManager>();

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Moving each parameter leaves null pointers behind; the clear below removes them, so
    // findParameter never dereferences one.
    for (auto& parameter : pendingParameters)
        layout.add(std::move(parameter));

    valueTreeState = std::make_shared<juce::AudioProcessorValueTreeState>(
        processor, undoManager.get(), juce::Identifier(rootType), std::move(layout));
    pendingParameters.clear();
}

void ParametersTreeStateService::addAttachment(std::shared_ptr<zel::components::BaseAttachment> attachment)
{
    attachments.push_back(std::move(attachment));
}

void ParametersTreeStateService::clearAttachments()
{
    attachments.clear();
}

void ParametersTreeStateService::getState(juce::MemoryBlock& destination)
{
    if (valueTreeState == nullptr)
        return;

    auto state = valueTreeState->copyState();
    // Extras go into the copy only, so the live tree never carries them.
    if (writeExtras)
        writeExtras(state);
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

void ParametersTreeStateService::setState(const void* data, int sizeInBytes)
{
    if (valueTreeState == nullptr || data == nullptr || sizeInBytes <= 0)
        return;

    // What getXmlFromBinary accepts, less what could exhaust the parser (absurd size, nesting or
    // entity definitions).
    auto xml = vorel::presets::parseStateBlob(data, sizeInBytes);
    if (xml == nullptr)
        return;

    if (needsStateMigration())
        migrateStateXml(xml);

    // The null check covers a migration that emptied the XML. A root tag of another type (compared
    // case-insensitively) is ignored without a log line, unlike in loadStateFromFile.
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase(valueTreeState->state.getType().toString()))
    {
        auto loaded = juce::ValueTree::fromXml(*xml);
        // readExtras runs before sanitising and merging, so whatever it takes out of the tree is
        // never merged into the live parameters.
        if (readExtras)
            readExtras(loaded);
        vorel::presets::removeNonFiniteValues(loaded);
        applyState(loaded, valueTreeState->state);
    }
}

bool ParametersTreeStateService::saveStateToFile(const juce::String& path)
{
    if (valueTreeState == nullptr)
        return false;
    return vorel::presets::writeStateFile(juce::File(path), valueTreeState->copyState());
}

bool ParametersTreeStateService::loadStateFromFile(const juce::String& path)
{
    if (valueTreeState == nullptr)
        return false;

    const juce::File file(path);
    auto result = vorel::presets::readStateFile(file);
    // Every failure returns before the live tree is touched; only tooLarge and malformed write an
    // error to the log.
    switch (result.problem)
    {
        case vorel::presets::ReadProblem::none: break;
        // A missing or empty file is not worth a log line: the state simply stays.
        case vorel::presets::ReadProblem::cannotOpen:
        case vorel::presets::ReadProblem::empty: return false;
        case vorel::presets::ReadProblem::tooLarge:
            logError("Preset file is too large to be a preset, not loaded: " + file.getFullPathName());
            return false;
        case vorel::presets::ReadProblem::malformed:
            logError("Preset file is damaged or not a preset, not loaded: " + file.getFullPathName());
            return false;
    }

    auto tree = *result.tree;
    if (needsStateMigration())
    {
        // Migration works on XML, so the tree is converted and rebuilt from it; if createXml
        // yields nothing, the tree goes on unmigrated.
        auto xml = tree.createXml();
        if (xml != nullptr)
        {
            migrateStateXml(xml);
            tree = juce::ValueTree::fromXml(*xml);
        }
    }

    // A well-formed tree of some other product or type would still have its matching children
    // merged; a preset of ours has our root type.
    if (! tree.getType().toString().equalsIgnoreCase(valueTreeState->state.getType().toString()))
    {
        logError("Preset file holds a state of another kind (" + tree.getType().toString()
                 + "), not loaded: " + file.getFullPathName());
        return false;
    }

    vorel::presets::removeNonFiniteValues(tree);
    applyState(tree, valueTreeState->state);
    return true;
}

namespace
{
// Returns the first child whose "id" property matches, or an invalid tree. A child without "id"
// matches only an empty id.
juce::ValueTree childWithId(const juce::ValueTree& parent, const juce::String& id)
{
    for (int i = 0; i < parent.getNumChildren(); ++i)
        if (parent.getChild(i).getProperty("id").toString() == id)
            return parent.getChild(i);
    return {};
}

bool isOne(const juce::var& value)
{
    // juce::var compares numbers as doubles with an epsilon tolerance.
    return value == juce::var(1.0);
}
} // namespace

// Recurses level by level. At each level, loaded is edited first: missing children are appended
// and locked ones are replaced by live copies. Only then are its properties copied onto live.
// ValueTree is a shared handle, so these edits also change the caller's loaded tree.
void ParametersTreeStateService::applyState(juce::ValueTree loaded, juce::ValueTree live)
{
    // The live tree learns parameter changes on a timer; bring it up to date before locks and
    // kept values are read from it.
    if (valueTreeState != nullptr && live == valueTreeState->state)
        valueTreeState->copyState();

    if (needsTreeUpgrade(loaded))
        upgradeTree(loaded);

    // A tree-wide lock stops everything at this level and below.
    const auto lockName = live.getProperty("LockParamName").toString();
    if (lockName.isNotEmpty())
    {
        const auto lockChild = childWithId(live, lockName);
        if (lockChild.isValid() && static_cast<bool>(lockChild.getProperty("value")))
            return;
    }

    for (int i = 0; i < live.getNumChildren(); ++i)
    {
        const auto child = live.getChild(i);
        const auto childId = child.getProperty("id").toString();

        // A parameter missing from the loaded tree keeps its live value; one added after the
        // state was written takes its default, so that the state sounds as it did then.
        if (childId.isNotEmpty() && loaded.isValid() && ! childWithId(loaded, childId).isValid())
        {
            auto kept = child.createCopy();
            // For example, if live child "X" is absent from loaded, its copy takes X's default
            // plain value when X was marked as added later, and otherwise keeps its current live
            // value; the merge then applies that.
            if (parametersAddedLater.contains(childId) && valueTreeState != nullptr)
                if (auto* parameter = valueTreeState->getParameter(childId))
                    kept.setProperty("value", parameter->convertFrom0to1(parameter->getDefaultValue()), nullptr);
            loaded.appendChild(kept, nullptr);
        }

        const auto keyName = child.getProperty("LockParamName").toString();
        if (keyName.isEmpty())
            continue;

        // Swaps the loaded child for a copy of the live one, so the merge writes the live values
        // back unchanged. Nothing happens for an invalid loaded tree or a child without an id.
        auto keepLive = [&]
        {
            if (childId.isEmpty() || ! loaded.isValid())
                return;
            const auto existing = childWithId(loaded, childId);
            if (existing.isValid())
                loaded.removeChild(existing, nullptr);
            loaded.appendChild(child.createCopy(), nullptr);
        };

        // A child's lock may be a sibling in live or one of its own children; either at 1 keeps
        // the child live. Running both is harmless, as keepLive replaces rather than duplicates.
        if (const auto lockSibling = childWithId(live, keyName); lockSibling.isValid() && isOne(lockSibling.getProperty("value")))
            keepLive();

        if (const auto lockChild = childWithId(child, keyName); lockChild.isValid() && isOne(lockChild.getProperty("value")))
            keepLive();
    }

    // When both handles refer to the same tree, properties are left alone; an invalid loaded tree
    // clears live's properties through the undo manager.
    if (loaded != live)
    {
        if (loaded.isValid())
            live.copyPropertiesFrom(loaded, undoManager.get());
        else
            live.removeAllProperties(undoManager.get());
    }

    for (int i = 0; i < loaded.getNumChildren(); ++i)
    {
        const auto loadedChild = loaded.getChild(i);
        const auto loadedId = loadedChild.getProperty("id").toString();

        // Each loaded child goes into the first live child of the same type with a matching id
        // (any id, if the loaded child has none). Loaded children with no match are dropped.
        for (int j = 0; j < live.getNumChildren(); ++j)
        {
            const auto liveChild = live.getChild(j);
            if (liveChild.getType() != loadedChild.getType())
                continue;
            if (loadedId.isNotEmpty() && liveChild.getProperty("id").toString() != loadedId)
                continue;

            applyState(loadedChild, liveChild);
            break;
        }
    }
}
} // namespace zel::services
