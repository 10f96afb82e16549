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

    image = juce::ImageFileFormat::loadFrom (resource.data, resource.size);
    name = new_name;
}
} // namespace ormo
