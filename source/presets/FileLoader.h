#pragma once

#include "core/ParametersTreeStateService.h"

#include <memory>

namespace zel::services
{
/** Loads one browsable item by id: "No Preset" changes nothing, "Init" restores the initial
    state, a file item is read and merged into the live state unless it is already current. */
class FileLoader
{
public:
    explicit FileLoader(std::shared_ptr<ParametersTreeStateService> paramsService);
    virtual ~FileLoader();

    /** Makes the item with this id current. */
    virtual void load(int itemId);

    /** The item text last loaded ("No Preset" after a built-in item, empty at start). */
    const juce::String& getCurrentPath() const { return currentPath; }
    int getInitItemId() const { return initItemId; }
    int getNoPresetItemId() const { return noPresetItemId; }

    /** The state right after the processor was built, which "Init" restores. */
    juce::ValueTree initialState;

protected:
    /** The text of the item with this id, empty when there is none. */
    virtual juce::String itemTextFor(int itemId) const;
    /** Runs after a load that changed the state. */
    virtual void loadFinished();
    /** Starts a new step of the state's undo history, so that a load is undone on its own. */
    void beginUndoStep();

    std::shared_ptr<ParametersTreeStateService> paramsService;
    juce::String noPresetText { "No Preset" };
    juce::String initText { "Init" };
    juce::String currentPath;
    int initItemId = -1;
    int noPresetItemId = -1;
};
} // namespace zel::services
