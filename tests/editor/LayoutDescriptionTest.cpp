// The embedded layout description as the editor reads it: it preprocesses without a
// complaint, and the values its macros and lines leave behind are the ones the
// editor's widgets and bindings depend on.

#include "kick/KickParameters.h"
#include "support/LogReader.h"
#include "ui/ColourRegistry.h"
#include "ui/EmbeddedResources.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace ormo::test
{
namespace
{
/** The preprocessed lines of the editor's block "plugin_ui", from its NL line up to
    the next block. */
juce::Array<LayoutReader::Line> editor_block (LayoutReader& reader)
{
    juce::Array<LayoutReader::Line> block;
    for (const auto& line : reader._lines)
    {
        const auto& t = line.tokens;
        const bool opens_block = t[0] == "_" && t[1] == "NL";
        if (opens_block && ! block.isEmpty())
            break;
        if ((opens_block && t[3] == "plugin_ui") || ! block.isEmpty())
            block.add (line);
    }
    return block;
}

/** Every name = value triple of a line from the token on, in order. */
std::vector<std::pair<juce::String, juce::String>> parameters_of (const LayoutReader::Line& line, int first)
{
    std::vector<std::pair<juce::String, juce::String>> out;
    for (int i = first; i + 2 < line.tokens.size(); i += 3)
    {
        if (line.tokens[i + 1] != "=")
            break;
        out.emplace_back (line.tokens[i], line.tokens[i + 2]);
    }
    return out;
}

juce::String unquoted (const juce::String& value)
{
    return value.removeCharacters ("\"");
}

/** The line of an element by its id ("Keyword=id" or a bare id). */
const LayoutReader::Line* line_of (const juce::Array<LayoutReader::Line>& block, const juce::String& id)
{
    for (const auto& line : block)
        if ((line.tokens[2] == "=" && line.tokens[3] == id) || line.tokens[1] == id)
            return &line;
    return nullptr;
}

int first_parameter (const LayoutReader::Line& line)
{
    return line.tokens[2] == "=" ? 4 : 2;
}

/** The last value the line gives the parameter, as the reader leaves it. */
juce::String final_value (const LayoutReader::Line& line, const juce::String& name)
{
    juce::String value;
    for (const auto& [n, v] : parameters_of (line, first_parameter (line)))
        if (n == name)
            value = v;
    return value;
}
} // namespace

TEST (LayoutDescription, PreprocessesWithoutErrorIntoTheEditorsBlock)
{
    read_embedded_colours();
    auto stream = EmbeddedResources::open (EmbeddedResources::layout_description);
    ASSERT_NE (stream, nullptr) << "the description is embedded";

    const auto errors_before = count_in_log ("ERROR: while parsing dynamic layout");
    LayoutReader reader (nullptr, nullptr, -1);
    reader._preprocess (*stream);
    EXPECT_EQ (count_in_log ("ERROR: while parsing dynamic layout"), errors_before);

    const auto block = editor_block (reader);
    ASSERT_GT (block.size(), 100);
    EXPECT_EQ (block[1].tokens, juce::StringArray ({ "_", "ASPECT_RATIO", "1.4" }));
    EXPECT_EQ (block[2].tokens, juce::StringArray ({ "__", "NL", "=", "ogl_master" })) << "the root's only child";

    // The tree has no gaps: each line is at most one level below the one before, and
    // nothing but the OpenGL layer sits directly under the root.
    for (int i = 1; i < block.size(); ++i)
    {
        const auto depth = block[i].tokens[0].length();
        EXPECT_LE (depth, block[i - 1].tokens[0].length() + 1) << block[i].text;
        if (i > 2)
        {
            EXPECT_GE (depth, 3) << block[i].text;
        }
    }

    // No macro name is left over, and every parameter is a name = value triple.
    for (const auto& line : block)
    {
        for (const auto* macro : { "SPACER", "just_left", "just_right", "just_top", "h_bar_slider", "v_bar_slider", "fx_slider",
                                   "text_btn_with_frame", "_SLIDER", "PUNCH_PROTECT", "PATCH_NAME" })
            EXPECT_FALSE (line.tokens.joinIntoString (" ").contains (macro)) << line.text;
        const auto first = first_parameter (line);
        if (line.tokens[1] != "ASPECT_RATIO")
        {
            EXPECT_EQ ((line.tokens.size() - first) % 3, 0) << line.text;
        }
    }
}

TEST (LayoutDescription, BindsKnownParametersAndNamesKnownColours)
{
    read_embedded_colours();
    auto stream = EmbeddedResources::open (EmbeddedResources::layout_description);
    ASSERT_NE (stream, nullptr);
    LayoutReader reader (nullptr, nullptr, -1);
    reader._preprocess (*stream);
    const auto block = editor_block (reader);

    std::set<juce::String> kick_ids;
    for (const auto* row : get_kick_param_rows())
        kick_ids.insert (row->id);

    std::map<juce::String, juce::String> bound; // parameter id -> widget id
    for (const auto& line : block)
    {
        for (const auto& [name, value] : parameters_of (line, first_parameter (line)))
        {
            if (name == "sync_to")
            {
                const auto id = unquoted (value);
                EXPECT_TRUE (kick_ids.count (id) == 1) << "no kick parameter " << id << ": " << line.text;
                EXPECT_TRUE (bound.emplace (id, line.tokens[3]).second) << id << " bound twice";
            }
            if (name.endsWith ("_clr"))
            {
                EXPECT_TRUE (ColourRegistry::_the_registry._colours.contains (unquoted (value)))
                    << "no colour " << value << ": " << line.text;
            }
        }
    }
    // Every kick parameter has its widget but the six fade parameters, which the wave
    // display's grabs edit.
    EXPECT_EQ (bound.size(), 30u);
    for (const auto* id : { "fade_1_center", "fade_1_length", "fade_2_center", "fade_2_length", "fade_out_center", "fade_out_length" })
        EXPECT_EQ (bound.count (id), 0u) << id;
}

TEST (LayoutDescription, LaterParametersOfALineWinAndNumbersReadAsTheyAreMeant)
{
    auto stream = EmbeddedResources::open (EmbeddedResources::layout_description);
    ASSERT_NE (stream, nullptr);
    LayoutReader reader (nullptr, nullptr, -1);
    reader._preprocess (*stream);
    const auto block = editor_block (reader);

    // The punch-protect button gets a strong frame from its macro, then a thin one.
    const LayoutReader::Line* punch = nullptr;
    for (const auto& line : block)
        if (line.tokens.contains ("\"punch_protect_on\""))
            punch = &line;
    ASSERT_NE (punch, nullptr);
    EXPECT_EQ (punch->tokens[1], "TextButton");
    juce::StringArray strengths;
    for (const auto& [name, value] : parameters_of (*punch, 2))
        if (name == "border_strength")
            strengths.add (value);
    EXPECT_EQ (strengths, juce::StringArray ({ "2.0", "1" })) << punch->text;

    struct Case
    {
        const char* id;
        const char* name;
        double value;
    };
    for (const auto& c : { Case { "wave1_wave2", "text_h", 1.2 },
                           Case { "wave2_wave1", "text_h", 1.2 },
                           Case { "wave2_wave3", "text_h", 1.2 },
                           Case { "wave3_wave2", "text_h", 1.2 },
                           Case { "undo", "border_strength", 1.0 },
                           Case { "save_patch", "border_strength", 1.0 },
                           Case { "master_gain", "bar_margin_w", 0.0 },
                           Case { "patch_name", "h_just", -1.0 },
                           Case { "version", "v_just", -1.0 } })
    {
        const auto* line = line_of (block, c.id);
        ASSERT_NE (line, nullptr) << c.id;
        const auto text = final_value (*line, c.name);
        auto p = text.getCharPointer();
        EXPECT_DOUBLE_EQ (juce::CharacterFunctions::readDoubleValue (p), c.value) << c.id << " " << c.name << " = " << text;
    }
}
} // namespace ormo::test
