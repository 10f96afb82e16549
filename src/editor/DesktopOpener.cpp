#include "editor/DesktopOpener.h"

#include <algorithm>

namespace ormo
{
namespace
{
int& open_child_count()
{
    static int count = 0;
    return count;
}
} // namespace

bool XdgOpener::open_url (const juce::String& address)
{
    return address.isNotEmpty() && run (address);
}

bool XdgOpener::open_document (const juce::File& file)
{
    return file.existsAsFile() && run (file.getFullPathName());
}

bool XdgOpener::reveal (const juce::File& file_or_folder)
{
    const auto folder = file_or_folder.isDirectory() ? file_or_folder : file_or_folder.getParentDirectory();
    return folder.isDirectory() && run (folder.getFullPathName());
}

bool XdgOpener::run (const juce::String& argument)
{
    // xdg-open would read an argument beginning with "-" as an option of its own;
    // absolute paths and addresses never begin so.
    if (argument.isEmpty() || argument.startsWithChar ('-'))
        return false;
    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (juce::StringArray { "xdg-open", argument }, 0))
        return false;
    _reaper->adopt (std::move (child));
    return true;
}

int XdgOpener::running_openers()
{
    return open_child_count();
}

XdgOpener::Reaper::~Reaper()
{
    // Ended ones are reaped here; one still running when the last editor of the
    // process goes is left to run (the user's browser may be waiting on it).
    timerCallback();
}

void XdgOpener::Reaper::adopt (std::unique_ptr<juce::ChildProcess> child)
{
    _children.push_back (std::move (child));
    open_child_count() = (int) _children.size();
    startTimer (250);
}

void XdgOpener::Reaper::timerCallback()
{
    // isRunning waits for an ended child without blocking, which reaps it.
    _children.erase (std::remove_if (_children.begin(), _children.end(), [] (const auto& c) { return ! c->isRunning(); }),
                     _children.end());
    open_child_count() = (int) _children.size();
    if (_children.empty())
        stopTimer();
}
} // namespace ormo
