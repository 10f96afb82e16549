#pragma once

#include <atomic>

namespace ormo
{
/** The output level for the level display: follows the absolute sample values with
    a per-sample decay and keeps a clip flag for a hold time after a sample above 1.0.

    `process` runs on the audio thread, `set_sample_rate` in the host's prepare step;
    the display reads `level`, `clipped` and `range_db` on the message thread. */
class PeakMeter
{
public:
    PeakMeter() = default;
    PeakMeter (const PeakMeter&) = delete;
    PeakMeter& operator= (const PeakMeter&) = delete;

    /** Sets the rate and the clip hold length from hold_factor. */
    void set_sample_rate (double rate) noexcept;

    /** Follows n samples, then publishes the level. Audio thread: no allocation, no lock. */
    void process (const float* samples, int n) noexcept;

    std::atomic<float> level { 0.0f };
    std::atomic<bool> clipped { false };
    float decay = 0.992f;
    float hold_factor = 1.0f;
    int hold_countdown = -1;
    int hold_length = 4409;
    double sample_rate = 44100.0;
    const float range_db = 60.0f;
};
} // namespace ormo
