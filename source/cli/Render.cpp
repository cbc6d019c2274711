/*
 * Renders audio offline through VorelAudioProcessor for the `vorel render` command, either one
 * file to another or many files into a folder. Arguments are parsed against renderCommand's
 * syntax, then readRenderOptions checks the block size, bit depth, preset and --set values on a
 * processor before any audio is read. renderFile streams the input reader block by block through
 * the processor, drops the reported latency when compensating, writes the output, and meters peak
 * and RMS (and loudness when asked) on both sides. renderBatch runs renderFile on worker threads,
 * each with a freshly set-up processor, while the main thread collects finished jobs, draws
 * progress and builds the JSON report.
 */
#include "cli/Render.h"

#include "cli/AudioFiles.h"
#include "cli/Loudness.h"
#include "cli/PresetCommands.h"
#include "core/ParameterValues.h"
#include "core/VorelAudioProcessor.h"
#include "dsp/vorel_chain/VorelChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vorel::cli
{
// Silence is floored at -120 dB rather than minus infinity, so the printed figures stay finite.
float SignalStats::peakDb() const { return juce::Decibels::gainToDecibels(peak, -120.0f); }
float SignalStats::rmsDb() const { return juce::Decibels::gainToDecibels(rms, -120.0f); }
// The crest factor is the peak-to-RMS gap in dB; for example, peak 1.0 (0 dB) and RMS 0.5 (about
// -6.02 dB) give about 6.02 dB. With zero RMS it is 0 instead of the difference of two floors.
float SignalStats::crestDb() const { return rms > 0.0f ? peakDb() - rmsDb() : 0.0f; }

// The peak is the largest absolute sample over every channel. The RMS pools all channels into one
// mean. For example, one channel of 1.0 and one of 0.0 give an RMS of sqrt(0.5), about 0.707.
SignalStats measure(const juce::AudioBuffer<float>& buffer)
{
    SignalStats stats;
    // Accumulated in double so that millions of small squares keep their precision.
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
    // An empty buffer leaves rms at its default and avoids dividing 0 by 0.
    if (channels > 0 && samples > 0)
        stats.rms = (float) std::sqrt(sumSquares / ((double) channels * samples));
    return stats;
}

namespace
{
// Builds the list of quoted parameter ids that ends the "unknown parameter" message.
juce::String validIds(VorelAudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ids.add("\"" + ranged->getParameterID() + "\"");
    return ids.joinIntoString(", ");
}

/** Mono or stereo as the file is, offline, for blocks of `blockSize`. */
void prepareForRender(VorelAudioProcessor& processor, int channels, double sampleRate, int blockSize)
{
    // Any channel count other than 1 asks for stereo; input and output get one bus each with the
    // same layout.
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    processor.setBusesLayout(buses);
    // The processor is marked offline and then prepared for the block size that every later
    // processBlock call stays within.
    processor.setNonRealtime(true);
    processor.prepareToPlay(sampleRate, blockSize);
}
} // namespace

std::optional<int> oversamplingIndexForFactor(float factor)
{
    // A factor VorelChain does not know comes back as a negative index, which becomes nullopt
    // here.
    const int index = managers::VorelChain::oversamplingIndexOf(factor);
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

juce::RangedAudioParameter* findParameter(VorelAudioProcessor& processor, const juce::String& key)
{
    // Lookup goes in three stages: the exact id, then the exact display name, then the id or name
    // in any case. Within each stage the first match in parameter order wins.
    if (auto* byId = vorel::parameters::find(processor, key))
        return byId;
    // By name ("Tail SB" for "Length SB"), then either in any case.
    const auto ranged = [&processor](auto&& matches) -> juce::RangedAudioParameter*
    {
        for (auto* parameter : processor.getParameters())
            if (auto* candidate = dynamic_cast<juce::RangedAudioParameter*>(parameter); candidate != nullptr && matches(*candidate))
                return candidate;
        return nullptr;
    };
    if (auto* byName = ranged([&](auto& p) { return p.getName(1024) == key; }))
        return byName;
    return ranged([&](auto& p) { return p.getParameterID().equalsIgnoreCase(key) || p.getName(1024).equalsIgnoreCase(key); });
}

// Returns a message describing the problem, or nullopt when the key and value are acceptable.
std::optional<juce::String> checkParameterValue(VorelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = findParameter(processor, id);
    if (parameter == nullptr)
        return "unknown parameter \"" + id + "\" (neither an id nor a name); valid ids are: " + validIds(processor);

    // "Oversampling" is given as its factor.
    if (parameter->getParameterID() == oversamplingParameterId)
    {
        // Oversampling is checked against the factors VorelChain accepts, not against the
        // parameter's own range, which counts indices.
        if (! oversamplingIndexForFactor(value).has_value())
            return "value " + juce::String(value) + " for \"" + id + "\" is not a factor of 1 (off), 2, 4 or 8";
        return std::nullopt;
    }

    const auto& range = parameter->getNormalisableRange();
    // NaN compares false with both bounds and would pass the range test, so non-finite values are
    // refused first.
    if (! std::isfinite(value) || value < range.start || value > range.end)
        return "value " + juce::String(value) + " for \"" + id + "\" is outside its range " + juce::String(range.start)
               + " to " + juce::String(range.end);
    return std::nullopt;
}

void applyParameterValues(VorelAudioProcessor& processor, const std::map<juce::String, float>& values)
{
    // Unknown keys are skipped without a message; callers check keys beforehand with
    // checkParameterValue.
    for (const auto& [id, value] : values)
    {
        auto* parameter = findParameter(processor, id);
        if (parameter == nullptr)
            continue;
        // "Oversampling" is given as its factor.
        float plain = value;
        if (parameter->getParameterID() == oversamplingParameterId)
            plain = (float) oversamplingIndexForFactor(value).value_or(0);
        // The value is written in the parameter's own units under its id, whichever name or id the
        // key used.
        vorel::parameters::setPlainValue(processor, parameter->getParameterID(), plain);
    }
}

// Renders a whole buffer in memory, and the output has the input's length. With compensation,
// `latency` extra samples of silence are fed in so the delayed tail still comes out. For example,
// length 1000, latency 240 and block 512 give a total of 1240 and blocks at 0, 512 and 1024. The
// last block has 216 samples, all of them silence.
juce::AudioBuffer<float> renderBuffer(VorelAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                      double sampleRate, const RenderOptions& options,
                                      const std::function<void(float)>& progress)
{
    const int channels = input.getNumChannels();
    const int length = input.getNumSamples();
    // A block size of 0 or less would never advance the loop, so it is raised to 1.
    const int blockSize = juce::jmax(1, options.blockSize);

    prepareForRender(processor, channels, sampleRate, blockSize);

    const int latency = options.compensate ? processor.getLatencySamples() : 0;
    const int total = length + latency;

    juce::AudioBuffer<float> output(channels, length);
    output.clear();
    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const int count = juce::jmin(blockSize, total - start);
        // Only the last block is shorter. avoidReallocating keeps the storage, so no allocation
        // happens per block.
        block.setSize(channels, count, false, false, true);
        block.clear();
        // The number of real input samples in this block, clamped to 0 once `start` has passed the
        // input's end.
        const int fromInput = juce::jlimit(0, count, length - start);
        for (int c = 0; c < channels; ++c)
            if (fromInput > 0)
                block.copyFrom(c, 0, input, c, start, fromInput);

        processor.processBlock(block, midi);

        // Output sample (start + i) belongs at (start + i - latency).
        for (int i = 0; i < count; ++i)
        {
            const int target = start + i - latency;
            // The first `latency` processed samples have negative targets and are dropped; samples
            // past `length` are dropped too.
            if (target < 0 || target >= length)
                continue;
            for (int c = 0; c < channels; ++c)
                output.setSample(c, target, block.getSample(c, i));
        }

        // The fraction reaches 1 after the last block; jmax keeps the divisor at least 1.
        if (progress)
            progress((float) (start + count) / (float) juce::jmax(1, total));
    }

    // Released after every render, so the next render prepares again from scratch.
    processor.releaseResources();
    return output;
}

// Accumulates across calls, so metering a file block by block gives the same figures as measure()
// over the whole file. `values` counts samples times channels, for example 1024 for a stereo block
// of 512. It is kept as a double so long files do not overflow an int.
void SignalMeter::add(const juce::AudioBuffer<float>& buffer, int start, int count)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* data = buffer.getReadPointer(c, start);
        for (int i = 0; i < count; ++i)
        {
            peak = juce::jmax(peak, std::abs(data[i]));
            sumSquares += (double) data[i] * data[i];
        }
    }
    values += (double) buffer.getNumChannels() * count;
}

SignalStats SignalMeter::stats() const
{
    SignalStats stats;
    stats.peak = peak;
    // With nothing added, rms keeps its default.
    if (values > 0.0)
        stats.rms = (float) std::sqrt(sumSquares / values);
    return stats;
}

std::optional<juce::String> setUpProcessor(VorelAudioProcessor& processor, const RenderOptions& options)
{
    // The preset first, so that the values change it.
    if (options.preset != juce::File())
        if (auto problem = loadPresetFile(processor, options.preset))
            return problem;
    applyParameterValues(processor, options.values);
    return std::nullopt;
}

FileRenderResult renderFile(VorelAudioProcessor& processor, const juce::String& inputName, const juce::String& outputName,
                            const RenderOptions& options, const std::function<void(double)>& progress)
{
    FileRenderResult result;
    // The returned result keeps whatever fields were filled before the failure, such as the length
    // and sample rate.
    auto fail = [&result](const juce::String& why)
    {
        result.error = why;
        return result;
    };

    audio::AudioInput input;
    if (auto problem = audio::openInput(inputName, input))
        return fail(*problem);
    // "-" means standard input or output, so there is no file to compare.
    if (inputName != "-" && outputName != "-")
    {
        // The same file under any name (a link, another path): replacing it would lose the input.
        const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(outputName);
        struct stat in {}, out {};
        // Path equality misses hard links and other spellings, so device and inode numbers are
        // compared as well. If either stat fails, for example because the output does not exist
        // yet, the files count as different.
        if (input.file == outputFile
            || (::stat(input.file.getFullPathName().toRawUTF8(), &in) == 0 && ::stat(outputFile.getFullPathName().toRawUTF8(), &out) == 0
                && in.st_dev == out.st_dev && in.st_ino == out.st_ino))
            return fail("the output file must not be the input file");
    }

    auto& reader = *input.reader;
    const int channels = (int) reader.numChannels;
    const juce::int64 length = input.length;
    const double sampleRate = reader.sampleRate;
    const int blockSize = juce::jmax(1, options.blockSize);
    result.length = length;
    result.sampleRate = sampleRate;

    // The output name's type, or the input's when the name says none ("-", a pipe, no extension).
    audio::OutputSettings settings;
    settings.type = audio::fileTypeForName(outputName).value_or(input.type);
    settings.channels = channels;
    settings.sampleRate = sampleRate;
    settings.noClobber = options.noClobber;
    // An explicit --bits format must fit the output type; otherwise the format closest to the
    // input's is chosen.
    if (options.sampleFormat)
    {
        if (! audio::canHold(settings.type, *options.sampleFormat))
            return fail(audio::fileTypeName(settings.type) + " cannot hold " + options.sampleFormat->describe() + " samples");
        settings.sampleFormat = *options.sampleFormat;
    }
    else
    {
        settings.sampleFormat = audio::closestSampleFormat(settings.type, input.sampleFormat);
    }
    result.sampleFormat = settings.sampleFormat;
    result.type = settings.type;

    juce::String error;
    // The output is opened before any processing, so a refused or unwritable output fails without
    // rendering.
    auto output = audio::AudioOutput::open(outputName, settings, input, error);
    if (output == nullptr)
        return fail(error);
    result.outputName = output->getName();

    prepareForRender(processor, channels, sampleRate, blockSize);

    // Output sample n belongs at n - latency: the first `latency` samples are dropped and the
    // input is followed by `latency` samples of silence, so the length stays the same.
    const juce::int64 latency = options.compensate ? processor.getLatencySamples() : 0;
    const juce::int64 total = length + latency;

    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;
    SignalMeter inputMeter, outputMeter;
    // The loudness meters cost about twice the processing: only when the figures are wanted.
    std::optional<LoudnessMeter> inputLoudness, outputLoudness;
    if (options.measureLoudness)
    {
        inputLoudness.emplace(channels, sampleRate);
        outputLoudness.emplace(channels, sampleRate);
    }
    std::optional<juce::String> problem;

    // The loop stops at the first read or write problem; the processor is still released below.
    for (juce::int64 start = 0; start < total && ! problem; start += blockSize)
    {
        const int count = (int) juce::jmin((juce::int64) blockSize, total - start);
        block.setSize(channels, count, false, false, true);
        block.clear();

        const int fromInput = (int) juce::jlimit((juce::int64) 0, (juce::int64) count, length - start);
        if (fromInput > 0)
        {
            // With one channel, only the reader's left channel is requested.
            if (! reader.read(&block, 0, fromInput, start, true, channels > 1))
            {
                problem = "failed to read the samples of " + input.name;
                break;
            }
            // Only real input samples are metered, not the silent padding after the end.
            inputMeter.add(block, 0, fromInput);
            if (inputLoudness)
                inputLoudness->add(block, 0, fromInput);
        }

        processor.processBlock(block, midi);

        // This block writes samples `first` to `end`. With length 1000, latency 240 and block 512,
        // the block at 0 writes 240..512 (272 samples), the block at 512 writes all 512, and the
        // block at 1024 writes 0..216. That makes 1000 in total.
        const int first = (int) juce::jlimit((juce::int64) 0, (juce::int64) count, latency - start);
        const int end = (int) juce::jlimit((juce::int64) 0, (juce::int64) count, length + latency - start);
        if (end > first)
        {
            if (! output->write(block, first, end - first))
                problem = output->finish().value_or("writing " + output->getName() + " failed");
            outputMeter.add(block, first, end - first);
            if (outputLoudness)
                outputLoudness->add(block, first, end - first);
        }

        if (progress)
            progress((double) (start + count) / (double) juce::jmax((juce::int64) 1, total));
    }
    processor.releaseResources();

    if (problem)
        return fail(*problem);
    // Failing to finish the output fails the render even after every block was written.
    if (auto finished = output->finish())
        return fail(*finished);

    result.input = inputMeter.stats();
    result.output = outputMeter.stats();
    // Loudness figures exist only when options.measureLoudness created both meters.
    if (inputLoudness && outputLoudness)
    {
        result.inputLoudness = inputLoudness->figures();
        result.outputLoudness = outputLoudness->figures();
    }
    return result;
}

const CommandSyntax& renderCommand()
{
    // Built once and returned by reference, so parsing and usage messages share the same
    // description. The table pairs each option with its value description, and -n and -q are given
    // as the short forms.
    static const CommandSyntax syntax {
        "render",
        "usage: vorel render IN OUT [options]\n"
        "       vorel render IN... --out-dir DIR [--jobs N] [options]\n"
        "\n"
        "Processes audio files (WAV, FLAC, AIFF, Ogg Vorbis) at their sample rate and length. OUT's\n"
        "extension chooses its type (the input's type when it has none); the bit depth is the\n"
        "input's unless --bits says otherwise. IN or OUT may be - for standard input or output.\n"
        "With --out-dir, each IN (a file, or a folder whose audio files are all taken) is written\n"
        "under its own name into DIR; a file that fails is reported and the others go on.\n"
        "\n"
        "options:\n"
        "  --preset PRESET   a preset file (.qn), or the name of a factory or user preset as\n"
        "                    `vorel preset list` shows it (any case; a unique start is enough)\n"
        "  --set ID=VALUE    a parameter in its own units (see `vorel params`), after the preset;\n"
        "                    may be given many times\n"
        "  --block N         block size from 1 to 65536 (default 512)\n"
        "  --compensate      remove the 5 ms look-ahead delay, so the output lines up with the input\n"
        "  --bits B          16, 24, 32 (integer) or float: the output's sample format\n"
        "  -n, --no-clobber  never replace an existing output file (that file fails)\n"
        "  -q, --quiet       print nothing but errors\n"
        "  --progress        progress lines on standard error even when it is not a terminal\n"
        "  --report FILE     write the figures of every input and output (and any error) as JSON\n"
        "  --out-dir DIR     render every IN into DIR (created when missing)\n"
        "  --jobs N          files rendered at once with --out-dir (default: the number of cores)\n",
        { { "--preset", "a preset file or name" },
          { "--set", "ID=VALUE" },
          { "--block", "a block size from 1 to 65536" },
          { "--compensate", {} },
          { "--bits", "16, 24, 32 or float" },
          { "--no-clobber", {}, "-n" },
          { "--quiet", {}, "-q" },
          { "--progress", {} },
          { "--report", "a JSON file name" },
          { "--out-dir", "a folder" },
          { "--jobs", "a number of jobs from 1 to 256" } }
    };
    return syntax;
}

// Reads --preset and every --set into `preset` and `values`, writing one line to `err` and
// returning an exit code on the first problem. A preset that fails to load gives exitFailure; bad
// --set text gives a usage exit.
std::optional<int> readPresetAndValues(VorelAudioProcessor& processor, const CommandSyntax& syntax,
                                       const ParsedArguments& parsed, juce::File& preset,
                                       std::map<juce::String, float>& values, std::ostream& err)
{
    const auto prefix = "vorel " + syntax.name + ": ";
    if (parsed.has("--preset"))
    {
        // findPreset accepts a file or a factory or user preset name; its non-empty error ends
        // parsing.
        const auto found = findPreset(processor, parsed.last("--preset"));
        if (found.error.isNotEmpty())
        {
            err << prefix << found.error << "\n";
            return exitUsage;
        }
        preset = found.file;
        // Checked here once, so that a batch does not fail every file for it. Init is the defaults
        // a new processor has.
        if (! found.isInit)
            if (auto problem = loadPresetFile(processor, preset))
            {
                err << prefix << *problem << "\n";
                return exitFailure;
            }
    }

    for (const auto& pair : parsed.all("--set"))
    {
        // A pair without "=" is a usage error, shown with the command's syntax.
        if (! pair.contains("="))
            return usageError(syntax, "--set needs ID=VALUE", err);
        const auto id = pair.upToFirstOccurrenceOf("=", false, false).trim();
        const auto text = pair.fromFirstOccurrenceOf("=", false, false).trim();
        // Only digits, the point, signs and exponent letters are allowed. Text such as "loud",
        // which getFloatValue would quietly read as 0, is therefore refused.
        if (text.isEmpty() || ! text.containsOnly("0123456789.-+eE"))
        {
            err << prefix << "value \"" << text << "\" for \"" << id << "\" is not a number\n";
            return exitUsage;
        }
        const float value = text.getFloatValue();
        if (auto problem = checkParameterValue(processor, id, value))
        {
            err << prefix << *problem << "\n";
            return exitUsage;
        }
        // Under its id, so that a name and the id given both count once, the later one winning.
        values[findParameter(processor, id)->getParameterID()] = value;
    }
    return std::nullopt;
}

namespace
{
// Accepts plain decimal digits only, so "1e3" and "-4" fail. The six-digit cap keeps getIntValue
// far from int overflow before the range check; for example, "65537" passes the cap and then fails
// a 1..65536 range.
std::optional<int> parseCount(const juce::String& text, int low, int high)
{
    if (text.isEmpty() || text.length() > 6 || ! text.containsOnly("0123456789"))
        return std::nullopt;
    const int value = text.getIntValue();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

/** Reads --preset, --set, --block and --compensate into `options`, checking them against
    `processor`. On failure writes one line and returns the exit code. */
std::optional<int> readRenderOptions(VorelAudioProcessor& processor, const ParsedArguments& parsed,
                                     RenderOptions& options, std::ostream& err)
{
    // Block size, compensation, no-clobber and bit depth are read here; the preset and --set
    // values follow through readPresetAndValues.
    const auto& syntax = renderCommand();
    if (parsed.has("--block"))
    {
        const auto block = parseCount(parsed.last("--block"), 1, 65536);
        if (! block)
            return usageError(syntax, "--block needs a block size from 1 to 65536", err);
        options.blockSize = *block;
    }
    options.compensate = parsed.has("--compensate");
    options.noClobber = parsed.has("--no-clobber");
    if (parsed.has("--bits"))
    {
        // parseBits returns nothing for text it does not accept, which becomes a usage error.
        options.sampleFormat = audio::parseBits(parsed.last("--bits"));
        if (! options.sampleFormat)
            return usageError(syntax, "--bits needs 16, 24, 32 or float", err);
    }

    return readPresetAndValues(processor, syntax, parsed, options.preset, options.values, err);
}

// Reports progress on standard error in one of three modes. A terminal gets a redrawn bar; a
// non-terminal gets one line per percent, but only with --progress; quiet mode gets nothing.
class ProgressBar
{
public:
    /** A bar on a terminal; with `lines`, one line per percent elsewhere; nothing when `quiet`. */
    ProgressBar(std::ostream& errToUse, bool quiet, bool lines)
        : err(errToUse), shown(! quiet && ::isatty(STDERR_FILENO) != 0), asLines(! quiet && ! shown && lines)
    {
    }

    bool isShown() const { return shown; }

    void update(double fraction, const juce::String& suffix = {})
    {
        if (! shown && ! asLines)
            return;
        // Fractions outside 0..1 are clamped. Nothing is redrawn until the whole percent or the
        // suffix changes, which limits output to about a hundred updates per suffix.
        const int percent = juce::jlimit(0, 100, (int) (fraction * 100.0));
        if (percent == lastPercent && suffix == lastSuffix)
            return;
        lastPercent = percent;
        lastSuffix = suffix;
        if (asLines)
        {
            err << "vorel render: " << percent << "%" << suffix << "\n" << std::flush;
            lastPercent = percent;
            return;
        }
        // Twenty cells at 5% each, so 47% fills 9 cells and leaves 11 blank; the carriage return
        // overwrites the previous bar.
        const int filled = percent / 5;
        err << "\r[" << std::string((size_t) filled, '#') << std::string((size_t) (20 - filled), ' ') << "] " << percent
            << "%" << suffix << std::flush;
    }

    /** Prints a line above the bar. */
    void print(const juce::String& line)
    {
        // The escape sequence erases the partly drawn bar before the line. Resetting lastPercent
        // forces the next update to redraw the bar below it.
        if (shown && lastPercent >= 0)
            err << "\r\033[K";
        err << line << "\n";
        lastPercent = -1;
    }

    void finish()
    {
        // Ends the bar's line so later output starts on a fresh line.
        if (shown && lastPercent >= 0)
            err << "\n";
        lastPercent = -1;
    }

private:
    std::ostream& err;
    bool shown, asLines;
    int lastPercent = -1;
    juce::String lastSuffix;
};

void printStats(std::ostream& out, const FileRenderResult& result)
{
    // Fixed field widths keep the input and output rows aligned column by column.
    auto line = [&out](const char* label, const SignalStats& stats, const LoudnessFigures& loudness)
    {
        out << juce::String::formatted("%s peak %7.2f dBFS  RMS %7.2f dBFS  crest %6.2f dB", label, stats.peakDb(), stats.rmsDb(),
                                       stats.crestDb())
            << "  loudness " << formatLevel(loudness.integratedLufs).paddedLeft(' ', 6) << " LUFS  range "
            << juce::String(loudness.rangeLu, 1).paddedLeft(' ', 4) << " LU  true peak "
            << formatLevel(loudness.truePeakDbtp).paddedLeft(' ', 6) << " dBTP\n";
    };
    line("input: ", result.input, result.inputLoudness);
    line("output:", result.output, result.outputLoudness);
}

juce::String jsonFigures(const LoudnessFigures& f)
{
    // The range and crest are printed with two decimals; the levels go through jsonLevel.
    return "{ \"integrated_lufs\": " + jsonLevel(f.integratedLufs) + ", \"loudness_range_lu\": " + juce::String(f.rangeLu, 2)
           + ", \"true_peak_dbtp\": " + jsonLevel(f.truePeakDbtp) + ", \"sample_peak_dbfs\": " + jsonLevel(f.samplePeakDbfs)
           + ", \"crest_db\": " + juce::String(f.crestDb, 2) + " }";
}

/** One entry of a --report file. */
juce::String reportEntry(const juce::String& input, const juce::String& output, const FileRenderResult& result)
{
    juce::String entry = "  { \"input\": " + jsonString(input) + ", \"output\": " + jsonString(output);
    // An entry with an error carries no figures.
    if (result.error)
        return entry + ", \"error\": " + jsonString(*result.error) + " }";
    return entry + ",\n    \"input_figures\": " + jsonFigures(result.inputLoudness) + ",\n    \"output_figures\": "
           + jsonFigures(result.outputLoudness) + " }";
}

/** Writes the report (replacing the file only once it is complete); on failure says so. */
bool writeReport(const ParsedArguments& parsed, const juce::StringArray& entries, std::ostream& err)
{
    if (! parsed.has("--report"))
        return true;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(parsed.last("--report"));
    // An empty list still gives a valid JSON array, "[\n]\n". Without --report the function
    // returns true and writes nothing.
    if (file.replaceWithText("[\n" + entries.joinIntoString(",\n") + (entries.isEmpty() ? "]\n" : "\n]\n")))
        return true;
    err << "vorel render: cannot write the report " << file.getFullPathName() << "\n";
    return false;
}

// Renders one IN to one OUT. --jobs is a usage error here because it only applies with --out-dir.
int renderOne(const ParsedArguments& parsed, std::ostream& out, std::ostream& err)
{
    const auto& syntax = renderCommand();
    if (parsed.has("--jobs"))
        return usageError(syntax, "--jobs goes with --out-dir", err);
    if (parsed.positional.size() != 2)
        return usageError(syntax, "needs an input and an output file (vorel render IN OUT), or --out-dir DIR", err);

    const auto& inputName = parsed.positional[0];
    const auto& outputName = parsed.positional[1];
    // A folder as input needs --out-dir; this is caught before a processor is built.
    if (inputName != "-" && juce::File::getCurrentWorkingDirectory().getChildFile(inputName).isDirectory())
    {
        err << "vorel render: " << juce::File::getCurrentWorkingDirectory().getChildFile(inputName).getFullPathName()
            << " is a folder (use --out-dir DIR)\n";
        return exitFailure;
    }
    // A cheap check on the resolved paths; renderFile repeats it with device and inode numbers.
    if (inputName != "-" && outputName != "-"
        && juce::File::getCurrentWorkingDirectory().getChildFile(inputName) == juce::File::getCurrentWorkingDirectory().getChildFile(outputName))
        return usageError(syntax, "the output file must not be the input file", err);

    VorelAudioProcessor processor;
    RenderOptions options;
    // The preset has already been loaded into this same processor, so only the values remain to be
    // applied.
    if (auto code = readRenderOptions(processor, parsed, options, err))
        return *code;
    // The preset is already loaded into this processor; the values follow it.
    applyParameterValues(processor, options.values);

    const bool quiet = parsed.has("--quiet");
    // Loudness is measured only when its figures will be printed or written to the report.
    options.measureLoudness = ! quiet || parsed.has("--report");
    ProgressBar bar(err, quiet, parsed.has("--progress"));
    const auto result = renderFile(processor, inputName, outputName, options, [&](double fraction) { bar.update(fraction); });
    bar.finish();
    // The report is written even when the render failed. It names the output as the opened output
    // reported it, or as given when opening never succeeded.
    const bool reported = writeReport(parsed, { reportEntry(inputName, result.outputName.isNotEmpty() ? result.outputName : outputName, result) }, err);
    if (result.error)
    {
        err << "vorel render: " << *result.error << "\n";
        return exitFailure;
    }

    if (! quiet)
    {
        // With the audio on standard output, the figures go to standard error.
        auto& report = outputName == "-" ? err : out;
        printStats(report, result);
        report << "wrote " << result.outputName << " (" << audio::fileTypeName(result.type) << ", "
               << result.sampleFormat.describe() << ")\n";
    }
    // A report that could not be written makes the exit code a failure even though the audio was
    // written.
    return reported ? exitOk : exitFailure;
}

bool isAudioFileName(const juce::File& file)
{
    // Only the extension is checked; the file is opened only when rendered.
    return file.hasFileExtension("wav;flac;aif;aiff;ogg");
}

/** One file of a batch and what became of it. */
struct BatchItem
{
    juce::File input, output;
    std::optional<juce::String> error;
    bool done = false;
    FileRenderResult result;
};

// Renders every IN into --out-dir, running up to `jobs` renders at once. One failed file does not
// stop the others, but any failure makes the exit code a failure.
int renderBatch(const ParsedArguments& parsed, std::ostream& out, std::ostream& err)
{
    const auto& syntax = renderCommand();
    if (parsed.positional.isEmpty())
        return usageError(syntax, "needs at least one input file or folder before --out-dir", err);

    int jobs = juce::jmax(1, juce::SystemStats::getNumCpus());
    if (parsed.has("--jobs"))
    {
        const auto count = parseCount(parsed.last("--jobs"), 1, 256);
        if (! count)
            return usageError(syntax, "--jobs needs a number of jobs from 1 to 256", err);
        jobs = *count;
    }

    RenderOptions options;
    {
        // This processor exists only to validate the options and is destroyed at the end of the
        // block. Each file gets its own processor later through setUpProcessor, which loads the
        // preset again.
        VorelAudioProcessor checker;
        if (auto code = readRenderOptions(checker, parsed, options, err))
            return *code;
    }
    // A batch prints no figures; its report holds them.
    options.measureLoudness = parsed.has("--report");

    const auto outDir = juce::File::getCurrentWorkingDirectory().getChildFile(parsed.last("--out-dir"));
    if (! outDir.isDirectory() && ! outDir.createDirectory())
    {
        err << "vorel render: cannot create the output folder " << outDir.getFullPathName() << "\n";
        return exitFailure;
    }

    // The files, in the order given; a folder gives its audio files in name order.
    std::vector<BatchItem> items;
    for (const auto& argument : parsed.positional)
    {
        const auto input = juce::File::getCurrentWorkingDirectory().getChildFile(argument);
        if (input.isDirectory())
        {
            // Only the folder's own files are listed, with hidden ones skipped; sorting gives name
            // order.
            auto files = input.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
            files.sort();
            int found = 0;
            for (const auto& file : files)
                if (isAudioFileName(file))
                {
                    items.push_back({ file, outDir.getChildFile(file.getFileName()), {}, false });
                    ++found;
                }
            // A folder without audio files becomes one item that has already failed, so it is
            // counted and reported.
            if (found == 0)
                items.push_back({ input, {}, "no WAV, FLAC, AIFF or Ogg Vorbis files in the folder " + input.getFullPathName(), true });
            continue;
        }
        items.push_back({ input, outDir.getChildFile(input.getFileName()), {}, false });
    }

    // Two inputs of the same name would write the same file: the later ones fail.
    std::set<juce::String> outputs;
    for (auto& item : items)
    {
        if (item.done)
            continue;
        // This happens when an input already lives in the output folder.
        if (item.output == item.input)
            item.error = "the output would overwrite the input (choose another --out-dir)";
        else if (! outputs.insert(item.output.getFullPathName()).second)
            item.error = "another input already writes " + item.output.getFullPathName();
        item.done = item.error.has_value();
    }

    // One processor per file, made and set up on this thread the way a single render does it,
    // then rendered on a worker thread; at most `jobs` at once.
    struct Job
    {
        // Each Job holds a std::thread and a std::atomic, which cannot be moved. Jobs are
        // therefore kept through unique_ptr so the pointer each worker holds stays valid.
        size_t index = 0;
        std::unique_ptr<VorelAudioProcessor> processor;
        std::thread thread;
        std::atomic<double> fraction { 0.0 };
        FileRenderResult result;
        bool running = false;
    };
    std::vector<std::unique_ptr<Job>> slots;
    for (int j = 0; j < jobs; ++j)
        slots.push_back(std::make_unique<Job>());

    // `mutex` guards `finished`: a worker appends its own job, and the main thread swaps the list
    // out.
    std::mutex mutex;
    std::condition_variable finishedChanged;
    std::vector<Job*> finished;

    const bool quiet = parsed.has("--quiet");
    ProgressBar bar(err, quiet, parsed.has("--progress"));
    const size_t total = items.size();
    size_t completed = 0, failed = 0, next = 0;

    // Counts one completion. Failures are always printed above the bar, while successes are
    // printed only when there is no bar and no --quiet.
    auto report = [&](const BatchItem& item)
    {
        ++completed;
        const auto counter = "[" + juce::String((int) completed) + "/" + juce::String((int) total) + "] ";
        if (item.error)
        {
            ++failed;
            bar.print("vorel render: " + counter + item.input.getFileName() + " FAILED: " + *item.error);
        }
        else if (! bar.isShown() && ! quiet)
        {
            err << "vorel render: " << counter << item.input.getFileName() << " -> " << item.output.getFullPathName() << "\n";
        }
    };

    for (auto& item : items)
        if (item.done)
            report(item);

    while (completed < total)
    {
        // Start work in every free slot.
        for (auto& slot : slots)
        {
            // Items that already failed are skipped so they never occupy a slot.
            while (next < total && items[next].done)
                ++next;
            if (slot->running || next >= total)
                continue;

            auto& item = items[next];
            slot->index = next++;
            // The processor is built and its preset loaded on this thread; only renderFile runs on
            // the worker.
            slot->processor = std::make_unique<VorelAudioProcessor>();
            if (auto problem = setUpProcessor(*slot->processor, options))
            {
                // A set-up failure completes the item at once and leaves the slot free for the
                // next pass.
                item.error = *problem;
                item.done = true;
                slot->processor.reset();
                report(item);
                continue;
            }
            slot->fraction = 0.0;
            slot->running = true;
            // The input and output files are captured by copy. `options` and `mutex` are captured
            // by reference; they outlive the workers because the loop only ends after every
            // started job has been joined.
            slot->thread = std::thread(
                [&, job = slot.get(), input = item.input, output = item.output]
                {
                    job->result = renderFile(*job->processor, input.getFullPathName(), output.getFullPathName(), options,
                                             [job](double fraction) { job->fraction = fraction; });
                    const std::lock_guard lock(mutex);
                    finished.push_back(job);
                    finishedChanged.notify_one();
                });
        }

        std::vector<Job*> done;
        {
            std::unique_lock lock(mutex);
            // The wait is capped at 100 ms so the bar keeps moving while no job finishes.
            finishedChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return ! finished.empty(); });
            done.swap(finished);
        }
        for (auto* job : done)
        {
            // The worker has already queued itself as its last act, so the join returns promptly.
            job->thread.join();
            job->processor.reset();
            job->running = false;
            auto& item = items[job->index];
            item.error = job->result.error;
            item.result = job->result;
            item.done = true;
            report(item);
        }

        // Progress counts whole files plus the fractions of running ones. For example, 3 of 10
        // done with two at half each gives 4/10, shown as 40%.
        double progress = (double) completed;
        for (const auto& slot : slots)
            if (slot->running)
                progress += slot->fraction.load();
        bar.update(progress / (double) juce::jmax((size_t) 1, total),
                   "  " + juce::String((int) completed) + "/" + juce::String((int) total) + " files");
    }
    bar.finish();

    juce::StringArray entries;
    for (auto& item : items)
    {
        // The item's error is copied into its result, so the report also shows set-up and
        // duplicate-output failures.
        item.result.error = item.error;
        entries.add(reportEntry(item.input.getFullPathName(), item.output.getFullPathName(), item.result));
    }
    const bool reported = writeReport(parsed, entries, err);
    // Quiet mode prints no summary but returns the same exit code.
    if (quiet)
        return failed > 0 || ! reported ? exitFailure : exitOk;
    for (const auto& item : items)
        if (! item.error)
            out << "wrote " << item.output.getFullPathName() << "\n";
    out << "rendered " << (total - failed) << " of " << total << " files into " << outDir.getFullPathName();
    if (failed > 0)
        out << "; " << failed << " failed";
    out << "\n";
    return failed > 0 || ! reported ? exitFailure : exitOk;
}
} // namespace

// When parsing returns nothing, `code` holds the exit code that parseArguments chose. --out-dir
// selects batch mode.
int runRender(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    int code = exitOk;
    const auto parsed = parseArguments(renderCommand(), arguments, out, err, code);
    if (! parsed)
        return code;
    return parsed->has("--out-dir") ? renderBatch(*parsed, out, err) : renderOne(*parsed, out, err);
}
} // namespace vorel::cli
