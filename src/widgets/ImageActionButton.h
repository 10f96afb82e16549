#pragma once

#include "ui/Layoutable.h"
#include "ui/NamedColour.h"
#include "ui/SyncableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** A push button showing a bitmap (the editor's logos): fitted with its
    proportions, at one opacity when idle, one under the mouse and one pressed or
    toggled on; a disabled button ignores the mouse and shows 0.3 of the idle
    opacity. off_clr, when not transparent, covers the picture's shape in that
    colour in every state. Made in code; no click toggles it. Message thread only. */
class ImageActionButton : public juce::ImageButton,
                          public Layoutable,
                          public SyncableButton
{
public:
    ImageActionButton (PluginUi* ui, const juce::Image& image, float opacity_normal, float opacity_over, float opacity_down);
    ~ImageActionButton() override;

    /** Hands image, opacities and overlay to the framework button when the
        overlay colour or the image changed since the last time. */
    void setImage();

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The tooltip while off when set, else the tooltip. */
    juce::String get_tooltip() override;

    juce::Image image;
    float opacity_normal;
    float opacity_over;
    float opacity_down;
    NamedColour on_clr { "invisible" };
    NamedColour off_clr { "invisible" };
    juce::String tooltip_off;
    juce::Colour last_overlay { 0 };

private:
    struct Opacities
    {
        float normal, over, down;
        bool operator== (const Opacities& o) const noexcept { return normal == o.normal && over == o.over && down == o.down; }
    };
    Opacities _last_opacities { -1.0f, -1.0f, -1.0f };

    JUCE_DECLARE_NON_COPYABLE (ImageActionButton)
};
} // namespace ormo
