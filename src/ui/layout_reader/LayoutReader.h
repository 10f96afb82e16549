#pragma once

#include "foundation/Logging.h"
#include "foundation/Receiver.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ormo
{
class Layoutable;
class PluginUi;
class UiKit;

/** Reads the editor's layout description. The whole text is preprocessed once
    (joined lines, comments, SET and DEF macros, indentation, tokens); the Lines
    that result are then read again for every component kit the reader fills.

    Message thread only. */
class LayoutReader : public Receiver,
                     public juce::Timer,
                     public Logging
{
public:
    /** One preprocessed line. */
    struct Line
    {
        /** Depth marker, one blank, the line without its leading whitespace. */
        juce::String text;
        /** Token 0 is the depth marker; never an empty token. */
        juce::StringArray tokens;
        /** 1-based position among all Lines. */
        int number = 0;
    };

    /** One DEF ... END block. */
    struct FunctionMacro
    {
        juce::String name;
        juce::StringArray params;
        /** Body lines with their own indentation, calls of earlier macros expanded. */
        juce::StringArray body;
    };

    /** The editor hands itself over twice: as the editor the layouts are made
        for, and as the element whose id names the editor's own kit (the editor
        is still incomplete where the reader is declared). The log handle uses the
        editor's instance number and does not count as an open instance. */
    LayoutReader (PluginUi* editor, Layoutable* editor_element, int instance_number);
    ~LayoutReader() override;

    /** Never started. */
    void timerCallback() override {}

    /** Reads the stream to its end and replaces every Line. Problems are logged;
        the preprocessing always runs to the end. */
    void _preprocess (juce::InputStream& stream);

    /** Every line with its first applicable function-macro call expanded;
        emitted lines are not searched again. */
    static juce::StringArray substitute_functions (const juce::Array<FunctionMacro>& macros,
                                                   const juce::StringArray& lines);

    /** Two log lines naming the current line number and text; nothing else. */
    void _output_error_msg (juce::String message);

    /** Serves the kit until it is destroyed and builds its block. The kit holds its
        root under its own name and every component the block names by id. */
    void add (UiKit& kit);

    /** Builds the kit's block anew: what the last parse made anonymously goes,
        named widgets and components made in code stay and are placed again. */
    void _parse (UiKit& kit);

    /** Registers the component when one is given, attaches the element of that id
        to the current parent and makes it the parent of the deeper lines. */
    Layoutable* add_layout (UiKit& kit, juce::String id, juce::Component* component, bool named);

    /** Cuts the parent stack to the depth the marker gives. */
    void _adjust_stack_from_indentation (juce::String marker);

    /** Resets the size hints, then stores the name = value triples from token first on. */
    void _parse_parameters (Layoutable& element, const juce::StringArray& tokens, int first);

    /** A widget line: makes, registers, configures and attaches the widget.
        False when token 1 is no widget keyword or its factory made nothing. */
    bool _try_parse_new_component (UiKit& kit, const juce::StringArray& tokens);

    /** A further widget keyword; the factory returns a new Layoutable component or
        null. Built-in keywords win, and of two registrations the first. An empty
        factory is refused and logged. */
    void add_keyword (juce::String keyword, std::function<juce::Component*()> factory);

    juce::Array<Line> _lines;
    int _current_line_number = 0;
    juce::String _current_line_text;

    juce::Array<UiKit*> _kits;
    juce::StringArray _parent_stack;
    juce::StringArray _extra_keywords;
    std::vector<std::function<juce::Component*()>> _extra_factories;

    /** Set by the editor to run after a re-parse of its kit; the reader never re-parses. */
    std::function<void()> _layout_reload_callback;

    /** A widget keyword of the reader itself and the widget it makes for the editor. */
    struct BuiltInWidget
    {
        const char* keyword;
        std::function<juce::Component* (PluginUi*)> make;
    };

    /** The built-in widget keywords in the order they are tried. Defined with the
        widgets it makes (widgets/LayoutReaderWidgets.cpp): the reader knows none of them. */
    static const std::vector<BuiltInWidget>& _built_in_widgets();

private:
    /** Attaches the component of the id to the element of the current parent. */
    void _attach_to_parent (UiKit& kit, const juce::String& id);

    PluginUi* _editor;
    Layoutable* _editor_element;

    JUCE_DECLARE_NON_COPYABLE (LayoutReader)
};
} // namespace ormo
