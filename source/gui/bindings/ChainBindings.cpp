// The Vorel chain's editor hook-up: switches, threshold, crossovers, band buttons and spectrum.

#include "core/ParametersTreeStateService.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "gui/controls/BaseButton.h"
#include "gui/displays/MeterReadouts.h"
#include "gui/displays/SpectrumGraph.h"
#include "gui/framework/GUIDefinitionBase.h"
#include "gui/listeners/Attachments.h"
#include "gui/multiband/MultiBand.h"

namespace managers
{
// Holds the editor objects that the chain has wired up. A fresh set is built on each attach and
// dropped in detachGui, and its shared pointers keep those objects alive while it exists.
struct VorelChain::GuiBindings
{
    std::shared_ptr<components::FrequencySlider> frequencySlider;
    // These are the same Value objects the frequency slider owns, kept here so that detachGui can
    // remove the thumb listeners from them.
    std::shared_ptr<juce::Value> lowThumbX, highThumbX;
    /** The thumb listeners with the value each listens to. */
    std::vector<std::pair<std::shared_ptr<juce::Value::Listener>, std::shared_ptr<juce::Value>>> thumbListeners;
    // Indexed by band from 0, while the component names count from 1, as in "vorelChain_Solo1".
    std::shared_ptr<components::SoloButton> solo[3];
    std::shared_ptr<components::MuteButton> mute[3];
};

// Looks up every component, cross-wires the band buttons, registers parameter attachments with the
// params service, gives the spectrum and meter their data sources, adds the thumb listeners,
// stores the bindings and only then runs the base attach.
void VorelChain::attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition)
{
    // With no definition or no params service, only the base attach runs and nothing here is
    // bound.
    if (guiDefinition == nullptr || paramsService == nullptr)
    {
        EffectsChain::attachGui(guiDefinition);
        return;
    }

    auto& definition = *guiDefinition;
    auto bindings = std::make_shared<GuiBindings>();
    auto spectrum = definition.getComponent<components::SpectrumGraph>("vorelChain_Spectrum");
    bindings->frequencySlider = definition.getComponent<components::FrequencySlider>("vorelChain_Frequency");
    auto limiterSwitch = definition.getComponent<zel::components::BaseBool>("vorelChain_LimiterOrSoftClipper");
    auto bandSwitch = definition.getComponent<components::SingleMultiBandSwitch>("vorelChain_SplitOrSingleBand");
    auto bypassButton = definition.getComponent<zel::components::BaseBool>("vorelChain_Bypass");
    auto thresholdSlider = definition.getComponent<components::ThresholdSlider>("vorelChain_Threshold");
    for (int band = 0; band < 3; ++band)
    {
        bindings->solo[band] = definition.getComponent<components::SoloButton>("vorelChain_Solo" + std::to_string(band + 1));
        bindings->mute[band] = definition.getComponent<components::MuteButton>("vorelChain_Mute" + std::to_string(band + 1));
    }

    const juce::String offIds[] = { off1.id, off2.id, off3.id };
    const juce::String soloIds[] = { solo1.id, solo2.id, solo3.id };
    const juce::String muteIds[] = { mute1.id, mute2.id, mute3.id };
    // Each button's setup refers to the other two bands, so the cross-wiring and the thumb
    // listeners need all six buttons; the parameter attachments below still bind whichever buttons
    // exist.
    const bool buttonsPresent = bindings->solo[0] && bindings->solo[1] && bindings->solo[2] && bindings->mute[0]
                                && bindings->mute[1] && bindings->mute[2];

    if (buttonsPresent)
    {
        // Band 1's buttons get no LowFrequencyXListener below, so their left edge is fixed here at
        // 0.
        bindings->solo[0]->setBandLeft(0.0);
        bindings->mute[0]->setBandLeft(0.0);
        for (int band = 0; band < 3; ++band)
        {
            // a and b are the two other bands: band 0 gives 1 and 2, band 1 gives 0 and 2, and
            // band 2 gives 0 and 1.
            const int a = band == 0 ? 1 : 0, b = band == 2 ? 1 : 2;
            bindings->solo[band]->setUp(paramsService, { offIds[a], offIds[b] }, { bindings->mute[a], bindings->mute[b] },
                                        { bindings->solo[a], bindings->solo[b] }, bindings->mute[band], offIds[band]);
            bindings->mute[band]->setUp({ bindings->solo[a], bindings->solo[b] }, bindings->solo[band], paramsService, offIds[band]);
        }
    }

    // When there is no frequency slider, both thumb values stay null and the thumb listeners are
    // skipped.
    if (bindings->frequencySlider != nullptr)
    {
        bindings->lowThumbX = bindings->frequencySlider->lowThumbX;
        bindings->highThumbX = bindings->frequencySlider->highThumbX;
    }
    if (thresholdSlider != nullptr)
        thresholdSlider->setRange(-50.0, 0.0, 0.0);

    auto state = paramsService->getValueTreeState();
    auto* undo = paramsService->getUndoManager().get();
    // Skips the binding without any error when the button is missing or the id names no parameter.
    // The service's list keeps the attachment alive.
    const auto bindButton = [&](juce::Button* button, const juce::String& id) {
        if (button != nullptr)
            if (auto* parameter = state->getParameter(id))
                paramsService->addAttachment(std::make_shared<zel::listeners::BaseButtonAttachment>(*parameter, *button, undo));
    };
    bindButton(limiterSwitch.get(), limiterOrSoftClipper.id);
    bindButton(bandSwitch.get(), singleOrMulti.id);
    bindButton(bypassButton.get(), bypass.id);
    if (thresholdSlider != nullptr)
        if (auto* parameter = state->getParameter(threshold.id))
            paramsService->addAttachment(std::make_shared<zel::listeners::BaseSliderAttachment>(*parameter, *thresholdSlider, undo));
    if (bindings->frequencySlider != nullptr)
    {
        // The defaults are copied before the listeners are made, so they are already set when
        // those listeners are built.
        bindings->frequencySlider->defaultLow = frequencyLow.defaultValue;
        bindings->frequencySlider->defaultHigh = frequencyHigh.defaultValue;
        if (auto* parameter = state->getParameter(frequencyLow.id))
            paramsService->addAttachment(std::make_shared<zel::listeners::MinValueSliderListener>(*parameter, bindings->frequencySlider, undo));
        if (auto* parameter = state->getParameter(frequencyHigh.id))
            paramsService->addAttachment(std::make_shared<zel::listeners::MaxValueSliderListener>(*parameter, bindings->frequencySlider, undo));
    }
    for (int band = 0; band < 3; ++band)
    {
        bindButton(bindings->solo[band].get(), soloIds[band]);
        bindButton(bindings->mute[band].get(), muteIds[band]);
    }

    // The lambda holds its own shared pointer to the read-out, so the meter can keep reading it
    // even after this binding is dropped.
    if (auto meter = definition.getComponent<zel::components::ReductionMeter>("vorelChain_ReductionMeter"))
        meter->takeReduction = [readOut = reductionReadOut] { return readOut->take(); };

    if (spectrum != nullptr)
    {
        // These capture this and read the atomics that the audio thread publishes. The band
        // numbers here count from 1, unlike the solo and mute arrays.
        spectrum->highCrossoverSource = [this] { return getShownFrequencyHigh(); };
        spectrum->lowCrossoverSource = [this] { return getShownFrequencyLow(); };
        spectrum->sampleRateSource = [this] { return getShownSampleRate(); };
        spectrum->band1Off = [this] { return getShownOff(1); };
        spectrum->band2Off = [this] { return getShownOff(2); };
        spectrum->band3Off = [this] { return getShownOff(3); };
    }

    if (buttonsPresent && bindings->lowThumbX != nullptr && bindings->highThumbX != nullptr)
    {
        // Each listener is stored together with the Value it listens to, so that detachGui can
        // remove it from that same Value.
        const auto listen = [&](std::shared_ptr<juce::Value::Listener> listener, std::shared_ptr<juce::Value> value) {
            value->addListener(listener.get());
            bindings->thumbListeners.emplace_back(std::move(listener), std::move(value));
        };
        using listeners::HighFrequencyXListener;
        using listeners::LowFrequencyXListener;
        auto& low = bindings->lowThumbX;
        auto& high = bindings->highThumbX;
        // The low thumb sets the right edge of band 1 and the left edge of band 2. The high thumb
        // sets the right edge of band 2 and the left edge of band 3.
        listen(std::make_shared<HighFrequencyXListener>(bindings->solo[0], *low), low);
        listen(std::make_shared<HighFrequencyXListener>(bindings->mute[0], *low), low);
        listen(std::make_shared<HighFrequencyXListener>(bindings->solo[1], *high), high);
        listen(std::make_shared<HighFrequencyXListener>(bindings->mute[1], *high), high);
        listen(std::make_shared<LowFrequencyXListener>(bindings->solo[1], *low), low);
        listen(std::make_shared<LowFrequencyXListener>(bindings->mute[1], *low), low);
        listen(std::make_shared<LowFrequencyXListener>(bindings->solo[2], *high), high);
        listen(std::make_shared<LowFrequencyXListener>(bindings->mute[2], *high), high);
    }

    gui = std::move(bindings);
    EffectsChain::attachGui(guiDefinition);
}

// Each listener is removed from its Value before the list is cleared. Otherwise the slider's
// Values, which outlive these bindings, would keep pointers to listeners that have been destroyed.
void VorelChain::detachGui()
{
    guiAttached = false;
    if (gui != nullptr)
    {
        for (auto& [listener, value] : gui->thumbListeners)
            value->removeListener(listener.get());
        gui->thumbListeners.clear();
        for (int band = 0; band < 3; ++band)
        {
            if (gui->solo[band] != nullptr)
                gui->solo[band]->release();
            if (gui->mute[band] != nullptr)
                gui->mute[band]->release();
        }
        gui.reset();
    }
    EffectsChain::detachGui();
}
} // namespace managers
