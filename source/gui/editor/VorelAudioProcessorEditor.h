#pragma once

#include "core/PluginEvents.h"
#include "core/ServiceContainer.h"
#include "gui/framework/CustomImage.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

class VorelAudioProcessor;

namespace managers
{
class VorelChain;
}

/** The plug-in window. All placement comes from its screen definition; the chain binds the
    controls to the parameters while the window is open. */
class VorelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public zel::components::CustomImage,
                                  public PluginEditorEvents,
                                  public gui::definitions::GuiDefinitionMasterComponent
{
public:
    VorelAudioProcessorEditor(VorelAudioProcessor& processor, PluginProcessorEvents* events,
                              std::shared_ptr<managers::VorelChain> chain,
                              std::shared_ptr<containers::ServiceContainer> services);
    ~VorelAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    /** Keeps the window at its layout's size: a plug-in wrapper that sets the bounds it knew
        before a scale change has them corrected here, before it sizes the host's window. */
    void resized() override;
    /** A host's content scale (VST3 content scaling, LV2 ui:scaleFactor). Instead of enlarging
        the pictures of the chosen size, the window switches to the artwork made for the scale
        (x2 for 1.5, x4 for 2) and scales only what is left over. */
    void setScaleFactor(float newScale) override;
    float getHostScale() const noexcept { return hostScale; }
    /** The size the user chose (the window may draw it with other artwork, see setScaleFactor). */
    const std::string& getChosenSize() const noexcept { return chosenSize; }
    /** Ctrl+Z undoes, Ctrl+Shift+Z (or Ctrl+Y) redoes; every other key is left to the host. */
    bool keyPressed(const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;
    void imageChanged() override {}
    void guiDefinitionBuilt() override {}
    std::shared_ptr<zel::components::GUIDefinitionBase> getGuiDefinition() override { return guiDefinition; }

private:
    /** Hears the keys of the window the editor lies in. With no control holding the focus, the
        window system hands keys to the outermost component (a host's wrapper), from which they
        never reach the editor's own keyPressed. */
    struct WindowKeys : juce::KeyListener
    {
        explicit WindowKeys(VorelAudioProcessorEditor& ownerToUse) : owner(ownerToUse) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override { return owner.keyPressed(key); }
        VorelAudioProcessorEditor& owner;
    };

    /** Ends every gesture's undo step with the gesture. A control starts a new step when a drag
        begins or a click lands, but its last values reach the state tree on a timer, which could
        put them into the next control's step; so the values are brought in as soon as the mouse
        is released or the wheel turned, after the control has handled the event. */
    struct GestureEnds : juce::MouseListener
    {
        explicit GestureEnds(VorelAudioProcessorEditor& ownerToUse) : owner(ownerToUse) {}
        void mouseUp(const juce::MouseEvent&) override { owner.settleHistory(); }
        void mouseDoubleClick(const juce::MouseEvent&) override { owner.settleHistory(); }
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { owner.settleHistory(); }
        VorelAudioProcessorEditor& owner;
    };

    /** The tooltips of the window. JUCE's own show only while the process has the keyboard focus,
        which an editor embedded in a host's window (an LV2 host's) gets only after a first click;
        these show on hover whatever window has the focus. */
    struct Tooltips : juce::TooltipWindow
    {
        using juce::TooltipWindow::TooltipWindow;
        juce::String getTipFor(juce::Component& component) override;
    };

    /** What a window around the editor adds to its size: the standalone app's title bar and
        borders, and the notice it shows above the editor while the input is muted. Nothing for a
        host's window. */
    juce::Point<int> windowChrome() const;
    /** True when the window at `size`, with its chrome, fits the screen's free area. */
    bool fitsScreen(const std::string& size) const;
    /** Shows a smaller size when the chosen one with the window's chrome would not fit, marks
        the sizes that don't on the options panel, and moves the standalone app's window back
        onto the screen. */
    void fitToScreen();

    void settleHistory();
    /** Shows the chosen size at the host's scale: picks the artwork, applies it and sets the
        transform for the rest. */
    void showChosenSize();
    /** The scale JUCE draws this window at on the screen, apart from the editor's own. */
    float desktopScale() const;

    PluginProcessorEvents* events;
    std::shared_ptr<managers::VorelChain> chain;
    std::shared_ptr<containers::ServiceContainer> services;
    std::shared_ptr<zel::components::GUIDefinitionBase> guiDefinition;
    Tooltips tooltipWindow { this, 700 };
    WindowKeys windowKeys { *this };
    GestureEnds gestureEnds { *this };
    juce::Component::SafePointer<juce::Component> keysFrom;
    std::string chosenSize;
    float hostScale = 1.0f;
    float shownDesktopScale = 1.0f;
    bool laidOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VorelAudioProcessorEditor)
};
