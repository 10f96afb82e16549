/*
 * Tests for the base modulation source, the provider that holds live sources, and the registry of
 * source types. Sources added to the provider share its sample counter, which drives the default
 * sine value. The provider's listeners are called in list order, a walk keeps the list it started
 * with, and removal by uuid takes only the first match. The registry builds one default tree per
 * type from the type's parameter ids and creates initialised sources from copies of such trees,
 * logging types it cannot create.
 */
#include "engine/ModSrcProvider.h"
#include "engine/ModSrcRegistry.h"
#include "foundation/ReleasePool.h"
#include "state/ID.h"
#include "support/LogReader.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ormo;

namespace
{
/** A source that keeps every default but its type. */
struct PlainSource : IModSrc
{
    using IModSrc::IModSrc;
    // Leaves get_value and the other virtuals at their defaults, so the base behaviour is what
    // gets tested.
    juce::String get_type() override { return "PLAIN"; }
};

/** A source class as the registry's add expects one. */
struct RegisteredSource : test::TestModSrc
{
    using TestModSrc::TestModSrc;

    static juce::Identifier tree_type() { return "REGISTERED_SRC"; }
    static juce::StringArray param_ids() { return { "amt", "second", "third" }; }
    // Stores its arguments in statics so the registry test can check what the factory received;
    // the amount 0.0f is fixed.
    static IModSrc* factory (juce::ValueTree tree, juce::String uuid, const Synth& synth)
    {
        last_tree = tree;
        last_synth = &synth;
        return new RegisteredSource (uuid, 0.0f, synth);
    }

    inline static juce::ValueTree last_tree;
    inline static const Synth* last_synth = nullptr;
};

struct ProviderTest : ::testing::Test
{
    juce::SharedResourcePointer<ReleasePool> pool;
    // The provider's sample counter is what added sources read their time from.
    ModSrcProvider provider { 1 };
    std::vector<std::string> journal;

    // Creates a test source that writes its calls into the shared journal, then adds it to the
    // provider.
    std::shared_ptr<test::TestModSrc> add (const char* uuid)
    {
        auto s = std::make_shared<test::TestModSrc> (uuid);
        s->journal = &journal;
        provider.add_mod_src (s);
        return s;
    }
};
} // namespace

TEST_F (ProviderTest, DefaultValuesAreTheSineOfTheSamplesRendered)
{
    auto plain = std::make_shared<PlainSource> ("p", test::unused_synth());
    // Until a provider supplies a counter, the default value is 0.
    EXPECT_EQ (plain->get_value (test::fake_voice (0)), 0.0f) << "no counter yet";

    provider.add_mod_src (plain);
    // Adding a source points it at the provider's counter, not at a copy.
    EXPECT_EQ (plain->sample_counter, &provider.sample_counter);
    EXPECT_EQ (plain->get_agg_value(), 0.0f);

    provider.sample_counter.fetch_add (44100);
    // After 44100 samples the expected value is sin(1), the sine of one second at 44.1 kHz.
    const float one_second = std::sin (1.0f);
    EXPECT_FLOAT_EQ (plain->get_value (test::fake_voice (3)), one_second);
    EXPECT_FLOAT_EQ (plain->get_agg_value(), one_second);
    EXPECT_NEAR (one_second, 0.8415f, 1e-4f);
    EXPECT_FLOAT_EQ (plain->get_anticipated_value(), plain->get_agg_value());
    EXPECT_TRUE (plain->is_bipolar());
    EXPECT_FALSE (plain->is_pressure());

    const auto amt = ParamDescription::get_all_param_descriptions()["amt"];
    EXPECT_EQ (amt.display_name, "AMT");
    EXPECT_FALSE (amt.is_host_param);
    EXPECT_FLOAT_EQ (amt.default_01, 1.0f);
}

TEST_F (ProviderTest, SourcesHearEventsInTheOrderTheyWereAddedAndTwiceWhenAddedTwice)
{
    // Events reaching an empty provider touch no source.
    provider.on_note_stopped (test::fake_voice (0)); // nobody there: nothing happens
    EXPECT_TRUE (journal.empty());

    auto a = add ("a");
    auto b = add ("b");
    // The same source added a second time is called again, after b, in insertion order.
    provider.add_mod_src (a);

    provider.on_render_subblock_start (test::fake_voice (2), 64);
    provider.on_render_subblock_end (test::fake_voice (2), 64);
    provider.on_note_stopped (test::fake_voice (2));

    // Each event goes through the whole list before the next event starts.
    EXPECT_EQ (journal, (std::vector<std::string> { "a start", "b start", "a start", "a end", "b end", "a end", "a stopped", "b stopped", "a stopped" }));
    EXPECT_EQ (b->last_voice, test::fake_voice (2));
    EXPECT_EQ (b->last_samples, 64);
}

TEST_F (ProviderTest, AWalkInsideAWalkGoesOverTheSameListEvenWhenANewerOneCameMeanwhile)
{
    auto a = add ("a");
    add ("b");

    std::vector<juce::String> outer, inner;
    provider.for_each_source ([&] (IModSrc& s) {
        outer.push_back (s.uuid);
        if (&s != a.get())
            return;
        // The provider now has a newer list, but the walk that is running keeps the one it started
        // with.
        add ("c"); // published while the walk runs
        // A nested walk goes over the same list as the outer one, so c appears in neither.
        provider.for_each_source ([&] (IModSrc& t) { inner.push_back (t.uuid); });
    });
    EXPECT_EQ (outer, (std::vector<juce::String> { "a", "b" }));
    EXPECT_EQ (inner, (std::vector<juce::String> { "a", "b" }));

    // The next walk takes the newest list.
    outer.clear();
    provider.for_each_source ([&] (IModSrc& s) { outer.push_back (s.uuid); });
    EXPECT_EQ (outer, (std::vector<juce::String> { "a", "b", "c" }));
}

TEST_F (ProviderTest, RemovalByUuidTakesTheFirstMatchOnly)
{
    auto first = add ("same");
    auto other = add ("other");
    auto second = add ("same");

    // Only the first "same" is removed; the later one with that uuid stays after "other".
    EXPECT_TRUE (provider.remove_mod_src ("same"));
    auto list = provider.mod_srcs.get_next();
    ASSERT_EQ (list->size(), 2);
    EXPECT_EQ (list->getReference (0), other);
    EXPECT_EQ (list->getReference (1), second);

    EXPECT_FALSE (provider.remove_mod_src ("missing"));
    // A failed removal publishes no new list.
    EXPECT_EQ (provider.mod_srcs.get_next(), list) << "nothing published";
    // Removal calls before_remove on none of the sources.
    EXPECT_EQ (first->before_remove_calls, 0);
}

TEST_F (ProviderTest, AnEmptySourceIsLoggedAndSkipped)
{
    const int before = test::count_in_log ("an empty source was not added");
    const auto list = provider.mod_srcs.get_next();
    // A null source leaves the list unchanged and adds one log line.
    provider.add_mod_src (nullptr);
    EXPECT_EQ (provider.mod_srcs.get_next(), list);
    EXPECT_EQ (test::count_in_log ("an empty source was not added"), before + 1);
}

TEST (ModSrcRegistry, AddBuildsTheDefaultTreeWithOneParameterPerId)
{
    ModSrcRegistry registry (1);
    registry.add<RegisteredSource>();

    ASSERT_TRUE (registry.contains ("REGISTERED_SRC"));
    const auto info = registry.get_info ("REGISTERED_SRC");
    const auto& tree = info.default_tree;
    EXPECT_EQ (tree.getType().toString(), "REGISTERED_SRC");
    // The object id is a 32-character string.
    EXPECT_EQ (VTHelpers::get_object_id_as_string (tree).length(), 32);
    ASSERT_EQ (tree.getNumChildren(), 3);
    juce::StringArray ids;
    for (int i = 0; i < 3; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_TRUE (child.hasType (ID::DYN_PARAM));
        EXPECT_EQ (child[ID::PARAM_TYPE_ID].toString(), RegisteredSource::param_ids()[i]);
        // Parameters in a default tree carry no VALUE, so each takes its own default.
        EXPECT_FALSE (child.hasProperty (ID::VALUE));
        ids.addIfNotAlreadyThere (VTHelpers::get_object_id_as_string (child));
    }
    // All three children got distinct ids.
    EXPECT_EQ (ids.size(), 3) << "fresh ids";
    EXPECT_TRUE (info.factory != nullptr);

    juce::ValueTree curve_default ("VORN_CURVE");
    curve_default.setProperty ("CURVE_TARGET", "crv_gain", nullptr);
    registry.add_info ("VORN_CURVE", { curve_default, nullptr });
    // A second add_info for the same type replaces the first, null factory included.
    registry.add_info ("VORN_CURVE", { curve_default.createCopy(), &RegisteredSource::factory });
    EXPECT_TRUE (registry.get_info ("VORN_CURVE").factory != nullptr) << "replaced";

    // An unknown type gives an invalid tree and an empty factory rather than failing.
    const auto unknown = registry.get_info ("NOTHING");
    EXPECT_FALSE (unknown.default_tree.isValid());
    EXPECT_FALSE ((bool) unknown.factory);
}

TEST (ModSrcRegistry, CreatesInitialisedSourcesAndLogsWhatItCannotCreate)
{
    struct Forget // the framework reports trees still alive at exit as leaks
    {
        // Clears the static tree at the end of the test so no ValueTree outlives it.
        ~Forget() { RegisteredSource::last_tree = {}; }
    } forget;
    ModSrcRegistry registry (1);
    registry.add<RegisteredSource>();
    registry.add_info ("BROKEN", { juce::ValueTree ("BROKEN"), [] (juce::ValueTree, juce::String, const Synth&) -> IModSrc* { return nullptr; } });

    // A copy of the default tree, as a saved strip child would be.
    auto child = registry.get_info ("REGISTERED_SRC").default_tree.createCopy();
    const auto& synth = test::unused_synth();
    auto source = registry.create_new_mod_src (child, synth);
    ASSERT_NE (source, nullptr);
    // The uuid is taken from the tree's object id and the source is bound to the given synth.
    EXPECT_EQ (source->uuid, VTHelpers::get_object_id_as_string (child));
    EXPECT_EQ (source->synth, &synth);
    EXPECT_EQ (RegisteredSource::last_tree, child);
    EXPECT_EQ (RegisteredSource::last_synth, &synth);
    // The registry initialises each created source once.
    EXPECT_EQ (static_cast<RegisteredSource&> (*source).initialized, 1);

    struct Case
    {
        const char* type;
        const char* log_text;
    };
    // An unregistered type and a factory that returns null both give null and each log one line.
    for (const auto& c : { Case { "UNKNOWN_SRC", "no source type UNKNOWN_SRC registered" }, Case { "BROKEN", "the factory of BROKEN made no source" } })
    {
        const int before = test::count_in_log (c.log_text);
        EXPECT_EQ (registry.create_new_mod_src (VTHelpers::make_unique_value_tree (c.type), synth), nullptr);
        EXPECT_EQ (test::count_in_log (c.log_text), before + 1) << c.type;
    }
}
