#pragma once

#include "gui/framework/ComponentActions.h"
#include "gui/framework/GuiKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::components
{
/** The artwork file of one control for one (colour mode, size): dataFolder/guiFolder/colorMode/
    size/imageName.png, decoded once per process through juce::ImageCache. Null when the file is
    missing or does not decode. */
juce::Image loadArtwork(const juce::File& dataFolder, const char* guiFolder, const std::string& colorMode,
                        const std::string& size, const std::string& imageName);

/** The part of a component definition that a screen keeps in its id map. */
class ComponentDefinitionBase
{
public:
    ComponentDefinitionBase() = default;
    ComponentDefinitionBase(juce::File dataFolderToUse, const char* guiFolderToUse, std::string imageNameToUse)
        : imageName(std::move(imageNameToUse)), dataFolder(std::move(dataFolderToUse)), guiFolder(guiFolderToUse)
    {
    }
    virtual ~ComponentDefinitionBase() = default;

    /** Runs the actions registered for these keys, then those of the state, then repaints. */
    virtual void apply(const std::string& colorMode, const std::string& editorSize, const std::string& guiState) = 0;

    /** True when actions are registered for this colour mode and size. */
    virtual bool hasActionsFor(const std::string& colorMode, const std::string& editorSize) const = 0;
    /** True when the definition registers any actions at all (state definitions included). */
    virtual bool hasAnyActions() const = 0;
    virtual std::shared_ptr<juce::Component> getComponentBase() const = 0;

    std::string imageName;
    juce::File dataFolder;
    const char* guiFolder = "";
};

/** The table of actions of one component, keyed by colour mode and editor size, with optional
    per-state sub-tables that run after the general actions. Built with chained calls. */
template <typename T>
class ComponentDefinition : public ComponentDefinitionBase, public std::enable_shared_from_this<ComponentDefinition<T>>
{
public:
    using Action = std::shared_ptr<ComponentActionBase<T>>;

    /** A component with artwork. */
    ComponentDefinition(juce::File dataFolderToUse, const char* guiFolderToUse, std::string imageNameToUse,
                        std::shared_ptr<T> componentToUse)
        : ComponentDefinitionBase(std::move(dataFolderToUse), guiFolderToUse, std::move(imageNameToUse)),
          component(std::move(componentToUse))
    {
    }

    /** A component without artwork. */
    explicit ComponentDefinition(std::shared_ptr<T> componentToUse) : component(std::move(componentToUse)) {}

    void apply(const std::string& colorMode, const std::string& editorSize, const std::string& guiState) override
    {
        if (! actions.empty())
            if (auto* list = findActions(colorMode, editorSize))
                for (auto& action : *list)
                    action->apply(component);

        if (auto state = stateDefinitions.find(guiState); state != stateDefinitions.end())
            state->second->apply(colorMode, editorSize, guiState);

        component->repaint();
    }

    bool hasActionsFor(const std::string& colorMode, const std::string& editorSize) const override
    {
        if (findActions(colorMode, editorSize) != nullptr)
            return true;
        for (auto& [state, definition] : stateDefinitions)
            if (definition->hasActionsFor(colorMode, editorSize))
                return true;
        return false;
    }

    bool hasAnyActions() const override
    {
        if (! actions.empty())
            return true;
        for (auto& [state, definition] : stateDefinitions)
            if (definition->hasAnyActions())
                return true;
        return false;
    }

    std::shared_ptr<juce::Component> getComponentBase() const override { return component; }

    std::shared_ptr<ComponentDefinition<T>> addPlacement(const std::string& size, int x, int y, int width, int height)
    {
        return addPlacement(keys::black, size, x, y, width, height);
    }

    std::shared_ptr<ComponentDefinition<T>> addPlacement(const std::string& colorMode, const std::string& size, int x,
                                                         int y, int width, int height)
    {
        return add(colorMode, size, std::make_shared<ComponentPlacementAction<T>>(x, y, width, height));
    }

    /** A placement at (0, 0). */
    std::shared_ptr<ComponentDefinition<T>> addPlacement(const std::string& size, int width, int height)
    {
        return addPlacement(size, 0, 0, width, height);
    }

    std::shared_ptr<ComponentDefinition<T>> addSize(const std::string& size, int width, int height)
    {
        return add(keys::black, size, std::make_shared<ComponentSizeAction<T>>(width, height));
    }

    std::shared_ptr<ComponentDefinition<T>> addLookAndFeel(const std::string& size,
                                                           std::shared_ptr<juce::LookAndFeel> lookAndFeel)
    {
        return add(keys::black, size, std::make_shared<ComponentLookAndFeelAction<T>>(std::move(lookAndFeel)));
    }

    std::shared_ptr<ComponentDefinition<T>> addAction(const std::string& size, Action action)
    {
        return add(keys::black, size, std::move(action));
    }

    /** Decodes (or takes from the cache) the artwork of every variant now, so that later size
        changes only swap images. */
    std::shared_ptr<ComponentDefinition<T>> addImages(const std::vector<ImageVariant>& variants)
    {
        for (auto& variant : variants)
        {
            auto image = loadArtwork(dataFolder, guiFolder, variant.colorMode, variant.size, imageName);
            add(variant.colorMode, variant.size, std::make_shared<ComponentImageAction<T>>(std::move(image)));
        }
        return this->shared_from_this();
    }

    std::shared_ptr<ComponentDefinition<T>> addVisibility(const std::vector<ImageVariant>& variants, bool visible)
    {
        for (auto& variant : variants)
            add(variant.colorMode, variant.size, std::make_shared<ComponentVisibilityAction<T>>(visible));
        return this->shared_from_this();
    }

    /** The sub-definition whose actions run only in `guiState`; asking twice returns the same one. */
    std::shared_ptr<ComponentDefinition<T>> forState(const std::string& guiState)
    {
        auto& state = stateDefinitions[guiState];
        if (state == nullptr)
            state = std::make_shared<ComponentDefinition<T>>(component);
        return state;
    }

    std::map<std::string, std::map<std::string, std::vector<Action>>> actions;
    std::map<std::string, std::shared_ptr<ComponentDefinition<T>>> stateDefinitions;
    std::shared_ptr<T> component;

private:
    std::shared_ptr<ComponentDefinition<T>> add(const std::string& colorMode, const std::string& size, Action action)
    {
        actions[colorMode][size].push_back(std::move(action));
        return this->shared_from_this();
    }

    const std::vector<Action>* findActions(const std::string& colorMode, const std::string& editorSize) const
    {
        auto mode = actions.find(colorMode);
        if (mode == actions.end())
            return nullptr;
        auto size = mode->second.find(editorSize);
        return size == mode->second.end() ? nullptr : &size->second;
    }
};
} // namespace zel::components
