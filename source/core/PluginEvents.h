#pragma once

#include <string>

/** How an editor talks to its processor without knowing its class. */
class PluginProcessorEvents
{
public:
    virtual ~PluginProcessorEvents() = default;
    /** The editor's GUI state ("singleBand", "multiBand_0", ...) when it closes. */
    virtual void setGuiState(const std::string& name) = 0;
};

/** Marks the editor's side towards the processor; nothing is called through it. */
class PluginEditorEvents
{
public:
    virtual ~PluginEditorEvents() = default;
};
