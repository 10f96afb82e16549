#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace ormo
{
/** Hands a web address, a document or a folder to the desktop. Message thread. */
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;

    /** The address, unchanged, in the default web browser. */
    virtual bool open_url (const juce::String& address) = 0;

    /** The file with the application the desktop opens it with. */
    virtual bool open_document (const juce::File& file) = 0;

    /** The folder in the file browser; for a file, the folder that holds it. */
    virtual bool reveal (const juce::File& file_or_folder) = 0;
};

/** The desktop's own opener, `xdg-open`, started with an argument vector: the
    address or path is one argument and never passes through a shell (the
    framework's launchers hand their text to /bin/sh, quoted but not escaped).
    Each started opener is kept until it has ended and is then reaped, so none is
    left as a zombie of the host. */
class XdgOpener : public DesktopOpener
{
public:
    bool open_url (const juce::String& address) override;
    bool open_document (const juce::File& file) override;
    bool reveal (const juce::File& file_or_folder) override;

    /** Starts `xdg-open` with the one argument. False when it could not be started. */
    bool run (const juce::String& argument);

    /** The openers started and not reaped yet, in this process. */
    static int running_openers();

private:
    /** Keeps the children and polls them on the message thread until they end. */
    class Reaper : public juce::Timer
    {
    public:
        ~Reaper() override;
        void adopt (std::unique_ptr<juce::ChildProcess> child);
        void timerCallback() override;
        int count() const { return (int) _children.size(); }

    private:
        std::vector<std::unique_ptr<juce::ChildProcess>> _children;
    };

    juce::SharedResourcePointer<Reaper> _reaper;
};
} // namespace ormo
