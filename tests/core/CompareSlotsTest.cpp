/*
 * Tests the A/B compare slots that the processor's services hold. It covers switching, copying,
 * undo, saving both slots in the project, loading projects without slots or with malformed ones,
 * and keeping the slots out of presets. The helpers read three parameters into a Settings value,
 * and expectSettings compares them with tolerances that suit each parameter. Each test builds
 * processors directly and reads the binary project state that getStateInformation writes. One test
 * also edits that state as XML, so it can remove or alter the "Compare" child before loading it
 * again.
 */
#include "core/CompareSlots.h"
#include "core/VorelAudioProcessor.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using vorel::test::getParameter;
using vorel::test::setParameter;

// Returns the binary state a host would store with a project, as written by getStateInformation.
juce::MemoryBlock projectOf(VorelAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

// Three parameters of different kinds: a plain 0–1 value, a dB value and a stepped choice, so a
// slot has to carry all of them.
struct Settings
{
    float mix, threshold, oversampling;
};

Settings settingsOf(VorelAudioProcessor& processor)
{
    return { getParameter(processor, "Mix"), getParameter(processor, "Threshold"), getParameter(processor, "Oversampling") };
}

// Oversampling is compared exactly because the catalogue gives it a step of 1. The two continuous
// values get small tolerances for the round trip through normalised values.
void expectSettings(VorelAudioProcessor& processor, Settings expected)
{
    const auto actual = settingsOf(processor);
    EXPECT_NEAR(actual.mix, expected.mix, 1.0e-5f);
    EXPECT_NEAR(actual.threshold, expected.threshold, 1.0e-4f);
    EXPECT_EQ(actual.oversampling, expected.oversampling);
}
} // namespace

TEST(CompareSlots, BothSettingsTravelWithTheProjectAndSwitchingIsOneUndoStep)
{
    // Every field of a differs from b, so any value that fails to follow a switch or a reload
    // shows up.
    const Settings a { 0.3f, -6.0f, 1.0f }, b { 0.8f, -12.0f, 2.0f };
    VorelAudioProcessor processor;
    auto slots = processor.getServices()->compare;
    auto history = processor.getServices()->paramsService->getUndoManager();
    setParameter(processor, "Mix", a.mix);
    setParameter(processor, "Threshold", a.threshold);
    setParameter(processor, "Oversampling", a.oversampling);

    // B starts as a copy of A.
    slots->switchSlots();
    EXPECT_EQ(slots->getActive(), 'B');
    expectSettings(processor, a);
    setParameter(processor, "Mix", b.mix);
    setParameter(processor, "Threshold", b.threshold);
    setParameter(processor, "Oversampling", b.oversampling);

    // The project is saved and reopened in another instance: B is shown, A kept.
    VorelAudioProcessor reopened;
    // The project is taken while B is active, so the live parameters hold b and slot A must travel
    // inside the "Compare" part.
    const auto project = projectOf(processor);
    reopened.setStateInformation(project.getData(), (int) project.getSize());
    auto reopenedSlots = reopened.getServices()->compare;
    EXPECT_EQ(reopenedSlots->getActive(), 'B');
    expectSettings(reopened, b);
    // Switching in the reopened instance brings back a, which shows that A's settings came with
    // the project and not only the live values.
    reopenedSlots->switchSlots();
    EXPECT_EQ(reopenedSlots->getActive(), 'A');
    expectSettings(reopened, a);
    reopenedSlots->switchSlots();
    expectSettings(reopened, b);

    // A switch is one step of the history, letter and settings together.
    slots->switchSlots();
    expectSettings(processor, a);
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(slots->getActive(), 'B');
    expectSettings(processor, b);
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(slots->getActive(), 'A');
    expectSettings(processor, a);

    // Copy: the other slot takes the live settings.
    slots->copyToOther();
    slots->switchSlots();
    EXPECT_EQ(slots->getActive(), 'B');
    expectSettings(processor, a);
}

TEST(CompareSlots, AnOlderProjectLoadsAsBeforeAndPresetsNeverCarryTheSlots)
{
    VorelAudioProcessor source;
    setParameter(source, "Mix", 0.45f);
    setParameter(source, "Air", 0.25f);
    source.getServices()->compare->switchSlots();
    setParameter(source, "Mix", 0.6f);

    // An older project: the same state without the slots.
    const auto withSlots = projectOf(source);
    auto xml = juce::AudioProcessor::getXmlFromBinary(withSlots.getData(), (int) withSlots.getSize());
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(xml->getChildByName("Compare"), nullptr);
    xml->removeChildElement(xml->getChildByName("Compare"), true);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary(*xml, older);

    VorelAudioProcessor opened;
    // Switching first gives this instance slot state of its own. The load below has to replace
    // that state, not merge with it.
    opened.getServices()->compare->switchSlots(); // whatever was there before is replaced
    opened.setStateInformation(older.getData(), (int) older.getSize());
    EXPECT_EQ(opened.getServices()->compare->getActive(), 'A');
    // An invalid getOther means nothing is stored for the other slot. The next switch would then
    // copy A, as in a fresh instance.
    EXPECT_FALSE(opened.getServices()->compare->getOther().isValid()) << "B is a copy of A";
    // Compares every parameter by index in normalised form. The source was on B with Mix 0.6, so
    // these are B's live values.
    for (auto* parameter : source.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getValue(), opened.getParameters()[parameter->getParameterIndex()]->getValue()) << ranged->getParameterID();
    }

    // A preset holds one setting: never the slots.
    vorel::test::TemporaryFolder folder;
    const auto preset = folder.folder.getChildFile("p.qn");
    ASSERT_TRUE(source.getServices()->paramsService->saveStateToFile(preset.getFullPathName()));
    EXPECT_FALSE(preset.loadFileAsString().contains("Compare"));

    // Slots that are not ours are ignored.
    auto hostile = juce::AudioProcessor::getXmlFromBinary(withSlots.getData(), (int) withSlots.getSize());
    auto* compare = hostile->getChildByName("Compare");
    compare->setAttribute("active", "Z");
    compare->deleteAllChildElements();
    compare->createNewChildElement("Other");
    juce::MemoryBlock odd;
    juce::AudioProcessor::copyXmlToBinary(*hostile, odd);
    VorelAudioProcessor third;
    third.setStateInformation(odd.getData(), (int) odd.getSize());
    EXPECT_EQ(third.getServices()->compare->getActive(), 'A');
    EXPECT_FALSE(third.getServices()->compare->getOther().isValid());
    // The live parameters outside "Compare" still load, even though the slot data is rejected.
    EXPECT_NEAR(getParameter(third, "Mix"), 0.6f, 1.0e-5f);
}
