#include "ui/BinaryImage.h"

#include "foundation/TheLog.h"
#include "ui/EmbeddedResources.h"

namespace ormo
{
void BinaryImage::load (juce::String new_name)
{
    if (new_name == name)
        return;

    const auto resource = EmbeddedResources::find (new_name);
    if (! resource)
    {
        TheLog::log_static_error ("Can't access binary image '" + new_name + "'");
        return;
    }

    // The framework's image cache shares the decoded pixels: every editor shows the
    // same logos, and decoding them costs more than the rest of an opening.
    image = juce::ImageCache::getFromMemory (resource.data, (int) resource.size);
    name = new_name;
}
} // namespace ormo
