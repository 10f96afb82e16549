/*
 * Adds file and internal drag-and-drop handling to any layout type T. Each drag callback asks the
 * owner's handlers whether the drag is wanted, then shows or hides the drop zone to match.
 * Internal-item enter and exit are mirrored to an optional partner, which reacts only locally, so
 * the mirroring never echoes back. The zone's state lives in _drop_zone_shown and
 * _current_drop_text, which paint draws in place of the children.
 */
#pragma once

#include "ui/FileDropPartner.h"
#include "ui/Layoutable.h"

#include <functional>

namespace ormo
{
/** A layout (used over V_Layout) that takes files dragged in from other programs
    and items dragged inside the editor. Its owner decides through the handlers
    below, which are asked anew on every callback; without them nothing is
    accepted. While an accepted drag hovers, the children are hidden and a drop
    zone is painted: drop_zone_clr with a centred text in text_clr, at most
    n_lines lines of height text_h × the layout's height (at least 2 pixels). */
template <typename T>
class FileDropLayout : public T,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropTarget,
                       public FileDropPartner
{
public:
    using Files = juce::StringArray;
    using Details = juce::DragAndDropTarget::SourceDetails;

    explicit FileDropLayout (PluginUi* ui, const SizeHints& hints = {}) : T (ui, hints)
    {
        // Makes these members reachable under these names through the base's named string and
        // float tables.
        this->_named_strings.add ("drop_zone_clr", _drop_zone_clr.get_name_ptr());
        this->_named_strings.add ("text_clr", _text_clr.get_name_ptr());
        this->_named_strings.add ("text", &_text);
        this->_named_floats.add ("text_h", &_text_h);
        this->_named_floats.add ("n_lines", &_n_lines);
    }

    std::function<bool (const Files&)> accept_files;
    std::function<void (const Files&)> files_dropped;
    std::function<juce::String (const Files&)> files_drop_text;
    std::function<bool (const Details&)> accept_item;
    std::function<void (const Details&)> item_dropped;
    std::function<juce::String (const Details&)> item_drop_text;
    FileDropPartner* partner = nullptr;

    // An empty handler and a false answer both mean not interested.
    bool isInterestedInFileDrag (const Files& files) override { return accept_files && accept_files (files); }

    void fileDragEnter (const Files& files, int, int) override
    {
        if (isInterestedInFileDrag (files))
            _show_drop_zone (files_drop_text ? files_drop_text (files) : juce::String());
    }

    void fileDragExit (const Files& files) override
    {
        if (isInterestedInFileDrag (files))
            _hide_drop_zone();
    }

    void filesDropped (const Files& files, int, int) override
    {
        if (isInterestedInFileDrag (files) && files_dropped)
        {
            files_dropped (files);
            _hide_drop_zone();
        }
    }

    bool isInterestedInDragSource (const Details& details) override { return accept_item && accept_item (details); }

    void itemDragEnter (const Details& details) override
    {
        // The zone shows here and, through the partner, in the partner too, where the partner's
        // own handlers decide.
        perform_item_drag_enter (details);
        if (partner != nullptr)
            partner->partner_item_drag_entered (details);
    }

    void itemDragExit (const Details& details) override
    {
        perform_item_drag_exit (details);
        if (partner != nullptr)
            partner->partner_item_drag_exit (details);
    }

    void itemDropped (const Details& details) override
    {
        if (isInterestedInDragSource (details) && item_dropped)
        {
            item_dropped (details);
            // Going through itemDragExit hides the partner's zone as well as this one.
            itemDragExit (details);
        }
    }

    // Partner callbacks act only locally and never call back, so two layouts naming each other as
    // partners do not loop.
    void partner_item_drag_entered (const Details& details) override { perform_item_drag_enter (details); }
    void partner_item_drag_exit (const Details& details) override { perform_item_drag_exit (details); }

    void perform_item_drag_enter (const Details& details)
    {
        if (isInterestedInDragSource (details))
            _show_drop_zone (item_drop_text ? item_drop_text (details) : juce::String());
    }

    void perform_item_drag_exit (const Details& details)
    {
        if (isInterestedInDragSource (details))
            _hide_drop_zone();
    }

    void paint (juce::Graphics& g) override
    {
        if (! _drop_zone_shown)
        {
            T::paint (g);
            return;
        }

        const auto bounds = this->getLocalBounds();
        g.fillAll (_drop_zone_clr.get_colour());
        g.setColour (_text_clr.get_colour());
        // Text height follows the layout: at 40 pixels high and text_h 0.8 the font is 32 high,
        // while at 2 pixels high 1.6 is raised to 2.
        g.setFont (_text_font.withHeight (juce::jmax ((float) bounds.getHeight() * _text_h, 2.0f)));
        // The drag handler's text wins; _text shows when the handler gave none or an empty one.
        // n_lines is truncated, so 1.9 allows one line.
        g.drawFittedText (_current_drop_text.isNotEmpty() ? _current_drop_text : _text,
                          bounds,
                          juce::Justification::centred,
                          (int) _n_lines);
    }

    bool is_drop_zone_shown() const noexcept { return _drop_zone_shown; }

private:
    void _show_drop_zone (const juce::String& text)
    {
        // Every child is hidden while the zone shows; hiding the zone later makes every child
        // visible again, whatever it was before.
        for (auto* child : this->getChildren())
            child->setVisible (false);
        _drop_zone_shown = true;
        this->repaint();
        _current_drop_text = text;
    }

    void _hide_drop_zone()
    {
        for (auto* child : this->getChildren())
            child->setVisible (true);
        _drop_zone_shown = false;
        _current_drop_text = {};
        this->repaint();
    }

    bool _drop_zone_shown = false;
    // Default colour names, kept until the layout sets others through drop_zone_clr and text_clr.
    NamedColour _drop_zone_clr { "green" };
    NamedColour _text_clr { "shade9" };
    float _text_h = 0.8f;
    juce::String _text;
    juce::String _current_drop_text;
    juce::Font _text_font;
    float _n_lines = 1.0f;
};
} // namespace ormo
