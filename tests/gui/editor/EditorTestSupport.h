#pragma once

#include "core/VorelAudioProcessor.h"
#include "gui/GuiTestSupport.h"
#include "gui/editor/VorelGuiDefinition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorel::test::gui
{
/** The screen definition of an open editor. */
inline std::shared_ptr<zel::components::GUIDefinitionBase> definitionOf(juce::Component& editor)
{
    return dynamic_cast<::gui::definitions::GuiDefinitionMasterComponent&>(editor).getGuiDefinition();
}

/** A component of an open editor by its id; a missing one fails the test. */
template <typename T>
std::shared_ptr<T> componentOf(juce::Component& editor, const std::string& id)
{
    auto component = definitionOf(editor)->getComponent<T>(id);
    EXPECT_NE(component, nullptr) << id;
    return component;
}

/** A processor with its editor in a window of its own on the desktop, as a host shows it; events
    go through the window's peer (see peer::). */
struct EditorInWindow : ::testing::Test
{
    void SetUp() override
    {
        editor.reset(processor.createEditor());
        editor->addToDesktop(0);
        editor->setVisible(true);
        deliverPendingMessages();
    }

    ~EditorInWindow() override
    {
        // A question or menu left open by a failed check must not block the tests after this one.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        deliverPendingMessages();
        editor.reset();
    }

    std::shared_ptr<zel::components::GUIDefinitionBase> definition() const { return definitionOf(*editor); }

    template <typename T>
    std::shared_ptr<T> get(const std::string& id) const
    {
        return componentOf<T>(*editor, id);
    }

    /** Everything the processor would store, to tell whether anything changed. */
    juce::String stateText()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation(blob);
        return juce::String::toHexString(blob.getData(), (int) blob.getSize());
    }

    /** Ctrl (with Shift) and a key, typed into the window. */
    bool ctrl(int keyCode, bool shift = false)
    {
        const int mods = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
        return peer::key(*editor, juce::KeyPress(keyCode, juce::ModifierKeys(mods), 0));
    }

    VorelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace vorel::test::gui
