/*
 * Passes messages to the shared log under one instance number; only the handle built with
 * OpenNewInstance takes a new number and closes it.
 */
#include "foundation/Logging.h"

namespace ormo
{
Logging::Logging (OpenNewInstance)
    : _instance (_log->log_instance_open()),
      _counts_as_open (true)
{
}

Logging::Logging (int instance_number)
    : _instance (instance_number),
      _counts_as_open (false)
{
}

Logging::~Logging()
{
    // Handles built from a number leave closing to the opener.
    if (_counts_as_open)
        _log->log_instance_close (_instance);
}

void Logging::log_msg (const juce::String& message) const
{
    _log->log_msg (message, _instance);
}

void Logging::log_error (const juce::String& message) const
{
    _log->log_error (message, _instance);
}

void Logging::log_static_msg (const juce::String& message)
{
    TheLog::log_static_msg (message);
}
} // namespace ormo
