#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace ormo
{
/** A few threads that share the work of kick renders, asleep between runs. One set serves
    every render of the process: each renderer holds it through
    juce::SharedResourcePointer<RenderWorkers>, taken with its first render, so the threads
    start with the first render of the process and are stopped and joined when the last
    holder goes: joined to their very end, so that the plug-in's code can be unloaded right
    after its last instance is gone (the framework's threads are detached and still run a
    few instructions of it after they told their owner they stopped).

    A run takes the workers that are free, up to a limit, and goes on with fewer while
    others are busy with other runs, down to its calling thread alone. It calls the job on
    the calling thread and on each worker it took that wakes while the caller is inside,
    and returns as soon as the caller's own call returns, without waiting for workers
    still inside (one that napped, or one that woke late): they leave on their own once
    they see the job has nothing left, and only then are free for another run. So a job
    must be complete when the caller's own call returns, and must let a worker that comes
    later leave at once.

    Runs come from any thread, several at once; a run never waits for a worker or for
    another run, and a worker waits only for its next run. Never on the audio thread. */
class RenderWorkers
{
public:
    /** Runs of one owner whose jobs workers may still be leaving while the next one starts. */
    static constexpr int num_places = 2;

    /** One owner's runs (a renderer's): the jobs of its latest runs, one for each of
        `num_places`, and the workers inside them. Kept by a shared pointer that every
        worker taken for a run holds until it left it, so that the owner may go at any
        time: whatever the pointer keeps alive (an aliasing pointer can keep the owner's
        jobs with it) stays until the last worker left. A job at a place is rewritten only
        after `vacate_next_place` returned that place: by then no worker is inside it any
        more. Used by one thread at a time. */
    class Runs
    {
    public:
        /** The place of the next run, once no worker is inside the job it held before
            (normally none is: that run ended two runs ago). */
        int vacate_next_place();

    private:
        friend class RenderWorkers;

        using JobFunction = void (*) (void*, bool);

        /** One run's job, and the workers inside it. */
        struct alignas (64) Place
        {
            JobFunction function = nullptr;
            void* context = nullptr;
            // The run that is open to workers (0: none).
            std::atomic<std::uint64_t> open { 0 };
            std::atomic<int> inside { 0 };
        };

        void _take_part (std::uint64_t generation) noexcept;

        static int _place_of (std::uint64_t generation) noexcept { return (int) (generation % num_places); }

        Place _places[num_places];
        // The last run handed out (0: none yet), on the owner's thread; 64 bits, so it never wraps round.
        std::uint64_t _generation = 0;
    };

    /** The process's pool: as many threads as `default_num_workers`. */
    RenderWorkers();

    /** Starts up to that many threads; fewer when the system refuses one. */
    explicit RenderWorkers (int num_workers);
    ~RenderWorkers();

    RenderWorkers (const RenderWorkers&) = delete;
    RenderWorkers& operator= (const RenderWorkers&) = delete;

    int get_num_workers() const noexcept { return (int) _threads.size(); }

    /** The workers that no run holds at this moment. */
    int get_num_free_workers() const noexcept;

    /** Takes up to `max_workers` free workers for a run of `runs`; calls job (false) on
        each of them that wakes while the caller is inside and job (true) on the calling
        thread; returns the number of workers taken once the caller's call has returned.
        `place` is what `runs.vacate_next_place` just returned, and job stays alive and
        unchanged until that place is vacated again or the last holder of `runs` goes. */
    template <typename Job>
    int run (const std::shared_ptr<Runs>& runs, int place, Job& job, int max_workers = std::numeric_limits<int>::max())
    {
        return _run (
            runs, place, [] (void* context, bool caller) { (*static_cast<Job*> (context)) (caller); }, &job, max_workers);
    }

    /** A sensible number of workers for this machine: one fewer than its cores, at most
        five. The ladder's thread needs about three others to keep up with it when the
        kick is busiest; two more leave room for a core taken by something else. */
    static int default_num_workers();

private:
    struct Worker;

    int _run (const std::shared_ptr<Runs>& runs, int place, Runs::JobFunction function, void* context, int max_workers);
    void _serve (Worker& worker);

    std::vector<std::unique_ptr<Worker>> _threads;
    std::atomic<bool> _stopping { false };
};
} // namespace ormo
