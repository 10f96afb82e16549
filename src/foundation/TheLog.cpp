/*
 * Keeps one log file per process through a TheLog instance that registers itself in a static
 * pointer. The constructor opens the file and writes a system and host header under the static
 * lock. Instance lines carry a time stamp, a hash tag of the host and, when one is given, an
 * instance number; they are dropped once the file logger is gone. Static lines go through
 * whichever instance is registered and are dropped while none is. Instance counts are guarded by
 * their own lock.
 */
#include "foundation/TheLog.h"

#include "foundation/PlatformFolders.h"
#include "foundation/TheVST.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ormo
{
namespace
{
juce::String padded (int value, int digits)
{
    return juce::String (value).paddedLeft ('0', digits);
}

juce::String simd_standard_of_this_cpu()
{
    using S = juce::SystemStats;
    // Ordered from most to least capable, with NEON first for ARM, so the loop reports the first
    // standard the CPU has.
    const std::pair<bool, const char*> standards[] = {
        { S::hasNeon(), "NEON" }, { S::hasAVX2(), "AVX2" }, { S::hasAVX(), "AVX" },
        { S::hasSSE42(), "SSE42" }, { S::hasSSE41(), "SSE41" }, { S::hasSSSE3(), "SSSE3" },
        { S::hasSSE3(), "SSE3" }, { S::hasSSE2(), "SSE2" },
    };
    for (const auto& [has, name] : standards)
        if (has)
            return name;
    return "unknown";
}
} // namespace

// Set by the constructor and cleared by the destructor, both under the static lock that
// _log_static also takes.
TheLog* TheLog::_the_log = nullptr;

juce::CriticalSection& TheLog::_static_lock()
{
    // A function-local static, built on first use, so the lock exists whenever a static line is
    // logged.
    static juce::CriticalSection lock;
    return lock;
}

TheLog::TheLog()
{
    // Held while building, so a static line from another thread waits for the header.
    const juce::ScopedLock sl (_static_lock());
    _the_log = this;

    const auto welcome = "Logfile for the audio plugin " + TheVST::_plugin_name + " by " + TheVST::_company_url;
    // JUCE's FileLogger trims an existing file longer than max_initial_file_size when it opens it.
    _file_logger = std::make_unique<juce::FileLogger> (get_log_file(), welcome, max_initial_file_size);
    _write_header();
}

TheLog::~TheLog()
{
    const juce::ScopedLock sl (_static_lock());
    log_msg ("Detach from " + _host_description, -1);
    _file_logger.reset();
    _the_log = nullptr;
}

void TheLog::_write_header()
{
    using S = juce::SystemStats;
    log_msg ("Juce   : " + S::getJUCEVersion(), -1);
    log_msg ("Version: " + TheVST::_plugin_name + " " + JucePlugin_VersionString, -1);
    log_msg ("Build  : Release", -1);
    log_msg ("System : " + S::getOperatingSystemName() + " " + S::getDeviceDescription() + " with "
                 + juce::String (S::getNumCpus()) + " cores running at " + juce::String (S::getCpuSpeedInMegahertz()) + " Mhz",
             -1);
    log_msg ("CPU    : " + S::getCpuModel() + " " + S::getCpuVendor(), -1);
    log_msg ("Memory : " + juce::String (S::getMemorySizeInMegabytes()) + " Megabyte", -1);
    log_msg ("SIMD   : Plugin variant expects CPU with SSE using 4 floats per instruction. ", -1);
    log_msg ("SIMD   : CPU supports SIMD with " + simd_standard_of_this_cpu() + " standard.", -1);
    log_msg (S::hasSSE() ? "SIMD   : CPU is compatible with the plugin variant."
                         : "SIMD   : ERROR - CPU does not support the SIMD standard of the plugin variant.",
             -1);

    // The header lines carry an empty tag, the host line included.
    _host_description = juce::PluginHostType().getHostDescription();
    const auto tag = make_host_tag (_host_description);
    log_msg ("Host   : " + _host_description + " referred to as " + tag, -1);
    _host_tag = tag;
}

void TheLog::log_msg (const juce::String& message, int instance)
{
    // After the destructor resets the logger, further lines are dropped silently.
    if (_file_logger == nullptr)
        return;

    auto line = format_time (juce::Time::getCurrentTime()) + " [" + _host_tag + "] ";
    // -1 means no instance number; the header and the instance-count lines use it.
    if (instance != -1)
        line << "(" << instance << ") ";
    _write (line + message);
}

void TheLog::log_error (juce::String message, int instance)
{
    log_msg (_error_text ("ERROR - " + message), instance);
}

int TheLog::log_instance_open()
{
    const juce::ScopedLock sl (_instance_lock);
    ++_open_instances;
    // Instance numbers only grow and are never reused after a close; _open_instances is counted
    // separately.
    const int instance = ++_last_instance_number;
    log_msg ("Load instance (" + juce::String (instance) + ") ... now " + juce::String (_open_instances)
                 + " plugin(s) open in " + _host_description,
             -1);
    return instance;
}

void TheLog::log_instance_close (int instance)
{
    const juce::ScopedLock sl (_instance_lock);
    // The count shown is the count after this close, worked out before the decrement; both happen
    // under the same lock.
    log_msg ("Close instance ... now " + juce::String (_open_instances - 1) + " plugin(s) open in " + _host_description, instance);
    --_open_instances;
}

int TheLog::get_num_open_instances() const
{
    const juce::ScopedLock sl (_instance_lock);
    return _open_instances;
}

void TheLog::log_static_msg (juce::String message)
{
    _log_static (" [ STATIC ] (-) " + message);
}

void TheLog::log_static_error (juce::String message)
{
    _log_static (_error_text (" [ STATIC ] (-) ERROR: " + message));
}

void TheLog::_log_static (const juce::String& text)
{
    const juce::ScopedLock sl (_static_lock());
    // With no registered log, or after its logger was reset, the line is dropped.
    if (_the_log != nullptr && _the_log->_file_logger != nullptr)
        _the_log->_write (format_time (juce::Time::getCurrentTime()) + text);
}

void TheLog::_write (const juce::String& line)
{
    // The file logger serialises its writes, so lines from several threads never mix.
    _file_logger->logMessage (line);
}

juce::String TheLog::_error_text (const juce::String& message)
{
    // The trailing run of hashes makes error lines easy to find in the file.
    return message + " " + juce::String::repeatedString ("#", 52);
}

juce::File TheLog::get_log_file()
{
    return PlatformFolders::get_user_log_dir().getChildFile (TheVST::_logfile_subfolder).getChildFile (TheVST::_log_file_name);
}

juce::String TheLog::make_host_tag (const juce::String& host_description)
{
    // The 32-bit hash of the host text in upper-case hex, so the same host text always gives the
    // same tag.
    return juce::String::toHexString ((juce::uint32) host_description.hashCode()).toUpperCase();
}

juce::String TheLog::format_time (juce::Time time)
{
    // Hours are not padded, while minutes and seconds get two digits and milliseconds three: 9 h 7
    // min 3 s 42 ms gives "9:07:03.042".
    return juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " " + juce::String (time.getYear()) + " "
         + juce::String (time.getHours()) + ":" + padded (time.getMinutes(), 2) + ":" + padded (time.getSeconds(), 2) + "."
         + padded (time.getMilliseconds(), 3);
}
} // namespace ormo
