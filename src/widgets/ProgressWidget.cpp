#include "widgets/ProgressWidget.h"

#include "ui/NamedColour.h"

namespace ormo
{
ProgressWindow::ProgressWindow (const juce::String& title, juce::Component* centre_around)
    : juce::ThreadWithProgressWindow (title, true, true, cancel_time_out_ms, cancel_text, centre_around)
{
    // The worker only stores its fraction; the bar's value is set on the message thread,
    // where the framework's bar reads it.
    _progress.on_progress = [this] (float fraction) { _reported.store (fraction); };
    _apply_colours();

    auto* window = getAlertWindow();
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    if (centre_around != nullptr)
        window->setCentrePosition (centre_for (*centre_around));
}

ProgressWindow::~ProgressWindow()
{
    _poll_timer.stopTimer();
    _stop_and_wait();
}

juce::Point<int> ProgressWindow::centre_for (const juce::Component& centre_around)
{
    const auto screen = centre_around.getScreenBounds();
    return { screen.getX() + screen.getWidth() / 2, screen.getY() + screen.getHeight() / 4 };
}

void ProgressWindow::_apply_colours()
{
    const auto colour = [] (const char* name) { return NamedColour (name).get_colour(); };

    auto* window = getAlertWindow();
    window->setColour (juce::AlertWindow::backgroundColourId, colour ("panel_back_clr"));
    window->setColour (juce::AlertWindow::textColourId, colour ("progress_bar"));
    window->setColour (juce::AlertWindow::outlineColourId, colour ("shade3"));
    // The window colours its title when it lays itself out, which the framework did
    // before this colour was set; a custom component added and taken away again lays
    // it out anew, at the same size.
    juce::Component relayout;
    window->addCustomComponent (&relayout);
    window->removeCustomComponent (window->getNumCustomComponents() - 1);

    // The cancel button and the bar draw with the shared look-and-feel's colours,
    // which keep these values after the window has gone.
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    look.setColour (juce::TextButton::buttonColourId, colour ("panel_back_clr"));
    look.setColour (juce::ComboBox::outlineColourId, colour ("progress_cancel"));
    look.setColour (juce::TextButton::textColourOnId, colour ("progress_cancel"));
    look.setColour (juce::TextButton::textColourOffId, colour ("progress_cancel"));
    look.setColour (juce::ProgressBar::backgroundColourId, colour ("panel_back_clr"));
    look.setColour (juce::ProgressBar::foregroundColourId, colour ("progress_bar"));
}

bool ProgressWindow::launch (Done on_done)
{
    // One task per window: a cancel cannot be taken back.
    if (_running || isThreadRunning() || _progress.is_cancelled())
        return false;
    _on_done = std::move (on_done);
    _running = true;
    _cancel_seen = false;
    _reported.store (0.0f);
    setProgress (0.0);
    startThread (juce::Thread::Priority::normal);
    _poll_timer.startTimer (100);
    getAlertWindow()->enterModalState();
    return true;
}

void ProgressWindow::cancel()
{
    if (! _running)
        return;
    _progress.cancel();
    signalThreadShouldExit();
    auto* window = getAlertWindow();
    if (window->isCurrentlyModal (false))
        window->exitModalState (0);
    window->setVisible (false);
}

void ProgressWindow::_poll()
{
    auto* window = getAlertWindow();
    setProgress ((double) _reported.load());
    if (isThreadRunning())
    {
        if (! _cancel_seen && (_progress.is_cancelled() || ! window->isCurrentlyModal (false)))
        {
            _cancel_seen = true;
            cancel();
        }
        return;
    }

    _poll_timer.stopTimer();
    if (window->isCurrentlyModal (false))
        window->exitModalState (1);
    window->setVisible (false);
    threadComplete (_cancel_seen || _progress.is_cancelled());
    // (this may be gone now)
}

void ProgressWindow::threadComplete (bool cancelled)
{
    _running = false;
    if (auto done = std::move (_on_done))
        done (! cancelled);
}

void ProgressWindow::_stop_and_wait()
{
    _poll_timer.stopTimer();
    if (! isThreadRunning())
        return;
    _progress.cancel();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}
} // namespace ormo
