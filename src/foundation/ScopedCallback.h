#pragma once

#include <functional>

namespace ormo
{
/** Calls its function when it goes out of scope, on every way out (exceptions too).
    An empty function does nothing. */
class ScopedCallback
{
public:
    explicit ScopedCallback (std::function<void()> fn) : _fn (std::move (fn)) {}

    ~ScopedCallback()
    {
        if (_fn)
            _fn();
        _fn = nullptr;
    }

    ScopedCallback (const ScopedCallback&) = delete;
    ScopedCallback& operator= (const ScopedCallback&) = delete;

private:
    std::function<void()> _fn;
};

/** The same guard under the name the state loader uses for lambdas. */
class ScopedLambda : public ScopedCallback
{
public:
    using ScopedCallback::ScopedCallback;
};
} // namespace ormo
