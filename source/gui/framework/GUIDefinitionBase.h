#pragma once

#include "gui/framework/ComponentDefinition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::services
{
class AppPropertiesService;
}

namespace zel::components
{
/** One screen: creates its components, keeps one definition per component id, and re-applies
    them whenever the colour mode, the editor size or the GUI state changes. Nested screens are
    children and follow the parent's keys. Message thread only. */
class GUIDefinitionBase : public std::enable_shared_from_this<GUIDefinitionBase>
{
public:
    GUIDefinitionBase(std::shared_ptr<zel::services::AppPropertiesService> appPropertiesToUse,
                      std::string fallbackColorModeToUse, std::string fallbackEditorSizeToUse);
    virtual ~GUIDefinitionBase();

    /** Creates the screen's components and definitions and adds them to `owner`. */
    virtual void buildLayout(std::shared_ptr<juce::Component> owner) = 0;
    /** Tells the owner that the layout exists. */
    virtual void layoutBuilt(std::shared_ptr<juce::Component> owner) = 0;
    virtual void layoutApplied() {}

    /** Reads colour mode and editor size from the settings; values no screen has a layout for
        fall back to the constructor's fallbacks. */
    void loadSettings();
    void initialise(std::shared_ptr<juce::Component> owner);
    void setKeys(const std::string& colorModeToUse, const std::string& editorSizeToUse,
                 const std::string& guiStateToUse);
    /** Runs every definition for the current keys (ids in byte order), then every child. */
    void apply();
    void saveEditorSize();
    /** The user picked an editor size (the options panel's size buttons): by default the
        screen takes that size and the settings remember it. A screen that draws at another
        size than the one chosen (a host's content scaling) decides here. */
    virtual void chooseEditorSize(const std::string& size);
    /** Writes `size` as the remembered editor size. */
    void saveEditorSize(const std::string& size);
    /** Applies everything and writes the colour mode and, with `includingEditorSize`, the editor
        size to the settings. */
    void saveKeys(bool includingEditorSize = true);

    /** Registers a component; an id that is already taken keeps its first definition. */
    void addDefinition(const std::string& id, std::shared_ptr<ComponentDefinitionBase> definition);
    void addChild(std::shared_ptr<GUIDefinitionBase> child);

    /** The component registered under `id` here or in a child screen, or null when there is none
        or it is not a T. */
    template <typename T>
    std::shared_ptr<T> getComponent(const std::string& id) const
    {
        if (auto found = definitions.find(id); found != definitions.end())
        {
            if (auto typed = std::dynamic_pointer_cast<ComponentDefinition<T>>(found->second))
                return typed->component;
            return std::dynamic_pointer_cast<T>(found->second->getComponentBase());
        }

        for (auto& child : children)
            if (child.get() != this)
                if (auto component = child->template getComponent<T>(id))
                    return component;

        return nullptr;
    }

    std::string colorMode;
    std::string editorSize;
    std::string guiState;

    std::map<std::string, std::shared_ptr<ComponentDefinitionBase>> definitions;
    std::vector<std::shared_ptr<GUIDefinitionBase>> children;

    const std::string fallbackColorMode;
    const std::string fallbackEditorSize;
    std::shared_ptr<zel::services::AppPropertiesService> appProperties;

private:
    bool hasAnyActions() const;
    bool hasActionsFor(const std::string& mode, const std::string& size) const;
    /** Replaces keys that no definition of this tree registers by the fallbacks. */
    void useRegisteredKeys();
    void writeSetting(const char* key, const std::string& value);
};

/** Implemented by a component that owns a screen definition of type T. */
template <typename T>
class GUIDefinitionBaseComponent
{
public:
    virtual ~GUIDefinitionBaseComponent() = default;
    virtual void guiDefinitionBuilt() {}
    virtual std::shared_ptr<T> getGuiDefinition() = 0;
};

/** The definition of the window that `component` lies in: found at the first ancestor that is a
    GuiDefinitionMasterComponent, null when there is none. */
std::shared_ptr<GUIDefinitionBase> findGuiDefinition(const juce::Component* component);
} // namespace zel::components

namespace gui::definitions
{
/** Marks the component (the editor) that owns the top-level screen definition. */
class GuiDefinitionMasterComponent : public zel::components::GUIDefinitionBaseComponent<zel::components::GUIDefinitionBase>
{
};
} // namespace gui::definitions
