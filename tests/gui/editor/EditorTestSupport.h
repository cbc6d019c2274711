#pragma once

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
} // namespace vorel::test::gui
