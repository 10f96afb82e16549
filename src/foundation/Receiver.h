#pragma once

#include "foundation/Linkable.h"

namespace ormo
{
/** The listening end of connections. Every class that listens to a signal
    derives from it; a juce::WeakReference<Receiver> tells whether it still exists. */
class Receiver : public Linkable
{
public:
    Receiver() = default;
    ~Receiver() override;

    void unlink_from_all() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (Receiver)
};
} // namespace ormo
