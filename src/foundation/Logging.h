#pragma once

#include "foundation/TheLog.h"

namespace ormo
{
/** An object's access to the shared log under the number of its plug-in instance.
    The processor's handle opens the instance and closes it again when it goes;
    every other handle of that instance copies the processor's number.

    Not for the audio thread. */
class Logging
{
public:
    struct OpenNewInstance
    {
    };
    static constexpr OpenNewInstance open_new_instance {};

    /** The processor's handle: takes the next instance number and counts the instance open. */
    explicit Logging (OpenNewInstance);

    /** A handle of an existing instance; does not count as open. */
    explicit Logging (int instance_number);

    ~Logging();

    Logging (const Logging&) = delete;
    Logging& operator= (const Logging&) = delete;

    void log_msg (const juce::String& message) const;
    void log_error (const juce::String& message) const;
    static void log_static_msg (const juce::String& message);

    int get_instance_number() const noexcept { return _instance; }
    bool counts_as_open() const noexcept { return _counts_as_open; }

private:
    juce::SharedResourcePointer<TheLog> _log;
    int _instance;
    bool _counts_as_open;
};
} // namespace ormo
