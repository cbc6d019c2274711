#pragma once

#include "core/ParameterDefinition.h"
#include "dsp/framework/Dsp.h"

#include <memory>
#include <vector>

namespace zel::effects::eq
{
/** One equaliser band. */
struct Band
{
    virtual ~Band() = default;
    int type = 0;
    float frequency = 1000.0f;
    float q = 0.707f;
    float gain = 1.0f;
    int order = 1;
    bool active = true;
};

/** The bands of an equaliser and how control values reach them. */
class EqualizerSettings
{
public:
    virtual ~EqualizerSettings() = default;
    virtual void applyValues(const std::vector<float>& values) = 0;
    std::vector<std::shared_ptr<Band>> bands;
};
} // namespace zel::effects::eq

namespace eq
{
/** Presence (4 kHz) and air (10 kHz) high shelves, 0..+12 dB. */
class AirPreset : public zel::effects::eq::EqualizerSettings
{
public:
    AirPreset();
    void applyValues(const std::vector<float>& values) override;
    float presenceMaximumGain = 4.0f;
    float airMaximumGain = 4.0f;
};

/** Defaults of the low crossover. */
class EQ1Preset : public zel::effects::eq::EqualizerSettings
{
public:
    EQ1Preset();
    void applyValues(const std::vector<float>& values) override;
};

/** Defaults of the high crossover. */
class EQ3Preset : public zel::effects::eq::EqualizerSettings
{
public:
    EQ3Preset();
    void applyValues(const std::vector<float>& values) override;
};
} // namespace eq

namespace zel::effects::eq
{
/** A small parametric equaliser: stages of IIR filters built from the settings' bands, run in series.
    Each stage holds one coefficient set shared by one filter per channel. */
class Equalizer : public zel::effects::Dsp
{
public:
    explicit Equalizer(std::shared_ptr<EqualizerSettings> settings);
    ~Equalizer() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;

    /** Recomputes the stages' coefficients from the bands at the current rate. Coefficients are copied
        into the existing stages, so that the filters keep their state and, for the biquad types (0..5),
        nothing is allocated; the Butterworth types (6, 7) come from JUCE's filter design, which
        allocates. Does nothing before a rate is known. */
    virtual void update(const std::vector<std::shared_ptr<Band>>& bands);

    /** The magnitude of all stages together at a frequency (Hz), 1 with no stages. */
    double getMagnitudeForFrequency(double frequency) const noexcept;

    int getNumStages() const noexcept { return stages.size(); }

protected:
    /** One filter, run on every channel: the coefficients, and per channel the state of a
        transposed direct form II, as juce::dsp::IIR::Filter keeps it. */
    struct Stage
    {
        explicit Stage(juce::dsp::IIR::Coefficients<float>::Ptr coefficientsToUse) : coefficients(std::move(coefficientsToUse)) {}
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
        int order = 0;       // the order the state is sized for
        int numChannels = 0;
        std::vector<float> state; // `order` values per channel

        /** Zero state, sized for the coefficients' order (allocates only when that grows). */
        void reset(int channels);
    };

    /** Every stage's state sized for the channels and reset. */
    void prepareStages();

    std::shared_ptr<EqualizerSettings> settings;
    juce::OwnedArray<Stage> stages;
};
} // namespace zel::effects::eq

namespace effects
{
/** The presence (4 kHz) and air (10 kHz) high shelves, 0..+12 dB, following "Presence" and "Air".

    The shelves run as trapezoidal state-variable filters, the same analogue shelf under the same
    bilinear transform as the equaliser's biquads (whose coefficients still give the displayed
    response), but a form whose gain may move every sample without a click: a change glides
    linearly over glideSeconds, the coefficients following it sample by sample. */
class Air : public zel::effects::eq::Equalizer
{
public:
    Air(const juce::String& presenceName, const juce::String& airName, std::shared_ptr<zel::effects::eq::EqualizerSettings> settings);
    ~Air() override;

    void initialiseLeaf(juce::AudioProcessor& processor) override;
    void prepareLeaf() override;
    void updateParameters() override;
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info) override;
    void attachGui(std::shared_ptr<zel::GUIDefinitionBase>& guiDefinition) override;

    static constexpr double glideSeconds = 0.02;

private:
    /** Sets the shelves for the control values (no allocation). */
    void applyControls(float presence, float air);

    /** One shelf: g = tan(pi f / fs) sqrt(A), k = 1 / q, A = sqrt(gain); a1 = 1 / (1 + g (g + k)),
        a2 = g a1, a3 = g a2; per sample band = a2 x + a1 s1 - a2 s2, low = a3 x + a2 s1 + (1 - a3) s2,
        out = A^2 x + k (1 - A) A band + (1 - A^2) low, s1 <- 2 band - s1, s2 <- 2 low - s2. Kept
        multiplied out: each of out, s1 and s2 is a sum of x, s1 and s2 with its own factors. */
    struct Shelf
    {
        float out[3] = { 1.0f, 0.0f, 0.0f };
        float s1[3] = { 0.0f, 1.0f, 0.0f };
        float s2[3] = { 0.0f, 0.0f, 1.0f };
    };
    Shelf designShelf(int band, float gain) const noexcept;
    void designShelves() noexcept;

    static constexpr int maximumChannels = 8;
    Shelf shelves[2];
    float warped[2] = { 0.0f, 0.0f };            // tan(pi f / fs) of each shelf
    float states[2][2][maximumChannels] = {};    // shelf, integrator, channel

    zel::ParameterDefinition<float> presenceDefinition;
    juce::SmoothedValue<float> presenceSmoothed;
    zel::ParameterDefinition<float> airDefinition;
    juce::SmoothedValue<float> airSmoothed;
    std::vector<float> controlValues = std::vector<float>(2); // {presence, air}, allocated once
};
} // namespace effects
