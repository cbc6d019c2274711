/*
 * Builds the band presets, runs a small IIR equaliser, and runs the presence and air shelves on
 * top of it. The Equalizer turns each active Band into one or more coefficient stages in update().
 * It reuses the stages it already has so that their filter state survives. Its processLeaf runs
 * those stages in series, with a lane-vectorised path when there are at most four biquads. Air's
 * audio goes through two state-variable shelves instead, and the equaliser stages keep the biquad
 * coefficients that getMagnitudeForFrequency reports. Control changes reach Air through
 * updateParameters and glide sample by sample; they are written back into the settings and stages
 * at block ends.
 */
#include "dsp/effects/Air.h"

#include "core/ParametersTreeStateService.h"
#include "dsp/framework/Lanes.h"

#include <cmath>

namespace eq
{
AirPreset::AirPreset()
{
    // Two high shelves (type 3 in Equalizer::update): presence first, then air. applyValues relies
    // on this order, with front() as presence and back() as air.
    for (float frequency : { 4000.0f, 10000.0f })
    {
        auto band = std::make_shared<zel::effects::eq::Band>();
        band->type = 3;
        band->frequency = frequency;
        band->q = 1.1f;
        // Unity gain, so the shelves start flat until applyValues maps control values onto them.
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
    // Maps a control of 0..1 linearly onto a gain of 1..presenceMaximumGain. With the default of
    // 4, v = 0.5 gives 1 + 3 x 0.5 = 2.5, about +8 dB.
    bands.front()->gain = (presenceMaximumGain - 1.0f) * values.front() + 1.0f;
    // values.back() is the air control; a one-element vector drives both shelves with the same
    // value.
    bands.back()->gain = (airMaximumGain - 1.0f) * values.back() + 1.0f;
}

EQ1Preset::EQ1Preset()
{
    // One 16th-order Butterworth low-pass at 800 Hz (type 6). update does not read q for types 6
    // and 7.
    auto band = std::make_shared<zel::effects::eq::Band>();
    band->type = 6;
    band->frequency = 800.0f;
    band->q = 1.0f;
    band->order = 16;
    bands.push_back(band);
}

void EQ1Preset::applyValues(const std::vector<float>& values)
{
    // Only the frequency follows the control; an empty vector leaves the band as it is.
    if (! values.empty())
        bands.front()->frequency = values.front();
}

EQ3Preset::EQ3Preset()
{
    // The high-pass counterpart (type 7) at 8 kHz, also of order 16.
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
    // At 48 kHz the upper limit is 23998 Hz, so 30000 becomes 23998 and 0 becomes 1. The jmax
    // keeps the upper bound at least 1 at very low rates, so the limits never cross.
    return juce::jlimit(1.0f, juce::jmax(1.0f, (float) sampleRate * 0.5f - 2.0f), frequency);
}
} // namespace

Equalizer::Equalizer(std::shared_ptr<EqualizerSettings> settingsToUse) : settings(std::move(settingsToUse)) {}

Equalizer::~Equalizer() = default;

// Before a rate is known, update returns at once, so the real build happens in prepareLeaf.
void Equalizer::initialiseLeaf(juce::AudioProcessor&)
{
    if (settings != nullptr)
        update(settings->bands);
}

void Equalizer::update(const std::vector<std::shared_ptr<Band>>& bands)
{
    const double sampleRate = spec.sampleRate;
    // Written as a negation so that a NaN rate also returns.
    if (! (sampleRate > 0.0))
        return;

    // stageIndex counts the stages filled in this pass. appended records whether any stage was
    // created and so needs its state sized.
    int stageIndex = 0;
    bool appended = false;

    // Copies a biquad's coefficient array into the next stage's shared Coefficients object in
    // place, so the running filters keep their state. A new stage is allocated only when the pass
    // runs past the end.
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

    // Same as applyValues for a ready-made set from the filter design; a new stage adopts the
    // pointer rather than copying it.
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
        // Skipped bands produce no stage, so later bands move down to lower stage indices and
        // inherit the state of the stage they now occupy.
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
                // JUCE designs the Butterworth as a cascade, and each set it returns becomes its
                // own stage, so one band can occupy several stages.
                for (auto* set : juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod(frequency, sampleRate, band->order))
                    applySet(set);
                break;
            case 7:
                for (auto* set : juce::dsp::FilterDesign<float>::designIIRHighpassHighOrderButterworthMethod(frequency, sampleRate, band->order))
                    applySet(set);
                break;
            // Unknown types add nothing.
            default: break;
        }
    }

    // Bands that went inactive leave no stage behind.
    const bool removed = stages.size() > stageIndex;
    if (removed)
        stages.removeRange(stageIndex, stages.size() - stageIndex);

    // Only new stages need their state sized. A reused stage whose order changed is reset by
    // processLeaf instead.
    if (appended)
        prepareStages();
}

void Equalizer::Stage::reset(int channels)
{
    // For example, a second-order stage over 2 channels holds 4 values, with channel c's values
    // starting at c x order.
    order = coefficients != nullptr ? (int) coefficients->getFilterOrder() : 0;
    numChannels = juce::jmax(0, channels);
    state.assign((size_t) (order * numChannels), 0.0f);
}

void Equalizer::prepareStages()
{
    for (auto* stage : stages)
        stage->reset((int) spec.numChannels);
}

void Equalizer::prepareLeaf()
{
    // Always recompute: the stages may hold coefficients for another rate.
    if (settings != nullptr)
        update(settings->bands);
    // Runs even when update appended nothing, so every stage's state is zeroed and sized for the
    // current channel count after each prepare.
    prepareStages();
}

namespace
{
using zel::lanes::Lanes;

/** `numStages` biquads in series over a block, the channels in lanes: per sample and stage
    y = x b0 + s1, s1 = x b1 - y a1 + s2, s2 = x b2 - y a2 (juce::dsp::IIR::Filter's order-2 loop),
    each stage fed by the one before it sample by sample, which gives what running the stages one
    after the other over the whole block gives. */
template <int numStages>
void runBiquads(float* const* channels, int numChannels, int numSamples, const float* const* coefficients, float* const* states) noexcept
{
    // Adding a coefficient to an empty Lanes gives that coefficient in every lane. The raw layout
    // is b0, b1, b2, a1, a2, as in runStage with order 2.
    Lanes b0[numStages], b1[numStages], b2[numStages], a1[numStages], a2[numStages];
    for (int s = 0; s < numStages; ++s)
    {
        b0[s] = Lanes {} + coefficients[s][0];
        b1[s] = Lanes {} + coefficients[s][1];
        b2[s] = Lanes {} + coefficients[s][2];
        a1[s] = Lanes {} + coefficients[s][3];
        a2[s] = Lanes {} + coefficients[s][4];
    }

    // Channels are taken laneCount at a time. The last group may hold fewer, which group.size()
    // reports, and only those lanes' states are loaded and stored.
    for (int first = 0; first < numChannels; first += zel::lanes::laneCount)
    {
        const zel::lanes::Group group(channels, first, numChannels);
        const int lanes = group.size();
        Lanes s1[numStages], s2[numStages];
        for (int s = 0; s < numStages; ++s)
        {
            s1[s] = Lanes {};
            s2[s] = Lanes {};
            for (int j = 0; j < lanes; ++j)
            {
                // The state layout matches Stage::state for order 2: two values per channel.
                s1[s][j] = states[s][(first + j) * 2];
                s2[s][j] = states[s][(first + j) * 2 + 1];
            }
        }

        for (int i = 0; i < numSamples; ++i)
        {
            Lanes x = group.read(i);
            for (int s = 0; s < numStages; ++s)
            {
                const Lanes y = (x * b0[s]) + s1[s];
                s1[s] = (x * b1[s]) - (y * a1[s]) + s2[s];
                s2[s] = (x * b2[s]) - (y * a2[s]);
                x = y;
            }
            group.write(i, x);
        }

        for (int s = 0; s < numStages; ++s)
            for (int j = 0; j < lanes; ++j)
            {
                states[s][(first + j) * 2] = s1[s][j];
                states[s][(first + j) * 2 + 1] = s2[s][j];
            }
    }
}

/** One stage of any order on one channel: juce::dsp::IIR::Filter's loop. */
void runStage(float* samples, int numSamples, const float* c, float* state, int order) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i];
        const float output = (input * c[0]) + state[0];
        samples[i] = output;
        for (int j = 0; j < order - 1; ++j)
            state[j] = (input * c[j + 1]) - (output * c[order + j + 1]) + state[j + 1];
        // For order 1 the inner loop is skipped and only state[0] = x c[1] - y c[2] remains.
        state[order - 1] = (input * c[order]) - (output * c[order * 2]);
    }
}
} // namespace

void Equalizer::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // Works on no more samples or channels than both the info and the buffer hold.
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels());
    if (numSamples <= 0 || stages.isEmpty())
        return;

    // A stage whose coefficients changed order starts again from silence.
    bool allBiquads = stages.size() <= 4;
    int channels = numChannels;
    for (auto* stage : stages)
    {
        // reset keeps the stage's own channel count and re-reads the order from the coefficients
        // that update copied in.
        if (stage->order != (int) stage->coefficients->getFilterOrder())
            stage->reset(stage->numChannels);
        // allBiquads holds only for at most four stages, the largest runBiquads instantiation, all
        // of them second order.
        allBiquads = allBiquads && stage->order == 2;
        // channels ends as the fewest channels any stage's state was sized for, so no stage reads
        // past its state.
        channels = juce::jmin(channels, stage->numChannels);
    }
    // Zero until prepareStages has sized the states.
    if (channels <= 0)
        return;

    float* pointers[32];
    // The fast path takes at most 32 channels, the size of this stack array; more channels fall
    // back to the stage-by-stage path.
    if (allBiquads && channels <= (int) std::size(pointers))
    {
        const float* coefficients[4];
        float* states[4];
        for (int s = 0; s < stages.size(); ++s)
        {
            coefficients[s] = stages.getUnchecked(s)->coefficients->getRawCoefficients();
            states[s] = stages.getUnchecked(s)->state.data();
        }
        for (int c = 0; c < channels; ++c)
            pointers[c] = buffer.getWritePointer(c);

        switch (stages.size())
        {
            case 1: runBiquads<1>(pointers, channels, numSamples, coefficients, states); break;
            case 2: runBiquads<2>(pointers, channels, numSamples, coefficients, states); break;
            case 3: runBiquads<3>(pointers, channels, numSamples, coefficients, states); break;
            default: runBiquads<4>(pointers, channels, numSamples, coefficients, states); break;
        }
    }
    else
    {
        // Stage by stage over the whole block, one channel at a time, giving the same result as
        // the interleaved path.
        for (auto* stage : stages)
            if (stage->order > 0)
                for (int c = 0; c < channels; ++c)
                    runStage(buffer.getWritePointer(c), numSamples, stage->coefficients->getRawCoefficients(),
                             stage->state.data() + c * stage->order, stage->order);
    }

    // State values within 1e-8 of 0 become 0, as the filter does after each block.
    for (auto* stage : stages)
        for (auto& value : stage->state)
            juce::dsp::util::snapToZero(value);
}

double Equalizer::getMagnitudeForFrequency(double frequency) const noexcept
{
    double magnitude = 1.0;
    // With no rate, or no stages, the result stays 1. Otherwise the stages multiply, so gains of 2
    // and 0.5 at a frequency give 1 there.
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
    // Hosts show and take the shelf's gain: g = 1 + 3 v, so 0..1 reads 0..+12.0 dB.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withStringFromValueFunction([](float value, int) {
                              const auto db = 20.0f * std::log10(1.0f + 3.0f * juce::jlimit(0.0f, 1.0f, value));
                              // For example, v = 0.5 gives 20 log10(2.5) ≈ 7.96, shown as "+8.0
                              // dB"; values below +0.05 dB get no plus sign.
                              return (db >= 0.05f ? "+" : "") + juce::String(db, 1) + " dB";
                          })
                          .withValueFromStringFunction([](const juce::String& text) {
                              // Reads a Unicode minus as '-' and inverts the display mapping: "+6
                              // dB" gives (10^0.3 - 1) / 3 ≈ 0.33, and any negative figure clamps
                              // to 0.
                              const auto db = text.trim().replaceCharacter(0x2212, '-').getFloatValue();
                              return juce::jlimit(0.0f, 1.0f, (std::pow(10.0f, db / 20.0f) - 1.0f) / 3.0f);
                          });
    auto presence = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { presenceDefinition.id, 0 }, presenceDefinition.id,
        juce::NormalisableRange<float>(presenceDefinition.minimum, presenceDefinition.maximum, 0.0f, 1.0f),
        presenceDefinition.defaultValue, attributes);
    auto air = std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { airDefinition.id, 0 }, airDefinition.id,
        juce::NormalisableRange<float>(airDefinition.minimum, airDefinition.maximum, 0.0f, 1.0f),
        airDefinition.defaultValue, attributes);
    // The raw pointers are taken before ownership of the parameters moves to the service.
    presenceDefinition.parameter = presence.get();
    airDefinition.parameter = air.get();
    if (paramsService != nullptr)
    {
        paramsService->addParameter(std::move(presence));
        paramsService->addParameter(std::move(air));
    }

    // The glides start from the values last applied to the settings.
    presenceSmoothed.setCurrentAndTargetValue(presenceDefinition.value);
    airSmoothed.setCurrentAndTargetValue(airDefinition.value);
    Equalizer::initialiseLeaf(processor);
}

void Air::prepareLeaf()
{
    // The shelves start where the parameters are; only changes while playing glide.
    const float presence = presenceDefinition.current();
    const float air = airDefinition.current();
    // Falls back to 44100 so that the smoothers always get a positive rate.
    const double rate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    presenceSmoothed.reset(rate, glideSeconds);
    airSmoothed.reset(rate, glideSeconds);
    presenceSmoothed.setCurrentAndTargetValue(presence);
    airSmoothed.setCurrentAndTargetValue(air);
    // The settings are re-mapped only when the parameters moved since the last applied values;
    // Equalizer::prepareLeaf rebuilds the stages either way.
    if (settings != nullptr
        && ! (juce::approximatelyEqual(presence, presenceDefinition.value) && juce::approximatelyEqual(air, airDefinition.value)))
    {
        controlValues[0] = presence;
        controlValues[1] = air;
        settings->applyValues(controlValues);
        presenceDefinition.value = presence;
        airDefinition.value = air;
    }
    Equalizer::prepareLeaf();
    // Zeroes every integrator: 2 shelves x 2 integrators x maximumChannels channels.
    std::fill(&states[0][0][0], &states[0][0][0] + 2 * 2 * maximumChannels, 0.0f);
    // Runs last because it needs the prepared rate and the band gains that may have just been
    // applied.
    designShelves();
}

void Air::updateParameters()
{
    // Only the targets move here; processLeaf carries out the glide.
    presenceSmoothed.setTargetValue(presenceDefinition.current());
    airSmoothed.setTargetValue(airDefinition.current());
}

void Air::applyControls(float presence, float air)
{
    // Shelf gains 1 + 3 p and 1 + 3 a (0..+12.04 dB).
    controlValues[0] = presence;
    controlValues[1] = air;
    settings->applyValues(controlValues);
    // Refreshes the biquad stages that give the displayed response; the audio runs on the shelves
    // designed next.
    update(settings->bands);
    presenceDefinition.value = presence;
    airDefinition.value = air;
    designShelves();
}

Air::Shelf Air::designShelf(int band, float gain) const noexcept
{
    const auto& settingsBand = *settings->bands[(size_t) band];
    // The jmax keeps the square root defined for a zero gain. Gain 4 gives A = 2. At DC, low
    // follows x and out = A^2 + 1 - A^2 = 1; at high frequencies band and low vanish, leaving A^2
    // = 4, about +12 dB.
    const float a = std::sqrt(juce::jmax(1.0e-6f, gain));
    const float k = 1.0f / settingsBand.q;
    const float g = warped[band] * std::sqrt(a);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float m0 = a * a, m1 = k * (1.0f - a) * a, m2 = 1.0f - a * a;
    Shelf shelf;
    // With gain 1, A = 1 makes m1 and m2 zero, so out = x and the shelf passes the signal
    // unchanged.
    shelf.out[0] = m0 + m1 * a2 + m2 * a3;
    shelf.out[1] = m1 * a1 + m2 * a2;
    shelf.out[2] = -m1 * a2 + m2 * (1.0f - a3);
    shelf.s1[0] = 2.0f * a2;
    shelf.s1[1] = 2.0f * a1 - 1.0f;
    shelf.s1[2] = -2.0f * a2;
    shelf.s2[0] = 2.0f * a3;
    shelf.s2[1] = 2.0f * a2;
    shelf.s2[2] = 1.0f - 2.0f * a3;
    return shelf;
}

void Air::designShelves() noexcept
{
    // Needs both shelf bands and a rate; otherwise the previous shelves stay in place.
    if (settings == nullptr || settings->bands.size() < 2 || ! (spec.sampleRate > 0.0))
        return;
    for (int band = 0; band < 2; ++band)
    {
        const float frequency = juce::jlimit(1.0f, (float) spec.sampleRate * 0.5f - 2.0f, settings->bands[(size_t) band]->frequency);
        // These warped values are kept for designShelf, which per-sample redesigns reuse without
        // another tan.
        warped[band] = (float) std::tan(juce::MathConstants<double>::pi * frequency / spec.sampleRate);
        shelves[band] = designShelf(band, settings->bands[(size_t) band]->gain);
    }
}

void Air::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    // Capped at maximumChannels because states has room for no more; channels beyond that pass
    // through untouched.
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), maximumChannels);
    if (numSamples <= 0 || numChannels <= 0 || settings == nullptr || settings->bands.size() < 2 || ! (spec.sampleRate > 0.0))
        return;

    using zel::lanes::Lanes;
    auto* const* channels = buffer.getArrayOfWritePointers();
    // Decided once per block, so every channel group takes the same path.
    const bool gliding = presenceSmoothed.isSmoothing() || airSmoothed.isSmoothing();

    for (int first = 0; first < numChannels; first += zel::lanes::laneCount)
    {
        const zel::lanes::Group group(channels, first, numChannels);
        const int lanes = group.size();
        Lanes s[2][2];
        for (int band = 0; band < 2; ++band)
            for (int k = 0; k < 2; ++k)
            {
                s[band][k] = Lanes {};
                for (int j = 0; j < lanes; ++j)
                    s[band][k][j] = states[band][k][first + j];
            }

        // Both shelves in series, per sample (see Shelf).
        auto step = [&s](Lanes x, const Shelf* shelf)
        {
            for (int band = 0; band < 2; ++band)
            {
                const Shelf& c = shelf[band];
                const Lanes s1 = s[band][0], s2 = s[band][1];
                s[band][0] = c.s1[0] * x + c.s1[1] * s1 + c.s1[2] * s2;
                s[band][1] = c.s2[0] * x + c.s2[1] * s1 + c.s2[2] * s2;
                x = c.out[0] * x + c.out[1] * s1 + c.out[2] * s2;
            }
            return x;
        };

        if (! gliding)
        {
            for (int i = 0; i < numSamples; ++i)
                group.write(i, step(group.read(i), shelves));
        }
        else
        {
            // While a control glides, its shelf is designed afresh for every sample; every group of
            // channels follows the same glide.
            auto presence = presenceSmoothed;
            auto air = airSmoothed;
            Shelf shelf[2] = { shelves[0], shelves[1] };
            for (int i = 0; i < numSamples; ++i)
            {
                const bool presenceMoves = presence.isSmoothing(), airMoves = air.isSmoothing();
                const float p = presence.getNextValue(), a = air.getNextValue();
                // Only the shelf that is moving is redesigned, although applyValues writes both
                // gains into the shared settings.
                if (presenceMoves || airMoves)
                {
                    controlValues[0] = p;
                    controlValues[1] = a;
                    settings->applyValues(controlValues);
                    if (presenceMoves)
                        shelf[0] = designShelf(0, settings->bands.front()->gain);
                    if (airMoves)
                        shelf[1] = designShelf(1, settings->bands.back()->gain);
                }
                group.write(i, step(group.read(i), shelf));
            }
        }

        for (int band = 0; band < 2; ++band)
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < lanes; ++j)
                    states[band][k][first + j] = std::abs(s[band][k][j]) < 1.0e-15f ? 0.0f : s[band][k][j];
    }

    if (gliding)
    {
        // Advances the real smoothers by the block, matching what each group consumed.
        presenceSmoothed.skip(numSamples);
        airSmoothed.skip(numSamples);
        // Mid-glide, the definitions' stored values are left as they are, so the settle check
        // below still fires once the glide ends.
        if (presenceSmoothed.isSmoothing() || airSmoothed.isSmoothing())
        {
            // Mid-glide: the shelves (and the displayed response) where the glide stands.
            controlValues[0] = presenceSmoothed.getCurrentValue();
            controlValues[1] = airSmoothed.getCurrentValue();
            settings->applyValues(controlValues);
            update(settings->bands);
            designShelves();
            return;
        }
    }

    const float presence = presenceSmoothed.getCurrentValue();
    const float air = airSmoothed.getCurrentValue();
    // Once settled, applies the final values only if they differ from those last applied, which
    // also updates the definitions' stored values.
    if (! (juce::approximatelyEqual(presence, presenceDefinition.value) && juce::approximatelyEqual(air, airDefinition.value)))
        applyControls(presence, air);
}
} // namespace effects
