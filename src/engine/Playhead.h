#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace ormo
{
/** The instance's copy of the host transport, filled once per host block, and the
    tempo in use: the host's while following it, else the one the editor set.

    The plain members belong to the audio thread; the atomic ones may be read on
    any thread. The editor writes only `bpm` and `sync_to_host` (following off first). */
class Playhead
{
public:
    explicit Playhead (juce::AudioProcessor& owner) noexcept : processor (owner) {}

    Playhead (const Playhead&) = delete;
    Playhead& operator= (const Playhead&) = delete;

    /** Copies the host position. Audio thread: no allocation, no lock. */
    void update_from_host() noexcept;

    static juce::AudioPlayHead::FrameRate default_frame_rate() noexcept
    {
        return juce::AudioPlayHead::FrameRate().withBaseRate (24).withPullDown();
    }

    juce::AudioProcessor& processor;

    double host_bpm = 120.0;
    int time_sig_numerator = 4;
    int time_sig_denominator = 4;
    juce::int64 time_in_samples = 0;
    double time_in_seconds = 0.0;
    double edit_origin_time = 0.0;
    double ppq_position = 0.0;
    double ppq_position_of_last_bar_start = 0.0;
    juce::AudioPlayHead::FrameRate frame_rate = default_frame_rate();
    bool is_playing = false;
    bool is_recording = false;
    double ppq_loop_start = 0.0;
    double ppq_loop_end = 0.0;
    bool is_looping = false;

    std::atomic<bool> has_position { false };
    std::atomic<bool> sync_to_host { true };
    std::atomic<bool> playing { false };
    std::atomic<double> bpm { 120.0 };
    std::atomic<double> ppq { 0.0 };
    std::atomic<double> sample_position { 0.0 };
    std::atomic<double> last_bar_ppq { 0.0 };
    std::atomic<bool> transport_started { false };
    std::atomic<bool> was_playing { false };
};
} // namespace ormo
