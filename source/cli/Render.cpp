#include "cli/Render.h"

#include "cli/PresetCommands.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <ostream>
#include <unistd.h>

namespace vorel::cli
{
float SignalStats::peakDb() const { return juce::Decibels::gainToDecibels(peak, -120.0f); }
float SignalStats::rmsDb() const { return juce::Decibels::gainToDecibels(rms, -120.0f); }
float SignalStats::crestDb() const { return rms > 0.0f ? peakDb() - rmsDb() : 0.0f; }

SignalStats measure(const juce::AudioBuffer<float>& buffer)
{
    SignalStats stats;
    double sumSquares = 0.0;
    const int channels = buffer.getNumChannels();
    const int samples = buffer.getNumSamples();
    for (int c = 0; c < channels; ++c)
    {
        const float* data = buffer.getReadPointer(c);
        for (int i = 0; i < samples; ++i)
        {
            stats.peak = juce::jmax(stats.peak, std::abs(data[i]));
            sumSquares += (double) data[i] * data[i];
        }
    }
    if (channels > 0 && samples > 0)
        stats.rms = (float) std::sqrt(sumSquares / ((double) channels * samples));
    return stats;
}

namespace
{
juce::RangedAudioParameter* findParameter(VorelAudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged;
    return nullptr;
}

juce::String validIds(VorelAudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ids.add("\"" + ranged->getParameterID() + "\"");
    return ids.joinIntoString(", ");
}

bool isTerminal(std::ostream&)
{
    return ::isatty(STDERR_FILENO) != 0;
}
} // namespace

std::optional<int> oversamplingIndexForFactor(float factor)
{
    for (int index = 0; index < (int) std::size(managers::VorelChain::oversamplingFactors); ++index)
        if (factor == (float) managers::VorelChain::oversamplingFactors[index])
            return index;
    return std::nullopt;
}

std::optional<juce::String> checkParameterValue(VorelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = findParameter(processor, id);
    if (parameter == nullptr)
        return "unknown parameter id \"" + id + "\"; valid ids are: " + validIds(processor);

    // "Oversampling" is given as its factor.
    if (parameter->getParameterID() == oversamplingParameterId)
    {
        if (! oversamplingIndexForFactor(value).has_value())
            return "value " + juce::String(value) + " for \"" + id + "\" is not a factor of 1 (off), 2, 4 or 8";
        return std::nullopt;
    }

    const auto& range = parameter->getNormalisableRange();
    if (! std::isfinite(value) || value < range.start || value > range.end)
        return "value " + juce::String(value) + " for \"" + id + "\" is outside its range " + juce::String(range.start)
               + " to " + juce::String(range.end);
    return std::nullopt;
}

void applyParameterValues(VorelAudioProcessor& processor, const std::map<juce::String, float>& values)
{
    for (const auto& [id, value] : values)
        if (auto* parameter = findParameter(processor, id))
        {
            float plain = value;
            if (parameter->getParameterID() == oversamplingParameterId)
                plain = (float) oversamplingIndexForFactor(value).value_or(0);
            parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
        }
}

juce::AudioBuffer<float> renderBuffer(VorelAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                      double sampleRate, const RenderOptions& options,
                                      const std::function<void(float)>& progress)
{
    const int channels = input.getNumChannels();
    const int length = input.getNumSamples();
    const int blockSize = juce::jmax(1, options.blockSize);

    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    processor.setBusesLayout(buses);
    processor.setNonRealtime(true);
    processor.prepareToPlay(sampleRate, blockSize);

    const int latency = options.compensate ? processor.getLatencySamples() : 0;
    const int total = length + latency;

    juce::AudioBuffer<float> output(channels, length);
    output.clear();
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int count = juce::jmin(blockSize, total - start);
        block.setSize(channels, count, false, false, true);
        block.clear();
        const int fromInput = juce::jlimit(0, count, length - start);
        for (int c = 0; c < channels; ++c)
            if (fromInput > 0)
                block.copyFrom(c, 0, input, c, start, fromInput);

        processor.processBlock(block, midi);

        // Output sample (start + i) belongs at (start + i - latency).
        for (int i = 0; i < count; ++i)
        {
            const int target = start + i - latency;
            if (target < 0 || target >= length)
                continue;
            for (int c = 0; c < channels; ++c)
                output.setSample(c, target, block.getSample(c, i));
        }

        if (progress)
            progress((float) (start + count) / (float) juce::jmax(1, total));
    }

    processor.releaseResources();
    return output;
}

int runRender(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    juce::StringArray positional;
    RenderOptions options;
    std::vector<std::pair<juce::String, juce::String>> settings;
    juce::String presetPath;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (argument == "--set")
        {
            if (i + 1 >= arguments.size() || ! arguments[i + 1].contains("="))
            {
                err << "vorel render: --set needs ID=VALUE\n";
                return 2;
            }
            const auto pair = arguments[++i];
            settings.emplace_back(pair.upToFirstOccurrenceOf("=", false, false).trim(),
                                  pair.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (argument == "--block")
        {
            if (i + 1 >= arguments.size() || ! arguments[i + 1].containsOnly("0123456789") || arguments[i + 1].getIntValue() < 1
                || arguments[i + 1].getIntValue() > 65536)
            {
                err << "vorel render: --block needs a block size from 1 to 65536\n";
                return 2;
            }
            options.blockSize = arguments[++i].getIntValue();
        }
        else if (argument == "--preset")
        {
            if (i + 1 >= arguments.size())
            {
                err << "vorel render: --preset needs a preset file\n";
                return 2;
            }
            presetPath = arguments[++i];
        }
        else if (argument == "--compensate")
        {
            options.compensate = true;
        }
        else if (argument.startsWith("--"))
        {
            err << "vorel render: unknown option " << argument << "\n";
            return 2;
        }
        else
        {
            positional.add(argument);
        }
    }

    if (positional.size() != 2)
    {
        err << "vorel render: needs an input and an output file (vorel render IN OUT)\n";
        return 2;
    }

    const juce::File inputFile = juce::File::getCurrentWorkingDirectory().getChildFile(positional[0]);
    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(positional[1]);

    if (! inputFile.existsAsFile())
    {
        err << "vorel render: input file not found: " << inputFile.getFullPathName() << "\n";
        return 1;
    }
    if (inputFile == outputFile)
    {
        err << "vorel render: the output file must not be the input file\n";
        return 2;
    }

    VorelAudioProcessor processor;
    // The preset first, so that --set values change it.
    if (presetPath.isNotEmpty())
        if (auto problem = loadPresetFile(processor, juce::File::getCurrentWorkingDirectory().getChildFile(presetPath)))
        {
            err << "vorel render: " << *problem << "\n";
            return 1;
        }
    for (const auto& [id, text] : settings)
    {
        const auto trimmed = text.trim();
        if (trimmed.isEmpty() || ! trimmed.containsOnly("0123456789.-+eE"))
        {
            err << "vorel render: value \"" << text << "\" for \"" << id << "\" is not a number\n";
            return 2;
        }
        const float value = trimmed.getFloatValue();
        if (auto problem = checkParameterValue(processor, id, value))
        {
            err << "vorel render: " << *problem << "\n";
            return 2;
        }
        options.values[id] = value;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(inputFile));
    if (reader == nullptr)
    {
        err << "vorel render: cannot read " << inputFile.getFullPathName() << " as WAV, FLAC or AIFF audio\n";
        return 1;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        err << "vorel render: " << (int) reader->numChannels << " channels in the input; only mono and stereo are supported\n";
        return 1;
    }
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 2)
    {
        err << "vorel render: the input file is too long\n";
        return 1;
    }

    const int channels = (int) reader->numChannels;
    const int length = (int) reader->lengthInSamples;
    const double sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> input(channels, length);
    if (! reader->read(&input, 0, length, 0, true, channels > 1))
    {
        err << "vorel render: failed to read the samples of " << inputFile.getFullPathName() << "\n";
        return 1;
    }

    auto* format = formats.findFormatForFileExtension(inputFile.getFileExtension());
    if (format == nullptr)
        format = formats.getDefaultFormat();

    applyParameterValues(processor, options.values);

    const bool showProgress = isTerminal(err);
    int lastPercent = -1;
    auto progress = [&](float fraction)
    {
        if (! showProgress)
            return;
        const int percent = (int) (fraction * 100.0f);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent / 5;
        err << "\r[" << std::string((size_t) filled, '#') << std::string((size_t) (20 - filled), ' ') << "] " << percent << "%"
            << std::flush;
    };

    const auto output = renderBuffer(processor, input, sampleRate, options, progress);
    if (showProgress)
        err << "\n";

    // Write beside the target, then move into place: a failed write never leaves a partial file.
    if (! outputFile.getParentDirectory().isDirectory())
    {
        err << "vorel render: output folder does not exist: " << outputFile.getParentDirectory().getFullPathName() << "\n";
        return 1;
    }
    juce::TemporaryFile temporary(outputFile, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary.getFile());
        if (! stream->openedOk())
        {
            err << "vorel render: cannot write " << outputFile.getFullPathName() << "\n";
            return 1;
        }

        int bits = (int) reader->bitsPerSample;
        if (! format->getPossibleBitDepths().contains(bits))
            bits = format->getPossibleBitDepths().getLast();

        std::unique_ptr<juce::AudioFormatWriter> writer(
            format->createWriterFor(stream.get(), sampleRate, (unsigned int) channels, bits, reader->metadataValues, 0));
        if (writer == nullptr)
        {
            err << "vorel render: cannot write " << format->getFormatName() << " at " << bits << " bits\n";
            return 1;
        }
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples()))
        {
            err << "vorel render: writing " << outputFile.getFullPathName() << " failed\n";
            return 1;
        }
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        err << "vorel render: cannot move the result to " << outputFile.getFullPathName() << "\n";
        return 1;
    }

    const auto before = measure(input);
    const auto after = measure(output);
    out << juce::String::formatted("input:  peak %7.2f dBFS  RMS %7.2f dBFS  crest %6.2f dB\n", before.peakDb(),
                                   before.rmsDb(), before.crestDb());
    out << juce::String::formatted("output: peak %7.2f dBFS  RMS %7.2f dBFS  crest %6.2f dB\n", after.peakDb(),
                                   after.rmsDb(), after.crestDb());
    out << "wrote " << outputFile.getFullPathName() << "\n";
    return 0;
}
} // namespace vorel::cli
