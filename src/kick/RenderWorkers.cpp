#include "kick/RenderWorkers.h"

#include <system_error>

namespace ormo
{
struct RenderWorkers::Worker
{
    juce::WaitableEvent wake;
    std::uint64_t seen = 0;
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

int RenderWorkers::vacate_next_place()
{
    const auto place = _place_of (_generation.load() + 1);

    // A worker counts itself in before it looks whether the job is open, and the job was
    // closed when its run returned: once nobody is inside, nobody will enter it any more.
    for (int spins = 0; _places[place].inside.load() != 0; ++spins)
        if (spins > 100)
            std::this_thread::yield();

    return place;
}

void RenderWorkers::_run (int place_index, JobFunction function, void* context)
{
    const auto generation = _generation.load() + 1;
    jassert (place_index == _place_of (generation));
    auto& place = _places[place_index];

    // Opened before it is announced: a worker that reads the new number finds the run
    // open, so every worker woken for a run takes part in it while the caller is inside.
    place.function = function;
    place.context = context;
    place.open.store (generation);
    _generation.store (generation);

    for (auto& worker : _threads)
        worker->wake.signal();

    function (context, true);

    // Workers still inside leave by themselves; this place's job stays as it is until
    // they did (see vacate_next_place).
    place.open.store (0);
}

void RenderWorkers::_take_part (std::uint64_t generation)
{
    auto& place = _places[_place_of (generation)];
    place.inside.fetch_add (1);

    // A worker that read the number of an earlier run and was held up until that run
    // closed stays out: it takes part in the next run once it wakes for it.
    if (place.open.load() == generation)
        place.function (place.context, false);

    place.inside.fetch_sub (1);
}
} // namespace ormo
