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
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

/** Keeps a band's frequency inside (0, Nyquist) so that the designs stay defined. */
float usableFrequency(float frequency, double sampleRate) noexcept
{
    return juce::jlimit(1.0f, juce::jmax(1.0f, (float) sampleRate * 0.5f - 2.0f), frequency);
}
} // namespace

Equalizer::Equalizer(std::shared_ptr<EqualizerSettings> settingsToUse) : settings(std::move(settingsToUse)) {}

Equalizer::~Equalizer() = default;

void Equalizer::initialiseLeaf(juce::AudioProcessor&)
{
    if (settings != nullptr)
        update(settings->bands);
}

void Equalizer::update(const std::vector<std::shared_ptr<Band>>& bands)
{
    const double sampleRate = spec.sampleRate;
    if (! (sampleRate > 0.0))
        return;

    int stageIndex = 0;
    bool appended = false;

    auto applyValues = [&](const auto& values)
    {
        if (stageIndex < stages.size())
        {
            *stages.getUnchecked(stageIndex)->coefficients = values;
        }
        else
        {
            stages.add(new Stage(new Coefficients(values)));
            appended = true;
        }
        ++stageIndex;
    };

    auto applySet = [&](const Coefficients::Ptr& set)
    {
        if (stageIndex < stages.size())
        {
            *stages.getUnchecked(stageIndex)->coefficients = *set;
        }
        else
        {
            stages.add(new Stage(set));
            appended = true;
        }
        ++stageIndex;
    };

    for (const auto& band : bands)
    {
        if (band == nullptr || ! band->active)
            continue;

        const float frequency = usableFrequency(band->frequency, sampleRate);
        switch (band->type)
        {
            case 0: applyValues(ArrayCoefficients::makeHighPass(sampleRate, frequency, band->q)); break;
            case 1: applyValues(ArrayCoefficients::makeLowShelf(sampleRate, frequency, band->q, band->gain)); break;
            case 2: applyValues(ArrayCoefficients::makePeakFilter(sampleRate, frequency, band->q, band->gain)); break;
            case 3: applyValues(ArrayCoefficients::makeHighShelf(sampleRate, frequency, band->q, band->gain)); break;
            case 4: applyValues(ArrayCoefficients::makeLowPass(sampleRate, frequency, band->q)); break;
            case 5: applyValues(ArrayCoefficients::makeFirstOrderLowPass(sampleRate, frequency)); break;
            case 6:
                for (auto* set : juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod(frequency, sampleRate, band->order))
                    applySet(set);
                break;
            case 7:
                for (auto* set : juce::dsp::FilterDesign<float>::designIIRHighpassHighOrderButterworthMethod(frequency, sampleRate, band->order))
                    applySet(set);
                break;
            default: break;
        }
    }

    // Bands that went inactive leave no stage behind.
    const bool removed = stages.size() > stageIndex;
    if (removed)
        stages.removeRange(stageIndex, stages.size() - stageIndex);

    if (appended)
        prepareStages();
}

void Equalizer::prepareStages()
{
    const int numChannels = (int) spec.numChannels;
    for (auto* stage : stages)
    {
        if (stage->filters.size() > numChannels)
            stage->filters.removeRange(numChannels, stage->filters.size() - numChannels);
        while (stage->filters.size() < numChannels)
            stage->filters.add(new juce::dsp::IIR::Filter<float>(stage->coefficients));
        for (auto* filter : stage->filters)
            filter->reset();
    }
}

void Equalizer::prepareLeaf()
{
    // Always recompute: the stages may hold coefficients for another rate.
    if (settings != nullptr)
        update(settings->bands);
    prepareStages();
}

void Equalizer::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    if (numSamples <= 0)
        return;

    for (auto* stage : stages)
    {
        const int channels = juce::jmin(numChannels, stage->filters.size());
        for (int c = 0; c < channels; ++c)
        {
            float* samples = buffer.getWritePointer(c);
            juce::dsp::AudioBlock<float> block(&samples, 1, (size_t) numSamples);
            auto* filter = stage->filters.getUnchecked(c);
            filter->process(juce::dsp::ProcessContextReplacing<float>(block));
            filter->snapToZero(); // state values within 1e-8 of 0 become 0
        }
    }
}

double Equalizer::getMagnitudeForFrequency(double frequency) const noexcept
{
    double magnitude = 1.0;
    if (spec.sampleRate > 0.0)
        for (auto* stage : stages)
            magnitude *= stage->coefficients->getMagnitudeForFrequency(frequency, spec.sampleRate);
    return magnitude;
}
} // namespace zel::effects::eq

namespace effects
{
Air::Air(const juce::String& presenceName, const juce::String& airName,
         std::shared_ptr<zel::effects::eq::EqualizerSettings> settingsToUse)
    : Equalizer(std::move(settingsToUse)), presenceDefinition(presenceName, 0.001f, 0.0f, 1.0f),
      airDefinition(airName, 0.0f, 0.0f, 1.0f)
{
}

Air::~Air() = default;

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
    if (paramsService != nullptr)
    {
        paramsService->addParameter(std::move(presence));
        paramsService->addParameter(std::move(air));
    }

    presenceSmoothed.setCurrentAndTargetValue(presenceDefinition.value);
    airSmoothed.setCurrentAndTargetValue(airDefinition.value);
    Equalizer::initialiseLeaf(processor);
}

void Air::prepareLeaf()
{
    presenceSmoothed.reset(rampSteps);
    airSmoothed.reset(rampSteps);
    Equalizer::prepareLeaf();
}

void Air::updateParameters()
{
    presenceSmoothed.setTargetValue(presenceDefinition.current());
    airSmoothed.setTargetValue(airDefinition.current());

    // One step per block: a change ramps over rampSteps blocks.
    const float presence = presenceSmoothed.getNextValue();
    const float air = airSmoothed.getNextValue();

    if ((juce::approximatelyEqual(presence, presenceDefinition.value) && juce::approximatelyEqual(air, airDefinition.value))
        || ! (spec.sampleRate > 0.0) || settings == nullptr)
        return;

    // Shelf gains 1 + 3 p and 1 + 3 a (0..+12.04 dB).
    controlValues[0] = presence;
    controlValues[1] = air;
    settings->applyValues(controlValues);
    update(settings->bands);
    presenceDefinition.value = presence;
    airDefinition.value = air;
}
} // namespace effects
