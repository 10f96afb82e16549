#pragma once

#include "editor/ChooserDialogs.h"

#include <vector>

namespace ormo::test
{
/** A chooser that shows nothing: it records every request and waits until the test
    answers as the user would. */
class RecordingChooserDialogs : public ChooserDialogs
{
public:
    bool launch (const ChooserRequest& request, Callback on_chosen) override
    {
        if (is_showing())
            return false;
        requests.push_back (request);
        _pending = std::move (on_chosen);
        return true;
    }

    bool is_showing() const override { return static_cast<bool> (_pending); }

    /** Chooses the file or folder; a file without a path cancels. */
    void answer (const juce::File& chosen)
    {
        auto callback = std::move (_pending);
        _pending = nullptr;
        if (callback)
            callback (chosen);
    }

    void cancel() { answer ({}); }

    std::vector<ChooserRequest> requests;

private:
    Callback _pending;
};
} // namespace ormo::test
