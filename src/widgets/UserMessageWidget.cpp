#include "widgets/UserMessageWidget.h"

namespace ormo
{
UserMessageWidget::UserMessageWidget (PluginUi* ui) : TextLabel (ui, {}) {}

UserMessageWidget::~UserMessageWidget()
{
    unlink_from_all();
    _user_message.reset();
}

void UserMessageWidget::listen_to (std::shared_ptr<UserMessage> channel)
{
    jassert (channel != nullptr);
    // The line listens to nothing else: a second channel replaces the first.
    unlink_from_all();
    _user_message = std::move (channel);
    _user_message->get_signal().connect (this, &UserMessageWidget::on_user_message_changed);
}

void UserMessageWidget::on_user_message_changed (UserMessage::Msg msg)
{
    text_clr = msg.is_error ? error_clr : info_clr;
    set_text (msg.text);
    repaint();
}
} // namespace ormo
