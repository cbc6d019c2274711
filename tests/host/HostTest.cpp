// Loads the built Vorel bundles the way hosts do and checks what a host sees.
#include "DesktopAtoms.h"
#include "Lv2EditorHost.h"
#include "PluginLoader.h"
#include "gui/layout/Layout.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
juce::File vst3Bundle, lv2Bundle, vorelProgram, workFolder;
const juce::String lv2Uri = "https://quelmar.example/plugins/vorel";

struct Expected
{
    const char* name;
    const char* defaultText;
    bool automatable;
};

// Names, default texts and automation flags, in host order.
const Expected catalogue[] = {
    { "Bypass", "Off", true },           { "L/SC", "Soft Clipper", true },   { "Threshold", "0.00 dB", true },
    { "Single/Multi", "Single Band", true }, { "Solo Button 1", "Off", false }, { "Mute Button 1", "Off", false },
    { "Off Param 1", "Off", false },     { "Solo Button 2", "Off", false },  { "Mute Button 2", "Off", false },
    { "Off Param 2", "Off", false },     { "Solo Button 3", "Off", false },  { "Mute Button 3", "Off", false },
    { "Off Param 3", "Off", false },     { "Freq Low", "800.0", false },     { "Freq High", "8000.0", false },
    { "Input Gain", "0.00 dB", true },   { "Mix", "1.00", true },            { "Transient MB 1", "0.00", true },
    { "Tail MB 1", "0.00", true },       { "Transient MB 2", "0.00", true }, { "Tail MB 2", "0.00", true },
    { "Transient MB 3", "0.00", true },  { "Tail MB 3", "0.00", true },      { "Transient SB", "0.00", true },
    { "Tail SB", "0.00", true },         { "NYC", "0.00", true },            { "Presence", "0.0 dB", true },
    { "Air", "0.0 dB", true },               { "Output Gain", "0.00 dB", true },
    // Added later, after all the others, so the ones above keep their places in hosts.
    { "Oversampling", "Off", true },     { "True Peak", "Off", true },
};

enum class Format
{
    vst3,
    lv2
};

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

class Host : public ::testing::TestWithParam<Format>
{
protected:
    vorel::hosting::PluginLoader loader;
    std::unique_ptr<juce::PluginDescription> description;

    void SetUp() override
    {
        juce::String error;
        description = GetParam() == Format::vst3 ? loader.describeVst3(vst3Bundle, error)
                                                 : loader.describeLv2(lv2Bundle.getParentDirectory(), lv2Uri, error);
        ASSERT_NE(description, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = loader.instantiate(*description, sampleRate, blockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    /** Hosts learn latency and parameter changes around processing and on the message thread:
        run a few silent blocks and let pending messages through. */
    static void settle(juce::AudioPluginInstance& instance, int blockSize = 512)
    {
        juce::AudioBuffer<float> block(2, blockSize);
        juce::MidiBuffer midi;
        for (int n = 0; n < 3; ++n)
        {
            block.clear();
            instance.processBlock(block, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
    }

    /** The plug-in's parameter with this name. Hosts add their own bypass beside the plug-in's
        "Bypass": VST3 lists it last, the LV2 host first. */
    juce::AudioProcessorParameter* byName(juce::AudioPluginInstance& instance, const juce::String& name)
    {
        juce::AudioProcessorParameter* found = nullptr;
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(1024) == name)
            {
                found = parameter;
                if (GetParam() == Format::vst3)
                    break;
            }
        return found;
    }

    void set(juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
    {
        auto* parameter = byName(instance, name);
        ASSERT_NE(parameter, nullptr) << name;
        parameter->setValueNotifyingHost(normalised);
    }
};
} // namespace

TEST_P(Host, Identity)
{
    EXPECT_EQ(description->name, juce::String("Vorel"));
    EXPECT_EQ(description->manufacturerName, juce::String("Quelmar"));
    EXPECT_FALSE(description->isInstrument);
    if (GetParam() == Format::lv2)
    {
        EXPECT_EQ(description->fileOrIdentifier, lv2Uri);
        // LV2 carries the version as minor and micro numbers in the bundle's description.
        const auto ttl = lv2Bundle.getChildFile("dsp.ttl").loadFileAsString();
        EXPECT_TRUE(ttl.contains("lv2:minorVersion 1 ;"));
        EXPECT_TRUE(ttl.contains("lv2:microVersion 7 ;"));
    }
    else
    {
        EXPECT_EQ(description->version, juce::String("1.1.7"));
        // The VST3 class id is built from the manufacturer code 'ZEL0' and plug-in code 'VR01';
        // saved projects find the plug-in by it, so it must never change.
        EXPECT_EQ(description->uniqueId, -1826718837);
    }
}

TEST_P(Host, ParameterList)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE(parameters.size(), (int) std::size(catalogue));

    // VST3 keeps the processor's order; LV2 hosts list control ports in their own order, so
    // there the parameters are matched by name.
    for (size_t i = 0; i < std::size(catalogue); ++i)
    {
        SCOPED_TRACE(catalogue[i].name);
        auto* parameter = GetParam() == Format::vst3 ? parameters[(int) i] : byName(*instance, catalogue[i].name);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getName(1024), juce::String(catalogue[i].name));
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ(parameter->getText(parameter->getDefaultValue(), 1024), juce::String(catalogue[i].defaultText));
            EXPECT_EQ(parameter->isAutomatable(), catalogue[i].automatable);
        }
    }

    // Beyond these, only the format's own: the host bypass (if the format adds one) and, in VST3,
    // the program change of the factory-preset list.
    EXPECT_LE(parameters.size(), (int) std::size(catalogue) + (GetParam() == Format::vst3 ? 2 : 1));
    if (GetParam() == Format::vst3)
    {
        for (int i = (int) std::size(catalogue); i < parameters.size(); ++i)
        {
            const auto name = parameters[i]->getName(100);
            EXPECT_TRUE(name.containsIgnoreCase("bypass") || name == "Program") << name;
        }
    }

    // The factory presets are what the host's preset menu lists, and choosing one loads it.
    ASSERT_EQ(instance->getNumPrograms(), 12);
    juce::StringArray names;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        names.add(instance->getProgramName(i));
    EXPECT_TRUE(names.contains("Punchy Drums") && names.contains("Blend Snap") && names.contains("Tight Snare"))
        << names.joinIntoString(", ");
}

TEST_P(Host, LayoutsAndLatency)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);

    auto layoutOf = [](juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(in);
        layout.outputBuses.add(out);
        return layout;
    };
    EXPECT_TRUE(instance->checkBusesLayoutSupported(layoutOf(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    if (GetParam() == Format::vst3)
    {
        // LV2 fixes its port layout in the bundle's description; VST3 negotiates.
        EXPECT_TRUE(instance->checkBusesLayoutSupported(layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
        EXPECT_FALSE(instance->checkBusesLayoutSupported(layoutOf(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
        EXPECT_FALSE(instance->checkBusesLayoutSupported(
            layoutOf(juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
    }

    for (const auto& [rate, latency] : { std::pair { 44100.0, 220 }, std::pair { 48000.0, 240 }, std::pair { 96000.0, 480 } })
    {
        instance->prepareToPlay(rate, 512);
        settle(*instance);
        EXPECT_EQ(instance->getLatencySamples(), latency) << rate;
    }

    // "Bypass" keeps the latency, so the host never has to move the track.
    instance->prepareToPlay(48000.0, 512);
    set(*instance, "Bypass", 0.0f);
    settle(*instance);
    EXPECT_EQ(instance->getLatencySamples(), 240);
    set(*instance, "Bypass", 1.0f);
    settle(*instance);
    EXPECT_EQ(instance->getLatencySamples(), 240);
}

TEST_P(Host, StateRoundTripIntoASecondInstance)
{
    auto first = load();
    ASSERT_NE(first, nullptr);
    first->prepareToPlay(48000.0, 512);
    juce::Random random(5);
    for (const auto& expected : catalogue)
        set(*first, expected.name, random.nextFloat());
    settle(*first);

    juce::MemoryBlock state;
    first->getStateInformation(state);

    auto second = load();
    ASSERT_NE(second, nullptr);
    second->prepareToPlay(48000.0, 512);
    second->setStateInformation(state.getData(), (int) state.getSize());
    settle(*second);

    // Compared as the texts the host shows: bools and stepped values read back quantised.
    for (const auto& expected : catalogue)
    {
        auto* a = byName(*first, expected.name);
        auto* b = byName(*second, expected.name);
        ASSERT_NE(b, nullptr);
        const bool isSwitch = juce::String(expected.defaultText) == "On" || juce::String(expected.defaultText) == "Off"
                              || juce::String(expected.name) == "L/SC" || juce::String(expected.name) == "Single/Multi"
                              || juce::String(expected.name) == "Bypass";
        if (isSwitch)
        {
            EXPECT_EQ(a->getValue() >= 0.5f, b->getValue() >= 0.5f) << expected.name;
        }
        else if (b->getText(b->getValue(), 100) != a->getText(a->getValue(), 100))
        {
            // An LV2 host shows the value it sent; the plug-in stored it on its 0.01 grid.
            EXPECT_NEAR(b->getValue(), a->getValue(), 0.011f) << expected.name;
        }
    }

    // Saving the restored state gives the same bytes. (A value first set from an arbitrary
    // normalised position can move in its last float digit when it is read back through a skewed
    // range, so the comparison is made from the second generation on, where it must be exact.)
    juce::MemoryBlock second1, second2;
    second->getStateInformation(second1);
    auto third = load();
    ASSERT_NE(third, nullptr);
    third->prepareToPlay(48000.0, 512);
    third->setStateInformation(second1.getData(), (int) second1.getSize());
    settle(*third);
    third->getStateInformation(second2);
    EXPECT_EQ(second2, second1);
}

TEST_P(Host, BypassKeepsTheTrackInTime)
{
    // The format's own bypass (the host's) and the plug-in's "Bypass" both play the input delayed
    // by the latency the plug-in reports, so a bypassed track stays in time with the session.
    for (const bool host : { true, false })
    {
        SCOPED_TRACE(host ? "host bypass" : "\"Bypass\" off");
        auto instance = load(48000.0, 512);
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(48000.0, 512);
        settle(*instance);
        if (host)
        {
            auto* bypass = instance->getBypassParameter();
            ASSERT_NE(bypass, nullptr);
            bypass->setValueNotifyingHost(1.0f);
        }
        else
        {
            set(*instance, "Bypass", 0.0f);
        }
        settle(*instance); // the switch cross-fades over a few milliseconds of the silent blocks
        const int latency = instance->getLatencySamples();
        ASSERT_EQ(latency, 240);

        juce::AudioBuffer<float> audio(2, 4096);
        audio.clear();
        audio.setSample(0, 100, 0.5f);
        audio.setSample(1, 100, 0.5f);
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, start, 512);
            instance->processBlock(view, midi);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR(audio.getSample(c, i), i == 100 + latency ? 0.5f : 0.0f, 1.0e-6f) << c << " " << i;
    }
}

TEST_P(Host, RenderMatchesTheCommandLine)
{
    // The command line's demo writes a drum loop; render it with the CLI and through the host.
    const auto folder = workFolder.getChildFile(formatName({ GetParam(), 0 }));
    folder.createDirectory();
    juce::ChildProcess demo;
    ASSERT_TRUE(demo.start(juce::StringArray { vorelProgram.getFullPathName(), "demo", folder.getFullPathName() }));
    demo.waitForProcessToFinish(60000);
    ASSERT_EQ(demo.getExitCode(), 0u);
    const auto input = folder.getChildFile("drum-loop.wav");

    // As the command line sets them, and as a host does: normalised. "Oversampling" 4x is choice 2
    // of 0..3, "True Peak" on is 1.
    struct Case
    {
        const char* name;
        juce::StringArray cliSettings;
        std::vector<std::pair<const char*, float>> hostValues;
    };
    const Case cases[] = { { "defaults", {}, {} },
                           { "4x oversampling, true peak", { "--set", "Oversampling=4", "--set", "True Peak=1" },
                             { { "Oversampling", 2.0f / 3.0f }, { "True Peak", 1.0f } } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto cliOutput = folder.getChildFile(juce::String("cli ") + c.name + ".wav");

        juce::StringArray arguments { vorelProgram.getFullPathName(), "render", input.getFullPathName(), cliOutput.getFullPathName(),
                                      "--set", "Transient SB=0.5", "--set", "L/SC=0", "--set", "Threshold=-6", "--block", "512" };
        arguments.addArray(c.cliSettings);
        juce::ChildProcess render;
        ASSERT_TRUE(render.start(arguments));
        render.waitForProcessToFinish(60000);
        ASSERT_EQ(render.getExitCode(), 0u) << render.readAllProcessOutput();

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> inReader(formats.createReaderFor(input));
        std::unique_ptr<juce::AudioFormatReader> cliReader(formats.createReaderFor(cliOutput));
        ASSERT_NE(inReader, nullptr);
        ASSERT_NE(cliReader, nullptr);
        const int length = (int) inReader->lengthInSamples;
        juce::AudioBuffer<float> audio(2, length), expected(2, length);
        inReader->read(&audio, 0, length, 0, true, true);
        cliReader->read(&expected, 0, length, 0, true, true);

        auto instance = load(inReader->sampleRate, 512);
        ASSERT_NE(instance, nullptr);
        auto setValue = [&](const char* name, float value)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(byName(*instance, name));
            auto* plain = byName(*instance, name);
            ASSERT_NE(plain, nullptr);
            plain->setValueNotifyingHost(parameter != nullptr ? parameter->convertTo0to1(value) : value);
        };
        // Preparing may create the instance anew (LV2), so the values follow the prepare.
        // Normalised values: Transient SB -1..1 -> 0.75; L/SC limiter -> 0; Threshold -6 of -50..0 with skew 2.
        instance->prepareToPlay(inReader->sampleRate, 512);
        setValue("Transient SB", 0.75f);
        setValue("L/SC", 0.0f);
        // VST3 hosts see the plug-in's own skewed 0..1 range; LV2 ports run linearly over -50..0 dB.
        setValue("Threshold", GetParam() == Format::vst3 ? std::pow(44.0f / 50.0f, 2.0f) : 44.0f / 50.0f);
        for (const auto& [name, value] : c.hostValues)
            setValue(name, value);

        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += 512)
        {
            const int count = std::min(512, length - start);
            juce::AudioBuffer<float> view(audio.getArrayOfWritePointers(), 2, start, count);
            instance->processBlock(view, midi);
        }

        // The CLI writes 24-bit files: compare within a couple of quantisation steps. The host set
        // the values after prepare, so they glided in over the first 50 ms, where the command line
        // has them from the first sample; by half a second the two are the same again.
        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = (int) (0.5 * inReader->sampleRate); i < length; ++i)
                worst = std::max(worst, (double) std::abs(audio.getSample(ch, i) - expected.getSample(ch, i)));
        EXPECT_LT(worst, 3.0e-7) << "largest difference";
    }
}

/** Lets the message loop (and `idle`, the way an LV2 host drives its UIs) run until the screen
    area of `view` is mostly drawn into, for at most two seconds; the share drawn (0..1). */
double waitUntilDrawn(juce::Component& view, const std::function<void()>& idle = {})
{
    double drawn = 0.0;
    for (int wait = 0; wait < 100 && drawn < 0.5; ++wait)
    {
        if (idle)
            idle();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        const auto area = view.getScreenBounds();
        drawn = vorel::test::drawnShareOfScreenArea(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }
    return drawn;
}

/** A host window's content: black where the plug-in does not draw. */
struct HostView : juce::Component
{
    HostView()
    {
        setOpaque(true);
        setSize(100, 100);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// The host's window holds the plug-in's own view (an embedded X window; the host side paints
// black): what the plug-in draws shows on screen in it, at the editor's size, and closing the
// window takes the view down cleanly, three times over. VST3 goes through JUCE's hosting; for LV2
// the X11 UI gets a parent window and idle calls as LV2 hosts give it (JUCE's own LV2 hosting
// embeds through an intermediate top-level window, which does not show without a window manager).
TEST_P(Host, EditorOpensAndClosesInAWindow)
{
    if (GetParam() == Format::vst3)
    {
        auto instance = load();
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(instance->hasEditor());
        for (int n = 0; n < 3; ++n)
        {
            juce::DocumentWindow window("Vorel host test", juce::Colours::black, 0, true);
            auto* editor = instance->createEditorIfNeeded();
            ASSERT_NE(editor, nullptr);
            window.setContentOwned(editor, true);
            window.setVisible(true);
            EXPECT_GT(waitUntilDrawn(*editor), 0.5) << "share of the editor's area the plug-in drew into";
            EXPECT_TRUE(editor->isShowing());
            EXPECT_EQ(editor->getWidth(), 954);
            EXPECT_EQ(editor->getHeight(), 580);
            window.clearContentComponent();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        }
        return;
    }

    vorel::test::Lv2EditorHost host(lv2Bundle, lv2Uri, 48000.0);
    ASSERT_TRUE(host.getError().isEmpty()) << host.getError();
    for (int n = 0; n < 3; ++n)
    {
        HostView view;
        view.addToDesktop(0);
        view.setVisible(true);
        ASSERT_TRUE(host.openEditor(view)) << host.getError();
        EXPECT_GT(waitUntilDrawn(view, [&] { host.idle(); }), 0.5) << "share of the window the plug-in drew into";
        EXPECT_EQ(host.getRequestedSize(), juce::Rectangle<int>(954, 580));
        host.closeEditor();
        for (int wait = 0; wait < 3; ++wait)
        {
            host.idle();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
    }
}

// A right-click on a knob in the host's window opens the plug-in's menu with its own items, "Type a
// value..." and "Reset", and where the host offers a menu for the parameter (VST3: the editor's
// host context, through the host's IComponentHandler3), the plug-in asks for it and adds its
// items. JUCE's host offers a menu without items of its own; LV2 hosts offer none. The plug-in's
// log says what the menu held, the only view into the plug-in's own process state a host has.
TEST_P(Host, RightClickMenuAsksTheHostForItsItemsWhereItOffersThem)
{
    const auto logFile = workFolder.getChildFile("data/Quelmar/Vorel/log.txt");
    const auto* mix = gui::layout::find("dryWetGlobal_DryWetValue");
    ASSERT_NE(mix, nullptr);
    const auto knob = mix->bounds.at("x1");
    const juce::Point<int> knobCentre(knob.x + knob.width / 2, knob.y + knob.height / 2);

    // Right-clicks MIX in the view at `origin` on the screen, returns the line the plug-in logged
    // for the menu, and closes the menu with a click beside it.
    const auto rightClickMix = [&](juce::Point<int> origin, const std::function<void()>& idle) {
        const int before = logFile.loadFileAsString().length();
        const auto at = origin + knobCentre;
        EXPECT_TRUE(vorel::test::clickOnScreen(at.x, at.y, 3)) << "XTest";
        juce::String line;
        for (int wait = 0; wait < 100 && line.isEmpty(); ++wait)
        {
            if (idle)
                idle();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
            const auto added = logFile.loadFileAsString().substring(before);
            if (added.contains("Menu for Mix"))
                line = added.fromFirstOccurrenceOf("Menu for Mix", true, false).upToFirstOccurrenceOf("\n", false, false);
        }
        const auto away = origin + juce::Point<int>(8, knob.y);
        vorel::test::clickOnScreen(away.x, away.y, 1);
        for (int wait = 0; wait < 10; ++wait)
        {
            if (idle)
                idle();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
        return line.trim();
    };
    const auto ownItems = juce::String::fromUTF8("Menu for Mix: Type a value\u2026, Reset; ");

    if (GetParam() == Format::vst3)
    {
        auto instance = load();
        ASSERT_NE(instance, nullptr);
        juce::DocumentWindow window("Vorel host test", juce::Colours::black, 0, true);
        auto* editor = instance->createEditorIfNeeded();
        ASSERT_NE(editor, nullptr);
        window.setContentOwned(editor, true);
        window.setVisible(true);
        ASSERT_GT(waitUntilDrawn(*editor), 0.5);
        ASSERT_EQ(editor->getWidth(), 954) << "the knob's place is the 100 % layout's";
        EXPECT_EQ(rightClickMix(editor->getScreenPosition(), {}), ownItems + "the host's menu for it: 0 items");
        window.clearContentComponent();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        return;
    }

    vorel::test::Lv2EditorHost host(lv2Bundle, lv2Uri, 48000.0);
    ASSERT_TRUE(host.getError().isEmpty()) << host.getError();
    HostView view;
    view.addToDesktop(0);
    view.setVisible(true);
    ASSERT_TRUE(host.openEditor(view)) << host.getError();
    ASSERT_GT(waitUntilDrawn(view, [&] { host.idle(); }), 0.5);
    EXPECT_EQ(rightClickMix(view.getScreenPosition(), [&] { host.idle(); }), ownItems + "the host offers no menu");
    host.closeEditor();
    for (int wait = 0; wait < 3; ++wait)
    {
        host.idle();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Host, ::testing::Values(Format::vst3, Format::lv2), formatName);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    for (int i = 1; i + 1 < argc; ++i)
    {
        const juce::String flag(argv[i]);
        const juce::File value(juce::String::fromUTF8(argv[i + 1]));
        if (flag == "--vst3")
            vst3Bundle = value;
        else if (flag == "--lv2")
            lv2Bundle = value;
        else if (flag == "--vorel")
            vorelProgram = value;
    }
    if (! vst3Bundle.exists() || ! lv2Bundle.exists() || ! vorelProgram.existsAsFile())
    {
        std::fprintf(stderr, "usage: vorel_host_tests --vst3 Vorel.vst3 --lv2 Vorel.lv2 --vorel path/to/vorel\n");
        return 2;
    }

    // The plug-in and the program write their settings and log into a temporary data folder.
    workFolder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vorel-host-", "", false);
    workFolder.createDirectory();
    ::setenv("XDG_DATA_HOME", workFolder.getChildFile("data").getFullPathName().toRawUTF8(), 1);

    if (! vorel::test::createWindowManagerAtoms())
    {
        std::fprintf(stderr, "vorel_host_tests needs an X display (run it under xvfb-run -a)\n");
        return 2;
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    workFolder.deleteRecursively();
    return result;
}
