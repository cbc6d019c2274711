/*
 * Builds a synthetic stereo drum loop and runs the demo command. The command writes the loop,
 * renders it through the processor twice with opposite transient settings, and prints peak, RMS
 * and crest factor for all three. makeDrumLoop lays kick, snare and hat hits on a 16-step grid
 * with a fixed random seed, so each run gives the same loop. Each render uses its own processor
 * and writes a 24-bit WAV through AudioOutput.
 */
#include "cli/DemoLoop.h"

#include "cli/AudioFiles.h"
#include "cli/Render.h"
#include "core/VorelAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <ostream>

namespace vorel::cli
{
// The length covers the grid plus half a second for the last hits to ring out. At 48000 Hz and 4
// bars, 64 steps of 0.125 s give 384000 samples, plus 24000, for 408000 in all (8.5 s). bars below
// 1 count as 1.
juce::AudioBuffer<float> makeDrumLoop(double sampleRate, int bars, float padLevel)
{
    const double beatSeconds = 0.5; // 120 bpm
    const int stepsPerBar = 16;
    const double stepSeconds = beatSeconds / 4.0;
    const int totalSteps = juce::jmax(1, bars) * stepsPerBar;
    const int length = (int) std::ceil(totalSteps * stepSeconds * sampleRate) + (int) (0.5 * sampleRate);

    juce::AudioBuffer<float> loop(2, length);
    loop.clear();
    // A fixed seed makes the noise, and so the whole loop, identical on every run.
    juce::Random random(20261213);
    const double twoPi = juce::MathConstants<double>::twoPi;

    auto addKick = [&](int start)
    {
        double phase = 0.0;
        for (int i = 0; start + i < length && i < (int) (0.45 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            // The kick's pitch falls from 158 Hz toward 48 Hz. Phase is accumulated because the
            // frequency changes every sample, and a short noise burst adds the click.
            const double frequency = 48.0 + 110.0 * std::exp(-t * 30.0);
            phase += twoPi * frequency / sampleRate;
            const float value = (float) (0.85 * std::sin(phase) * std::exp(-t * 7.0)
                                         + 0.25 * std::exp(-t * 400.0) * (random.nextFloat() * 2.0f - 1.0f));
            loop.addSample(0, start + i, value);
            loop.addSample(1, start + i, value);
        }
    };

    auto addSnare = [&](int start)
    {
        for (int i = 0; start + i < length && i < (int) (0.3 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            const double tone = 0.3 * std::sin(twoPi * 190.0 * t) * std::exp(-t * 25.0);
            const double noise = 0.45 * (random.nextFloat() * 2.0f - 1.0f) * std::exp(-t * 14.0);
            // The noise is slightly quieter on the left, as the hats are at 0.8 there, so the two
            // channels differ.
            loop.addSample(0, start + i, (float) (tone + noise * 0.9));
            loop.addSample(1, start + i, (float) (tone + noise));
        }
    };

    auto addHat = [&](int start, float level)
    {
        float previous = 0.0f;
        for (int i = 0; start + i < length && i < (int) (0.06 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            const float white = random.nextFloat() * 2.0f - 1.0f;
            const float bright = white - previous; // crude high-pass
            previous = white;
            const float value = level * bright * (float) std::exp(-t * 60.0);
            loop.addSample(0, start + i, value * 0.8f);
            loop.addSample(1, start + i, value);
        }
    };

    for (int step = 0; step < totalSteps; ++step)
    {
        // Each step starts at step × 0.125 s; at 48000 Hz, step 5 starts at sample 30000.
        const int start = (int) (step * stepSeconds * sampleRate);
        const int inBar = step % stepsPerBar;
        // Per bar: kicks on steps 0, 8 and 10 and snares on 4 and 12. Hats fall on every even
        // step, with 2, 6, 10 and 14 at 0.22 and the rest at 0.12.
        if (inBar == 0 || inBar == 8 || inBar == 10)
            addKick(start);
        if (inBar == 4 || inBar == 12)
            addSnare(start);
        if (inBar % 2 == 0)
            addHat(start, inBar % 4 == 2 ? 0.22f : 0.12f);
    }

    // A soft sustained pad underneath, so the loop is never silent.
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        // padLevel scales both sine components together, on both channels.
        const float pad = (float) (padLevel * (std::sin(twoPi * 110.0 * t) + 0.5 * std::sin(twoPi * 164.8 * t)));
        loop.addSample(0, i, pad);
        loop.addSample(1, i, pad);
    }

    // Leave a little headroom: peaks at -1 dBFS.
    if (const float peak = loop.getMagnitude(0, length); peak > 0.0f)
        loop.applyGain(juce::Decibels::decibelsToGain(-1.0f) / peak);
    return loop;
}

namespace
{
/** A 24-bit WAV through the command line's audio-file unit: complete, or not there at all. */
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    audio::OutputSettings settings;
    settings.type = audio::FileType::wav;
    settings.sampleFormat = { 24, false };
    settings.channels = buffer.getNumChannels();
    settings.sampleRate = sampleRate;
    juce::String error;
    // Any failure in open, write or finish makes the result false. The error text is dropped, so
    // callers print their own message.
    auto output = audio::AudioOutput::open(file.getFullPathName(), settings, audio::AudioInput(), error);
    return output != nullptr && output->write(buffer, 0, buffer.getNumSamples()) && ! output->finish().has_value();
}

// Prints one table row. With a reference, the crest factor difference from it is added in
// brackets, e.g. (+3.20 dB).
void printStats(std::ostream& out, const juce::String& label, const SignalStats& stats, const SignalStats* reference)
{
    out << juce::String::formatted("  %-22s %7.2f dBFS %7.2f dBFS %8.2f dB", label.toRawUTF8(), stats.peakDb(), stats.rmsDb(),
                                   stats.crestDb());
    if (reference != nullptr)
        out << juce::String::formatted("  (%+.2f dB)", stats.crestDb() - reference->crestDb());
    out << "\n";
}

/** The limiter as a safety ceiling just below full scale, for both renders. */
constexpr float demoCeilingDb = -1.0f;
} // namespace

const CommandSyntax& demoCommand()
{
    static const CommandSyntax syntax {
        "demo",
        "usage: vorel demo [FOLDER]\n"
        "\n"
        "Writes a synthesized drum loop into FOLDER (default vorel-demo), renders it twice, with the\n"
        "attacks brought up and with them pushed down, and prints peak, RMS and crest factor (peak\n"
        "over RMS) of all three: the crest factor rises with the attacks up and falls with them down.\n",
        {}
    };
    return syntax;
}

int runDemo(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const auto& syntax = demoCommand();
    int code = exitOk;
    const auto parsed = parseArguments(syntax, arguments, out, err, code);
    if (! parsed)
        return code;
    // Zero or one folder is accepted; more is a usage error.
    if (parsed->positional.size() > 1)
        return usageError(syntax, "takes at most one folder", err);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(
        parsed->positional.isEmpty() ? juce::String("vorel-demo") : parsed->positional[0]);
    if (! folder.createDirectory())
    {
        err << "vorel demo: cannot create " << folder.getFullPathName() << "\n";
        return exitFailure;
    }

    const double sampleRate = 48000.0;
    const auto loop = makeDrumLoop(sampleRate, 4);

    const auto dryFile = folder.getChildFile("drum-loop.wav");
    if (! writeWav(dryFile, loop, sampleRate))
    {
        err << "vorel demo: cannot write " << dryFile.getFullPathName() << "\n";
        return exitFailure;
    }

    // Attack up: the input turned down 12 dB first, so the louder attacks have room below the
    // ceiling. Attack down: the attacks pulled back and the tails raised, at the input's level.
    struct Version
    {
        const char* label;
        const char* fileName;
        std::map<juce::String, float> values;
        SignalStats stats;
    };
    Version versions[] = {
        { "attack up", "drum-loop-attack-up.wav", { { "Transient SB", 0.6f }, { "Input Gain", -12.0f } }, {} },
        { "attack down", "drum-loop-attack-down.wav", { { "Transient SB", -0.8f }, { "Length SB", 0.6f } }, {} },
    };

    for (auto& version : versions)
    {
        // Each version gets a new processor, so no parameter or processing state carries from the
        // first render into the second.
        VorelAudioProcessor processor;
        RenderOptions options;
        options.compensate = true;
        options.values = version.values;
        // These shared settings are assigned after the version's own values, so they override any
        // of the same name. The Threshold set at demoCeilingDb is the limiter the printout
        // reports.
        options.values["L/SC"] = 0.0f;
        options.values["Threshold"] = demoCeilingDb;
        // The values are applied to the processor before the render, and options.values is also
        // passed to renderBuffer.
        applyParameterValues(processor, options.values);
        const auto processed = renderBuffer(processor, loop, sampleRate, options);
        // Stats come from the processed buffer in memory, not from the 24-bit file written next.
        version.stats = measure(processed);

        const auto file = folder.getChildFile(version.fileName);
        if (! writeWav(file, processed, sampleRate))
        {
            err << "vorel demo: cannot write " << file.getFullPathName() << "\n";
            return exitFailure;
        }
    }

    // Measured from the same buffer that was written as drum-loop.wav.
    const auto original = measure(loop);
    // The duration comes from the loop itself: 8.5 s for 4 bars at 48000 Hz.
    out << juce::String::formatted("Vorel demo: a %.1f s drum loop at 48 kHz, rendered twice. The crest factor (peak over\n"
                                   "RMS) says how far the hits stand out: it rises with the attacks up and falls with them down.\n"
                                   "  attack up:   Transient SB +0.6, Input Gain -12 dB to leave room for the louder attacks\n"
                                   "  attack down: Transient SB -0.8, Tail SB +0.6\n"
                                   "  both:        limiter at %.0f dB, which only catches what still goes over\n\n",
                                   loop.getNumSamples() / sampleRate, demoCeilingDb);
    out << "                            peak         RMS      crest factor\n";
    printStats(out, "original", original, nullptr);
    for (const auto& version : versions)
        printStats(out, version.label, version.stats, &original);
    out << "\nwrote " << dryFile.getFullPathName() << "\n";
    for (const auto& version : versions)
        out << "wrote " << folder.getChildFile(version.fileName).getFullPathName() << "\n";
    return exitOk;
}
} // namespace vorel::cli
