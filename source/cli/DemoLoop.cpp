#include "cli/DemoLoop.h"

#include "cli/Render.h"
#include "core/VorelAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <ostream>

namespace vorel::cli
{
juce::AudioBuffer<float> makeDrumLoop(double sampleRate, int bars, float padLevel)
{
    const double beatSeconds = 0.5; // 120 bpm
    const int stepsPerBar = 16;
    const double stepSeconds = beatSeconds / 4.0;
    const int totalSteps = juce::jmax(1, bars) * stepsPerBar;
    const int length = (int) std::ceil(totalSteps * stepSeconds * sampleRate) + (int) (0.5 * sampleRate);

    juce::AudioBuffer<float> loop(2, length);
    loop.clear();
    juce::Random random(20261213);
    const double twoPi = juce::MathConstants<double>::twoPi;

    auto addKick = [&](int start)
    {
        double phase = 0.0;
        for (int i = 0; start + i < length && i < (int) (0.45 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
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
        const int start = (int) (step * stepSeconds * sampleRate);
        const int inBar = step % stepsPerBar;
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
bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
        if (! stream->openedOk())
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        if (! writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

void printStats(std::ostream& out, const char* label, const SignalStats& stats)
{
    out << juce::String::formatted("%-10s peak %7.2f dBFS   RMS %7.2f dBFS   crest factor %6.2f dB\n", label,
                                   stats.peakDb(), stats.rmsDb(), stats.crestDb());
}
} // namespace

int runDemo(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(arguments.isEmpty() ? "vorel-demo" : arguments[0]);
    if (! folder.createDirectory())
    {
        err << "vorel demo: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const double sampleRate = 48000.0;
    const auto loop = makeDrumLoop(sampleRate, 4);

    const auto dryFile = folder.getChildFile("drum-loop.wav");
    const auto wetFile = folder.getChildFile("drum-loop-vorel.wav");
    if (! writeWav(dryFile, loop, sampleRate))
    {
        err << "vorel demo: cannot write " << dryFile.getFullPathName() << "\n";
        return 1;
    }

    VorelAudioProcessor processor;
    RenderOptions options;
    options.compensate = true;
    options.values = { { "Transient SB", 0.6f }, { "Length SB", -0.3f }, { "NYC", 0.15f },
                       { "Air", 0.2f },          { "L/SC", 0.0f },       { "Threshold", -3.0f } };
    applyParameterValues(processor, options.values);
    const auto processed = renderBuffer(processor, loop, sampleRate, options);

    if (! writeWav(wetFile, processed, sampleRate))
    {
        err << "vorel demo: cannot write " << wetFile.getFullPathName() << "\n";
        return 1;
    }

    out << "Vorel demo: " << loop.getNumSamples() / sampleRate << " s drum loop at 48 kHz\n";
    out << "settings: Transient SB 0.6, Tail SB -0.3, NYC 0.15, Air 0.2, Threshold -3 dB (limiter)\n";
    printStats(out, "before:", measure(loop));
    printStats(out, "after:", measure(processed));
    out << "wrote " << dryFile.getFullPathName() << "\n";
    out << "wrote " << wetFile.getFullPathName() << "\n";
    return 0;
}
} // namespace vorel::cli
