/*
 * Tests the effects chain framework with a probe leaf that doubles each sample, adds a constant,
 * and counts its initialise, prepare, update and process calls. The outputs and counters show
 * processing order, gating and re-preparing. A fixture provides a real processor, a bool parameter
 * used as a gate or path choice, a 4-sample mono buffer and its ProcessorInfo. Tests cover
 * ordering, skipping and fading gates, one-time depth-first initialisation, re-preparing on a
 * format change, and graph listing, lookup, insertion and removal. They also cover update
 * requests, path choice, and the full processor graph.
 */
#include "core/VorelAudioProcessor.h"
#include "dsp/framework/Dsp.h"
#include "dsp/framework/EffectsChain.h"
#include "dsp/framework/PathChoiceChain.h"
#include "dsp/vorel_chain/VorelChain.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using zel::managers::EffectsChain;
using zel::managers::GraphEntry;

namespace
{
/** A leaf that counts its calls and adds a constant, so order and gating show in the output. */
class ProbeLeaf : public zel::effects::Dsp
{
public:
    explicit ProbeLeaf(float addToUse = 0.0f) : add(addToUse) {}

    void initialiseLeaf(juce::AudioProcessor&) override { ++initialiseCount; }
    void prepareLeaf() override { ++prepareCount; }
    void updateParameters() override { ++updateCount; }
    // Each call maps x to 2x + add. Two probes in a row with adds a and b give (2x + a) * 2 + b,
    // so the result shows which ran and in what order.
    void processLeaf(juce::AudioBuffer<float>& buffer, const ProcessorInfo&) override
    {
        ++processCount;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(c, i, buffer.getSample(c, i) * 2.0f + add);
    }

    float add;
    int initialiseCount = 0, prepareCount = 0, updateCount = 0, processCount = 0;
};

struct ChainFixture : ::testing::Test
{
    VorelAudioProcessor processor; // a real processor to initialise nodes against
    juce::AudioParameterBool gateParameter { juce::ParameterID { "gate", 0 }, "gate", false };
    // Tests change its sampleRate and numChannels to force a leaf to re-prepare.
    zel::BaseProcessing::ProcessorInfo info { 48000.0, 0.0, 1, 4 };
    juce::AudioBuffer<float> buffer { 1, 4 };

    void fill(float value)
    {
        for (int i = 0; i < 4; ++i)
            buffer.setSample(0, i, value);
    }
};
} // namespace

TEST_F(ChainFixture, ProcessesInOrderAndSkipsGatedElements)
{
    auto first = std::make_shared<ProbeLeaf>(1.0f);
    auto gated = std::make_shared<ProbeLeaf>(100.0f);
    auto last = std::make_shared<ProbeLeaf>(0.5f);
    auto chain = std::make_shared<EffectsChain>();
    // addElement returns the chain so calls can be chained; element 2 is gated by gateParameter
    // and skipped when the gate is true.
    chain->addElement(1, first)->addElement(2, gated, &gateParameter, true)->addElement(3, last);

    chain->prepare(48000.0, 4);
    fill(1.0f);
    gateParameter.setValueNotifyingHost(1.0f); // gate true, skipWhen true: skipped
    chain->updateParameters();
    chain->process(buffer, info);
    // The first probe gives 1 * 2 + 1 = 3, the gated one is skipped, and the last gives 3 * 2 +
    // 0.5 = 6.5.
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), (1.0f * 2 + 1) * 2 + 0.5f);
    EXPECT_EQ(gated->processCount, 0);
    EXPECT_EQ(gated->prepareCount, 1) << "inactive elements are still prepared";
    EXPECT_EQ(gated->updateCount, 1) << "and updated";

    gateParameter.setValueNotifyingHost(0.0f);
    fill(1.0f);
    chain->process(buffer, info);
    EXPECT_EQ(gated->processCount, 1);
}

// A gate with a fade: the node runs whatever the gate says; closing it fades from the node's
// output to its input over the fade (4 samples here), opening it fades back.
TEST_F(ChainFixture, FadingGateKeepsTheNodeRunningAndFades)
{
    auto gated = std::make_shared<ProbeLeaf>(0.0f); // doubles its input
    auto chain = std::make_shared<EffectsChain>();
    // A fade of 4 / 48000 seconds is 4 samples at this rate.
    chain->addElement(1, gated, &gateParameter, true, 4.0 / 48000.0);
    chain->prepare(48000.0, 4);

    const auto run = [&]
    {
        fill(1.0f);
        chain->process(buffer, info);
        return std::vector<float> { buffer.getSample(0, 0), buffer.getSample(0, 1), buffer.getSample(0, 2), buffer.getSample(0, 3) };
    };
    EXPECT_EQ(run(), (std::vector<float> { 2.0f, 2.0f, 2.0f, 2.0f }));
    gateParameter.setValueNotifyingHost(1.0f); // closed
    // Closing moves in quarter steps from the node's output 2 to the input 1: 1.75, 1.5, 1.25, 1.
    EXPECT_EQ(run(), (std::vector<float> { 1.75f, 1.5f, 1.25f, 1.0f }));
    EXPECT_EQ(run(), (std::vector<float> { 1.0f, 1.0f, 1.0f, 1.0f }));
    EXPECT_EQ(gated->processCount, 3) << "the node ran while its gate was closed";
    gateParameter.setValueNotifyingHost(0.0f);
    // Opening ramps back the same way, from input to node output.
    EXPECT_EQ(run(), (std::vector<float> { 1.25f, 1.5f, 1.75f, 2.0f }));

    // A reset (a path chosen afresh) puts the gate at its state at once.
    gateParameter.setValueNotifyingHost(1.0f);
    chain->reset();
    EXPECT_EQ(run(), (std::vector<float> { 1.0f, 1.0f, 1.0f, 1.0f }));
}

TEST_F(ChainFixture, InitialisesEachNodeOnceDepthFirst)
{
    auto inner = std::make_shared<EffectsChain>();
    auto a = std::make_shared<ProbeLeaf>();
    auto b = std::make_shared<ProbeLeaf>();
    inner->addElement(7, a);
    auto root = std::make_shared<EffectsChain>();
    root->addElement(5, inner)->addElement(6, b);

    std::shared_ptr<zel::services::AppPropertiesService> settings;
    // Root initialisation runs twice and plain initialise once, yet each leaf counts one call, so
    // repeated calls do not re-initialise. The root's id, -1, comes from the argument.
    root->initialiseRoot(processor, nullptr, settings, -1);
    root->initialise(processor);
    root->initialiseRoot(processor, nullptr, settings, -1);
    EXPECT_EQ(a->initialiseCount, 1);
    EXPECT_EQ(b->initialiseCount, 1);
    // Element ids come from the keys given to addElement.
    EXPECT_EQ(a->elementId, 7);
    EXPECT_EQ(inner->elementId, 5);
    EXPECT_EQ(root->elementId, -1);
    // Initialised before any prepare: the processor's rate (0 here) and the 4096 default block.
    EXPECT_EQ(a->getSpec().sampleRate, 0.0);
    EXPECT_EQ(a->getSpec().maximumBlockSize, 4096u);
}

TEST_F(ChainFixture, LeafPreparesItselfForANewFormat)
{
    auto leaf = std::make_shared<ProbeLeaf>();
    leaf->prepare(44100.0, 4);
    // This sets the leaf's spec to 44100 Hz and 1 channel, matching info, so the first process
    // call sees no change.
    leaf->setSpec(44100.0, 1);
    const int before = leaf->prepareCount;

    info.sampleRate = 44100.0;
    leaf->process(buffer, info);
    EXPECT_EQ(leaf->prepareCount, before);

    info.sampleRate = 48000.0;
    leaf->process(buffer, info);
    EXPECT_EQ(leaf->prepareCount, before + 1);
    EXPECT_EQ(leaf->getSpec().sampleRate, 48000.0);

    // A change of channel count alone triggers another prepare.
    info.numChannels = 2;
    juce::AudioBuffer<float> stereo(2, 4);
    stereo.clear();
    leaf->process(stereo, info);
    EXPECT_EQ(leaf->prepareCount, before + 2);

    // NaN never compares equal, so it always differs from the stored rate.
    info.sampleRate = std::nan("");
    leaf->process(stereo, info);
    EXPECT_EQ(leaf->prepareCount, before + 3) << "NaN counts as a change";
}

TEST_F(ChainFixture, CollectGraphFindNodeInsertRemove)
{
    auto chain = std::make_shared<EffectsChain>();
    chain->elementId = 5;
    auto a = std::make_shared<ProbeLeaf>();
    auto b = std::make_shared<ProbeLeaf>();
    chain->addElement(1, a)->addElement(2, b);

    juce::Array<GraphEntry> entries;
    chain->collectGraph(entries);
    ASSERT_EQ(entries.size(), 2);
    // Each entry holds the element id, the owning chain's id 5, the element's position, and -1
    // where no choice maps to it.
    EXPECT_EQ(entries[0], (GraphEntry { 1, 5, 0, -1 }));
    EXPECT_EQ(entries[1], (GraphEntry { 2, 5, 1, -1 }));

    EXPECT_EQ(chain->findNode(2), b);
    EXPECT_EQ(chain->findNode(99), nullptr);

    auto element = std::make_shared<zel::managers::EffectsChainElement>();
    element->node = std::make_shared<ProbeLeaf>();
    // insertElement at position 0 returns the chain itself, and the new id 3 comes first.
    EXPECT_EQ(chain->insertElement(0, 3, element), chain);
    EXPECT_EQ(chain->getElements().front()->first, 3);
    chain->removeElement(0);
    EXPECT_EQ(chain->getElements().front()->first, 1);

    EffectsChain unowned;
    // Without a shared_ptr owning the chain, insertElement throws std::bad_weak_ptr, which is what
    // shared_from_this throws when no owner exists.
    EXPECT_THROW(unowned.insertElement(0, 4, element), std::bad_weak_ptr);
}

TEST_F(ChainFixture, UpdateRequestsAreConsumedOnce)
{
    auto leaf = std::make_shared<ProbeLeaf>();
    auto chain = std::make_shared<EffectsChain>();
    chain->addElement(1, leaf);
    // A request on the chain is passed down to its leaf, and the chain's own flag stays clear.
    chain->requestUpdate();
    EXPECT_TRUE(leaf->updateRequested.load());
    EXPECT_FALSE(chain->updateRequested.load());
    chain->updateParameters();
    EXPECT_FALSE(leaf->updateRequested.load());
}

TEST_F(ChainFixture, PathChoiceRunsOnlyTheChosenElement)
{
    auto off = std::make_shared<ProbeLeaf>(10.0f);
    auto on = std::make_shared<ProbeLeaf>(20.0f);
    // The bool parameter chooses the path: 0 and 1 are mapped to ids 13 and 14 below.
    auto choice = std::make_shared<zel::managers::PathChoiceChain>(&gateParameter);
    choice->addElement(13, off)->addElement(14, on);
    choice->mapChoice(0, 13);
    choice->mapChoice(1, 14);
    choice->elementId = 25;

    gateParameter.setValueNotifyingHost(0.0f);
    choice->updateParameters();
    fill(0.0f);
    choice->process(buffer, info);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 10.0f);
    // The element that is not chosen is not updated.
    EXPECT_EQ(on->updateCount, 0);

    gateParameter.setValueNotifyingHost(1.0f);
    choice->updateParameters();
    fill(0.0f);
    choice->process(buffer, info);
    EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 20.0f);
    // off keeps the single process count from the first run; choosing on stopped it.
    EXPECT_EQ(off->processCount, 1);

    juce::Array<GraphEntry> entries;
    choice->collectGraph(entries);
    // The last field holds the choice index mapped to each element.
    EXPECT_EQ(entries[0], (GraphEntry { 13, 25, 0, 0 }));
    EXPECT_EQ(entries[1], (GraphEntry { 14, 25, 1, 1 }));

    choice->removeElement(1);
    // Removing position 1, the chosen id 14, also removes its mapping, so the choice no longer
    // resolves to that id.
    EXPECT_EQ(choice->currentElementId(), 0) << "the removed element's mapping goes with it";
}

TEST(VorelGraph, ListingMatchesTheElementTable)
{
    VorelAudioProcessor processor;
    juce::Array<GraphEntry> entries;
    processor.getChain()->collectGraph(entries);

    // Rows come depth-first, each parent before its children. Each row gives an id, its parent,
    // its position, and its choice index or -1.
    const GraphEntry expected[] = {
        { 17, -1, 0, -1 }, { 1, 17, 0, -1 }, { 2, 17, 1, -1 }, { 18, 17, 2, -1 }, { 19, 18, 0, -1 },
        { 20, 19, 0, 0 },  { 21, 20, 0, -1 }, { 3, 21, 0, -1 }, { 4, 21, 1, -1 }, { 22, 20, 1, -1 },
        { 5, 22, 0, -1 },  { 6, 22, 1, -1 },  { 23, 20, 2, -1 }, { 7, 23, 0, -1 }, { 8, 23, 1, -1 },
        // The single-band path: its shaper, then the split's phase for band-mode switches.
        { 47, 19, 1, 1 },  { 9, 47, 0, -1 },  { 48, 47, 1, -1 },
        { 10, 18, 1, -1 }, { 11, 10, 0, -1 }, { 12, 18, 2, -1 }, { 26, 18, 3, -1 },
        // The limiter, or the soft clipper followed by its ceiling.
        { 25, 26, 0, 0 },  { 13, 25, 0, 0 },  { 39, 25, 1, 1 }, { 14, 39, 0, -1 }, { 40, 39, 1, -1 },
        // The same choice at 2x, 4x and 8x: a limiter, and the soft clipper in an oversampled chain.
        { 27, 26, 1, 1 },  { 28, 27, 0, 0 },  { 41, 27, 1, 1 },  { 29, 41, 0, -1 }, { 30, 29, 0, -1 }, { 42, 41, 1, -1 },
        { 31, 26, 2, 2 },  { 32, 31, 0, 0 },  { 43, 31, 1, 1 },  { 33, 43, 0, -1 }, { 34, 33, 0, -1 }, { 44, 43, 1, -1 },
        { 35, 26, 3, 3 },  { 36, 35, 0, 0 },  { 45, 35, 1, 1 },  { 37, 45, 0, -1 }, { 38, 37, 0, -1 }, { 46, 45, 1, -1 },
        { 15, 18, 4, -1 }, { 16, 17, 3, -1 },
    };
    // The count is checked first so the loop below never reads past either list.
    ASSERT_EQ(entries.size(), (int) std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(entries[(int) i], expected[i]) << "row " << i << " id " << entries[(int) i].elementId;
}
