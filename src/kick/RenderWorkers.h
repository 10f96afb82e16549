#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ormo
{
/** A few threads that share the work of one kick render: started once by their owner,
    asleep between renders, stopped and joined when the owner goes: joined to their very
    end, so that the plug-in's code can be unloaded right after its instance is gone
    (the framework's threads are detached and still run a few instructions of it after
    they told their owner they stopped). `run` hands the same
    job to every thread and also runs it on the calling thread; it returns once no
    thread is inside the job any more, so the job may live on the caller's stack.

    Created, used and destroyed on one thread at a time (the render's), never on the
    audio thread. A worker that wakes late finds the job closed and sleeps again, so a
    job must be complete when the caller's own call returns; it takes part only in the
    run it was woken for, so it never enters one run twice. */
class RenderWorkers
{
public:
    /** Starts up to that many threads; fewer when the system refuses one. */
    explicit RenderWorkers (int num_workers);
    ~RenderWorkers();

    RenderWorkers (const RenderWorkers&) = delete;
    RenderWorkers& operator= (const RenderWorkers&) = delete;

    int get_num_workers() const noexcept { return (int) _threads.size(); }

    /** Calls job (false) on every worker that wakes while the caller is inside and
        job (true) on the calling thread; returns when all have returned. */
    template <typename Job>
    void run (Job& job)
    {
        _run ([] (void* context, bool caller) { (*static_cast<Job*> (context)) (caller); }, &job);
    }

    /** A sensible number of workers for this machine: one fewer than its cores, at most
        five. The ladder's thread needs about three others to keep up with it when the
        kick is busiest; two more leave room for a core taken by something else. */
    static int default_num_workers();

private:
    using JobFunction = void (*) (void*, bool);

    struct Worker;

    void _run (JobFunction function, void* context);
    void _take_part (unsigned generation);
    void _serve (Worker& worker);

    std::vector<std::unique_ptr<Worker>> _threads;
    std::atomic<bool> _stopping { false };
    JobFunction _function = nullptr;
    void* _context = nullptr;
    // The run that is open to workers (0: none), and the last run handed out.
    std::atomic<unsigned> _open { 0 };
    std::atomic<int> _inside { 0 };
    std::atomic<unsigned> _generation { 0 };
};
} // namespace ormo
