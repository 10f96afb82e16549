#pragma once

#include "foundation/LockWithCounter.h"
#include "foundation/RealTimePtr.h"
#include "foundation/Receiver.h"
#include "foundation/Signal.h"
#include "foundation/ValueTreeSignals.h"
#include "kick/CurvePoints.h"
#include "state/OrmoUndoManager.h"
#include "state/TheState.h"

#include <array>
#include <memory>

namespace ormo
{
/** One time curve of the kick as a part of the state tree: its points in the tree
    in the order they were added, and a time-sorted copy republished whole after
    every change for the render, the curve modulation source and the editor.

    The tree, the signals and the republishing live on the message thread; readers
    on the audio thread take the sorted copy with `sorted_points.get_current()`. */
class VornCurve : public TheState::Part,
                  public Receiver
{
public:
    using Point = CurvePoint;
    using PointArray = CurvePointArray;
    using TimeIterator = CurveTimeIterator;

    static inline const juce::Identifier& VORN_CURVE_POINT_ID = CurvePointIds::point;
    static inline const juce::Identifier& VORN_CURVE_TIME_ID = CurvePointIds::time;
    static inline const juce::Identifier& VORN_CURVE_VALUE_ID = CurvePointIds::value;

    /** One of the six curves: its tree type, the id of its amount parameter and the
        name the editor shows. */
    struct Kind
    {
        const char* type;
        const char* param_id;
        const char* display_name;
    };

    /** The six curves in the order the model makes them and the render reads them
        (gain, glue, pitch, cutoff, resonance, drive). */
    static constexpr std::array<Kind, 6> kinds { {
        { "Gain_Curve", "crv_gain", "Gain" },
        { "Sat_Curve", "crv_sat", "Glue" },
        { "Pitch_Curve", "crv_pitch", "Pitch" },
        { "Cutoff_Curve", "crv_cutoff", "Cutoff" },
        { "Reso_Curve", "crv_reso", "Resonance" },
        { "Dirt_Curve", "crv_dirt", "Vorn" },
    } };

    /** Index into `kinds` of a curve type or amount parameter id; -1 for any other text. */
    static int index_of_kind (const juce::String& type_or_param_id);

    /** A curve without points of the given tree type; publishes its empty sorted copy. */
    VornCurve (const juce::Identifier& tree_type,
               const juce::String& display_name,
               OrmoUndoManager* undo_manager,
               std::shared_ptr<LockWithCounter> state_lock);
    ~VornCurve() override;

    juce::ValueTree get_value_tree() const override { return value_tree; }

    /** Accepts exactly a tree of this curve's type; its points are taken as they are. */
    bool sanitize (juce::ValueTree loaded) override;

    /** A loaded curve holding more than `max_elements` trees (its points and anything
        inside them) is refused with the whole load. */
    juce::String oversize_reason (const juce::ValueTree& loaded) const override;

    /** A state load republishes the sorted points once, at its end. */
    void before_setting_state() override;
    void state_has_been_set() override;

    /** Ten times the points the render reads (`CurveTimeIterator::max_entries`). */
    static constexpr int max_elements = 10 * CurveTimeIterator::max_entries;

    void on_property_changed (juce::ValueTree& tree, const juce::Identifier& property);
    void on_child_added (juce::ValueTree& parent, juce::ValueTree& child);
    void on_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index);

    /** Rebuilds the sorted copy from the tree and publishes it. Message thread. */
    void _update_sorted_array();

    /** The number of points in the newest sorted copy. Message thread. */
    int get_num_points() const;

    /** The n-th point of the newest sorted copy in time order; (0, 0) outside it. Message thread. */
    Point get_nth_point_sorted (int n) const;

    juce::ValueTree value_tree;
    const juce::Identifier curve_type;
    const juce::String display_name;
    OrmoUndoManager* const undo_manager;
    std::shared_ptr<LockWithCounter> state_lock;
    ValueTreeSignals tree_signals;
    int points_version = -1;
    Signal<> _on_points_changed;
    RealTimePtr<PointArray> sorted_points;

private:
    /** Republishes now, or at the end of a running state load. */
    void _points_changed();

    bool _setting_state = false;
    bool _changed_while_setting_state = false;
};
} // namespace ormo
