/*
 * Measures audio that arrives in blocks. add() interleaves each block into a reused vector and
 * updates the sample peak and sum of squares on the caller's thread, then queues the block for a
 * worker thread that feeds libebur128. The worker starts on the first add() that has a meter. The
 * queue holds at most 64 blocks, and a full queue makes the caller wait; measured vectors go to a
 * spare list so later blocks reuse their memory. figures() calls finish() before reading the
 * library, and from then on add() still updates peak and crest but no longer feeds the meter.
 */
#include "cli/Loudness.h"

#include <ebur128.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vorel::cli
{
// Kept behind a pointer so the worker can hold a stable address to it while the LoudnessMeter owns
// it.
struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
    int channels = 0;
    double sumSquares = 0.0;
    // Counts samples over all channels (count × channels), so the RMS behind the crest pools every
    // channel.
    double values = 0.0;
    // The largest absolute sample value seen, in linear gain.
    float peak = 0.0f;

    // libebur128 (its true peak above all) costs about as much as the processing, so it runs on a
    // thread of its own, a bounded queue of interleaved blocks behind the caller.
    static constexpr size_t maxQueued = 64;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<float>> queue;
    // Vectors the worker has measured, kept so their capacity can be reused.
    std::vector<std::vector<float>> spare;
    // Set only by finish(), under the mutex; once it is set the worker drains what is left in the
    // queue and then exits.
    bool closing = false;

    ~State()
    {
        // The worker must be joined first, since it may still be using the meter.
        finish();
        if (meter != nullptr)
            ebur128_destroy(&meter);
    }

    void run()
    {
        for (;;)
        {
            std::vector<float> block;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return closing || ! queue.empty(); });
                // The worker returns only when the queue is empty, so blocks already queued when
                // closing is set are still measured.
                if (queue.empty())
                    return;
                block = std::move(queue.front());
                queue.pop_front();
            }
            // Wakes a push() that is waiting for room.
            changed.notify_all();
            // Frames are interleaved samples divided by channels: 1024 floats of stereo are 512
            // frames.
            ebur128_add_frames_float(meter, block.data(), block.size() / (size_t) channels);
            const std::lock_guard lock(mutex);
            spare.push_back(std::move(block));
        }
    }

    void push(std::vector<float>&& block)
    {
        std::unique_lock lock(mutex);
        // Holds the caller back while 64 blocks are queued, which bounds memory when the worker
        // falls behind.
        changed.wait(lock, [this] { return queue.size() < maxQueued; });
        queue.push_back(std::move(block));
        lock.unlock();
        changed.notify_all();
    }

    std::vector<float> take()
    {
        const std::lock_guard lock(mutex);
        // An empty vector means none is free yet, and add()'s resize allocates a new one.
        if (spare.empty())
            return {};
        auto block = std::move(spare.back());
        spare.pop_back();
        return block;
    }

    /** Waits until every block queued is measured. */
    void finish()
    {
        // No add() ever started a worker (no audio, or no meter), so there is nothing to wait for.
        if (! worker.joinable())
            return;
        {
            const std::lock_guard lock(mutex);
            closing = true;
        }
        changed.notify_all();
        worker.join();
    }
};

LoudnessMeter::LoudnessMeter(int channels, double sampleRate) : state(std::make_unique<State>())
{
    state->channels = channels;
    // The sample rate is rounded to a whole number for the library. If init gives null, add()
    // still tracks peak and crest.
    state->meter = ebur128_init((unsigned int) channels, (unsigned long) std::lround(sampleRate),
                                EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const juce::AudioBuffer<float>& buffer, int start, int count)
{
    const int channels = state->channels;
    if (count <= 0)
        return;
    auto interleaved = state->take();
    // Resizing a reused vector keeps its capacity, so blocks of the same size allocate nothing.
    interleaved.resize((size_t) count * (size_t) channels);
    for (int c = 0; c < channels; ++c)
    {
        const float* data = buffer.getReadPointer(c, start);
        for (int i = 0; i < count; ++i)
        {
            const float value = data[i];
            // Frame-major layout: in stereo, sample i = 3 of channel c = 1 goes to index 3·2+1 =
            // 7.
            interleaved[(size_t) i * (size_t) channels + (size_t) c] = value;
            state->peak = juce::jmax(state->peak, std::abs(value));
            state->sumSquares += (double) value * value;
        }
    }
    state->values += (double) count * channels;
    if (state->meter == nullptr || state->closing)
        return;
    if (! state->worker.joinable())
        state->worker = std::thread([s = state.get()] { s->run(); });
    state->push(std::move(interleaved));
}

LoudnessFigures LoudnessMeter::figures() const
{
    state->finish();
    LoudnessFigures result;
    // Zero gain maps to minus infinity, the same "no value" that LoudnessFigures uses by default.
    auto toDb = [](double gain) { return gain > 0.0 ? 20.0 * std::log10(gain) : -HUGE_VAL; };
    result.samplePeakDbfs = toDb(state->peak);
    if (state->values > 0.0 && state->sumSquares > 0.0)
        result.crestDb = result.samplePeakDbfs - toDb(std::sqrt(state->sumSquares / state->values));

    if (state->meter == nullptr)
        return result;
    double value = 0.0;
    // Results that fail or are not finite, such as fully gated silence, leave the defaults in
    // place.
    if (ebur128_loudness_global(state->meter, &value) == EBUR128_SUCCESS && std::isfinite(value))
        result.integratedLufs = value;
    if (ebur128_loudness_range(state->meter, &value) == EBUR128_SUCCESS && std::isfinite(value))
        result.rangeLu = value;
    double truePeak = 0.0;
    // Keeps the largest linear true peak across channels. If none succeeds it stays 0, which
    // converts to minus infinity before the clamp.
    for (int c = 0; c < state->channels; ++c)
        if (ebur128_true_peak(state->meter, (unsigned int) c, &value) == EBUR128_SUCCESS)
            truePeak = juce::jmax(truePeak, value);
    // The true peak is never below the sample peak.
    result.truePeakDbtp = juce::jmax(toDb(truePeak), result.samplePeakDbfs);
    return result;
}

juce::String formatLevel(double value, int decimals)
{
    // Values that are not finite, such as the minus-infinity "no value", print as "-inf".
    return std::isfinite(value) ? juce::String(value, decimals) : juce::String("-inf");
}

juce::String jsonLevel(double value, int decimals)
{
    // JSON has no infinity, so values that are not finite become null.
    return std::isfinite(value) ? juce::String(value, decimals) : juce::String("null");
}

juce::String jsonString(const juce::String& text)
{
    juce::String escaped;
    for (auto character : text)
    {
        if (character == '"' || character == '\\')
            escaped << '\\' << juce::String::charToString(character);
        else if (character < 0x20)
            escaped << juce::String::formatted("\\u%04x", (int) character);
        else
            escaped << juce::String::charToString(character);
    }
    return "\"" + escaped + "\"";
}
} // namespace vorel::cli
