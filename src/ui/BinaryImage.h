#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ormo
{
/** An image decoded from an embedded resource, kept until another name is loaded.
    The owner reads `image` directly. Message thread only. */
class BinaryImage
{
public:
    /** Decodes the named resource (PNG, JPEG or GIF; other data gives an invalid
        image). The same name again does nothing. An empty or unknown name logs
        "Can't access binary image '<name>'" and keeps image and name. Decoded
        pictures are shared through the framework's image cache: while one is in
        use, and for a few seconds after, a load of it decodes nothing. The
        pixels are shared, so nobody draws into them. */
    void load (juce::String name);

    juce::Image image;
    juce::String name;
};
} // namespace ormo
