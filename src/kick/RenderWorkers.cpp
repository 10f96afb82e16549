#include "kick/RenderWorkers.h"

#include <system_error>

namespace ormo
{
struct RenderWorkers::Worker
{
    juce::WaitableEvent wake;
    unsigned seen = 0;
    std::thread thread;
};

RenderWorkers::RenderWorkers (int num_workers)
{
    for (int i = 0; i < num_workers; ++i)
    {
        auto worker = std::make_unique<Worker>();

        try
        {
            worker->thread = std::thread ([this, w = worker.get()] { _serve (*w); });
        }
        catch (const std::system_error&)
        {
            break; // the system refuses more threads: the render works with those it has
        }

        _threads.push_back (std::move (worker));
    }
}

RenderWorkers::~RenderWorkers()
{
    // All are told first, so that they finish together rather than one after the other.
    _stopping.store (true);

    for (auto& worker : _threads)
        worker->wake.signal();

    for (auto& worker : _threads)
        worker->thread.join();
}

int RenderWorkers::default_num_workers()
{
    return juce::jlimit (0, 5, juce::SystemStats::getNumCpus() - 1);
}

void RenderWorkers::_serve (Worker& worker)
{
    juce::Thread::setCurrentThreadName ("Kettrima render");

    for (;;)
    {
        worker.wake.wait (-1);

        if (_stopping.load())
            return;

        // A wake-up without a new job (a signal left over from a job this worker missed)
        // just sleeps again.
        const auto generation = _generation.load();
        if (generation == worker.seen)
            continue;

        worker.seen = generation;
        _take_part (generation);
    }
}

void RenderWorkers::_run (JobFunction function, void* context)
{
    // 0 stands for no open run, so the count skips it when it wraps round.
    auto generation = _generation.load() + 1;
    if (generation == 0)
        generation = 1;

    // Opened before it is announced: a worker that reads the new number finds the run
    // open, so every worker woken for a run takes part in it while the caller is inside.
    _function = function;
    _context = context;
    _open.store (generation);
    _generation.store (generation);

    for (auto& worker : _threads)
        worker->wake.signal();

    function (context, true);

    // A worker counts itself in before it looks whether the job is open, so once the job
    // is closed and nobody is inside, nobody will enter it any more.
    _open.store (0);

    for (int spins = 0; _inside.load() != 0; ++spins)
        if (spins > 100)
            std::this_thread::yield();
}

void RenderWorkers::_take_part (unsigned generation)
{
    _inside.fetch_add (1);

    // A worker that read the number of an earlier run and was held up until this one
    // opened stays out: it takes part in this run once it wakes for it.
    if (_open.load() == generation)
        _function (_context, false);

    _inside.fetch_sub (1);
}
} // namespace ormo
