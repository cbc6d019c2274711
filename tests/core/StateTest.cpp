/*
 * Tests how the plugin saves and restores its parameters: the binary XML blob from
 * getStateInformation, the root names setStateInformation accepts, and the blobs it must ignore.
 * It also tests the parameter tree service's applyState, which merges a loaded tree into the live
 * one. The ApplyState fixture drives applyState directly: it copies the live state, edits values
 * by parameter id and applies the copy. That covers missing and extra children, tree-wide and
 * per-parameter locks, an invalid tree and a foreign root type. getParameter and setParameter read
 * and write values by id.
 */
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vorel::test::getParameter;
using vorel::test::setParameter;

namespace
{
// Wraps XML text in the binary form that getStateInformation produces, so tests can hand-write
// state blobs; the text must parse, because the parse result is dereferenced.
juce::MemoryBlock blobFromXml(const juce::String& xmlText)
{
    juce::MemoryBlock block;
    auto xml = juce::parseXML(xmlText);
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

// Nineteen ids and values that a save and restore must carry into a fresh processor.
const std::pair<const char*, float> nonDefaultValues[] = {
    { "Bypass", 0.0f },        { "L/SC", 0.0f },          { "Threshold", -12.5f },   { "Single/Multi", 0.0f },
    { "Solo Button 2", 1.0f }, { "Mute Button 3", 1.0f }, { "Off Param 1", 1.0f },   { "Freq Low", 420.0f },
    { "Freq High", 5000.0f },  { "Input Gain", 3.5f },    { "Mix", 0.42f },          { "Transient MB 2", 0.7f },
    { "Length MB 3", -0.4f },  { "Transient SB", 0.33f }, { "Length SB", -0.9f },    { "NYC", 0.25f },
    { "Presence", 0.6f },      { "Air", 0.8f },           { "Output Gain", -6.0f },
};
} // namespace

TEST(State, RoundTripIntoAFreshProcessor)
{
    juce::MemoryBlock blob;
    {
        // The scope destroys the source before the restore, so only the blob carries the values to
        // the target.
        VorelAudioProcessor source;
        for (const auto& [id, value] : nonDefaultValues)
            setParameter(source, id, value);
        source.getStateInformation(blob);
    }

    // Binary XML: magic, length, text, zero.
    ASSERT_GE(blob.getSize(), 9u);
    EXPECT_EQ(*(const juce::uint32*) blob.getData(), 0x21324356u);
    // The length word counts the text alone: the blob minus 4 bytes of magic, 4 bytes of length
    // and the final zero byte, hence size - 9.
    EXPECT_EQ(*((const juce::uint32*) blob.getData() + 1), (juce::uint32) blob.getSize() - 9u);
    EXPECT_EQ(((const char*) blob.getData())[blob.getSize() - 1], 0);

    VorelAudioProcessor target;
    target.setStateInformation(blob.getData(), (int) blob.getSize());
    for (const auto& [id, value] : nonDefaultValues)
        EXPECT_NEAR(getParameter(target, id), value, 0.06f) << id;

    juce::MemoryBlock again;
    target.getStateInformation(again);
    // Byte equality means the restore changed nothing that saving reads, down to the written XML.
    EXPECT_EQ(again, blob) << "saving the restored state gives the same bytes";
}

TEST(State, RootNamesAcceptedAndRejected)
{
    struct Case
    {
        const char* root;
        bool applied;
    };
    // Root names match regardless of case for both VorelChain and QuenchelChain; plain "Vorel" or
    // any other name is refused.
    const Case cases[] = { { "VorelChain", true },   { "vorelchain", true },  { "QuenchelChain", true },
                           { "QUENCHELCHAIN", true }, { "OtherPlugin", false }, { "Vorel", false } };

    for (const auto& c : cases)
    {
        VorelAudioProcessor processor;
        const auto blob = blobFromXml(juce::String("<") + c.root + "><PARAM id=\"Mix\" value=\"0.25\"/></" + c.root + ">");
        processor.setStateInformation(blob.getData(), (int) blob.getSize());
        // When the root is refused, "Mix" stays at 1.0, the value a fresh processor starts with.
        EXPECT_FLOAT_EQ(getParameter(processor, "Mix"), c.applied ? 0.25f : 1.0f) << c.root;
    }
}

TEST(State, MalformedBlobsAreIgnored)
{
    VorelAudioProcessor processor;
    setParameter(processor, "Mix", 0.3f);

    juce::MemoryBlock good;
    processor.getStateInformation(good);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back(); // empty
    // Only the 8 header bytes, with no text after them.
    bad.emplace_back(good.getData(), 8); // header only
    juce::MemoryBlock wrongMagic(good);
    ((char*) wrongMagic.getData())[0] ^= 0x55;
    bad.push_back(wrongMagic);
    juce::MemoryBlock zeroLength(good);
    *((juce::uint32*) zeroLength.getData() + 1) = 0;
    bad.push_back(zeroLength);
    bad.emplace_back("garbage that is not xml", 24);
    juce::MemoryBlock notXml(good);
    // Everything between the 8-byte header and the final zero byte becomes 'x', so the header
    // stays intact but the text cannot parse.
    std::memset((char*) notXml.getData() + 8, 'x', notXml.getSize() - 9);
    bad.push_back(notXml);

    // Each of the six blobs is applied in turn to one processor; none may fail or disturb the 0.3
    // set before.
    for (auto& blob : bad)
        processor.setStateInformation(blob.getData(), (int) blob.getSize());
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.3f, 1e-6f);
}

class ApplyState : public ::testing::Test
{
protected:
    VorelAudioProcessor processor;
    // Declared after processor, so it is bound to an already constructed processor; it refers into
    // that processor's services and lives only as long as the fixture.
    zel::services::ParametersTreeStateService& service = *processor.getServices()->paramsService;
    juce::ValueTree live() { return processor.getValueTreeState().state; }

    // Returns a copy of the live state, detached from it, with the values of the given ids
    // overwritten, ready to pass to applyState.
    juce::ValueTree savedWith(std::initializer_list<std::pair<const char*, float>> values)
    {
        auto tree = processor.getValueTreeState().copyState();
        for (const auto& [id, value] : values)
            tree.getChildWithProperty("id", id).setProperty("value", value, nullptr);
        return tree;
    }
};

TEST_F(ApplyState, MissingParameterKeepsLiveValue)
{
    setParameter(processor, "Mix", 0.4f);
    auto loaded = savedWith({ { "NYC", 0.2f } });
    // With no "Mix" child in the loaded tree, applyState must leave the live 0.4 alone while still
    // applying "NYC".
    loaded.removeChild(loaded.getChildWithProperty("id", "Mix"), nullptr);
    service.applyState(loaded, live());
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.4f, 1e-6f);
    EXPECT_NEAR(getParameter(processor, "NYC"), 0.2f, 1e-6f);
}

TEST_F(ApplyState, ExtraChildIsIgnored)
{
    auto loaded = savedWith({});
    juce::ValueTree extra("PARAM");
    extra.setProperty("id", "Not A Parameter", nullptr).setProperty("value", 1.0f, nullptr);
    loaded.appendChild(extra, nullptr);
    const int before = live().getNumChildren();
    service.applyState(loaded, live());
    EXPECT_EQ(live().getNumChildren(), before);
    EXPECT_FALSE(live().getChildWithProperty("id", "Not A Parameter").isValid());
}

TEST_F(ApplyState, TreeWideLockRefusesLoadsWhileSet)
{
    auto locking = savedWith({ { "Mix", 0.5f } });
    // A LockParamName property on the root names the parameter that guards later loads.
    locking.setProperty("LockParamName", "Bypass", nullptr);
    service.applyState(locking, live());
    ASSERT_EQ(live().getProperty("LockParamName").toString(), juce::String("Bypass"));
    // This first load goes through and also puts the lock on the live tree.
    ASSERT_NEAR(getParameter(processor, "Mix"), 0.5f, 1e-6f);

    // "Bypass" is true (the default): refused.
    auto next = savedWith({ { "Mix", 0.1f } });
    next.setProperty("LockParamName", "Bypass", nullptr);
    service.applyState(next, live());
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.5f, 1e-6f);

    setParameter(processor, "Bypass", 0.0f);
    // With "Bypass" at 0 both live and in the loaded tree, the load is taken.
    auto accepted = savedWith({ { "Mix", 0.1f }, { "Bypass", 0.0f } });
    service.applyState(accepted, live());
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.1f, 1e-6f);
}

TEST_F(ApplyState, PerParameterLockKeepsLiveValue)
{
    setParameter(processor, "Mix", 0.7f);
    processor.getValueTreeState().copyState(); // the tree learns the new value before we edit the node
    // "Mix" locked by "Solo Button 1" (a sibling) being on.
    live().getChildWithProperty("id", "Mix").setProperty("LockParamName", "Solo Button 1", nullptr);
    setParameter(processor, "Solo Button 1", 1.0f);

    service.applyState(savedWith({ { "Mix", 0.2f }, { "NYC", 0.3f } }), live());
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.7f, 1e-6f);
    // The lock holds back only "Mix"; "NYC" from the same load still applies.
    EXPECT_NEAR(getParameter(processor, "NYC"), 0.3f, 1e-6f);
}

TEST_F(ApplyState, PerParameterLockOnOwnChild)
{
    setParameter(processor, "NYC", 0.4f);
    processor.getValueTreeState().copyState();
    auto nycNode = live().getChildWithProperty("id", "NYC");
    // The lock name "hold" is found as a HOLD child of the locked node itself; its value of 1.0
    // keeps "NYC" at 0.4.
    nycNode.setProperty("LockParamName", "hold", nullptr);
    juce::ValueTree hold("HOLD");
    hold.setProperty("id", "hold", nullptr).setProperty("value", 1.0, nullptr);
    nycNode.appendChild(hold, nullptr);

    service.applyState(savedWith({ { "NYC", 0.1f } }), live());
    EXPECT_NEAR(getParameter(processor, "NYC"), 0.4f, 1e-6f);
}

TEST_F(ApplyState, InvalidTreeRemovesRootPropertiesOnly)
{
    live().setProperty("someRootProperty", 1, nullptr);
    setParameter(processor, "Mix", 0.6f);
    // A default-constructed, invalid tree clears the live root's properties but leaves every
    // parameter value where it was.
    service.applyState(juce::ValueTree(), live());
    EXPECT_FALSE(live().hasProperty("someRootProperty"));
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.6f, 1e-6f);
}

TEST_F(ApplyState, ForeignRootTypeStillAppliesChildren)
{
    juce::ValueTree foreign("SomethingElse");
    juce::ValueTree mix("PARAM");
    mix.setProperty("id", "Mix", nullptr).setProperty("value", 0.15f, nullptr);
    foreign.appendChild(mix, nullptr);
    // applyState does not check the root type, unlike the root-name check in setStateInformation,
    // so the PARAM child still sets "Mix".
    service.applyState(foreign, live());
    EXPECT_NEAR(getParameter(processor, "Mix"), 0.15f, 1e-6f);
}
