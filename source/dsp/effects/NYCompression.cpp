#include "dsp/effects/NYCompression.h"

namespace effects
{
void NYCompression::initialiseLeaf(juce::AudioProcessor&)
{
    compressor.setRelease(releaseMs);
    compressor.setAttack(attackMs);
    compressor.setRatio(ratio);
    compressor.setThreshold(thresholdDb);
    makeupFigure = (1.0f - ratio) * thresholdDb * 0.5f;
}

void NYCompression::prepareLeaf() {}
void NYCompression::processLeaf(juce::AudioBuffer<float>&, const ProcessorInfo&) {}
} // namespace effects
