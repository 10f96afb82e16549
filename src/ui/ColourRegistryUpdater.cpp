/*
 * Polls a colour file's modification time. On a change it replaces the whole shared ColourRegistry
 * table with the file's contents, then notifies the owner.
 */
#include "ui/ColourRegistryUpdater.h"

#include "ui/ColourRegistry.h"

namespace ormo
{
ColourRegistryUpdater::ColourRegistryUpdater (juce::File colour_file) : _colour_file (std::move (colour_file)) {}

ColourRegistryUpdater::~ColourRegistryUpdater()
{
    stopTimer();
    _on_colours_changed = nullptr;
    _colour_file = juce::File();
}

void ColourRegistryUpdater::timerCallback()
{
    const auto full_path = _colour_file.getFullPathName();
    // A missing file or empty path reads as time 0, so a file that disappears gives one
    // notification without reloading, and the table is kept.
    const auto modified = full_path.isEmpty() || ! _colour_file.exists()
                              ? juce::int64 (0)
                              : _colour_file.getLastModificationTime().toMilliseconds();
    if (modified == _last_modification_ms)
        return;
    _last_modification_ms = modified;

    if (_colour_file.existsAsFile())
    {
        if (auto stream = _colour_file.createInputStream())
        {
            ColourRegistry::_the_registry._colours.clear();
            ColourRegistry::_the_registry._read_from_stream (*stream);
        }
    }

    if (_on_colours_changed)
        _on_colours_changed();
}
} // namespace ormo
