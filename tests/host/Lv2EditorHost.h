#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorel::test
{
/** Shows an LV2 plug-in's X11 UI the way LV2 hosts do: the plug-in and its UI are instantiated
    from the bundle's library with the host features they ask for (URID map, options, bounded
    block length; instance access, parent window, resize), the UI is given the X window of a
    component on the desktop as its parent, and the host calls the UI's idle function. */
class Lv2EditorHost
{
public:
    Lv2EditorHost(const juce::File& bundle, const juce::String& pluginUri, double sampleRate);
    ~Lv2EditorHost();

    /** Empty once the plug-in is instantiated; what went wrong otherwise. */
    juce::String getError() const;

    /** Creates the UI inside `parent`, which must be on the desktop. False (with getError())
        when the UI cannot be created. */
    bool openEditor(juce::Component& parent);

    /** Lets the UI handle its pending events, as a host does from its idle timer. */
    void idle();

    /** The size the UI asked its parent for; empty until it has asked. */
    juce::Rectangle<int> getRequestedSize() const;

    void closeEditor();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace vorel::test
