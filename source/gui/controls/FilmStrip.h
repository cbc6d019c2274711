#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace zel::components
{
/** The frame of a film strip that shows a normalised position: ceil((frames - 1) * p), so the
    first frame shows only at the minimum and the last only at the maximum. */
inline int filmStripFrame(int frameCount, double proportion)
{
    if (frameCount <= 1)
        return 0;
    const auto index = (int) std::ceil((double) (frameCount - 1) * juce::jlimit(0.0, 1.0, proportion));
    return juce::jlimit(0, frameCount - 1, index);
}
} // namespace zel::components
