/*
 * Copies the host's position into the audio-thread fields once per block, with defaults where the
 * host gives nothing. While following the host, it mirrors tempo, play state and positions into
 * the atomics. It also raises a one-block flag when the transport starts.
 */
#include "engine/Playhead.h"

namespace ormo
{
void Playhead::update_from_host() noexcept
{
    auto* host = processor.getPlayHead();
    const auto position = host != nullptr ? host->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    // Without a host or a position, the fields keep the previous block's values, and only
    // has_position marks them as stale.
    if (! position.hasValue())
    {
        has_position = false;
        return;
    }

    // A host that reports no tempo leaves 120 bpm.
    host_bpm = position->getBpm().orFallback (120.0);
    const auto signature = position->getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 4, 4 });
    time_sig_numerator = signature.numerator;
    time_sig_denominator = signature.denominator;
    time_in_samples = position->getTimeInSamples().orFallback (0);
    time_in_seconds = position->getTimeInSeconds().orFallback (0.0);
    edit_origin_time = position->getEditOriginTime().orFallback (0.0);
    ppq_position = position->getPpqPosition().orFallback (0.0);
    ppq_position_of_last_bar_start = position->getPpqPositionOfLastBarStart().orFallback (0.0);
    frame_rate = position->getFrameRate().orFallback (default_frame_rate());
    is_playing = position->getIsPlaying();
    is_recording = position->getIsRecording();
    const auto loop = position->getLoopPoints().orFallback (juce::AudioPlayHead::LoopPoints { 0.0, 0.0 });
    ppq_loop_start = loop.ppqStart;
    ppq_loop_end = loop.ppqEnd;
    is_looping = position->getIsLooping();
    has_position = true;

    if (sync_to_host)
    {
        bpm = host_bpm;
        playing = is_playing;
        ppq = ppq_position;
        sample_position = (double) time_in_samples;
        last_bar_ppq = ppq_position_of_last_bar_start;
    }

    if (transport_started)
    {
        // The start flag lasts one update: the next call clears it, whatever the transport does.
        transport_started = false;
    }
    else
    {
        transport_started = is_playing && ! was_playing;
        was_playing = is_playing;
    }
}
} // namespace ormo
