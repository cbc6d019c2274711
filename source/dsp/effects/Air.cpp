#include "dsp/effects/Air.h"

#include "core/ParametersTreeStateService.h"

namespace eq
{
AirPreset::AirPreset()
{
    for (float frequency : { 4000.0f, 10000.0f })
    {
        auto band = std::make_shared<zel::effects::eq::Band>();
        band->type = 3;
        band->frequency = frequency;
        band->q = 1.1f;
        band->gain = 1.0f;
        band->order = 1;
        band->active = true;
        bands.push_back(band);
    }
}

void AirPreset::applyValues(const std::vector<float>& values)
{
    if (values.empty() || bands.empty())
        return;
    bands.front()->gain = (presenceMaximumGain - 1.0f) * values.front() + 1.0f;
    bands.back()->gain = (airMaximumGain - 1.0f) * values.back() + 1.0f;
}

EQ1Preset::EQ1Preset()
{
    auto band = std::make_shared<zel::effects::eq::Band>();
    band->type = 6;
    band->frequency = 800.0f;
    band->q = 1.0f;
    band->order = 16;
    bands.push_back(band);
}

void EQ1Preset::applyValues(const std::vector<float>& values)
{
    if (! values.empty())
        bands.front()->frequency = values.front();
}

EQ3Preset::EQ3Preset()
{
    auto band = std::make_shared<zel::effects::eq::Band>();
    band->type = 7;
    band->frequency = 8000.0f;
    band->q = 1.0f;
    band->order = 16;
    bands.push_back(band);
}

void EQ3Preset::applyValues(const std::vector<float>& values)
{
    if (! values.empty())
        bands.front()->frequency = values.front();
}
} // namespace eq

namespace zel::effects::eq
{
Equalizer::Equalizer(std::shared_ptr<EqualizerSettings> settingsToUse) : settings(std::move(settingsToUse)) {}

void Equalizer::initialiseLeaf(juce::AudioProcessor&) {}
void Equalizer::prepareLeaf() {}
void Equalizer::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
void Equalizer::update(const std::vector<std::shared_ptr<Band>>&) {}
} // namespace zel::effects::eq

namespace effects
{
Air::Air(const juce::String& presenceName, const juce::String& airName,
         std::shared_ptr<zel::effects::eq::EqualizerSettings> settingsToUse)
    : Equalizer(std::move(settingsToUse)), presenceDefinition(presenceName, 0.001f, 0.0f, 1.0f),
      airDefinition(airName, 0.0f, 0.0f, 1.0f)
{
}

void Air::initialiseLeaf(juce::AudioProcessor& processor)
{
    auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction(textPercent);
    auto presence = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { presenceDefinition.id, 0 }, presenceDefinition.id,
        juce::NormalisableRange<float>(presenceDefinition.minimum, presenceDefinition.maximum, 0.0f, 1.0f),
        presenceDefinition.defaultValue, attributes);
    auto air = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { airDefinition.id, 0 }, airDefinition.id,
        juce::NormalisableRange<float>(airDefinition.minimum, airDefinition.maximum, 0.0f, 1.0f),
        airDefinition.defaultValue, attributes);
    presenceDefinition.parameter = presence.get();
    airDefinition.parameter = air.get();
    paramsService->addParameter(std::move(presence));
    paramsService->addParameter(std::move(air));
    Equalizer::initialiseLeaf(processor);
}

void Air::prepareLeaf() {}
void Air::updateParameters() {}
void Air::attachGui(std::shared_ptr<zel::GUIDefinitionBase>&) {}
} // namespace effects
