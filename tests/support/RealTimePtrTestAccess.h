#pragma once

#include "foundation/RealTimePtr.h"

namespace ormo
{
/** Lets a test hold a hand-over's spin flag as a writer would. */
struct RealTimePtrTestAccess
{
    template <typename T>
    static juce::SpinLock& flag (RealTimePtr<T>& p)
    {
        return p._flag;
    }
};
} // namespace ormo
