/*
 * Looks resources up by name in the generated EmbeddedData tables and hands them out as raw spans,
 * streams or the default typeface.
 */
#include "ui/EmbeddedResources.h"

#include <EmbeddedData.h>

#include <cstring>

namespace ormo
{
EmbeddedResources::Resource EmbeddedResources::find (const juce::String& name)
{
    // An empty name is refused before the generated lookup is asked.
    if (name.isEmpty())
        return {};

    const auto utf8 = name.toRawUTF8();
    int size = 0;
    const char* data = EmbeddedData::getNamedResource (utf8, size);
    if (data == nullptr)
        return {};

    // The generated lookup compares hashes only; another name with the same
    // hash must not get this resource.
    for (int i = 0; i < EmbeddedData::namedResourceListSize; ++i)
        if (std::strcmp (EmbeddedData::namedResourceList[i], utf8) == 0)
            return { data, (size_t) size };
    return {};
}

std::unique_ptr<juce::InputStream> EmbeddedResources::open (const juce::String& name)
{
    const auto resource = find (name);
    if (! resource)
        return nullptr;
    // False makes the stream read the embedded bytes in place instead of copying them.
    return std::make_unique<juce::MemoryInputStream> (resource.data, resource.size, false);
}

juce::Typeface::Ptr EmbeddedResources::create_default_typeface()
{
    const auto font = find (default_font);
    // Only debug builds stop here; otherwise a missing font is passed on as null data with size
    // zero.
    jassert (font);
    return juce::Typeface::createSystemTypefaceFor (font.data, font.size);
}
} // namespace ormo
