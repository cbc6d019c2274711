#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zel::lanes
{
/** Four floats side by side (an SSE register on x86-64, plain floats elsewhere): recursive filters
    and envelopes run one channel per lane, every lane doing exactly the scalar arithmetic, so a
    stereo signal costs one pass instead of two. */
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));
constexpr int laneCount = 4;

inline Lanes broadcast(float value) noexcept
{
    return Lanes {} + value;
}

/** |x| in every lane, as std::abs: the sign bit cleared. */
inline Lanes absolute(Lanes x) noexcept
{
    return (Lanes) ((LaneMask) x & 0x7fffffff);
}

/** The same for one float, so that code can be written once for both. */
inline float absolute(float x) noexcept
{
    return std::abs(x);
}

/** The largest |x| of `numValues` floats (0 for none), four at a time. */
inline float peakOf(const float* values, int numValues) noexcept
{
    Lanes peak {};
    int i = 0;
    for (; i + laneCount <= numValues; i += laneCount)
    {
        Lanes x;
        std::memcpy(&x, values + i, sizeof(x));
        const Lanes a = absolute(x);
        peak = a > peak ? a : peak;
    }
    float result = std::max(std::max(peak[0], peak[1]), std::max(peak[2], peak[3]));
    for (; i < numValues; ++i)
        result = std::max(result, std::abs(values[i]));
    return result;
}

/** Up to four channels of a block, one per lane. Lanes past the last channel read the first
    channel again (their results are never written), so a sample's lanes load without a detour
    through memory. */
class Group
{
public:
    Group(float* const* channels, int first, int numChannels) noexcept
        : count(std::min(laneCount, numChannels - first))
    {
        for (int j = 0; j < laneCount; ++j)
            pointers[j] = channels[first + (j < count ? j : 0)];
    }

    int size() const noexcept { return count; }
    float* channel(int lane) const noexcept { return pointers[lane]; }

    Lanes read(int i) const noexcept { return Lanes { pointers[0][i], pointers[1][i], pointers[2][i], pointers[3][i] }; }

    void write(int i, Lanes values) const noexcept
    {
        pointers[0][i] = values[0];
        if (count > 1)
            pointers[1][i] = values[1];
        if (count > 2)
            pointers[2][i] = values[2];
        if (count > 3)
            pointers[3][i] = values[3];
    }

private:
    int count;
    float* pointers[laneCount];
};
} // namespace zel::lanes
