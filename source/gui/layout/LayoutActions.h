#pragma once

#include "gui/framework/ComponentDefinition.h"
#include "gui/layout/Layout.h"

#include <memory>
#include <vector>

/** Helpers that turn rows of the placement tables into definition actions. */
namespace gui::layout
{
/** The image variants of every screen, in the order the screens load them. */
inline std::vector<zel::components::ImageVariant> blackVariants()
{
    return { { "x4", "Black" }, { "x2", "Black" }, { "x1", "Black" } };
}

/** Adds one placement per editor size. */
template <typename T>
std::shared_ptr<zel::components::ComponentDefinition<T>> addPlacements(
    std::shared_ptr<zel::components::ComponentDefinition<T>> definition, const PerSize<Rect>& bounds)
{
    for (const char* size : { "x4", "x2", "x1" })
    {
        const auto& r = bounds.at(size);
        definition->addPlacement(size, r.x, r.y, r.width, r.height);
    }
    return definition;
}

/** A definition for a control of the tables: its placements for every size and, when the row
    names artwork, its images from `dataFolder`. */
template <typename T>
std::shared_ptr<zel::components::ComponentDefinition<T>> defineControl(const Control& control, std::shared_ptr<T> component,
                                                                       const juce::File& dataFolder)
{
    std::shared_ptr<zel::components::ComponentDefinition<T>> definition;
    if (control.image.empty())
        definition = std::make_shared<zel::components::ComponentDefinition<T>>(std::move(component));
    else
        definition = std::make_shared<zel::components::ComponentDefinition<T>>(dataFolder, "GUI/", std::string(control.image),
                                                                             std::move(component));
    addPlacements(definition, control.bounds);
    if (! control.image.empty())
        definition->addImages(blackVariants());
    return definition;
}
} // namespace gui::layout
