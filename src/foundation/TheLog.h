#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ormo
{
/** The one log file of the host process, shared by every plug-in instance in it
    (held through juce::SharedResourcePointer: built by the first holder, closed
    by the last). Keeps the count of open instances and hands out their numbers.

    Lines may be written from any thread except the audio thread: building a line
    allocates and the file is written under a lock. */
class TheLog
{
public:
    TheLog();
    ~TheLog();

    TheLog (const TheLog&) = delete;
    TheLog& operator= (const TheLog&) = delete;

    /** One line; an instance of -1 writes no instance part. */
    void log_msg (const juce::String& message, int instance);

    /** "ERROR - " + message + a blank and 52 '#'. */
    void log_error (juce::String message, int instance);

    /** Counts a new plug-in instance open, writes its opening line and returns its number. */
    int log_instance_open();

    /** Writes the closing line of an instance and counts it closed. */
    void log_instance_close (int instance);

    /** A line without a log handle; writes nothing while no log is open. */
    static void log_static_msg (juce::String message);

    /** An error line without a log handle; writes nothing while no log is open. */
    static void log_static_error (juce::String message);

    const juce::String& get_host_description() const noexcept { return _host_description; }
    const juce::String& get_host_tag() const noexcept { return _host_tag; }
    int get_num_open_instances() const;

    /** Where the log is written: the user's log folder / maker / log file name. */
    static juce::File get_log_file();

    /** Upper-case hexadecimal form of the description's 32-bit hash (h = 31·h + c). */
    static juce::String make_host_tag (const juce::String& host_description);

    /** Date and 24-hour time with milliseconds, as each line begins: "3 Mar 2024 9:05:07.042". */
    static juce::String format_time (juce::Time time);

    static constexpr juce::int64 max_initial_file_size = 100000;

private:
    void _write_header();
    void _write (const juce::String& line);
    static juce::String _error_text (const juce::String& message);
    static void _log_static (const juce::String& text);

    /** Guards _the_log and the building and closing of the log against the static entry points. */
    static juce::CriticalSection& _static_lock();

    static TheLog* _the_log;

    std::unique_ptr<juce::FileLogger> _file_logger;
    juce::String _host_description;
    juce::String _host_tag;
    int _open_instances = 0;
    int _last_instance_number = 0;
    juce::CriticalSection _instance_lock;
};
} // namespace ormo
