/*
 * Checks UserMessage, which emits Msg values (a text and an error flag) through its signal and
 * clears each text again after a timeout of its kind. As the cases show, the first constructor
 * argument sets the error timeout and the second the info timeout. An error hides a standing info
 * text until the error expires, and every timeout emits an empty info message, even while the
 * other kind still stands. Texts set on the message thread are emitted at once; texts set
 * elsewhere arrive later on the message thread. Line records what is shown and where, and
 * test::run_message_loop_until drives the timers.
 */
#include "foundation/UserMessage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ormo;

namespace
{
// Time-outs shortened to keep the tests quick; the rules are the same as at 10 s.
constexpr int timeout_ms = 200;

// Records every emitted message and whether each one arrived on the message thread.
struct Line : Receiver
{
    std::vector<std::pair<juce::String, bool>> shown;
    bool all_on_message_thread = true;
    void connect_to (UserMessage& channel)
    {
        channel.get_signal().connect (this, [this] (UserMessage::Msg m) {
            shown.emplace_back (m.text, m.is_error);
            // Stays true only if every call came on the message thread.
            all_on_message_thread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
    }
};

using Shown = std::vector<std::pair<juce::String, bool>>;
} // namespace

TEST (UserMessage, InfoShownThenEmptiedAfterTimeout)
{
    UserMessage channel (timeout_ms, timeout_ms);
    Line line;
    line.connect_to (channel);
    channel.set_info_msg ("Saved");
    // Set on the message thread, the text is emitted at once, before any loop runs.
    EXPECT_EQ (line.shown, (Shown { { "Saved", false } }));
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 2; }, 2000));
    EXPECT_EQ (line.shown.back(), std::make_pair (juce::String(), false));
    EXPECT_TRUE (channel.get_info_text().isEmpty());
}

TEST (UserMessage, InfoWaitsBehindErrorAndShowsWhenErrorTimesOut)
{
    // The error expires after 200 ms and the info after 400 ms.
    UserMessage channel (timeout_ms, timeout_ms * 2);
    Line line;
    line.connect_to (channel);
    channel.set_error_msg ("Can't load - invalid format!");
    channel.set_info_msg ("info");
    EXPECT_EQ (line.shown, (Shown { { "Can't load - invalid format!", true } }));

    // Error times out: the standing info text is shown.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 2; }, 2000));
    EXPECT_EQ (line.shown[1], std::make_pair (juce::String ("info"), false));
    // Info times out later: empty.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 3; }, 2000));
    EXPECT_EQ (line.shown[2], std::make_pair (juce::String(), false));
}

TEST (UserMessage, InfoTimeoutEmptiesLineWhileErrorStands)
{
    // The error expires after 600 ms and the info after 200 ms, so the info timeout comes first.
    UserMessage channel (timeout_ms * 3, timeout_ms);
    Line line;
    line.connect_to (channel);
    channel.set_info_msg ("info");
    channel.set_error_msg ("error");
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 3; }, 2000));
    // The expiring info text empties the line although the error text is still held.
    EXPECT_EQ (line.shown[2], std::make_pair (juce::String(), false));
    EXPECT_EQ (channel.get_error_text(), "error");
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 4; }, 3000));
    EXPECT_EQ (line.shown[3], std::make_pair (juce::String(), false));
    EXPECT_TRUE (channel.get_error_text().isEmpty());
}

TEST (UserMessage, OlderTimeoutClearsNewerTextOfSameKind)
{
    UserMessage channel (timeout_ms, timeout_ms * 2);
    Line line;
    line.connect_to (channel);
    channel.set_info_msg ("first");
    // Lets 200 ms of loop run, so the two texts are set at different times.
    test::run_message_loop_for (timeout_ms);
    channel.set_info_msg ("second");
    // The first text's timeout clears the slot although it holds "second" by then. The
    // waits are long only for loaded machines; they end as soon as the texts arrive.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 3; }, 10000));
    EXPECT_EQ (line.shown[2], std::make_pair (juce::String(), false));
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 4; }, 10000));
    EXPECT_EQ (line.shown[3], std::make_pair (juce::String(), false));
}

TEST (UserMessage, TextFromHostThreadArrivesOnMessageThread)
{
    UserMessage channel (timeout_ms, timeout_ms);
    Line line;
    line.connect_to (channel);
    std::thread ([&] { channel.set_error_msg ("Can't load - invalid format!"); }).join();
    // Set from another thread, nothing is emitted until the message loop runs.
    EXPECT_TRUE (line.shown.empty());
    EXPECT_TRUE (test::run_message_loop_until ([&] { return ! line.shown.empty(); }, 2000));
    EXPECT_EQ (line.shown[0], std::make_pair (juce::String ("Can't load - invalid format!"), true));
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 2; }, 2000));
    // Both the error and its later clearing reached Line on the message thread.
    EXPECT_TRUE (line.all_on_message_thread);
}

TEST (UserMessage, PendingTimeoutOutlivesTheChannel)
{
    Line line;
    {
        // 50 ms timeouts, so the clearing comes soon after the channel is gone.
        UserMessage channel (50, 50);
        line.connect_to (channel);
        channel.set_info_msg ("bye");
    }
    // The shared state outlives the channel: the timeout still clears and emits.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return line.shown.size() == 2; }, 2000));
    EXPECT_EQ (line.shown[1], std::make_pair (juce::String(), false));
}
