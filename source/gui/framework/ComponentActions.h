#pragma once

#include "gui/framework/CustomImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <type_traits>

namespace zel::components
{
/** One adjustment of a component; actions are immutable and may be shared between keys. */
template <typename T>
class ComponentActionBase
{
public:
    virtual void apply(std::shared_ptr<T>& component) = 0;
    virtual ~ComponentActionBase() = default;
};

/** Moves the component, then resizes it (two setBounds calls, in that order). */
template <typename T>
class ComponentPlacementAction : public ComponentActionBase<T>
{
public:
    ComponentPlacementAction(int xToUse, int yToUse, int widthToUse, int heightToUse)
        : x(xToUse), y(yToUse), width(widthToUse), height(heightToUse)
    {
    }

    void apply(std::shared_ptr<T>& component) override
    {
        component->setBounds(x, y, component->getWidth(), component->getHeight());
        component->setBounds(component->getX(), component->getY(), width, height);
    }

    const int x, y, width, height;
};

/** Resizes the component where it is. */
template <typename T>
class ComponentSizeAction : public ComponentActionBase<T>
{
public:
    ComponentSizeAction(int widthToUse, int heightToUse) : width(widthToUse), height(heightToUse) {}

    void apply(std::shared_ptr<T>& component) override
    {
        component->setBounds(component->getX(), component->getY(), width, height);
    }

    const int width, height;
};

template <typename T>
class ComponentVisibilityAction : public ComponentActionBase<T>
{
public:
    explicit ComponentVisibilityAction(bool shouldBeVisible) : visible(shouldBeVisible) {}

    void apply(std::shared_ptr<T>& component) override { component->setVisible(visible); }

    const bool visible;
};

/** Gives the component a look and feel; its children inherit it. */
template <typename T>
class ComponentLookAndFeelAction : public ComponentActionBase<T>
{
public:
    explicit ComponentLookAndFeelAction(std::shared_ptr<juce::LookAndFeel> lookAndFeelToUse)
        : lookAndFeel(std::move(lookAndFeelToUse))
    {
    }

    void apply(std::shared_ptr<T>& component) override
    {
        if (&component->getLookAndFeel() != lookAndFeel.get())
            component->setLookAndFeel(lookAndFeel.get());
    }

    const std::shared_ptr<juce::LookAndFeel> lookAndFeel;
};

/** Swaps a control's artwork for an already decoded image; components without artwork are left
    alone. */
template <typename T>
class ComponentImageAction : public ComponentActionBase<T>
{
public:
    explicit ComponentImageAction(juce::Image imageToUse) : image(std::move(imageToUse)) {}

    void apply(std::shared_ptr<T>& component) override
    {
        CustomImage* target = nullptr;
        if constexpr (std::is_base_of_v<CustomImage, T>)
            target = component.get();
        else
            target = dynamic_cast<CustomImage*>(component.get());

        if (target == nullptr)
            return;

        target->image = image;
        target->imageChanged();
    }

    const juce::Image image;
};
} // namespace zel::components

namespace components
{
/** Points a state button at another GUI state (T: ChangeStateButton). */
template <typename T>
class SetChangeStateAction : public zel::components::ComponentActionBase<T>
{
public:
    explicit SetChangeStateAction(std::string stateToUse) : state(std::move(stateToUse)) {}

    void apply(std::shared_ptr<T>& component) override { component->targetState = state; }

    const std::string state;
};

/** In "options": the settings button goes back to the state it remembered (T: SettingsButton). */
template <typename T>
class SetChangeStateSettingsAction : public zel::components::ComponentActionBase<T>
{
public:
    void apply(std::shared_ptr<T>& component) override { component->targetState = component->backState; }
};

/** In a band state: the settings button opens "options" and remembers `state` (T: SettingsButton). */
template <typename T>
class SetBackStateSettingsComponentAction : public zel::components::ComponentActionBase<T>
{
public:
    explicit SetBackStateSettingsComponentAction(std::string stateToUse) : state(std::move(stateToUse)) {}

    void apply(std::shared_ptr<T>& component) override
    {
        component->targetState = "options";
        component->backState = state;
    }

    const std::string state;
};

/** Tells the waveform graph which arrangement it is drawn in; T provides
    `setWaveformState(const std::string&)`. */
template <typename T>
class SetWaveformChangeStateAction : public zel::components::ComponentActionBase<T>
{
public:
    explicit SetWaveformChangeStateAction(std::string stateToUse) : state(std::move(stateToUse)) {}

    void apply(std::shared_ptr<T>& component) override { component->setWaveformState(state); }

    const std::string state;
};

/** Layout integers of a band's solo or mute button; T provides `setStaticDistance(int, int)` and
    `setBandRight(double)`. A band right edge of 0 leaves the button's edge as it is. */
template <typename T>
class SetStaticDistanceBandButtonAction : public zel::components::ComponentActionBase<T>
{
public:
    SetStaticDistanceBandButtonAction(int distanceToUse, int spacingToUse, int bandRightToUse)
        : distance(distanceToUse), spacing(spacingToUse), bandRight(bandRightToUse)
    {
    }

    void apply(std::shared_ptr<T>& component) override
    {
        component->setStaticDistance(distance, spacing);
        if (bandRight != 0)
            component->setBandRight((double) bandRight);
    }

    const int distance, spacing, bandRight;
};

template <typename T>
using SetStaticDistanceSoloComponentAction = SetStaticDistanceBandButtonAction<T>;
template <typename T>
using SetStaticDistanceMuteComponentAction = SetStaticDistanceBandButtonAction<T>;

/** Click tolerance around the crossovers of the spectrum graph; T provides
    `setBandFreqTolerance(int)`. */
template <typename T>
class SetSpectrumBandFreqToleranceComponentAction : public zel::components::ComponentActionBase<T>
{
public:
    explicit SetSpectrumBandFreqToleranceComponentAction(int toleranceToUse) : tolerance(toleranceToUse) {}

    void apply(std::shared_ptr<T>& component) override { component->setBandFreqTolerance(tolerance); }

    const int tolerance;
};

/** The highlighted band of the spectrum graph; T provides `setActiveSegment(int)`. */
template <typename T>
class SetActiveFrequencySegmentAction : public zel::components::ComponentActionBase<T>
{
public:
    explicit SetActiveFrequencySegmentAction(int segmentToUse) : segment(segmentToUse) {}

    void apply(std::shared_ptr<T>& component) override { component->setActiveSegment(segment); }

    const int segment;
};
} // namespace components
