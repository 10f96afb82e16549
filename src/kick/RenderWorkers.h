#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace ormo
{
/** A few threads that share the work of one kick render: started once by their owner,
    asleep between renders, stopped and joined when the owner goes: joined to their very
    end, so that the plug-in's code can be unloaded right after its instance is gone
    (the framework's threads are detached and still run a few instructions of it after
    they told their owner they stopped).

    `run` hands a job to every thread and also runs it on the calling thread; it returns
    as soon as the caller's own call returns, without waiting for workers still inside
    (one that napped, or one that woke late): they leave on their own once they see the
    job has nothing left. So a job is an object the owner keeps, one for each of
    `num_places`, and the one at a place is rewritten only after `vacate_next_place`
    returned that place: by then no worker is inside it any more. A job must be complete
    when the caller's own call returns, and must let a worker that comes later leave at
    once.

    Created, used and destroyed on one thread at a time (the render's), never on the
    audio thread. A worker takes part only in the run it was woken for, and only while
    the caller is inside it, so it never enters one run twice; it takes part in the next
    run once it left the last. */
class RenderWorkers
{
public:
    /** Runs whose jobs workers may still be leaving while the next one starts. */
    static constexpr int num_places = 2;

    /** Starts up to that many threads; fewer when the system refuses one. */
    explicit RenderWorkers (int num_workers);
    ~RenderWorkers();

    RenderWorkers (const RenderWorkers&) = delete;
    RenderWorkers& operator= (const RenderWorkers&) = delete;

    int get_num_workers() const noexcept { return (int) _threads.size(); }

    /** The place of the next run, once no worker is inside the job it held before
        (normally none is: that run ended two runs ago). */
    int vacate_next_place();

    /** Calls job (false) on every worker that wakes while the caller is inside and
        job (true) on the calling thread; returns when the caller's call has returned.
        `place` is what `vacate_next_place` just returned, and job stays alive and
        unchanged until that place is vacated again. */
    template <typename Job>
    void run (int place, Job& job)
    {
        _run (place, [] (void* context, bool caller) { (*static_cast<Job*> (context)) (caller); }, &job);
    }

    /** A sensible number of workers for this machine: one fewer than its cores, at most
        five. The ladder's thread needs about three others to keep up with it when the
        kick is busiest; two more leave room for a core taken by something else. */
    static int default_num_workers();

private:
    using JobFunction = void (*) (void*, bool);

    struct Worker;

    /** One run's job, and the workers inside it. */
    struct alignas (64) Place
    {
        JobFunction function = nullptr;
        void* context = nullptr;
        // The run that is open to workers (0: none).
        std::atomic<std::uint64_t> open { 0 };
        std::atomic<int> inside { 0 };
    };

    void _run (int place, JobFunction function, void* context);
    void _take_part (std::uint64_t generation);
    void _serve (Worker& worker);

    static int _place_of (std::uint64_t generation) noexcept { return (int) (generation % num_places); }

    std::vector<std::unique_ptr<Worker>> _threads;
    std::atomic<bool> _stopping { false };
    Place _places[num_places];
    // The last run handed out (0: none yet); 64 bits, so it never wraps round.
    std::atomic<std::uint64_t> _generation { 0 };
};
} // namespace ormo
