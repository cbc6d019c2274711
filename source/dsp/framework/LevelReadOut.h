#pragma once

#include <atomic>

namespace zel::effects
{
/** The largest of the values the audio thread published since the editor last read it (a peak, or
    a gain reduction in dB). Lock-free both ways: the audio thread raises it, the message thread
    takes it and starts again from zero. A value raised while it is taken may be read twice, never
    lost. */
class LevelReadOut
{
public:
    /** Audio thread. */
    void publish(float value) noexcept
    {
        if (value > largest.load(std::memory_order_relaxed))
            largest.store(value, std::memory_order_relaxed);
    }

    /** Message thread: the largest value since the last call. */
    float take() noexcept { return largest.exchange(0.0f, std::memory_order_relaxed); }

private:
    std::atomic<float> largest { 0.0f };
};
} // namespace zel::effects
