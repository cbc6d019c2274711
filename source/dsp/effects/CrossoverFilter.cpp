#include "dsp/effects/CrossoverFilter.h"

#include "dsp/framework/Lanes.h"

#include <cmath>

namespace effects
{
using zel::lanes::Lanes;

CrossoverFilter::CrossoverFilter()
{
    update();
}

void CrossoverFilter::setCutoffFrequency(float frequency) noexcept
{
    cutoff = frequency;
    update();
}

void CrossoverFilter::update() noexcept
{
    g = (float) std::tan(juce::MathConstants<double>::pi * cutoff / sampleRate);
    r2 = (float) std::sqrt(2.0);
    h = (float) (1.0 / (1.0 + r2 * g + g * g));
}

void CrossoverFilter::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    update();
    for (auto* s : { &s1, &s2, &s3, &s4 })
        s->resize(spec.numChannels);
    reset();
}

void CrossoverFilter::reset() noexcept
{
    for (auto* s : { &s1, &s2, &s3, &s4 })
        std::fill(s->begin(), s->end(), 0.0f);
}

void CrossoverFilter::snapToZero() noexcept
{
    for (auto* s : { &s1, &s2, &s3, &s4 })
        for (auto& value : *s)
            juce::dsp::util::snapToZero(value);
}

/** One filter over a group of channels, its state in lanes for the length of a block. */
struct CrossoverPass
{
    CrossoverPass(CrossoverFilter& filterToUse, int firstChannel, int lanes) noexcept
        : filter(filterToUse), first(firstChannel), count(lanes), lowpass(filter.type == CrossoverFilter::Type::lowpass),
          g(zel::lanes::broadcast(filter.g)), r2PlusG(zel::lanes::broadcast(filter.r2 + filter.g)), h(zel::lanes::broadcast(filter.h))
    {
        for (int j = 0; j < count; ++j)
        {
            s1[j] = filter.s1[(size_t) (first + j)];
            s2[j] = filter.s2[(size_t) (first + j)];
            s3[j] = filter.s3[(size_t) (first + j)];
            s4[j] = filter.s4[(size_t) (first + j)];
        }
    }

    ~CrossoverPass()
    {
        for (int j = 0; j < count; ++j)
        {
            filter.s1[(size_t) (first + j)] = s1[j];
            filter.s2[(size_t) (first + j)] = s2[j];
            filter.s3[(size_t) (first + j)] = s3[j];
            filter.s4[(size_t) (first + j)] = s4[j];
        }
    }

    /** juce::dsp::LinkwitzRileyFilter::processSample, term for term. */
    Lanes next(Lanes x) noexcept
    {
        const Lanes yH = (x - r2PlusG * s1 - s2) * h;
        const Lanes yB = g * yH + s1;
        s1 = g * yH + yB;
        const Lanes yL = g * yB + s2;
        s2 = g * yB + yL;

        const Lanes yH2 = ((lowpass ? yL : yH) - r2PlusG * s3 - s4) * h;
        const Lanes yB2 = g * yH2 + s3;
        s3 = g * yH2 + yB2;
        const Lanes yL2 = g * yB2 + s4;
        s4 = g * yB2 + yL2;
        return lowpass ? yL2 : yH2;
    }

    CrossoverFilter& filter;
    const int first, count;
    const bool lowpass;
    const Lanes g, r2PlusG, h;
    Lanes s1 {}, s2 {}, s3 {}, s4 {};
};

void CrossoverFilter::process(float* const* channels, int numChannels, int numSamples) noexcept
{
    numChannels = juce::jmin(numChannels, (int) s1.size());
    for (int first = 0; first < numChannels; first += zel::lanes::laneCount)
    {
        const zel::lanes::Group group(channels, first, numChannels);
        CrossoverPass pass(*this, first, group.size());
        for (int i = 0; i < numSamples; ++i)
            group.write(i, pass.next(group.read(i)));
    }
    snapToZero();
}

void CrossoverFilter::processInSeries(CrossoverFilter& first, CrossoverFilter& second, float* const* channels, int numChannels,
                                      int numSamples) noexcept
{
    // Sample by sample the second filter takes the first one's output, which is what it would get
    // from the whole block filtered first; each filter's state is snapped after the block, as before.
    numChannels = juce::jmin(numChannels, (int) first.s1.size(), (int) second.s1.size());
    for (int firstChannel = 0; firstChannel < numChannels; firstChannel += zel::lanes::laneCount)
    {
        const zel::lanes::Group group(channels, firstChannel, numChannels);
        CrossoverPass a(first, firstChannel, group.size());
        CrossoverPass b(second, firstChannel, group.size());
        for (int i = 0; i < numSamples; ++i)
            group.write(i, b.next(a.next(group.read(i))));
    }
    first.snapToZero();
    second.snapToZero();
}
} // namespace effects
