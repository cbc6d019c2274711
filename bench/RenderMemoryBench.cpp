// Peak memory of `vorel render` against the length of the file: writes 96 kHz stereo 24-bit WAV
// files of the demo drum loop (10 and 60 minutes by default), renders each with the command-line
// program in a child process and prints the child's peak resident set size and run time. A render
// that streams keeps the figure flat whatever the length.
// Usage: vorel_bench_render [--minutes 10,60] [--folder DIR] [--vorel PATH]
#include "cli/DemoLoop.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// The process environment array, passed to posix_spawn so the child runs with this program's
// environment.
extern char** environ;

namespace
{
constexpr double sampleRate = 96000.0;

// Repeats the demo loop end to end as a 24-bit stereo WAV at 96 kHz, six bytes per frame, so 10
// minutes is 57600000 frames, about 345.6 MB of samples.
bool writeLongFile(const juce::File& file, double minutes)
{
    const auto loop = vorel::cli::makeDrumLoop(sampleRate, 4);
    // FileOutputStream writes after any content already in the file, so the old file is removed
    // first to start from empty.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created; the pointer is released only then, so
    // on failure the unique_ptr still deletes it.
    stream.release();

    const auto total = (juce::int64) (minutes * 60.0 * sampleRate);
    for (juce::int64 written = 0; written < total;)
    {
        // Writes whole loops until less than one loop remains, so the last write is partial.
        const int count = (int) juce::jmin((juce::int64) loop.getNumSamples(), total - written);
        if (! writer->writeFromAudioSampleBuffer(loop, 0, count))
            return false;
        written += count;
    }
    return true;
}

struct ChildRun
{
    int exitCode = -1;
    long peakKilobytes = 0;
    double seconds = 0.0;
};

ChildRun runChild(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn needs a null-terminated argv; its pointers point into `arguments`, which must
    // outlive the call.
    argv.push_back(nullptr);

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    // The child's own figures would mix with the table: its standard output goes nowhere.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // argv[0] is used as the path itself, with no PATH search, so it must name the program file.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // When spawning or waiting fails, exitCode stays -1, which main reports as a failed render.
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    // Wall-clock time, covering the child's start-up as well as the render.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal also counts as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKilobytes = usage.ru_maxrss; // of this child alone: it is the only one waited for here
    return run;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray minutesList { "10", "60" };
    // A folder that does not yet exist, so the deleteRecursively at the end removes only what this
    // run made.
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("vorel-bench-render", "");
    juce::File vorel(VOREL_BENCH_PROGRAM);
    // Flags come in flag and value pairs; a final flag without a value is ignored because the loop
    // needs i + 1 < argc.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String flag(argv[i]), value(juce::String::fromUTF8(argv[i + 1]));
        if (flag == "--minutes")
            minutesList = juce::StringArray::fromTokens(value, ",", "");
        else if (flag == "--folder")
            folder = juce::File::getCurrentWorkingDirectory().getChildFile(value).getNonexistentChildFile("vorel-bench-render", "");
        else if (flag == "--vorel")
            vorel = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else
        {
            std::fprintf(stderr, "usage: vorel_bench_render [--minutes 10,60] [--folder DIR] [--vorel PATH]\n");
            return 2;
        }
    }
    if (! vorel.existsAsFile() || ! folder.createDirectory())
    {
        std::fprintf(stderr, "vorel_bench_render: no program %s, or cannot create %s\n", vorel.getFullPathName().toRawUTF8(),
                     folder.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf("vorel render, 96 kHz stereo 24-bit WAV, default settings, block 512\n");
    std::printf("%8s %12s %14s %10s\n", "minutes", "file MB", "peak RSS MB", "seconds");
    int result = 0;
    for (const auto& text : minutesList)
    {
        // A token that is not a number gives 0, and so an empty input file.
        const double minutes = text.getDoubleValue();
        const auto input = folder.getChildFile("in.wav");
        const auto output = folder.getChildFile("out.wav");
        // A write failure stops the whole table, while a failed render below only sets the result
        // and goes on to the next length.
        if (! writeLongFile(input, minutes))
        {
            std::fprintf(stderr, "vorel_bench_render: cannot write %s\n", input.getFullPathName().toRawUTF8());
            result = 1;
            break;
        }
        const auto run = runChild({ vorel.getFullPathName().toStdString(), "render", input.getFullPathName().toStdString(),
                                    output.getFullPathName().toStdString() });
        if (run.exitCode != 0)
        {
            std::fprintf(stderr, "vorel_bench_render: the render of %s minutes failed (exit %d)\n", text.toRawUTF8(), run.exitCode);
            result = 1;
        }
        // File size is in decimal megabytes; peak RSS is the kilobyte figure divided by 1024.
        std::printf("%8.1f %12.1f %14.1f %10.1f\n", minutes, (double) input.getSize() / 1.0e6, run.peakKilobytes / 1024.0,
                    run.seconds);
        std::fflush(stdout);
        // Both names are reused for every length, and deleting them after each row keeps only one
        // pair on disk at a time.
        input.deleteFile();
        output.deleteFile();
    }
    folder.deleteRecursively();
    return result;
}
