#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** A file path stored in a state or patch, and the path to use for it on this
    machine: paths below the maker's shared data folder of other systems are moved
    to the maker's folder here. */
class OrmoFile
{
public:
    explicit OrmoFile (const juce::String& path);

    const juce::String& get_local_path() const noexcept { return local_path; }

    juce::String stored_path;
    juce::String local_path;

    /** The maker's shared data folder on Windows and on macOS, as stored paths spell them. */
    static inline const juce::String windows_maker_root { "C:\\ProgramData\\Quilmora" };
    static inline const juce::String mac_maker_root { "/Library/Application Support/Quilmora" };

private:
    static juce::String _map (const juce::String& path);
};
} // namespace ormo
