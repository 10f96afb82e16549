/*
 * Reads a curve's points from a state tree into a time-sorted array, placing each one with
 * insert_curve_point_sorted. CurveTimeIterator copies such an array once, adds a lead-in at 0 s
 * and an end entry at 1000 s, and applies offset and clamp. It then walks its segments forward on
 * each query, so times must not go back unless rewind is called.
 */
#include "kick/CurvePoints.h"

#include <algorithm>
#include <cmath>

namespace ormo
{
const juce::Identifier CurvePointIds::point { "crv_pnt" };
const juce::Identifier CurvePointIds::time { "t" };
const juce::Identifier CurvePointIds::value { "v" };

namespace
{
    // Narrows to float before the test, so a finite double beyond float range, such as 1e40,
    // becomes infinity and then 0.
    float finite_or_zero (double value) noexcept
    {
        const auto f = (float) value;
        return std::isfinite (f) ? f : 0.0f;
    }

    float limit_pm1 (float v) noexcept { return juce::jlimit (-1.0f, 1.0f, v); }
} // namespace

void insert_curve_point_sorted (CurvePointArray& points, CurvePoint point)
{
    int lo = 0;
    int hi = points.size();

    while (lo < hi)
    {
        // An equal time met at lo ends the search: the point goes right after it, ahead of any
        // later equal ones.
        if (points.getReference (lo).t == point.t)
        {
            points.insert (lo + 1, point);
            return;
        }

        const auto mid = (lo + hi) / 2;

        // Here hi is lo + 1, one candidate left. With times {0, 1, 2} and t = 1.5 the search
        // narrows to lo 1, hi 2 and inserts at 2.
        if (mid == lo)
        {
            points.insert (points.getReference (lo).t <= point.t ? lo + 1 : lo, point);
            return;
        }

        if (points.getReference (mid).t <= point.t)
            lo = mid;
        else
            hi = mid;
    }

    // Reached only for an empty array, since a search over a non-empty array always ends in one of
    // the returns above.
    points.insert (lo, point);
}

std::shared_ptr<CurvePointArray> make_sorted_curve_points (const juce::ValueTree& curve_tree)
{
    auto points = std::make_shared<CurvePointArray>();
    points->ensureStorageAllocated (curve_tree.getNumChildren());

    // Children are taken whatever their type.
    for (const auto& child : curve_tree)
    {
        // Patches and host states may hold anything; what is not a finite number reads as 0.
        const auto t = finite_or_zero ((double) child.getProperty (CurvePointIds::time, 0.0));
        const auto v = finite_or_zero ((double) child.getProperty (CurvePointIds::value, 0.0));
        insert_curve_point_sorted (*points, { t, v });
    }

    return points;
}

CurveTimeIterator::CurveTimeIterator (const CurvePointArray* points, float offset, bool clamp) noexcept
{
    const auto n = points != nullptr ? points->size() : 0;

    if (n == 0)
    {
        _entries[0] = { 0.0f, 0.0f };
        _entries[1] = { end_time, 0.0f };
        _count = 2;
    }
    else
    {
        const auto* data = points->begin();

        // The lead-in carries the first point's value limited to ±1; copied points keep their own
        // values unlimited.
        if (data[0].t > 0.0f)
            _entries[_count++] = { 0.0f, limit_pm1 (data[0].v) };

        // With a lead-in only 99 points fit; any later points are dropped.
        for (int i = 0; i < n && _count < max_entries; ++i)
            _entries[_count++] = data[i];

        // Added only when room is left; when all 100 entries are full, the last copied point ends
        // the curve.
        if (_count < max_entries)
            _entries[_count++] = { end_time, limit_pm1 (data[n - 1].v) };
    }

    if (! std::isfinite (offset))
        offset = 0.0f;

    // The offset shifts every entry, lead-in and end included, before the optional clamp to 0..1.
    for (int i = 0; i < _count; ++i)
    {
        auto v = _entries[i].v + offset;

        if (clamp)
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);

        _entries[i].v = v;
    }

    // At least two entries exist here in every case, so entry 1 is always valid.
    _start = _entries[0];
    _end = _entries[1];
    _index = 0;
}

float CurveTimeIterator::value_at (float x) noexcept
{
    // On the final segment the answer is its end value, without interpolation.
    if (_is_last_segment())
        return _end.v;

    while (_end.t < x && ! _is_last_segment())
    {
        ++_index;
        _start = _entries[_index];
        _end = _entries[_index + 1];
    }

    // Equal times make a jump: such a segment has no length and is passed over.
    while (_start.t == _end.t && ! _is_last_segment())
    {
        ++_index;
        _start = _entries[_index];
        _end = _entries[_index + 1];
    }

    if (_is_last_segment() && (x > _end.t || _start.t == _end.t))
        return _end.v;

    // Two distinct times may still be closer than a normal float, and a render flushes
    // such a difference to 0: that is a jump, never a division by 0.
    const auto dt = _end.t - _start.t;

    if (! (dt > 0.0f))
        return _end.v;

    // Example: the segment (0.1 s, 0.2) to (0.3 s, 0.6) at x = 0.2 gives 0.2 + 0.1 · 0.4 / 0.2 =
    // 0.4.
    return _start.v + (x - _start.t) * (_end.v - _start.v) / dt;
}

void CurveTimeIterator::values_at (const float* x, float* out, int n) noexcept
{
    int i = 0;

    while (i < n)
    {
        if (_is_last_segment())
        {
            for (; i < n; ++i)
                out[i] = _end.v;
            return;
        }

        if (_end.t - _start.t > 0.0f && x[i] <= _end.t)
        {
            // Inside the current segment value_at neither moves nor stops early: the same
            // expression for the whole run.
            // The times only grow: the run ends at the first one past the segment.
            const auto end = (int) (std::upper_bound (x + i + 1, x + n, _end.t) - x);

            const auto a_t = _start.t;
            const auto a_v = _start.v;
            const auto dv = _end.v - _start.v;
            const auto dt = _end.t - _start.t;

            if (dv == 0.0f)
            {
                for (; i < end; ++i)
                    out[i] = a_v;
            }
            else
            {
                for (; i < end; ++i)
                    out[i] = a_v + (x[i] - a_t) * dv / dt;
            }

            continue;
        }

        // A zero-length segment or a time past the segment goes through value_at, which advances;
        // the next pass may then take the fast run again.
        out[i] = value_at (x[i]);
        ++i;
    }
}
} // namespace ormo
