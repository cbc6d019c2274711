/*
 * Shapes attacks and tails by running two shaper objects over the audio and multiplying each
 * sample by the limited product of their gains. The parameters are created here and handed to
 * paramsService. updateParameters sets glide targets, and the glides advance per sample in chunks
 * no longer than the prepared block size. Each chunk takes either a fused pass or a fallback that
 * copies the audio into two gain buffers. ShapersTogether lets several bands share one pass:
 * canProcessTogether checks every band, then each chunk calls beginSharedChunk, shapeBandsTogether
 * and endSharedChunk in that order.
 */
#include "dsp/effects/TransientShaper.h"

#include "core/ParametersTreeStateService.h"

namespace effects
{
// Both amounts default to 0 within -1..1; the length ID is kept apart because it becomes the tail
// parameter's ID.
TransientShaper::TransientShaper(const std::string& transientName, const std::string& length, const std::string& tailName)
    : transientDefinition(juce::String(transientName), 0.0f, -1.0f, 1.0f),
      tailDefinition(juce::String(tailName), 0.0f, -1.0f, 1.0f), lengthId(length),
      transientShaper(std::make_unique<shapers::Transient>()), sustainShaper(std::make_unique<shapers::Sustain>())
{
}

TransientShaper::~TransientShaper() = default;

// Only the targets move here; the glide over glideSeconds happens sample by sample in glideChunk.
void TransientShaper::updateParameters()
{
    if (transientParameter != nullptr)
        transientAmount.setTargetValue(transientParameter->get());
    if (tailParameter != nullptr)
        tailAmount.setTargetValue(tailParameter->get());
}

void TransientShaper::initialiseLeaf(juce::AudioProcessor&)
{
    // The transient parameter's ID is its name, while the tail parameter's ID is lengthId and its
    // name is tailName. paramsService is dereferenced without a check, so it must be set before
    // this runs.
    auto transient = std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { transientDefinition.id, 0 },
                                                                 transientDefinition.id, transientDefinition.minimum,
                                                                 transientDefinition.maximum, transientDefinition.defaultValue);
    auto tail = std::make_unique<juce::AudioParameterFloat>(juce::ParameterID { juce::String(lengthId), 0 },
                                                            tailDefinition.id, tailDefinition.minimum,
                                                            tailDefinition.maximum, tailDefinition.defaultValue);
    // Raw pointers are taken before std::move empties the unique_ptrs.
    transientParameter = transient.get();
    tailParameter = tail.get();
    transientDefinition.parameter = transientParameter;
    tailDefinition.parameter = tailParameter;
    paramsService->addParameter(std::move(transient));
    paramsService->addParameter(std::move(tail));
}

void TransientShaper::prepareLeaf()
{
    transientShaper->prepare(spec);
    sustainShaper->prepare(spec);

    const int numChannels = (int) spec.numChannels;
    // At least one sample, so the chunk size is never zero; glidingAmounts has row 0 for the
    // transient amount and row 1 for the tail amount.
    const int blockSize = juce::jmax(1, (int) spec.maximumBlockSize);
    transientGains.setSize(numChannels, blockSize);
    sustainGains.setSize(numChannels, blockSize);
    glidingAmounts.setSize(2, blockSize);

    // The amounts start where the parameters are: only changes while playing glide.
    const double rate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    transientAmount.reset(rate, glideSeconds);
    tailAmount.reset(rate, glideSeconds);
    transientAmount.setCurrentAndTargetValue(transientParameter != nullptr ? transientParameter->get() : 0.0f);
    tailAmount.setCurrentAndTargetValue(tailParameter != nullptr ? tailParameter->get() : 0.0f);
    transientShaper->amount = transientAmount.getCurrentValue();
    sustainShaper->amount = tailAmount.getCurrentValue();
}

void TransientShaper::reset()
{
    transientShaper->reset();
    sustainShaper->reset();
    // Starting again, the shaper starts at the amounts set.
    if (transientParameter != nullptr)
        transientAmount.setCurrentAndTargetValue(transientParameter->get());
    if (tailParameter != nullptr)
        tailAmount.setCurrentAndTargetValue(tailParameter->get());
    transientShaper->amount = transientAmount.getCurrentValue();
    sustainShaper->amount = tailAmount.getCurrentValue();
}

void TransientShaper::processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo& info)
{
    // Also limited to the gain buffers' channels, which were sized for the prepared channel count.
    const int numChannels = juce::jmin(info.numChannels, buffer.getNumChannels(), transientGains.getNumChannels());
    const int numSamples = juce::jmin(info.numSamples, buffer.getNumSamples());
    const int chunk = transientGains.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || chunk <= 0 || ! (spec.sampleRate > 0.0))
        return;

    // Chunks keep every scratch buffer within its prepared size; for example 1000 samples with a
    // chunk of 512 run as 512 then 488.
    for (int start = 0; start < numSamples; start += chunk)
        processChunk(buffer, start, numChannels, juce::jmin(chunk, numSamples - start));
}

// Each call uses up numSamples steps of any glide, so it must be called exactly once per chunk;
// the shapers' amount fields are set afterwards to the glide's current value, its point at the
// chunk's end.
void TransientShaper::glideChunk(int numSamples, const float*& transientAmounts, const float*& tailAmounts) noexcept
{
    // A gliding amount takes its next value at every sample.
    auto glide = [numSamples](juce::SmoothedValue<float>& amount, float* values) -> const float*
    {
        // A resting amount fills nothing and yields nullptr; a glide that ends partway keeps
        // returning its target for the rest of the chunk.
        if (! amount.isSmoothing())
            return nullptr;
        for (int i = 0; i < numSamples; ++i)
            values[i] = amount.getNextValue();
        return values;
    };
    transientAmounts = glide(transientAmount, glidingAmounts.getWritePointer(0));
    tailAmounts = glide(tailAmount, glidingAmounts.getWritePointer(1));
}

bool TransientShaper::canShapeWithOtherBands(const ProcessorInfo& info, int bufferChannels)
{
    const int numChannels = juce::jmin(info.numChannels, bufferChannels, transientGains.getNumChannels());
    // One or two channels only, because a band description carries just a left and a right
    // pointer; glidingAmounts must hold a whole chunk for beginSharedChunk.
    return ! needsPrepare(info.sampleRate, info.numChannels) && spec.sampleRate > 0.0 && getChunkSize() > 0
           && glidingAmounts.getNumSamples() >= getChunkSize() && numChannels >= 1 && numChannels <= 2
           && shapers::canShapeTogether(*transientShaper, *sustainShaper, numChannels);
}

shapers::BandShaping TransientShaper::beginSharedChunk(juce::AudioBuffer<float>& buffer, int start, int bufferChannels,
                                                       int numSamples) noexcept
{
    shapers::BandShaping band;
    glideChunk(numSamples, band.transientAmounts, band.sustainAmounts);
    band.transient = transientShaper.get();
    band.sustain = sustainShaper.get();
    band.left = buffer.getWritePointer(0, start);
    // For mono the right pointer is null, so the shared pass shapes only the left channel.
    band.right = juce::jmin(bufferChannels, transientGains.getNumChannels()) > 1 ? buffer.getWritePointer(1, start) : nullptr;
    return band;
}

void TransientShaper::endSharedChunk() noexcept
{
    // Same end-of-chunk update as processChunk, so the shared path and the single path leave the
    // shapers in the same state.
    transientShaper->amount = transientAmount.getCurrentValue();
    sustainShaper->amount = tailAmount.getCurrentValue();
}

void TransientShaper::processChunk(juce::AudioBuffer<float>& buffer, int start, int numChannels, int numSamples)
{
    using FVO = juce::FloatVectorOperations;

    const float* transientAmounts = nullptr;
    const float* tailAmounts = nullptr;
    glideChunk(numSamples, transientAmounts, tailAmounts);

    // Both shapers and the gain in one pass over the audio; the same samples as the steps below.
    float* channels[32];
    // The fused pass needs the channel pointers in a fixed array of 32 and the shapers' own
    // agreement.
    if (numChannels <= (int) std::size(channels) && shapers::canShapeTogether(*transientShaper, *sustainShaper, numChannels))
    {
        for (int c = 0; c < numChannels; ++c)
            channels[c] = buffer.getWritePointer(c, start);
        shapers::shapeTogether(*transientShaper, *sustainShaper, channels, numChannels, numSamples, transientAmounts, tailAmounts);
        transientShaper->amount = transientAmount.getCurrentValue();
        sustainShaper->amount = tailAmount.getCurrentValue();
        return;
    }

    // More channels than the shared pass takes: each amount where its glide is at the chunk's end.
    transientShaper->amount = transientAmount.getCurrentValue();
    sustainShaper->amount = tailAmount.getCurrentValue();

    for (int c = 0; c < numChannels; ++c)
    {
        // The shapers turn samples into gains in place, so each works on its own copy of the
        // input.
        FVO::copy(transientGains.getWritePointer(c), buffer.getReadPointer(c, start), numSamples);
        FVO::copy(sustainGains.getWritePointer(c), buffer.getReadPointer(c, start), numSamples);
    }

    transientShaper->shapeBlock(transientGains, numChannels, numSamples);
    sustainShaper->shapeBlock(sustainGains, numChannels, numSamples);

    // g = clamp(transient x sustain, 0.02, 50); y = x g.
    for (int c = 0; c < numChannels; ++c)
    {
        float* gain = transientGains.getWritePointer(c);
        float* limited = sustainGains.getWritePointer(c);
        // Example: a transient gain of 80 and a sustain gain of 1 give 80, limited to 50; 0.01 and
        // 1 give 0.01, raised to 0.02. sustainGains is reused as scratch for the capped product.
        FVO::multiply(gain, limited, numSamples);
        FVO::min(limited, gain, 50.0f, numSamples);
        FVO::max(gain, limited, 0.02f, numSamples);
        FVO::multiply(buffer.getWritePointer(c, start), gain, numSamples);
    }
}

// Index b of the vector shapes band b; null entries are allowed and are rejected by
// canProcessTogether.
ShapersTogether::ShapersTogether(std::vector<std::shared_ptr<TransientShaper>> shapersInBandOrder)
    : shapers(std::move(shapersInBandOrder))
{
}

bool ShapersTogether::canProcessTogether(const int* bands, int count, const zel::BaseProcessing::ProcessorInfo& info,
                                         int numChannels) noexcept
{
    // The bound protects the fixed-size shaping array in processTogether.
    if (count < 1 || count > shapers::maximumBandsTogether)
        return false;
    for (int k = 0; k < count; ++k)
    {
        if (! juce::isPositiveAndBelow(bands[k], (int) shapers.size()) || shapers[(size_t) bands[k]] == nullptr
            || ! shapers[(size_t) bands[k]]->canShapeWithOtherBands(info, numChannels))
            return false;
        // processTogether steps all bands by band 0's chunk size, so every band must share it.
        if (shapers[(size_t) bands[k]]->getChunkSize() != shapers[(size_t) bands[0]]->getChunkSize())
            return false;
    }
    return true;
}

void ShapersTogether::processTogether(juce::AudioBuffer<float>* const* buffers, const int* bands, int count,
                                      const zel::BaseProcessing::ProcessorInfo& info) noexcept
{
    // The shortest buffer sets the length so no band is read past its end.
    int numSamples = info.numSamples;
    for (int k = 0; k < count; ++k)
        numSamples = juce::jmin(numSamples, buffers[k]->getNumSamples());
    const int chunk = shapers[(size_t) bands[0]]->getChunkSize();
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int length = juce::jmin(chunk, numSamples - start);
        shapers::BandShaping shaping[shapers::maximumBandsTogether];
        // Every band is described before the shared pass, which needs all of them at once; each
        // beginSharedChunk also advances that band's glides by length.
        for (int k = 0; k < count; ++k)
            shaping[k] = shapers[(size_t) bands[k]]->beginSharedChunk(*buffers[k], start, buffers[k]->getNumChannels(), length);
        shapers::shapeBandsTogether(shaping, count, length);
        // Runs after the pass so each band's amounts sit where its glides ended.
        for (int k = 0; k < count; ++k)
            shapers[(size_t) bands[k]]->endSharedChunk();
    }
}
} // namespace effects
