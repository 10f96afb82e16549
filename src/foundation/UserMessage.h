#pragma once

#include "foundation/Signal.h"

#include <memory>

namespace ormo
{
/** The per-instance channel of short info and error texts for the editor.
    Every text clears its kind's slot when its own time-out passes. */
class UserMessage
{
public:
    struct Msg
    {
        juce::String text;
        bool is_error = false;
    };

    struct UserMessageImpl
    {
        juce::String info_text;
        juce::String error_text;
        Signal<Msg> signal;
    };

    UserMessage (int error_timeout_ms, int info_timeout_ms);

    /** Shows an error text at once; cleared after the error time-out. */
    void set_error_msg (juce::String text);

    /** Shows an info text unless an error text stands; cleared after the info time-out. */
    void set_info_msg (juce::String text);

    /** The signal every text to show is emitted on (message thread). */
    Signal<Msg>& get_signal() noexcept { return _impl->signal; }

    const juce::String& get_info_text() const noexcept { return _impl->info_text; }
    const juce::String& get_error_text() const noexcept { return _impl->error_text; }

    static void _on_msg_timeout (const std::shared_ptr<UserMessageImpl>& impl, const Msg& msg);

private:
    static void _set (std::shared_ptr<UserMessageImpl> impl, Msg msg, int timeout_ms);

    std::shared_ptr<UserMessageImpl> _impl;
    int _error_timeout_ms;
    int _info_timeout_ms;
};
} // namespace ormo
