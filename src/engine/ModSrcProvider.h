#pragma once

#include "foundation/Atom.h"
#include "foundation/Logging.h"
#include "foundation/RealTimePtr.h"
#include "foundation/Receiver.h"
#include "state/IModSrc.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ormo
{
/** The live modulation sources of one instance, handed to the audio thread as
    immutable lists (the audio thread takes the newest with one try and never
    waits), and the running count of samples the synthesiser rendered. */
class ModSrcProvider : public Receiver,
                       private Logging
{
public:
    using SourceList = juce::Array<std::shared_ptr<IModSrc>>;

    explicit ModSrcProvider (int instance);
    ~ModSrcProvider() override;

    /** Registers the source with the sample counter and publishes the list with it
        appended. An empty pointer is logged and skipped. Message thread. */
    void add_mod_src (std::shared_ptr<IModSrc> source);

    /** Publishes the list without the first source of that uuid; false when none
        has it (nothing is published then). before_remove is not called. Message thread. */
    bool remove_mod_src (const juce::String& uuid);

    /** Until the matching end_batch, additions and removals change one unpublished list,
        which `get_newest` already gives; end_batch publishes it once. Nests. Message thread. */
    void begin_batch();
    void end_batch();

    /** The newest list, with the changes of a running batch. Message thread. */
    std::shared_ptr<const SourceList> get_newest() const;

    /** Audio thread (or the thread that prepares playback, while no block renders): fn on
        every live source in list order, the list taken without a shared copy. A walk
        started inside a walk goes over the same list, so no list is let go while it is
        walked. No allocation, lock, emission; frees nothing. */
    template <typename Fn>
    void for_each_source (Fn&& fn) noexcept
    {
        auto* const outer = _walked;
        auto* const list = outer != nullptr ? outer : mod_srcs.get_current_raw();
        if (list == nullptr)
            return;
        _walked = list;
        for (const auto& source : *list)
            fn (*source);
        _walked = outer;
    }

    /** Audio thread: pass the event to every live source in list order.
        No allocation, lock, emission; frees nothing. */
    void on_note_stopped (Voice* voice) noexcept;
    // Called for every voice in every sub-block: only the sources with such hooks, and the
    // list taken without a shared copy (no source hook takes the list again while it is walked).
    void on_render_subblock_start (Voice* voice, int num_samples) noexcept
    {
        for (const auto& source : *voice_subblock_srcs.get_current_raw())
            source->on_render_subblock_start (voice, num_samples);
    }

    void on_render_subblock_end (Voice* voice, int num_samples) noexcept
    {
        for (const auto& source : *voice_subblock_srcs.get_current_raw())
            source->on_render_subblock_end (voice, num_samples);
    }

    RealTimePtr<SourceList> mod_srcs;
    /** Published with every list, after it: its sources that have per-voice sub-block
        hooks, which the audio thread calls for every voice in every sub-block. */
    RealTimePtr<SourceList> voice_subblock_srcs;
    Atom<long long> sample_counter { 0 };

private:
    void _publish (std::shared_ptr<SourceList> list);
    /** The list to change: the batch's copy, or a new copy that the caller publishes. */
    std::shared_ptr<SourceList> _list_to_change();
    void _changed (const std::shared_ptr<SourceList>& list);

    std::shared_ptr<SourceList> _batch_list;
    int _batch_depth = 0;
    // The list being walked by for_each_source; audio thread only.
    SourceList* _walked = nullptr;
};
} // namespace ormo
