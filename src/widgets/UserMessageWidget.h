#pragma once

#include "foundation/UserMessage.h"
#include "widgets/TextLabel.h"

#include <memory>

namespace ormo
{
/** The editor's message line: the current text of the processor's user-message
    channel, info texts in dialog_green and errors in dialog_red, until the channel
    replaces or clears it. Keeping the channel keeps its signal alive as long as
    the line. Message thread only. */
class UserMessageWidget : public TextLabel
{
public:
    explicit UserMessageWidget (PluginUi* ui);
    ~UserMessageWidget() override;

    /** Keeps the channel and shows every text it emits from now on, in place of
        any channel before. */
    void listen_to (std::shared_ptr<UserMessage> channel);

    /** Shows the message in its kind's colour; repaints even when the text stayed. */
    void on_user_message_changed (UserMessage::Msg msg);

    NamedColour info_clr { "dialog_green" };
    NamedColour error_clr { "dialog_red" };
    std::shared_ptr<UserMessage> _user_message;

    JUCE_DECLARE_NON_COPYABLE (UserMessageWidget)
};
} // namespace ormo
