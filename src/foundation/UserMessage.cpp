#include "foundation/UserMessage.h"

#include "foundation/MessageThread.h"

namespace ormo
{
UserMessage::UserMessage (int error_timeout_ms, int info_timeout_ms)
    : _impl (std::make_shared<UserMessageImpl>()),
      _error_timeout_ms (error_timeout_ms),
      _info_timeout_ms (info_timeout_ms)
{
}

void UserMessage::set_error_msg (juce::String text)
{
    _set (_impl, Msg { std::move (text), true }, _error_timeout_ms);
}

void UserMessage::set_info_msg (juce::String text)
{
    _set (_impl, Msg { std::move (text), false }, _info_timeout_ms);
}

void UserMessage::_set (std::shared_ptr<UserMessageImpl> impl, Msg msg, int timeout_ms)
{
    // A text can come from a host thread (a state block decoded there); slots,
    // listeners and timers belong to the message thread, so it moves there first.
    if (! MessageThread::check())
    {
        juce::MessageManager::callAsync ([impl, msg, timeout_ms] { _set (impl, msg, timeout_ms); });
        return;
    }

    if (msg.is_error)
    {
        impl->error_text = msg.text;
        impl->signal.emit (msg);
    }
    else
    {
        impl->info_text = msg.text;
        if (impl->error_text.isEmpty())
            impl->signal.emit (msg);
    }

    juce::Timer::callAfterDelay (timeout_ms, [impl, msg] { _on_msg_timeout (impl, msg); });
}

void UserMessage::_on_msg_timeout (const std::shared_ptr<UserMessageImpl>& impl, const Msg& msg)
{
    // Clears the slot whatever it holds by now; a newer text of the same kind goes too.
    if (msg.is_error)
        impl->error_text = {};
    else
        impl->info_text = {};
    impl->signal.emit (Msg { impl->info_text, false });
}
} // namespace ormo
