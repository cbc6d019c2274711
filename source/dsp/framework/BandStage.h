#pragma once

#include "dsp/framework/BaseProcessing.h"

namespace zel::managers
{
/** The last node of every band of a split, run for several bands in one pass (their recursive
    filters side by side, so that the processor overlaps them). Each band must come out exactly as
    its own node would have made it. */
class BandStage
{
public:
    virtual ~BandStage() = default;

    /** Whether the bands `bands[0..count)` (indices of the split's elements) can run together on
        this block; when not, the split runs each band's own node. */
    virtual bool canProcessTogether(const int* bands, int count, const BaseProcessing::ProcessorInfo& info,
                                    int numChannels) noexcept = 0;
    /** Runs the last node of those bands, in place on their buffers. */
    virtual void processTogether(juce::AudioBuffer<float>* const* buffers, const int* bands, int count,
                                 const BaseProcessing::ProcessorInfo& info) noexcept = 0;
};
} // namespace zel::managers
