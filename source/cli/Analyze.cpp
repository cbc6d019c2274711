/*
 * Runs the analyze command: it parses the line, opens each positional file through openInput,
 * feeds its samples block by block into a LoudnessMeter and prints one table row or JSON object
 * per readable file. Files are measured one after another. A failure on one goes to err and the
 * loop moves on, so the exit code is exitFailure when any file failed even though the others were
 * printed.
 */
#include "cli/Analyze.h"

#include "cli/AudioFiles.h"
#include "cli/Loudness.h"

#include <ostream>

namespace vorel::cli
{
const CommandSyntax& analyzeCommand()
{
    static const CommandSyntax syntax {
        "analyze",
        "usage: vorel analyze FILE... [--json]\n"
        "\n"
        "Measures each audio file (WAV, FLAC, AIFF, Ogg Vorbis; - is standard input): integrated\n"
        "loudness (LUFS, ITU-R BS.1770-4 with EBU R128 gating), loudness range (LU, EBU Tech 3342),\n"
        "true peak (dBTP, 4x oversampled below 96 kHz), sample peak (dBFS) and crest factor (sample\n"
        "peak over RMS, dB). A file that cannot be read is reported and the others go on.\n"
        "\n"
        "options:\n"
        "  --json   one JSON array of objects instead of the table; levels without a value\n"
        "           (silence) are null\n",
        { { "--json", {} } }
    };
    return syntax;
}

namespace
{
// One file's outcome: a non-empty error means figures and seconds were never filled in.
struct Measured
{
    juce::String name;
    LoudnessFigures figures;
    juce::String error;
    double seconds = 0.0;
};

// Reads the whole file in blocks of 8192 sample frames; 100000 frames, for example, give twelve
// full blocks and a last one of 1696. It counts against input.length, the figure openInput checked
// against the bytes present, rather than any length of the reader's own.
Measured measureFile(const juce::String& argument)
{
    Measured result;
    audio::AudioInput input;
    if (auto problem = audio::openInput(argument, input))
    {
        result.name = argument;
        result.error = *problem;
        return result;
    }
    // For "-" the argument is replaced by the readable name openInput set.
    result.name = argument == "-" ? input.name : argument;
    auto& reader = *input.reader;
    const int channels = (int) reader.numChannels;
    LoudnessMeter meter(channels, reader.sampleRate);
    constexpr int blockSize = 8192;
    juce::AudioBuffer<float> block(channels, blockSize);
    for (juce::int64 start = 0; start < input.length; start += blockSize)
    {
        const int count = (int) juce::jmin((juce::int64) blockSize, input.length - start);
        // The left channel is always read and the right only for stereo, since openInput admits
        // just mono and stereo. Reading fills the reused block from column 0, and meter.add is
        // given count, so stale samples left past it in a short last block are not measured.
        if (! reader.read(&block, 0, count, start, true, channels > 1))
        {
            result.error = "failed to read the samples of " + input.name;
            return result;
        }
        meter.add(block, 0, count);
    }
    result.figures = meter.figures();
    // Duration from the checked length: 132300 frames at 44100 Hz give 3 seconds.
    result.seconds = (double) input.length / reader.sampleRate;
    return result;
}
} // namespace

int runAnalyze(const juce::StringArray& arguments, std::ostream& out, std::ostream& err)
{
    int code = exitOk;
    // On --help or a bad option, parseArguments has already printed and set code, which is
    // returned as it is.
    const auto parsed = parseArguments(analyzeCommand(), arguments, out, err, code);
    if (! parsed)
        return code;
    if (parsed->positional.isEmpty())
        return usageError(analyzeCommand(), "needs at least one audio file", err);

    const bool json = parsed->has("--json");
    int failed = 0;
    // The header widths 15, 8, 14, 9 and 8 match the paddedLeft widths of each row below, so the
    // columns line up.
    if (json)
        out << "[\n";
    else
        out << juce::String("integrated LUFS").paddedLeft(' ', 15) << "  " << juce::String("range LU").paddedLeft(' ', 8) << "  "
            << juce::String("true peak dBTP").paddedLeft(' ', 14) << "  " << juce::String("peak dBFS").paddedLeft(' ', 9) << "  "
            << juce::String("crest dB").paddedLeft(' ', 8) << "  file\n";

    bool first = true;
    for (const auto& argument : parsed->positional)
    {
        const auto measured = measureFile(argument);
        // A failed file leaves first untouched, so the JSON separator still goes only between
        // printed objects.
        if (measured.error.isNotEmpty())
        {
            ++failed;
            err << "vorel analyze: " << measured.error << "\n";
            continue;
        }
        const auto& f = measured.figures;
        if (json)
        {
            // Levels that can be absent go through jsonLevel, which prints null for silence
            // according to the usage text; range and crest are always numbers.
            out << (first ? "" : ",\n") << "  { \"file\": " << jsonString(measured.name)
                << ", \"seconds\": " << juce::String(measured.seconds, 3)
                << ", \"integrated_lufs\": " << jsonLevel(f.integratedLufs)
                << ", \"loudness_range_lu\": " << juce::String(f.rangeLu, 2)
                << ", \"true_peak_dbtp\": " << jsonLevel(f.truePeakDbtp)
                << ", \"sample_peak_dbfs\": " << jsonLevel(f.samplePeakDbfs)
                << ", \"crest_db\": " << juce::String(f.crestDb, 2) << " }";
        }
        else
        {
            out << formatLevel(f.integratedLufs).paddedLeft(' ', 15) << "  " << juce::String(f.rangeLu, 1).paddedLeft(' ', 8)
                << "  " << formatLevel(f.truePeakDbtp).paddedLeft(' ', 14) << "  " << formatLevel(f.samplePeakDbfs).paddedLeft(' ', 9)
                << "  " << juce::String(f.crestDb, 1).paddedLeft(' ', 8) << "  " << measured.name << "\n";
        }
        first = false;
    }
    // When no file was readable, the output is an empty but well-formed array.
    if (json)
        out << (first ? "]\n" : "\n]\n");
    return failed > 0 ? exitFailure : exitOk;
}
} // namespace vorel::cli
