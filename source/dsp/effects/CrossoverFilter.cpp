#include "dsp/effects/CrossoverFilter.h"

#include "dsp/framework/Lanes.h"

#include <bit>
#include <cmath>

namespace effects
{
using zel::lanes::Lanes;

namespace
{
/** One second-order TPT section, juce::dsp::LinkwitzRileyFilter's steps term for term:
    its high, band and low pass outputs for input x, with the section's two states advanced. */
struct Section
{
    Lanes high, band, low;
};

inline Section runSection(Lanes x, Lanes& sa, Lanes& sb, Lanes g, Lanes r2PlusG, Lanes h) noexcept
{
    Section y;
    y.high = (x - r2PlusG * sa - sb) * h;
    y.band = g * y.high + sa;
    sa = g * y.high + y.band;
    y.low = g * y.band + sb;
    sb = g * y.band + y.low;
    return y;
}
} // namespace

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

bool CrossoverFilter::isAtRest() const noexcept
{
    for (const auto* s : { &s1, &s2, &s3, &s4 })
        for (const float value : *s)
            if (value != 0.0f)
                return false;
    return true;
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
          allpass(filter.type == CrossoverFilter::Type::allpass), g(zel::lanes::broadcast(filter.g)),
          r2(zel::lanes::broadcast(filter.r2)), r2PlusG(zel::lanes::broadcast(filter.r2 + filter.g)), h(zel::lanes::broadcast(filter.h))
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
        const Section a = runSection(x, s1, s2, g, r2PlusG, h);

        // The all-pass is the first section alone: LP + HP of one section, less its band pass.
        if (allpass)
            return a.low - r2 * a.band + a.high;

        const Section b = runSection(lowpass ? a.low : a.high, s3, s4, g, r2PlusG, h);
        return lowpass ? b.low : b.high;
    }

    CrossoverFilter& filter;
    const int first, count;
    const bool lowpass, allpass;
    const Lanes g, r2, r2PlusG, h;
    Lanes s1 {}, s2 {}, s3 {}, s4 {};
};

/** Two filters in series on one or two channels, in one set of lanes: lanes 0 and 1 run the first
    filter on channels 0 and 1, lanes 2 and 3 the second filter on the first one's output of the
    sample before. Each lane does exactly the arithmetic of CrossoverPass::next. */
struct PipelinedPair
{
    using Lanes = zel::lanes::Lanes;
    using LaneMask = zel::lanes::LaneMask;

    PipelinedPair(CrossoverFilter& firstFilter, CrossoverFilter& secondFilter, int numChannels) noexcept
        : first(firstFilter), second(secondFilter), stereo(numChannels > 1)
    {
        const auto& a = first;
        const auto& b = second;
        g = Lanes { a.g, a.g, b.g, b.g };
        r2 = Lanes { a.r2, a.r2, b.r2, b.r2 };
        r2PlusG = Lanes { a.r2 + a.g, a.r2 + a.g, b.r2 + b.g, b.r2 + b.g };
        h = Lanes { a.h, a.h, b.h, b.h };

        // What each section hands on: the low or the high pass, or for the all-pass the first
        // section's all-pass output, passed through the unused second section.
        auto mask = [](bool inFirst, bool inSecond) { return LaneMask { -inFirst, -inFirst, -inSecond, -inSecond }; };
        using Type = CrossoverFilter::Type;
        lowOut = mask(a.type == Type::lowpass, b.type == Type::lowpass);
        highOut = mask(a.type == Type::highpass, b.type == Type::highpass);
        allOut = mask(a.type == Type::allpass, b.type == Type::allpass);
        firstLanes = mask(true, false);

        const size_t c1 = stereo ? 1 : 0;
        auto load = [c1](const std::vector<float>& x, const std::vector<float>& y) { return Lanes { x[0], x[c1], y[0], y[c1] }; };
        s1 = load(a.s1, b.s1);
        s2 = load(a.s2, b.s2);
        s3 = load(a.s3, b.s3);
        s4 = load(a.s4, b.s4);
    }

    ~PipelinedPair()
    {
        // An all-pass leaves its second section's state alone.
        const bool firstFull = first.type != CrossoverFilter::Type::allpass;
        const bool secondFull = second.type != CrossoverFilter::Type::allpass;
        auto store = [this](std::vector<float>& x, std::vector<float>& y, Lanes v, bool storeX, bool storeY)
        {
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
            {
                if (storeX)
                    x[(size_t) c] = v[c];
                if (storeY)
                    y[(size_t) c] = v[2 + c];
            }
        };
        store(first.s1, second.s1, s1, true, true);
        store(first.s2, second.s2, s2, true, true);
        store(first.s3, second.s3, s3, firstFull, secondFull);
        store(first.s4, second.s4, s4, firstFull, secondFull);
    }

    template <bool withAllpass>
    Lanes next(Lanes x) noexcept
    {
        const Section a = runSection(x, s1, s2, g, r2PlusG, h);
        LaneMask between = ((LaneMask) a.low & lowOut) | ((LaneMask) a.high & highOut);
        if constexpr (withAllpass)
            between |= (LaneMask) (a.low - r2 * a.band + a.high) & allOut;
        const Lanes x2 = (Lanes) between;

        const Section b = runSection(x2, s3, s4, g, r2PlusG, h);
        LaneMask out = ((LaneMask) b.low & lowOut) | ((LaneMask) b.high & highOut);
        if constexpr (withAllpass)
            out |= (LaneMask) x2 & allOut;
        return (Lanes) out;
    }

    /** A step in which only the lanes in `moving` keep their new state. */
    template <bool withAllpass>
    Lanes nextFor(Lanes x, LaneMask moving) noexcept
    {
        const Lanes old1 = s1, old2 = s2, old3 = s3, old4 = s4;
        const Lanes y = next<withAllpass>(x);
        auto keep = [moving](Lanes now, Lanes before) { return (Lanes) (((LaneMask) now & moving) | ((LaneMask) before & ~moving)); };
        s1 = keep(s1, old1);
        s2 = keep(s2, old2);
        s3 = keep(s3, old3);
        s4 = keep(s4, old4);
        return y;
    }

    template <bool withAllpass>
    void run(float* left, float* right, int numSamples) noexcept
    {
        // right == left for one channel; its lanes then repeat the left ones and are not written.
        Lanes out = nextFor<withAllpass>(Lanes { left[0], right[0], 0.0f, 0.0f }, firstLanes);
        for (int i = 1; i < numSamples; ++i)
        {
            out = next<withAllpass>(Lanes { left[i], right[i], out[0], out[1] });
            left[i - 1] = out[2];
            if (stereo)
                right[i - 1] = out[3];
        }
        out = nextFor<withAllpass>(Lanes { 0.0f, 0.0f, out[0], out[1] }, ~firstLanes);
        left[numSamples - 1] = out[2];
        if (stereo)
            right[numSamples - 1] = out[3];
    }

    CrossoverFilter& first;
    CrossoverFilter& second;
    const bool stereo;
    Lanes g {}, r2 {}, r2PlusG {}, h {};
    LaneMask lowOut {}, highOut {}, allOut {}, firstLanes {};
    Lanes s1 {}, s2 {}, s3 {}, s4 {};
};

/** The three bands of a split in one pass, as four sections in a row, each in its own set of
    lanes (left and right channel side by side):

        level 0: the section every filter at the low crossover starts with (lanes 2 and 3 repeat 0 and 1)
        level 1: the low band's second low-pass section | the second high-pass section at the low crossover
        level 2: the low band's all-pass                | the first section at the high crossover
        level 3: the middle band's second low-pass      | the high band's second high-pass section

    Level k works on sample i - k in step i, from what level k - 1 gave in the step before, so the
    four levels' recursions run side by side instead of one after the other. Each lane does
    exactly the arithmetic of CrossoverPass::next. */
struct ThreeBandPipeline
{
    using Lanes = zel::lanes::Lanes;
    using LaneMask = zel::lanes::LaneMask;
    using Filters = CrossoverFilter::ThreeBands;

    static bool same(float a, float b) noexcept { return std::bit_cast<juce::uint32>(a) == std::bit_cast<juce::uint32>(b); }

    static bool sameCoefficients(const CrossoverFilter& a, const CrossoverFilter& b) noexcept
    {
        return same(a.g, b.g) && same(a.r2, b.r2) && same(a.h, b.h);
    }

    /** The shared sections are shared: same types, coefficients and states where they must be. */
    static bool canShare(const Filters& f, int numChannels) noexcept
    {
        using Type = CrossoverFilter::Type;
        if (f.lowPass.type != Type::lowpass || f.lowAllpass.type != Type::allpass || f.middleHighPass.type != Type::highpass
            || f.middleLowPass.type != Type::lowpass || f.highLowCut.type != Type::highpass || f.highPass.type != Type::highpass)
            return false;
        for (const auto* filter : { &f.lowPass, &f.lowAllpass, &f.middleHighPass, &f.middleLowPass, &f.highLowCut, &f.highPass })
            if ((int) filter->s1.size() < numChannels)
                return false;
        if (! sameCoefficients(f.lowPass, f.middleHighPass) || ! sameCoefficients(f.lowPass, f.highLowCut)
            || ! sameCoefficients(f.lowAllpass, f.middleLowPass) || ! sameCoefficients(f.lowAllpass, f.highPass))
            return false;
        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            const bool sameStates = same(f.lowPass.s1[c], f.middleHighPass.s1[c]) && same(f.lowPass.s2[c], f.middleHighPass.s2[c])
                                    && same(f.lowPass.s1[c], f.highLowCut.s1[c]) && same(f.lowPass.s2[c], f.highLowCut.s2[c])
                                    && same(f.middleHighPass.s3[c], f.highLowCut.s3[c]) && same(f.middleHighPass.s4[c], f.highLowCut.s4[c])
                                    && same(f.middleLowPass.s1[c], f.highPass.s1[c]) && same(f.middleLowPass.s2[c], f.highPass.s2[c]);
            if (! sameStates)
                return false;
        }
        return true;
    }

    ThreeBandPipeline(const Filters& filtersToUse, int numChannels) noexcept : f(filtersToUse), channels(numChannels)
    {
        const auto broadcast = zel::lanes::broadcast;
        gLow = broadcast(f.lowPass.g);
        r2PlusGLow = broadcast(f.lowPass.r2 + f.lowPass.g);
        hLow = broadcast(f.lowPass.h);
        gHigh = broadcast(f.lowAllpass.g);
        r2PlusGHigh = broadcast(f.lowAllpass.r2 + f.lowAllpass.g);
        hHigh = broadcast(f.lowAllpass.h);
        r2 = broadcast(f.lowAllpass.r2);

        const size_t right = numChannels > 1 ? 1 : 0;
        auto load = [right](const std::vector<float>& a, const std::vector<float>& b) { return Lanes { a[0], a[right], b[0], b[right] }; };
        sa[0] = load(f.lowPass.s1, f.lowPass.s1);
        sb[0] = load(f.lowPass.s2, f.lowPass.s2);
        sa[1] = load(f.lowPass.s3, f.middleHighPass.s3);
        sb[1] = load(f.lowPass.s4, f.middleHighPass.s4);
        sa[2] = load(f.lowAllpass.s1, f.middleLowPass.s1);
        sb[2] = load(f.lowAllpass.s2, f.middleLowPass.s2);
        sa[3] = load(f.middleLowPass.s3, f.highPass.s3);
        sb[3] = load(f.middleLowPass.s4, f.highPass.s4);
    }

    /** juce::dsp::util::snapToZero in every lane: values within 1e-8 of zero (and NaN) become 0. */
    static Lanes snapped(Lanes x) noexcept
    {
        const LaneMask keep = (x < -1.0e-8f) | (x > 1.0e-8f);
        return (Lanes) ((LaneMask) x & keep);
    }

    /** Hands the states back, snapped as each filter's snapToZero would after the block. (The
        all-pass leaves its second section's state alone, and channels not run here were
        snapped when they last ran.) */
    ~ThreeBandPipeline()
    {
        for (auto* s : { sa, sb })
            for (int level = 0; level < 4; ++level)
                s[level] = snapped(s[level]);
        for (size_t c = 0; c < (size_t) channels; ++c)
        {
            f.lowPass.s1[c] = f.middleHighPass.s1[c] = f.highLowCut.s1[c] = sa[0][c];
            f.lowPass.s2[c] = f.middleHighPass.s2[c] = f.highLowCut.s2[c] = sb[0][c];
            f.lowPass.s3[c] = sa[1][c];
            f.lowPass.s4[c] = sb[1][c];
            f.middleHighPass.s3[c] = f.highLowCut.s3[c] = sa[1][2 + c];
            f.middleHighPass.s4[c] = f.highLowCut.s4[c] = sb[1][2 + c];
            f.lowAllpass.s1[c] = sa[2][c];
            f.lowAllpass.s2[c] = sb[2][c];
            f.middleLowPass.s1[c] = f.highPass.s1[c] = sa[2][2 + c];
            f.middleLowPass.s2[c] = f.highPass.s2[c] = sb[2][2 + c];
            f.middleLowPass.s3[c] = sa[3][c];
            f.middleLowPass.s4[c] = sb[3][c];
            f.highPass.s3[c] = sa[3][2 + c];
            f.highPass.s4[c] = sb[3][2 + c];
        }
    }

    /** Step i of a block of n samples; at the block's ends (`edge`) only the levels with a sample
        to work on run. For one channel the right lanes repeat the left ones and are not written. */
    template <bool stereo, bool edge>
    [[gnu::always_inline]] void step(int i, int n, const float* const* in, float* const* low, float* const* middle,
                                     float* const* high) noexcept
    {
        if (! edge || (i >= 3 && i - 3 < n))
        {
            const Section y = runSection(toLevel3, sa[3], sb[3], gHigh, r2PlusGHigh, hHigh);
            middle[0][i - 3] = y.low[0];
            high[0][i - 3] = y.high[2];
            if (stereo)
            {
                middle[1][i - 3] = y.low[1];
                high[1][i - 3] = y.high[3];
            }
        }
        if (! edge || (i >= 2 && i - 2 < n))
        {
            const Section y = runSection(toLevel2, sa[2], sb[2], gHigh, r2PlusGHigh, hHigh);
            const Lanes allpass = y.low - r2 * y.band + y.high;
            low[0][i - 2] = allpass[0];
            if (stereo)
                low[1][i - 2] = allpass[1];
            toLevel3 = __builtin_shufflevector(y.low, y.high, 2, 3, 6, 7);
        }
        if (! edge || (i >= 1 && i - 1 < n))
        {
            const Section y = runSection(toLevel1, sa[1], sb[1], gLow, r2PlusGLow, hLow);
            toLevel2 = __builtin_shufflevector(y.low, y.high, 0, 1, 6, 7);
        }
        if (! edge || i < n)
        {
            const float left = in[0][i], right = in[stereo ? 1 : 0][i];
            const Section y = runSection(Lanes { left, right, left, right }, sa[0], sb[0], gLow, r2PlusGLow, hLow);
            toLevel1 = __builtin_shufflevector(y.low, y.high, 0, 1, 4, 5);
        }
    }

    template <bool stereo>
    [[gnu::always_inline]] void run(const float* const* in, float* const* low, float* const* middle, float* const* high, int n) noexcept
    {
        // Every level has a sample to work on in steps levels - 1 to n - 1.
        constexpr int levels = 4;
        int i = 0;
        for (; i < levels - 1; ++i)
            step<stereo, true>(i, n, in, low, middle, high);
        for (; i < n; ++i)
            step<stereo, false>(i, n, in, low, middle, high);
        for (; i < n + levels - 1; ++i)
            step<stereo, true>(i, n, in, low, middle, high);
    }

    const Filters& f;
    const int channels;
    Lanes gLow {}, r2PlusGLow {}, hLow {}, gHigh {}, r2PlusGHigh {}, hHigh {}, r2 {};
    Lanes sa[4] {}, sb[4] {};
    Lanes toLevel1 {}, toLevel2 {}, toLevel3 {}; // what each level takes in the next step
};

bool CrossoverFilter::splitInThree(const ThreeBands& filters, const float* const* input, float* const* low, float* const* middle,
                                   float* const* high, int numChannels, int numSamples) noexcept
{
    if (numChannels < 1 || numChannels > 2 || ! ThreeBandPipeline::canShare(filters, numChannels))
        return false;
    if (numSamples > 0)
    {
        ThreeBandPipeline pipeline(filters, numChannels);
        if (numChannels == 2)
            pipeline.run<true>(input, low, middle, high, numSamples);
        else
            pipeline.run<false>(input, low, middle, high, numSamples);
    }
    return true;
}

void CrossoverFilter::processPipelined(CrossoverFilter& first, CrossoverFilter& second, float* const* channels, int numChannels,
                                       int numSamples) noexcept
{
    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : channels[0];
    {
        PipelinedPair pair(first, second, numChannels);
        if (first.type == Type::allpass || second.type == Type::allpass)
            pair.run<true>(left, right, numSamples);
        else
            pair.run<false>(left, right, numSamples);
    }
    first.snapToZero();
    second.snapToZero();
}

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
    if (numSamples <= 0 || numChannels <= 0)
        return;
    if (numChannels <= 2)
    {
        processPipelined(first, second, channels, numChannels, numSamples);
        return;
    }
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
