#include "kick/RenderWorkers.h"

#include <thread>

namespace ormo
{
class RenderWorkers::Worker : public juce::Thread
{
public:
    explicit Worker (RenderWorkers& owner) : juce::Thread ("Kettrima render"), _owner (owner) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            wait (-1);

            if (threadShouldExit())
                break;

            // A wake-up without a new job (a notification left over from a job this
            // worker missed) just sleeps again.
            const auto generation = _owner._generation.load();
            if (generation == _seen)
                continue;

            _seen = generation;
            _owner._take_part();
        }
    }

private:
    RenderWorkers& _owner;
    unsigned _seen = 0;
};

RenderWorkers::RenderWorkers (int num_workers)
{
    for (int i = 0; i < num_workers; ++i)
    {
        auto worker = std::make_unique<Worker> (*this);
        if (! worker->startThread())
            break;
        _threads.push_back (std::move (worker));
    }
}

RenderWorkers::~RenderWorkers()
{
    // All are told first, so that they finish together rather than one after the other.
    for (auto& worker : _threads)
    {
        worker->signalThreadShouldExit();
        worker->notify();
    }

    for (auto& worker : _threads)
        worker->stopThread (10000);
}

int RenderWorkers::default_num_workers()
{
    return juce::jlimit (0, 3, juce::SystemStats::getNumCpus() - 1);
}

void RenderWorkers::_run (JobFunction function, void* context)
{
    _function = function;
    _context = context;
    _open.store (true);
    _generation.fetch_add (1);

    for (auto& worker : _threads)
        worker->notify();

    function (context, true);

    // A worker counts itself in before it looks whether the job is open, so once the job
    // is closed and nobody is inside, nobody will enter it any more.
    _open.store (false);

    for (int spins = 0; _inside.load() != 0; ++spins)
        if (spins > 100)
            std::this_thread::yield();
}

void RenderWorkers::_take_part()
{
    _inside.fetch_add (1);

    if (_open.load())
        _function (_context, false);

    _inside.fetch_sub (1);
}
} // namespace ormo
