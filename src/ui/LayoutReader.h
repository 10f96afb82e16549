#pragma once

#include "foundation/Logging.h"
#include "foundation/Receiver.h"

#include <juce_events/juce_events.h>

namespace ormo
{
class Layoutable;
class PluginUi;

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

    juce::Array<Line> _lines;
    int _current_line_number = 0;
    juce::String _current_line_text;

private:
    PluginUi* _editor;
    Layoutable* _editor_element;

    JUCE_DECLARE_NON_COPYABLE (LayoutReader)
};
} // namespace ormo
