#pragma once

#include "core/ServiceContainer.h"
#include "gui/controls/BaseButton.h"
#include "gui/controls/BaseSlider.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/framework/GUIDefinitionBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace zel::services
{
class ParametersTreeStateService;
}

namespace components
{
/** The two crossovers of the multi-band mode, on the spectrum graph's logarithmic axis. */
class FrequencySlider : public zel::components::ControlSlider, public zel::components::CustomImage
{
public:
    FrequencySlider();

    double valueToProportionOfLength(double value) override;
    double proportionOfLengthToValue(double proportion) override;
    bool hitTest(int x, int y) override;
    void valueChanged() override;
    void paint(juce::Graphics&) override;

    /** Keeps the high crossover at least 1.5 times the low one while a thumb is dragged. */
    void applySpacingRule(int draggedThumb);

    /** The right-click menu works on the thumb nearer the click (1: low, 2: high). */
    void mouseDown(const juce::MouseEvent&) override;
    void setValueAsGesture(double newValue) override;
    double getMenuValue() override { return menuThumb == 1 ? getMinValue() : getMaxValue(); }
    double getMenuDefault() override { return menuThumb == 1 ? defaultLow : defaultHigh; }
    int menuThumb = 1;
    double defaultLow = 800.0, defaultHigh = 8000.0;

    /** Where a crossover's frequency is written (thumb 1: low, 2: high), and its text. */
    juce::Rectangle<int> labelArea(int thumb);
    juce::String labelText(double value) const;

    float maximumFrequency = 20000.0f;
    int points = 1024;
    juce::Colour labelColour { 0xffb1b1b1 };
    /** Left edges, in pixels, of the two thumb images as last painted. */
    std::shared_ptr<juce::Value> highThumbX = std::make_shared<juce::Value>(0.0);
    std::shared_ptr<juce::Value> lowThumbX = std::make_shared<juce::Value>(0.0);

private:
    float drawThumb(juce::Graphics&, double value, int thumb);
};

/** A solo or mute button that places itself in the middle of its band. */
class BandButton : public zel::components::BaseBool
{
public:
    void resized() override;
    void paintButton(juce::Graphics&, bool isHighlighted, bool isDown) override;

    void setStaticDistance(int distanceToUse, int spacingToUse)
    {
        distance = distanceToUse;
        spacing = spacingToUse;
    }
    /** A band edge; a moved edge asks for a paint, which moves the button. */
    void setBandLeft(double left)
    {
        if (! juce::approximatelyEqual(left, bandLeft))
            repaint();
        bandLeft = left;
    }
    void setBandRight(double right)
    {
        if (! juce::approximatelyEqual(right, bandRight))
            repaint();
        bandRight = right;
    }

    /** Where the button goes for its band (solo below or right of mute). */
    juce::Point<int> computePosition() const;
    virtual bool isSolo() const = 0;

    int distance = 0;
    int spacing = 0;
    double bandLeft = 0.0;
    double bandRight = 0.0;
};

class MuteButton;

class SoloButton : public BandButton
{
public:
    void clicked() override;
    void clicked(const juce::ModifierKeys&) override;
    bool isSolo() const override { return true; }

    void setUp(std::shared_ptr<zel::services::ParametersTreeStateService> service, std::vector<juce::String> otherOff,
               std::vector<std::shared_ptr<MuteButton>> otherMutes, std::vector<std::shared_ptr<SoloButton>> otherSolos,
               std::shared_ptr<MuteButton> ownMute, juce::String ownOff);
    void release();

    std::shared_ptr<zel::services::ParametersTreeStateService> parameterService;
    std::vector<juce::String> otherOffIds;
    std::vector<std::shared_ptr<MuteButton>> otherMuteButtons;
    std::vector<std::shared_ptr<SoloButton>> otherSoloButtons;
    std::shared_ptr<MuteButton> ownMuteButton;
    juce::String ownOffId;

private:
    void applyLogic();
};

class MuteButton : public BandButton
{
public:
    void clicked() override;
    void clicked(const juce::ModifierKeys&) override;
    bool isSolo() const override { return false; }

    void setUp(std::vector<std::shared_ptr<SoloButton>> otherSolos, std::shared_ptr<SoloButton> ownSolo,
               std::shared_ptr<zel::services::ParametersTreeStateService> service, juce::String ownOff);
    void release();

    std::shared_ptr<SoloButton> ownSoloButton;
    std::vector<std::shared_ptr<SoloButton>> otherSoloButtons;
    std::shared_ptr<zel::services::ParametersTreeStateService> parameterService;
    juce::String ownOffId;

private:
    void applyLogic();
};

/** Sets a band's Off Param parameter (found by id) to a boolean. */
void setOff(zel::services::ParametersTreeStateService* service, const juce::String& id, bool off);

/** The threshold drawn as a line over the waveform, on a dB scale drawn beside it (0 dB near the
    top, -50 dB near the bottom, linear in dB). Only a drag that starts on the line (or its label)
    moves it, and the line stays under the pointer; a click anywhere else in the display goes to
    what lies below. */
class ThresholdSlider : public zel::components::LinearSlider
{
public:
    ThresholdSlider();

    double valueToProportionOfLength(double value) override;
    double proportionOfLengthToValue(double proportion) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics&) override;

    /** Where the line lies for a threshold, in pixels from the top, and the threshold there. */
    float yForDecibels(double decibels) const;
    double decibelsAtY(float y) const;
    /** How far from the line (pixels) a press still takes it. */
    int grabDistance() const;

    static constexpr double bottomDecibels = -50.0;
    /** The marks of the scale. */
    static constexpr double scaleMarks[] = { 0.0, -6.0, -12.0, -24.0, -36.0, -48.0 };

private:
    float margin() const { return juce::jmax(6.0f, 0.06f * (float) getHeight()); }
    juce::Rectangle<int> labelArea() const;
};

/** The single/multi-band switch: switching shows the single-band screen or band 2. */
class SingleMultiBandSwitch : public zel::components::BaseBool
{
public:
    void clicked() override;
    void clicked(const juce::ModifierKeys&) override;
};

class MultiBandEvents
{
public:
    virtual ~MultiBandEvents() = default;
    virtual void selectBand(int band) = 0;
};
} // namespace components

namespace gui::definitions
{
/** The multi-band panel: spectrum, crossover slider and the band buttons. */
class MultiBandGuiDefinition : public zel::components::GUIDefinitionBase
{
public:
    MultiBandGuiDefinition(std::shared_ptr<zel::services::AppPropertiesService> appPropertiesToUse,
                           std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueueToUse);

    void buildLayout(std::shared_ptr<juce::Component> owner) override;
    void layoutBuilt(std::shared_ptr<juce::Component> owner) override;

    std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueue;
};
} // namespace gui::definitions

namespace components
{
class MultiBand : public juce::Component,
                  public MultiBandEvents,
                  public zel::components::GUIDefinitionBaseComponent<gui::definitions::MultiBandGuiDefinition>
{
public:
    MultiBand(std::shared_ptr<zel::services::AppPropertiesService> appProperties,
              std::shared_ptr<services::SpectrumBufferQueueService> spectrumQueue,
              std::function<void(bool)> visibilityCallbackToUse);

    void visibilityChanged() override;
    void selectBand(int band) override;
    std::shared_ptr<gui::definitions::MultiBandGuiDefinition> getGuiDefinition() override { return definition; }

    std::function<void(bool)> visibilityCallback;
    std::shared_ptr<gui::definitions::MultiBandGuiDefinition> definition;
};
} // namespace components

namespace listeners
{
/** A desktop-wide press listener: a press on the spectrum selects the band under it. */
class MultiBandMouseListener : public juce::MouseListener
{
public:
    MultiBandMouseListener(std::shared_ptr<components::SpectrumGraph> graphToUse,
                           std::shared_ptr<components::MultiBandEvents> panelToUse)
        : spectrum(std::move(graphToUse)), panel(std::move(panelToUse))
    {
    }

    void mouseDown(const juce::MouseEvent&) override;
    /** What a press at this desktop position does (the band selected, or -1 for nothing). */
    int pressAt(juce::Point<int> screenPosition);

    std::shared_ptr<components::SpectrumGraph> spectrum;
    std::shared_ptr<components::MultiBandEvents> panel;
};

/** Copies a thumb position into a band button's left edge. */
class LowFrequencyXListener : public juce::Value::Listener
{
public:
    LowFrequencyXListener(std::shared_ptr<components::BandButton> buttonToUse, juce::Value& value);
    void valueChanged(juce::Value& value) override;
    std::shared_ptr<components::BandButton> button;
};

/** Copies a thumb position into a band button's right edge. */
class HighFrequencyXListener : public juce::Value::Listener
{
public:
    HighFrequencyXListener(std::shared_ptr<components::BandButton> buttonToUse, juce::Value& value);
    void valueChanged(juce::Value& value) override;
    std::shared_ptr<components::BandButton> button;
};
} // namespace listeners
