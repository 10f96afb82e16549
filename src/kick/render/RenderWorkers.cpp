#include "kick/render/RenderWorkers.h"

#include <system_error>

namespace ormo
{
struct RenderWorkers::Worker
{
    juce::WaitableEvent wake;
    // Cleared by the run that takes the worker, set again by the worker once it left that run.
    std::atomic<bool> free { true };
    // The run it was taken for: written by the run that took it before the wake-up,
    // released by the worker before it is free again.
    std::shared_ptr<Runs> runs;
    std::uint64_t generation = 0;
    std::thread thread;
};

RenderWorkers::RenderWorkers()
    : RenderWorkers (default_num_workers())
{
}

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
            break; // the system refuses more threads: the renders work with those there are
        }

        _threads.push_back (std::move (worker));
    }
}

RenderWorkers::~RenderWorkers()
{
    // Nobody runs any more. All are told first, so that they finish together rather than
    // one after the other; one still asleep after a run that took it leaves that run first.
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

int RenderWorkers::get_num_free_workers() const noexcept
{
    int free = 0;

    for (auto& worker : _threads)
        free += worker->free.load() ? 1 : 0;

    return free;
}

void RenderWorkers::_serve (Worker& worker)
{
    juce::Thread::setCurrentThreadName ("Kettrima render");

    for (;;)
    {
        worker.wake.wait (-1);

        // Each wake-up but the last one comes from the run that took the worker.
        if (worker.runs != nullptr)
        {
            worker.runs->_take_part (worker.generation);
            worker.runs.reset();
            worker.free.store (true);
        }

        if (_stopping.load())
            return;
    }
}

int RenderWorkers::_run (const std::shared_ptr<Runs>& runs, int place_index, Runs::JobFunction function, void* context,
                         int max_workers)
{
    const auto generation = runs->_generation + 1;
    jassert (place_index == Runs::_place_of (generation));
    auto& place = runs->_places[place_index];

    // Opened before any worker is taken: every worker taken for this run that wakes while
    // the caller is inside takes part in it.
    place.function = function;
    place.context = context;
    place.open.store (generation);
    runs->_generation = generation;

    int taken = 0;

    for (auto& worker : _threads)
    {
        if (taken >= max_workers)
            break;

        bool free = true;
        if (! worker->free.compare_exchange_strong (free, false))
            continue; // busy with another run, or still leaving one

        worker->runs = runs;
        worker->generation = generation;
        worker->wake.signal();
        ++taken;
    }

    function (context, true);

    // Workers still inside leave by themselves; this place's job stays as it is until
    // they did (see vacate_next_place).
    place.open.store (0);
    return taken;
}

int RenderWorkers::Runs::vacate_next_place()
{
    const auto place = _place_of (_generation + 1);

    // A worker counts itself in before it looks whether the job is open, and the job was
    // closed when its run returned: once nobody is inside, nobody will enter it any more.
    for (int spins = 0; _places[place].inside.load() != 0; ++spins)
        if (spins > 100)
            std::this_thread::yield();

    return place;
}

void RenderWorkers::Runs::_take_part (std::uint64_t generation) noexcept
{
    auto& place = _places[_place_of (generation)];
    place.inside.fetch_add (1);

    // A worker that woke only after its run closed stays out.
    if (place.open.load() == generation)
        place.function (place.context, false);

    place.inside.fetch_sub (1);
}
} // namespace ormo
