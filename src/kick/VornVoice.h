#pragma once

#include "engine/Voice.h"
#include "kick/render/LinearRamp.h"

#include <memory>

namespace ormo
{
class VornSynth;
struct RenderedKick;

/** Plays the rendered kick for one note: the newest published kick from its start,
    sample by sample, the same on both channels, whatever the note number. The level
    follows the output gain with a 10 ms ramp and, while the velocity switch is on,
    the note velocity. A new note fades every other sounding voice out within 50
    samples. A note-off does not shorten the kick; it ends when its samples run out
    (the last one is not played), when its fade ends, or when all sound stops.

    Every hook runs on the audio thread (on_sample_rate_changed in the host's prepare
    step): no allocation, no lock, no log, no signal. While the host processes
    non-real-time, a note-on waits for the kick's hand-over instead of trying it once. */
class VornVoice : public Voice
{
public:
    explicit VornVoice (VornSynth& synth);
    ~VornVoice() override;

    void on_note_on() noexcept override;
    void on_note_off (bool released) noexcept override;
    void render_next_subblock (StereoBuffer& output, int num_samples) noexcept override;
    void on_note_cleared() noexcept override;
    void on_sample_rate_changed (double rate) override;

    /** floor (rate x 0.01 as a float), in double: 440 steps at 44.1 kHz, 479 at 48 kHz. */
    static int gain_ramp_steps_for (double rate) noexcept;

    /** Whether the voice is fading out for a newer note. */
    bool is_choking() const noexcept { return choke > 0.0f; }

    LinearRamp gain_ramp;
    int position = 0;
    VornSynth* const synth;
    std::shared_ptr<RenderedKick> kick;
    float choke = -1.0f;
    float choke_step = default_choke_step;
    float velocity_gain = -1.0f;

    /** The fade's step per sample: from 1 to 0 in 50 samples. */
    static constexpr float default_choke_step = 0.02f;
    /** 1 / 16383: the 14-bit velocity as a level. */
    static constexpr float velocity_scale = 6.10388815e-05f;
    static constexpr float gain_ramp_seconds = 0.01f;

private:
    /** The sub-block sample by sample, once the gain's target is set. Audio thread: no
        allocation, no lock. */
    void _render_samples (StereoBuffer& output, int num_samples) noexcept;
};
} // namespace ormo
