#pragma once

#include "foundation/Signal.h"
#include "ui/Layoutable.h"
#include "ui/NamedColour.h"
#include "ui/SyncableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace ormo
{
/** A push button showing a vector drawing (SVG) whose exactly opaque white parts
    take the state colours: off_clr idle, brightened under the mouse, the other
    state's colour brightened while pressed, disabled_clr while disabled. The state
    pictures are recoloured copies made by update_image (at every resize, the
    first one included, and when the user changed the colour names); the framework
    button scales them to any size, so they are made anew only when one of the
    colours changed. A press
    emits on_click (toggle state before), runs the framework's press handling, then
    emits after_click (state after); the element's _on_mouse_down follows. Made in
    code; no click toggles it. Message thread only. */
class SvgActionButton : public juce::DrawableButton,
                        public Layoutable,
                        public SyncableButton
{
public:
    /** The bytes are read in place; buttons of equal bytes share the decoded
        drawing. The kick editor passes stretched = false. */
    SvgActionButton (PluginUi* ui, const void* data, size_t size, bool stretched);
    ~SvgActionButton() override;

    /** Makes the seven state pictures anew from the current colours. */
    virtual void update_image();

    void mouseDown (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** The tooltip while off when set, else the tooltip. */
    juce::String get_tooltip() override;

    /** The decoded source drawing; null when the bytes held no drawing. */
    const juce::Drawable* get_drawing() const noexcept { return _drawing.get(); }

    NamedColour disabled_clr { "symb_disabled" };
    NamedColour off_clr { "symb_off" };
    NamedColour on_clr { "symb_on" };
    juce::String tooltip_off;

    Signal<bool, const juce::MouseEvent&> on_click { "SvgActionButton::on_click" };
    Signal<bool> after_click { "SvgActionButton::after_click" };
    Signal<bool> on_toggle_state_change { "SvgActionButton::on_toggle_state_change" };

private:
    void _update_image();

    /** Shared with the other buttons of the same bytes; never changed. */
    std::shared_ptr<const juce::Drawable> _drawing;
    bool _resizing = false;
    /** The off, on and disabled colours of the pictures the framework button holds. */
    std::optional<std::array<juce::Colour, 3>> _picture_colours;

    JUCE_DECLARE_NON_COPYABLE (SvgActionButton)
};
} // namespace ormo
