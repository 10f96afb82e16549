#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace ormo
{
/** The data files compiled into the plug-in (src/resources). A resource is
    named after its file with "." written as "_". */
class EmbeddedResources
{
public:
    struct Resource
    {
        const void* data = nullptr;
        size_t size = 0;

        explicit operator bool() const noexcept { return data != nullptr; }
    };

    static constexpr const char* named_colours = "named_colours_txt";
    static constexpr const char* default_font = "Barlow_400Regular_ttf";
    /** The editor's layout description. */
    static constexpr const char* layout_description = "layout_description_txt";

    /** The editor's artwork. The logos are drawn by tools/Artwork.cpp; in the
        SVGs everything the buttons recolour is opaque white. */
    static constexpr const char* maker_logo = "quilmora_logo_png";
    static constexpr const char* publisher_logo = "tarvo_logo_png";
    static constexpr const char* product_logo = "kettrima_logo_svg";
    static constexpr const char* menu_icon = "menu_icon_svg";
    static constexpr const char* previous_icon = "previous_icon_svg";
    static constexpr const char* next_icon = "next_icon_svg";

    /** The resource of that name; an empty one for an empty or unknown name. */
    static Resource find (const juce::String& name);

    /** A stream over the resource, or null for an unknown name. */
    static std::unique_ptr<juce::InputStream> open (const juce::String& name);

    /** A typeface made from the embedded TrueType font (registered with the
        system's font manager). */
    static juce::Typeface::Ptr create_default_typeface();
};
} // namespace ormo
