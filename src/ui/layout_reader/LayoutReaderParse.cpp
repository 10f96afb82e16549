/*
 * Builds a kit's components from the preprocessed Lines. A kit's block starts at a top-level NL
 * line naming the kit and runs to a top-level NL line naming another. Each line is a flag, a
 * layout keyword, a nested NL, a widget keyword or a registered id; its depth marker, token 0,
 * first trims _parent_stack. Only layout and NL lines push their id, so only they parent deeper
 * lines.
 */
#include "ui/layout_reader/LayoutReader.h"

#include "ui/Layoutable.h"
#include "ui/layouts/ArcLayout.h"
#include "ui/layouts/FixedPosLayout.h"
#include "ui/layouts/H_Layout.h"
#include "ui/layouts/Layered_Layout.h"
#include "ui/layouts/TabbedLayout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/SelectableLayout.h"
#include "ui/UiKit.h"

#include <algorithm>

namespace ormo
{
namespace
{
// Each call allocates a new layout with default size hints; other keywords give null, and the line
// is tried in other ways.
juce::Component* make_layout (const juce::String& keyword, PluginUi* editor)
{
    const SizeHints hints;
    if (keyword == "VL")
        return new V_Layout (editor, hints);
    if (keyword == "HL")
        return new H_Layout (editor, hints);
    if (keyword == "TL")
        return new TabbedLayout (editor);
    if (keyword == "SVL")
        return new SelectableLayout<V_Layout> (editor, hints);
    if (keyword == "SHL")
        return new SelectableLayout<H_Layout> (editor, hints);
    if (keyword == "LL")
        return new Layered_Layout (editor, hints);
    if (keyword == "FPL")
        return new FixedPosLayout (editor, hints);
    if (keyword == "ArcLayout")
        return new ArcLayout (editor, hints);
    return nullptr;
}

bool is_identifier (const juce::String& word)
{
    // ASCII letters, digits and underscore: "gain_knob" passes, "gain-knob" does not.
    return word.isNotEmpty()
        && word.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
}

bool starts_other_block (const juce::StringArray& tokens, const juce::String& kit_name)
{
    // A deeper NL is a named layout inside the block; a top-level NL with the kit's own name
    // continues it.
    return tokens[0] == "_" && tokens[1] == "NL" && tokens[3] != kit_name;
}

/** The id a new element's line gives it, or keyword_number_; and where its parameters begin. */
juce::String element_id (const juce::StringArray& tokens, int line_number, int& first_parameter)
{
    if (tokens[2] == "=")
    {
        first_parameter = 4;
        return tokens[3];
    }
    first_parameter = 2;
    return tokens[1] + "_" + juce::String (line_number) + "_";
}

double read_number (const juce::String& text)
{
    auto p = text.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (p);
}
} // namespace

void LayoutReader::add (UiKit& kit)
{
    // The kit emits _on_dtor at the start of its destructor, so its pointer leaves _kits before
    // the kit is gone.
    _kits.add (&kit);
    auto* gone = &kit;
    kit._on_dtor.connect (this, [this, gone] { _kits.removeAllInstancesOf (gone); });
    _parse (kit);
}

void LayoutReader::_parse (UiKit& kit)
{
    kit._on_parse_started.emit();

    // Frees the ids made anonymously last time, such as "VL_12_", so this parse can register them
    // again.
    kit.clear_anonymous_components();

    // The static debug flags are set only by flag lines; clearing them for the editor's kit lets a
    // removed flag line take effect on a re-parse.
    if (_editor_element != nullptr && kit._name == _editor_element->_id)
    {
        Layoutable::_debug_draw_outer_borders = false;
        Layoutable::_debug_draw_inner_borders = false;
    }

    const auto& name = kit._name;
    int start = 0;
    for (; start < _lines.size(); ++start)
    {
        const auto& tokens = _lines.getReference (start).tokens;
        if (tokens[0] == "_" && tokens[1] == "NL" && tokens[3] == name)
            break;
    }

    for (int i = start; i < _lines.size(); ++i)
    {
        const auto& line = _lines.getReference (i);
        const auto& tokens = line.tokens;
        if (starts_other_block (tokens, name))
            break;

        _current_line_number = line.number;
        _current_line_text = line.text;

        // Flags count only on top-level lines, in any letter case.
        if (tokens[0] == "_")
        {
            const auto word = tokens[1].toUpperCase();
            if (word == "FLAG_OUTER_RECT")
            {
                Layoutable::_debug_draw_outer_borders = true;
                continue;
            }
            if (word == "FLAG_INNER_RECT")
            {
                Layoutable::_debug_draw_inner_borders = true;
                continue;
            }
            if (word == "ASPECT_RATIO")
            {
                kit._aspect_ratio = (float) read_number (tokens[2]);
                continue;
            }
        }

        if (auto* layout = make_layout (tokens[1], _editor))
        {
            int first = 0;
            const auto id = element_id (tokens, line.number, first);
            _adjust_stack_from_indentation (tokens[0]);
            // Layouts register as anonymous even with an explicit id, so each parse rebuilds them;
            // under an initial id the component made in code is used instead.
            if (auto* element = add_layout (kit, id, layout, false))
                _parse_parameters (*element, tokens, first);
            continue;
        }

        if (tokens[1] == "NL")
        {
            _adjust_stack_from_indentation (tokens[0]);
            // No component is made: the id must already be registered, as the kit's root is under
            // its name.
            if (auto* element = add_layout (kit, tokens[3], nullptr, true))
                _parse_parameters (*element, tokens, 4);
            continue;
        }

        if (_try_parse_new_component (kit, tokens))
            continue;

        // Also reached by a widget keyword whose factory made nothing; the keyword is then looked
        // up as an id.
        if (is_identifier (tokens[1]))
        {
            const auto& id = tokens[1];
            auto* element = kit.get_as<Layoutable> (id);
            // A placed component is not pushed, so deeper lines under it attach to the nearest
            // layout above.
            _adjust_stack_from_indentation (tokens[0]);
            // An id the kit does not hold is skipped after the kit's log line.
            if (element != nullptr)
            {
                _parse_parameters (*element, tokens, 2);
                _attach_to_parent (kit, id);
            }
        }
    }

    if (start == _lines.size())
        _output_error_msg ("Did not found definition of '" + name + "'");
    kit._on_layout_parsed.emit();
}

Layoutable* LayoutReader::add_layout (UiKit& kit, juce::String id, juce::Component* component, bool named)
{
    if (component != nullptr)
        kit._add_dynamic_layout (id, component, named);

    // With an empty stack the element is the block's root and joins no parent.
    auto* element = kit.get_as<Layoutable> (id);
    // A missing component is still the parent of the deeper lines, which then find
    // no parent and stay unattached, as the description put them under it.
    if (element != nullptr && ! _parent_stack.isEmpty())
        _attach_to_parent (kit, id);
    _parent_stack.add (id);
    return element;
}

void LayoutReader::_attach_to_parent (UiKit& kit, const juce::String& id)
{
    // With an empty stack the empty id is looked up, normally logged as failed, and nothing is
    // attached.
    auto* parent = kit.get_as<Layoutable> (_parent_stack.isEmpty() ? juce::String() : _parent_stack[_parent_stack.size() - 1]);
    auto* child = kit.get_as<juce::Component> (id);
    if (parent == nullptr || child == nullptr)
        return;

    // A wrong id may name the parent itself or one of its ancestors; adopting it
    // would make the component tree a cycle.
    auto* parent_component = dynamic_cast<juce::Component*> (parent);
    if (child == parent_component || child->isParentOf (parent_component))
        return;
    parent->add_child (*child, true);
}

void LayoutReader::_adjust_stack_from_indentation (juce::String marker)
{
    // Example: marker "___" (depth 3) cuts the stack to at most two ids; a top-level "_" empties
    // it.
    const int depth = marker.length();
    while (_parent_stack.size() >= depth && ! _parent_stack.isEmpty())
        _parent_stack.remove (_parent_stack.size() - 1);
}

void LayoutReader::_parse_parameters (Layoutable& element, const juce::StringArray& tokens, int first)
{
    // Reset first, so hints from an earlier parse of the element do not carry over.
    element._size_hints = SizeHints {};

    // Triples name, "=", value: "w = 120 h = 40" gives w 120 and h 40; token i + 1 is not checked,
    // and a missing value reads as empty text.
    for (int i = first; i < tokens.size(); i += 3)
    {
        const auto& name = tokens[i];
        const auto value = tokens[i + 2];
        if (value.startsWithChar ('"'))
        {
            // A quoted value loses every quote; false from set marks a name the element does not
            // know.
            if (element._named_strings.set (name, value.removeCharacters ("\"")))
                element.updated_named_params();
            else
                _output_error_msg ("invalid parameter: '" + name + "'");
        }
        else if (! element._named_floats.set (name, (float) read_number (value)))
        {
            _output_error_msg ("invalid parameter: '" + name + "'");
        }
    }
    element.updated_named_params();
}

bool LayoutReader::_try_parse_new_component (UiKit& kit, const juce::StringArray& tokens)
{
    const auto& keyword = tokens[1];
    juce::Component* widget = nullptr;
    const auto& built_in = _built_in_widgets();
    const auto row = std::find_if (built_in.begin(), built_in.end(), [&] (const auto& r) { return keyword == r.keyword; });
    if (row != built_in.end())
    {
        widget = row->make (_editor);
    }
    else
    {
        const int index = _extra_keywords.indexOf (keyword);
        if (index < 0)
            return false;
        // indexOf gives the first registration, so a later duplicate keyword is never used.
        widget = _extra_factories[(size_t) index]();
    }
    if (widget == nullptr)
        return false;
    if (dynamic_cast<Layoutable*> (widget) == nullptr)
    {
        // Every element of a kit is a Layoutable; a factory that breaks that makes nothing.
        delete widget;
        return false;
    }

    // Unlike layouts, a widget with an explicit id is named: on re-parses the fresh widget is
    // deleted and the first one is configured again.
    const bool named = tokens[2] == "=";
    int first = 0;
    const auto id = element_id (tokens, _current_line_number, first);
    kit._add_dynamic_layout (id, widget, named);

    auto* element = kit.get_as<Layoutable> (id);
    _adjust_stack_from_indentation (tokens[0]);
    if (element != nullptr)
    {
        _parse_parameters (*element, tokens, first);
        _attach_to_parent (kit, id);
    }
    return true;
}

void LayoutReader::add_keyword (juce::String keyword, std::function<juce::Component*()> factory)
{
    if (! factory)
    {
        log_error ("LayoutReader: keyword '" + keyword + "' without a factory is not registered");
        return;
    }
    // Both grow together, so factory i always belongs to keyword i.
    _extra_keywords.add (keyword);
    _extra_factories.push_back (std::move (factory));
}
} // namespace ormo
