#pragma once

#include "support/LogReader.h"
#include "support/UiKitTestAccess.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/Layoutable.h"
#include "ui/layouts/V_Layout.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

namespace ormo::test
{
/** How often the reader's two-line error report for the quoted line text stands in
    the log (each log line begins with its time stamp); the text should be unique. */
inline int count_error_reports (int number, const juce::String& message, const juce::String& line_text)
{
    const auto log = juce::StringArray::fromLines (read_log_file());
    int count = 0;
    for (int i = 1; i < log.size(); ++i)
        if (log[i].endsWith ("   '" + line_text + "'")
            && log[i - 1].endsWith ("ERROR: while parsing dynamic layout <line " + juce::String (number) + " > " + message))
            ++count;
    return count;
}

/** How often the kit logged a failed lookup of the id. */
inline int count_failed_lookups (const juce::String& id)
{
    return count_in_log ("ERROR: uikit " + id + " failed ");
}

/** A widget for layout tests: the text parameter "text", the number "text_h", and a
    record of every update the reader asks for. Counts the live ones. */
class TestLabel : public juce::Component, public Layoutable
{
public:
    TestLabel() : Layoutable (nullptr, *this, {})
    {
        _named_strings.add ("text", &text);
        _named_floats.add ("text_h", &text_h);
        ++live;
    }
    ~TestLabel() override { --live; }

    void updated_named_params() override
    {
        updates.add (text);
        attached_at_update = getParentComponent() != nullptr;
    }

    juce::String text;
    float text_h = 0.0f;
    juce::StringArray updates;
    bool attached_at_update = false;
    inline static int live = 0;
};

/** A widget whose text parameter "style" registers further parameters when set,
    as a slider's drawing style does. */
class TestStyled : public juce::Component, public Layoutable
{
public:
    TestStyled() : Layoutable (nullptr, *this, {}) { _named_strings.add ("style", &style); }

    void updated_named_params() override
    {
        if (style == "big")
            _named_floats.add ("size", &size);
    }

    juce::String style;
    float size = 0.0f;
};

/** A kit "test_ui" whose root is a vertical layout made in code, and a reader that
    knows the test widgets by the keywords TestLabel and TestStyled. */
struct LayoutFixture : ::testing::Test
{
    LayoutFixture()
    {
        kit.add_initial_component ("test_ui", &root, false);
        reader.add_keyword ("TestLabel", [] { return new TestLabel(); });
        reader.add_keyword ("TestStyled", [] { return new TestStyled(); });
    }

    /** Preprocesses the description and builds the kit's block from it. */
    void read (const juce::String& description)
    {
        juce::MemoryInputStream stream (description.toRawUTF8(), description.getNumBytesAsUTF8(), false);
        reader._preprocess (stream);
        reader.add (kit);
    }

    template <typename T = Layoutable>
    T* find (const juce::String& id)
    {
        return dynamic_cast<T*> (kit._get_as_component (id));
    }

    /** The ids of the component's children that are Layoutables, in child order. */
    static juce::StringArray child_ids (juce::Component& component)
    {
        juce::StringArray ids;
        for (auto* child : component.getChildren())
            ids.add (child->getName());
        return ids;
    }

    bool is_anonymous (const juce::String& id)
    {
        for (const auto& c : UiKitTestAccess::anonymous_components (kit))
            if (c->getName() == id)
                return true;
        return false;
    }

    V_Layout root { nullptr };
    UiKit kit { "test_ui" };
    LayoutReader reader { nullptr, &root, -1 };
};
} // namespace ormo::test
