/*
 * Tracks held MIDI notes and their per-note expression (pitch bend, pressure and timbre) across
 * MPE zones, and reports each change to a listener. Notes live in the fixed array _notes in play
 * order, counted by _num_notes. Each public entry point takes _lock and then calls an underscore
 * helper that assumes the lock is held. Each Dimension holds a pointer to the MPENote field it
 * writes, a tracking mode and the last value per channel. Note messages are decoded directly from
 * raw bytes. Every other message first updates the zone layout, then pedals, resets, bends,
 * pressure and controllers are routed by channel: member channels act per note, master channels
 * act on the whole zone.
 */
#include "engine/NoteTracker.h"

namespace ormo
{
namespace
{
    // A 7-bit controller value never reaches this sentinel, so it marks a channel whose low part
    // has not arrived.
    constexpr juce::uint8 no_lsb_received = 0xff;
    // This velocity is reported for note-offs that carry none: velocity-0 note-ons, retriggers and
    // forced releases.
    const juce::MPEValue note_off_velocity_unknown = juce::MPEValue::from7BitInt (64);

    // A note held only by the pedal, whose key is up, does not count as down.
    bool is_key_down (const juce::MPENote& note) noexcept
    {
        return note.keyState == juce::MPENote::keyDown || note.keyState == juce::MPENote::keyDownAndSustained;
    }
} // namespace

// The initial layout is a lower zone with 15 member channels, so master 1 and members 2 to 16.
// Pressure starts at its minimum, bend and timbre at centre.
NoteTracker::NoteTracker()
    : _zones (juce::MPEZone (juce::MPEZone::Type::lower, 15))
{
    _pitchbend.value = &juce::MPENote::pitchbend;
    _pressure.value = &juce::MPENote::pressure;
    _timbre.value = &juce::MPENote::timbre;
    _pitchbend.last_received.fill (juce::MPEValue::centreValue());
    _pressure.last_received.fill (juce::MPEValue::minValue());
    _timbre.last_received.fill (juce::MPEValue::centreValue());
    _pressure_lsb.fill (no_lsb_received);
    _timbre_lsb.fill (no_lsb_received);
    _sustained.fill (false);
}

void NoteTracker::set_tracking_modes (TrackingMode pressure_mode, TrackingMode pitchbend_mode, TrackingMode timbre_mode) noexcept
{
    _pressure.mode = pressure_mode;
    _pitchbend.mode = pitchbend_mode;
    _timbre.mode = timbre_mode;
}

// _is_using accepts a zone's master or member channels; _is_member accepts only member channels.
bool NoteTracker::_is_using (int channel) const noexcept
{
    return _zones.getLowerZone().isUsing (channel) || _zones.getUpperZone().isUsing (channel);
}

bool NoteTracker::_is_member (int channel) const noexcept
{
    return _zones.getLowerZone().isUsingChannelAsMemberChannel (channel) || _zones.getUpperZone().isUsingChannelAsMemberChannel (channel);
}

bool NoteTracker::_is_master (int channel) const noexcept
{
    const auto lower = _zones.getLowerZone();
    const auto upper = _zones.getUpperZone();
    return (lower.isActive() && channel == lower.getMasterChannel()) || (upper.isActive() && channel == upper.getMasterChannel());
}

juce::MPEZoneLayout NoteTracker::get_zones() const
{
    const juce::ScopedLock sl (_lock);
    return _zones;
}

void NoteTracker::processNextMidiEvent (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (_lock);
    process_event_under_lock (message);
}

void NoteTracker::process_event_under_lock (const juce::MidiMessage& message)
{
    // Note-ons and note-offs, nearly every event, read straight from their bytes: the
    // zone layout takes only controllers, and the framework's tests below read the
    // same bytes.
    const auto* data = message.getRawData();
    // The status byte's high nibble gives the message kind and its low nibble the channel, 0 to
    // 15. For example, 0x93 is a note-on on channel 4.
    const int status = data[0] & 0xf0;
    if (status == 0x90 || status == 0x80)
    {
        const int channel = (data[0] & 0x0f) + 1;
        const int note_number = data[1];
        const int velocity = data[2];
        if (status == 0x80)
            _note_off (channel, note_number, juce::MPEValue::from7BitInt (velocity));
        else if (velocity == 0)
            _note_off (channel, note_number, note_off_velocity_unknown);
        else
            _note_on (channel, note_number, juce::MPEValue::from7BitInt (velocity));
        return;
    }

    // The layout sees the message before the tests below, so the zone checks already use any
    // change it carries.
    _zones.processNextMidiEvent (message);

    const int channel = message.getChannel();
    if (message.isNoteOn (true))
    {
        // A note-on of velocity 0 is a note-off of unknown velocity.
        if (message.getVelocity() == 0)
            _note_off (channel, message.getNoteNumber(), note_off_velocity_unknown);
        else
            _note_on (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getVelocity()));
    }
    else if (message.isNoteOff (false))
    {
        _note_off (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getVelocity()));
    }
    else if (message.isResetAllControllers() || message.isAllNotesOff())
    {
        // Only a master channel acts here, releasing every note of its zone.
        _reset_all_controllers (channel);
    }
    else if (message.isPitchWheel())
    {
        pitchbend (channel, juce::MPEValue::from14BitInt (message.getPitchWheelValue()));
    }
    else if (message.isChannelPressure())
    {
        pressure (channel, juce::MPEValue::from7BitInt (message.getChannelPressureValue()));
    }
    else if (message.isController())
    {
        const int value = message.getControllerValue();
        switch (message.getControllerNumber())
        {
            // CC 70 feeds pressure and CC 74 feeds timbre. CC 102 and 106 only store a low part,
            // which the next 70 or 74 on the same channel combines.
            case 64: sustainPedal (channel, message.isSustainPedalOn()); break;
            case 66: sostenutoPedal (channel, message.isSostenutoPedalOn()); break;
            case 70: _pressure_msb (channel, value); break;
            case 74: _timbre_msb (channel, value); break;
            case 102: _pressure_lsb[(size_t) channel - 1] = (juce::uint8) value; break;
            case 106: _timbre_lsb[(size_t) channel - 1] = (juce::uint8) value; break;
            default: break;
        }
    }
    else if (message.isAftertouch())
    {
        // Polyphonic aftertouch counts only on a master channel, where it sets the pressure of
        // matching notes.
        if (_is_master (channel))
            polyAftertouch (channel, message.getNoteNumber(), juce::MPEValue::from7BitInt (message.getAfterTouchValue()));
    }
}

void NoteTracker::_pressure_msb (int channel, int value)
{
    const auto lsb = _pressure_lsb[(size_t) channel - 1];
    // The stored low part is never reset, so later high parts keep using it. With a low part of 5
    // and a value of 64, the pressure is 5 + 64·128 = 8197 on the 14-bit scale.
    pressure (channel, lsb == no_lsb_received ? juce::MPEValue::from7BitInt (value) : juce::MPEValue::from14BitInt (lsb + (value << 7)));
}

void NoteTracker::_timbre_msb (int channel, int value)
{
    const auto lsb = _timbre_lsb[(size_t) channel - 1];
    timbre (channel, lsb == no_lsb_received ? juce::MPEValue::from7BitInt (value) : juce::MPEValue::from14BitInt (lsb + (value << 7)));
}

void NoteTracker::noteOn (int channel, int note_number, juce::MPEValue velocity)
{
    const juce::ScopedLock sl (_lock);
    _note_on (channel, note_number, velocity);
}

void NoteTracker::_note_on (int channel, int note_number, juce::MPEValue velocity)
{
    // Channels outside 1 to 16, notes outside 0 to 127 and channels of no zone are ignored.
    if (! juce::isPositiveAndBelow (channel - 1, 16) || ! juce::isPositiveAndBelow (note_number, 128))
        return;

    if (! _is_using (channel))
        return;

    // A second note on a channel starts neutral; the first takes what the channel last had.
    const bool first_on_channel = _last_played (channel) == nullptr;
    const auto initial = [&] (const Dimension& dimension) {
        if (! first_on_channel)
            return &dimension == &_pressure ? juce::MPEValue::minValue() : juce::MPEValue::centreValue();
        return dimension.last_received[(size_t) channel - 1];
    };
    juce::MPENote note (channel, note_number, velocity, initial (_pitchbend), initial (_pressure), initial (_timbre),
                        _sustained[(size_t) channel - 1] ? juce::MPENote::keyDownAndSustained : juce::MPENote::keyDown);
    // The total is set before any listener sees the note.
    _update_total_pitchbend (note);

    // The old entry is removed and reported released before the new one is added. That removal
    // keeps at most one entry per channel and key.
    if (auto* playing = _find (channel, note_number))
    {
        // A second note-on for a held key retriggers it.
        playing->keyState = juce::MPENote::off;
        playing->noteOffVelocity = note_off_velocity_unknown;
        const auto released = *playing;
        _remove ((int) (playing - _notes.data()));
        if (_listener != nullptr)
            _listener->noteReleased (released);
    }

    // One note per channel and key: there is always room.
    _notes[(size_t) _num_notes++] = note;
    if (_listener != nullptr)
        _listener->noteAdded (note);
}

void NoteTracker::noteOff (int channel, int note_number, juce::MPEValue velocity)
{
    const juce::ScopedLock sl (_lock);
    _note_off (channel, note_number, velocity);
}

// If the pedal holds the note, it becomes sustained and stays in the array; otherwise it turns off
// and is removed.
void NoteTracker::_note_off (int channel, int note_number, juce::MPEValue velocity)
{
    if (_num_notes == 0 || ! _is_using (channel))
        return;

    auto* note = _find (channel, note_number);
    if (note == nullptr)
        return;

    note->keyState = note->keyState == juce::MPENote::keyDownAndSustained ? juce::MPENote::sustained : juce::MPENote::off;
    note->noteOffVelocity = velocity;

    // No key down left on the channel: its expression starts afresh.
    if (_last_played (channel) == nullptr)
    {
        _pressure.last_received[(size_t) channel - 1] = juce::MPEValue::minValue();
        _pitchbend.last_received[(size_t) channel - 1] = juce::MPEValue::centreValue();
        _timbre.last_received[(size_t) channel - 1] = juce::MPEValue::centreValue();
    }

    // The note is copied before removal, because _remove shifts later entries over the pointer.
    const auto changed = *note;
    if (note->keyState == juce::MPENote::off)
    {
        _remove ((int) (note - _notes.data()));
        if (_listener != nullptr)
            _listener->noteReleased (changed);
    }
    else if (_listener != nullptr)
    {
        _listener->noteKeyStateChanged (changed);
    }
}

void NoteTracker::pitchbend (int channel, juce::MPEValue value)
{
    const juce::ScopedLock sl (_lock);
    _update (channel, _pitchbend, value);
}

void NoteTracker::pressure (int channel, juce::MPEValue value)
{
    const juce::ScopedLock sl (_lock);
    _update (channel, _pressure, value);
}

void NoteTracker::timbre (int channel, juce::MPEValue value)
{
    const juce::ScopedLock sl (_lock);
    _update (channel, _timbre, value);
}

// Every matching note takes the value whatever the tracking mode; only real changes are reported.
void NoteTracker::polyAftertouch (int channel, int note_number, juce::MPEValue value)
{
    const juce::ScopedLock sl (_lock);
    for (int i = _num_notes; --i >= 0;)
    {
        auto& note = _notes[(size_t) i];
        if (note.midiChannel == channel && note.initialNote == note_number && note.pressure != value)
        {
            note.pressure = value;
            _tell_dimension_changed (note, _pressure);
        }
    }
}

void NoteTracker::sustainPedal (int channel, bool is_down)
{
    const juce::ScopedLock sl (_lock);
    _sustain_or_sostenuto (channel, is_down, false);
}

void NoteTracker::sostenutoPedal (int channel, bool is_down)
{
    const juce::ScopedLock sl (_lock);
    _sustain_or_sostenuto (channel, is_down, true);
}

void NoteTracker::_sustain_or_sostenuto (int channel, bool is_down, bool is_sostenuto)
{
    // Pedals work per zone, from its master channel.
    if (! _is_master (channel))
        return;

    // _is_master has passed, so channel 1 means the lower zone and any other channel the upper
    // zone.
    const auto zone = channel == 1 ? _zones.getLowerZone() : _zones.getUpperZone();
    // The loop runs backwards so that _remove(i) shifting later entries never skips a note. Every
    // note of the zone is reported, changed or not.
    for (int i = _num_notes; --i >= 0;)
    {
        auto& note = _notes[(size_t) i];
        if (! zone.isUsing (note.midiChannel))
            continue;

        // With the pedal down, keyDown becomes keyDownAndSustained. On release, sustained turns
        // off and keyDownAndSustained returns to keyDown.
        if (note.keyState == juce::MPENote::keyDown && is_down)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && ! is_down)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && ! is_down)
            note.keyState = juce::MPENote::keyDown;

        const auto changed = note;
        if (changed.keyState == juce::MPENote::off)
        {
            _remove (i);
            if (_listener != nullptr)
                _listener->noteReleased (changed);
        }
        else if (_listener != nullptr)
        {
            _listener->noteKeyStateChanged (changed);
        }
    }

    // Sostenuto latches only notes already down; it never marks channels, so later notes start
    // unsustained.
    if (is_sostenuto)
        return;

    _sustained[(size_t) channel - 1] = is_down;
    // In the lower zone the member channels run upward from the first; in the upper zone they run
    // downward. For the initial layout this marks channels 1 and 2 to 16.
    if (zone.isLowerZone())
    {
        for (int c = zone.getFirstMemberChannel(); c <= zone.getLastMemberChannel(); ++c)
            _sustained[(size_t) c - 1] = is_down;
    }
    else
    {
        for (int c = zone.getFirstMemberChannel(); c >= zone.getLastMemberChannel(); --c)
            _sustained[(size_t) c - 1] = is_down;
    }
}

void NoteTracker::_reset_all_controllers (int channel)
{
    // Per zone, from its master channel.
    if (! _is_master (channel))
        return;

    // The last received expression values are left as they were.
    const auto zone = channel == 1 ? _zones.getLowerZone() : _zones.getUpperZone();
    for (int i = _num_notes; --i >= 0;)
    {
        auto& note = _notes[(size_t) i];
        if (! zone.isUsing (note.midiChannel))
            continue;
        note.keyState = juce::MPENote::off;
        note.noteOffVelocity = note_off_velocity_unknown;
        const auto released = note;
        _remove (i);
        if (_listener != nullptr)
            _listener->noteReleased (released);
    }
}

void NoteTracker::release_all_notes()
{
    const juce::ScopedLock sl (_lock);
    // The count shrinks before each callback, so a listener that reads the tracker sees only the
    // notes still held (the JUCE CriticalSection is re-entrant).
    for (int i = _num_notes; --i >= 0;)
    {
        auto released = _notes[(size_t) i];
        released.keyState = juce::MPENote::off;
        released.noteOffVelocity = note_off_velocity_unknown;
        _num_notes = i;
        if (_listener != nullptr)
            _listener->noteReleased (released);
    }
    _num_notes = 0;
}

int NoteTracker::get_num_held_notes() const noexcept
{
    const juce::ScopedLock sl (_lock);
    return _num_notes;
}

juce::MPENote NoteTracker::get_held_note (int index) const noexcept
{
    const juce::ScopedLock sl (_lock);
    // An index out of range gives a default MPENote.
    return juce::isPositiveAndBelow (index, _num_notes) ? _notes[(size_t) index] : juce::MPENote();
}

void NoteTracker::_update (int channel, Dimension& dimension, juce::MPEValue value)
{
    if (! juce::isPositiveAndBelow (channel - 1, 16))
        return;

    // The value is stored even when no note sounds, so the next first note on the channel takes
    // it.
    dimension.last_received[(size_t) channel - 1] = value;
    if (_num_notes == 0)
        return;

    if (_is_member (channel))
    {
        // allNotesOnChannel moves every note on the channel. The other modes pick one key-down
        // note through _tracked and do nothing if there is none.
        if (dimension.mode == allNotesOnChannel)
        {
            for (int i = _num_notes; --i >= 0;)
            {
                auto& note = _notes[(size_t) i];
                if (note.midiChannel == channel)
                    _update_note (note, dimension, value);
            }
        }
        else if (auto* note = _tracked (channel, dimension.mode))
        {
            _update_note (*note, dimension, value);
        }
    }
    else if (_is_master (channel))
    {
        _update_master (channel == 1, dimension, value);
    }
}

void NoteTracker::_update_master (bool is_lower_zone, Dimension& dimension, juce::MPEValue value)
{
    const auto zone = is_lower_zone ? _zones.getLowerZone() : _zones.getUpperZone();
    // An inactive zone ignores its master channel.
    if (! zone.isActive())
        return;

    for (int i = _num_notes; --i >= 0;)
    {
        auto& note = _notes[(size_t) i];
        if (! zone.isUsing (note.midiChannel))
            continue;

        // A master bend leaves each note's own bend alone. The total is recomputed from the master
        // value that _update just stored, and it is reported even when unchanged.
        if (&dimension == &_pitchbend)
        {
            // The master's bend adds to each note's own: only the total changes.
            _update_total_pitchbend (note);
            if (_listener != nullptr)
                _listener->notePitchbendChanged (note);
        }
        else if (note.*(dimension.value) != value)
        {
            note.*(dimension.value) = value;
            _tell_dimension_changed (note, dimension);
        }
    }
}

void NoteTracker::_update_note (juce::MPENote& note, Dimension& dimension, juce::MPEValue value)
{
    // An equal value changes nothing and sends no report.
    if (note.*(dimension.value) == value)
        return;
    note.*(dimension.value) = value;
    if (&dimension == &_pitchbend)
        _update_total_pitchbend (note);
    _tell_dimension_changed (note, dimension);
}

void NoteTracker::_tell_dimension_changed (const juce::MPENote& note, const Dimension& dimension)
{
    if (_listener == nullptr)
        return;
    if (&dimension == &_pressure)
        _listener->notePressureChanged (note);
    else if (&dimension == &_timbre)
        _listener->noteTimbreChanged (note);
    else
        _listener->notePitchbendChanged (note);
}

void NoteTracker::_update_total_pitchbend (juce::MPENote& note) const noexcept
{
    // The lower zone is checked first.
    auto zone = _zones.getLowerZone();
    if (! zone.isActive() || ! zone.isUsing (note.midiChannel))
    {
        const auto upper = _zones.getUpperZone();
        if (! upper.isActive() || ! upper.isUsing (note.midiChannel))
            return; // a note of no zone keeps its total
        zone = upper;
    }

    // The note's own bend counts only on a member channel. For example, a bend of +0.5 with a
    // per-note range of 48 gives 24 semitones; a master at -0.25 with a range of 2 gives -0.5; the
    // total is 23.5.
    const float own = zone.isUsingChannelAsMemberChannel (note.midiChannel) ? note.pitchbend.asSignedFloat() * (float) zone.perNotePitchbendRange : 0.0f;
    const float master = _pitchbend.last_received[(size_t) zone.getMasterChannel() - 1].asSignedFloat() * (float) zone.masterPitchbendRange;
    note.totalPitchbendInSemitones = own + master;
}

juce::MPENote* NoteTracker::_find (int channel, int note_number) noexcept
{
    for (int i = 0; i < _num_notes; ++i)
        if (_notes[(size_t) i].midiChannel == channel && _notes[(size_t) i].initialNote == note_number)
            return &_notes[(size_t) i];
    return nullptr;
}

juce::MPENote* NoteTracker::_last_played (int channel) noexcept
{
    // Notes are kept in play order, so scanning from the end finds the newest key still down.
    for (int i = _num_notes; --i >= 0;)
        if (_notes[(size_t) i].midiChannel == channel && is_key_down (_notes[(size_t) i]))
            return &_notes[(size_t) i];
    return nullptr;
}

juce::MPENote* NoteTracker::_tracked (int channel, TrackingMode mode) noexcept
{
    if (mode == lastNotePlayedOnChannel)
        return _last_played (channel);

    juce::MPENote* result = nullptr;
    for (int i = _num_notes; --i >= 0;)
    {
        auto& note = _notes[(size_t) i];
        if (note.midiChannel != channel || ! is_key_down (note))
            continue;
        // highestNoteOnChannel keeps the note with the largest initialNote among keys down;
        // lowestNoteOnChannel keeps the smallest.
        if (result == nullptr || (mode == highestNoteOnChannel ? note.initialNote > result->initialNote : note.initialNote < result->initialNote))
            result = &note;
    }
    return result;
}

void NoteTracker::_remove (int index) noexcept
{
    // Later entries shift down, keeping play order, which _last_played relies on.
    for (int i = index; i + 1 < _num_notes; ++i)
        _notes[(size_t) i] = _notes[(size_t) i + 1];
    --_num_notes;
}
} // namespace ormo
