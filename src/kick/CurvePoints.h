#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ormo
{
/** One point of a time curve: seconds from the start of the kick and a value. */
struct CurvePoint
{
    float t = 0.0f;
    float v = 0.0f;
};

/** A curve's points in time order, as published to its readers. Never changed once
    published. */
using CurvePointArray = juce::Array<CurvePoint>;

/** The tree format of a curve's points. */
struct CurvePointIds
{
    static const juce::Identifier point; // "crv_pnt"
    static const juce::Identifier time;  // "t"
    static const juce::Identifier value; // "v"
};

/** Inserts a point by binary search on its time; a point lands behind an equal-time
    point that the search meets, not necessarily behind all of them. */
void insert_curve_point_sorted (CurvePointArray& points, CurvePoint point);

/** The time-sorted points of every child of a curve tree, in child order; a missing or
    non-finite "t" or "v" reads as 0. */
std::shared_ptr<CurvePointArray> make_sorted_curve_points (const juce::ValueTree& curve_tree);

/** A fixed-size snapshot of one curve (lead-in at 0 s, at most 100 entries, end entry
    at 1000 s) answering the curve's value at non-decreasing times. Building it and
    reading it allocate nothing, so the audio thread may do both. */
class CurveTimeIterator
{
public:
    static constexpr int max_entries = 100;
    static constexpr float end_time = 1000.0f;

    /** A missing array counts as empty. Allocates nothing. */
    CurveTimeIterator (const CurvePointArray* points, float offset, bool clamp) noexcept;

    CurveTimeIterator (const std::shared_ptr<const CurvePointArray>& points, float offset, bool clamp) noexcept
        : CurveTimeIterator (points.get(), offset, clamp)
    {
    }

    /** Back to the start, as newly built from the same points: the next time asked may be
        any. Allocates nothing. */
    void rewind() noexcept
    {
        _index = 0;
        _start = _entries[0];
        _end = _entries[1];
    }

    /** The value at a time not earlier than the last time asked. Allocates nothing. */
    float value_at (float seconds) noexcept;

    /** `value_at` for n non-decreasing times, the same values; runs of times within one
        segment are evaluated together. Allocates nothing. */
    void values_at (const float* seconds, float* out, int n) noexcept;

    int get_count() const noexcept { return _count; }
    const CurvePoint& get_entry (int i) const noexcept { return _entries[i]; }

    /** The index of the entry that starts the current segment. */
    int get_index() const noexcept { return _index; }

    /** Whether the last segment is reached: value_at then gives `end_value` whatever the
        time. Allocates nothing. */
    bool is_at_end() const noexcept { return _is_last_segment(); }
    float end_value() const noexcept { return _end.v; }

private:
    bool _is_last_segment() const noexcept { return _index + 2 >= _count; }

    CurvePoint _entries[max_entries];
    int _count = 0;
    CurvePoint _start;
    CurvePoint _end;
    int _index = 0;
};
} // namespace ormo
