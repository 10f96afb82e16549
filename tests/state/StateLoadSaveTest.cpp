/*
 * Drives TheState through loading and saving with a StateFixture, two host rows and two simple
 * parts. Saves go to patch files or host blocks, and loads come from blocks, files or trees. A
 * load must either apply everything as one undo step or change nothing, which fingerprint()
 * snapshots check. Further tests cover refused input (bad headers, bad base64 counts, deep
 * nesting, oversized parts, a byte limit), how the unsaved flag settles after a load, failed
 * writes, and the threads involved: state applied from host threads, the state lock, and the
 * parameter flush that writes PARAM entries on the message thread.
 */
#include "state/ID.h"
#include "state/VTHelpers.h"
#include "support/LogReader.h"
#include "support/StateFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <thread>

using namespace ormo;

namespace
{
// ls_host_a spans 0..1 with default 0.5; ls_host_b spans 0..10 with default_01 0.1 and centre 5.
const ParamDescription load_host_a ("ls_host_a", "A", "Host A", -1, false, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
const ParamDescription load_host_b ("ls_host_b", "B", "Host B", -1, false, true, false, false, false, 0.0f, 10.0f, 0.1f, 5.0f, "");

// A part whose tree carries a "level" property; accept and max_children let a test make it refuse
// a load or report itself oversized.
struct SimplePart : TheState::Part
{
    SimplePart (juce::Identifier t, float level) : TheState::Part (t), tree (VTHelpers::make_unique_value_tree (t))
    {
        tree.setProperty ("level", level, nullptr);
    }
    juce::ValueTree get_value_tree() const override { return tree; }
    // Returning false makes the loader treat this part's loaded tree as refused.
    bool sanitize (juce::ValueTree) override { return accept; }
    juce::String oversize_reason (const juce::ValueTree& loaded) const override
    {
        // A non-empty reason makes the whole load fail, and this text ends up in the log line the
        // oversize test counts.
        return loaded.getNumChildren() > max_children ? juce::String ("the part holds too many children") : juce::String();
    }
    juce::ValueTree tree;
    bool accept = true;
    int max_children = 1000;
};

struct LoadSave : ::testing::Test
{
    test::StateFixture f;
    // The parts are attached in this order, which is the order they take under PARTS.
    SimplePart curve { "Gain_Curve", 0.5f };
    SimplePart wave { "WAVE_1", 1.0f };

    void SetUp() override
    {
        f.state->attach_part (&curve);
        f.state->attach_part (&wave);
        // Each test starts with nothing to undo.
        f.undo_manager->clearUndoHistory();
    }

    void add_point (float t)
    {
        juce::ValueTree p ("crv_pnt");
        p.setProperty ("t", t, nullptr);
        curve.tree.appendChild (p, nullptr);
    }

    juce::MemoryBlock host_block()
    {
        // copyState first brings the framework's PARAM entries up to date with the parameters.
        return TheState::encode_state (f.apvts.copyState(), true);
    }

    // Both helpers go through the parameter's range, so tests can use plain values such as 7 on
    // 0..10.
    float value_of (const juce::String& id) { return f.param (id)->convertFrom0to1 (f.param (id)->getValue()); }
    void set_value (const juce::String& id, float v) { f.param (id)->setValueNotifyingHost (f.param (id)->convertTo0to1 (v)); }

    /** A snapshot of everything a load may change, for "nothing changed" checks. */
    juce::String fingerprint()
    {
        auto copy = f.apvts.copyState();
        // The unsaved flag is a property of PARTS; removing it keeps a changed flag alone from
        // making two snapshots differ.
        copy.getChildWithName (ID::PARTS).removeProperty (ID::UNSAVED_STATE, nullptr);
        return copy.toXmlString();
    }
};
} // namespace

TEST_F (LoadSave, PatchFileBytes)
{
    add_point (0.25f);
    set_value ("ls_host_b", 7.0f);
    // The member and the tree property both name another file, so the save must replace both.
    f.state->current_patch_file = "/somewhere/else.Kettrima";
    f.state->get_parts_tree().setProperty (ID::PATCH_FILENAME, "/somewhere/else.Kettrima", nullptr);

    auto file = test::make_temp_folder ("patches").getChildFile ("Big Boom.Kettrima");
    ASSERT_TRUE (f.state->save_state_as_file (file, true, true));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 8u);
    const auto* raw = static_cast<const char*> (bytes.getData());
    // The file starts with a four-byte marker, followed by the little-endian length of the text.
    EXPECT_EQ (juce::String (raw, 4), "VC2!");
    const auto length = (int) juce::ByteOrder::littleEndianInt (raw + 4);
    EXPECT_EQ ((size_t) length + 9, bytes.getSize()); // the text and its terminating zero
    const auto text = juce::String::fromUTF8 (raw + 8, length);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // The text must contain no newline, so the whole XML is written on one line.
    EXPECT_EQ (text.indexOfChar ('\n'), -1); // one line
    EXPECT_EQ (raw[bytes.getSize() - 1], 0);

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Kettrima_Plugin");
    juce::StringArray children;
    // PARAM elements are listed by their id and everything else by its tag, so the order can be
    // checked.
    for (auto* c : xml->getChildIterator())
        children.add (c->getTagName() == "PARAM" ? c->getStringAttribute ("id") : c->getTagName());
    const int parts_index = children.indexOf ("PARTS");
    // PARTS comes last, after every PARAM.
    EXPECT_EQ (parts_index, children.size() - 1);
    auto param_ids = children;
    param_ids.removeRange (parts_index, 1);
    auto sorted = param_ids;
    sorted.sort (false);
    // The PARAM ids are in ascending case-sensitive order, since sort (false) does not ignore
    // case.
    EXPECT_EQ (param_ids, sorted);
    EXPECT_TRUE (param_ids.contains ("ls_host_b"));

    auto* parts = xml->getChildByName ("PARTS");
    // The file stores the patch name, taken from the file name without its extension, but no file
    // name.
    EXPECT_FALSE (parts->hasAttribute ("PATCH_FILENAME"));
    EXPECT_EQ (parts->getStringAttribute ("PATCH_NAME"), "Big Boom");
    // Parts are written in the order they were attached.
    EXPECT_EQ (parts->getChildElement (0)->getTagName(), "Gain_Curve");
    EXPECT_EQ (parts->getChildElement (1)->getTagName(), "WAVE_1");

    // The live state now names the file; the flag is cleared.
    EXPECT_EQ (f.state->get_patch_name(), "Big Boom");
    EXPECT_EQ (f.state->current_patch_file, file.getFullPathName());
    EXPECT_EQ (f.state->get_parts_tree()[ID::PATCH_FILENAME].toString(), file.getFullPathName());
    // A successful save clears the unsaved flag.
    EXPECT_FALSE (f.state->has_unsaved_changes());
}

TEST_F (LoadSave, PatchRoundTripAndOneUndoRevertsTheWholeLoad)
{
    add_point (0.1f);
    add_point (0.2f);
    set_value ("ls_host_b", 8.0f);
    curve.tree.setProperty ("level", 0.75f, nullptr);
    auto file = test::make_temp_folder ("roundtrip").getChildFile ("First.Kettrima");
    ASSERT_TRUE (f.state->save_state_as_file (file, true, true));

    // Change everything, then load the file back.
    curve.tree.removeAllChildren (nullptr);
    add_point (0.9f);
    curve.tree.setProperty ("level", 0.1f, nullptr);
    set_value ("ls_host_b", 2.0f);
    f.state->set_and_validate_patch_name ("Other", false);
    f.state->get_parts_tree().setProperty (ID::PATCH_FILENAME, "/x/Other.Kettrima", nullptr);
    // The snapshot taken after all changes is what one undo of the load must restore.
    const auto before_load = fingerprint();
    // Clearing the history leaves the load as the only undoable step.
    f.undo_manager->clearUndoHistory();

    ASSERT_TRUE (f.state->set_plugin_state_from_file (file, true, true, {}));
    EXPECT_EQ (curve.tree.getNumChildren(), 2);
    EXPECT_FLOAT_EQ ((float) curve.tree["level"], 0.75f);
    EXPECT_NEAR (value_of ("ls_host_b"), 8.0f, 1e-4f);
    EXPECT_EQ (f.state->get_patch_name(), "First");
    // After a load from a file, PATCH_FILENAME names that file.
    EXPECT_EQ (f.state->get_parts_tree()[ID::PATCH_FILENAME].toString(), file.getFullPathName());

    // The whole load is one transaction named "switch sound": after one undo nothing is left to
    // undo and the snapshot is back.
    EXPECT_EQ (f.undo_manager->getUndoDescription(), "switch sound");
    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_FALSE (f.undo_manager->canUndo());
    f.apvts.copyState();
    EXPECT_EQ (fingerprint(), before_load);
}

TEST_F (LoadSave, HostBlockFromTheFrameworkLoadsAndClearsPatchFile)
{
    set_value ("ls_host_a", 0.9f);
    add_point (0.3f);
    // The block carries this file name, but a host load must not keep it.
    f.state->get_parts_tree().setProperty (ID::PATCH_FILENAME, "/stored/in/host.Kettrima", nullptr);
    f.state->set_and_validate_patch_name ("Hosted", false);
    auto block = host_block();

    set_value ("ls_host_a", 0.1f);
    curve.tree.removeAllChildren (nullptr);
    f.state->set_and_validate_patch_name ("Changed", false);

    // Root tag in other letter case loads too.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    // The root tag is changed to upper case and re-wrapped in the framework's binary format.
    xml->setTagName ("KETTRIMA_PLUGIN");
    juce::MemoryBlock upper;
    juce::AudioProcessor::copyXmlToBinary (*xml, upper);

    EXPECT_TRUE (f.state->set_plugin_state (upper.getData(), (int) upper.getSize(), true, {}));
    EXPECT_NEAR (value_of ("ls_host_a"), 0.9f, 1e-5f);
    EXPECT_EQ (curve.tree.getNumChildren(), 1);
    EXPECT_EQ (f.state->get_patch_name(), "Hosted");
    // A load from a host block clears PATCH_FILENAME even though the block carried one.
    EXPECT_EQ (f.state->get_parts_tree()[ID::PATCH_FILENAME].toString(), "");
}

TEST_F (LoadSave, MissingAndUnknownParametersAndKeepList)
{
    set_value ("ls_host_a", 0.8f);
    set_value ("ls_host_b", 9.0f);
    auto state = f.apvts.copyState();
    // Drop ls_host_b's entry, add one no parameter has, and poison ls_host_a with NaN.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i)[ID::PARAM_ID].toString() == "ls_host_b")
            state.removeChild (i, nullptr);
    juce::ValueTree unknown (ID::APVTS_PARAM);
    unknown.setProperty (ID::PARAM_ID, "no_such_param", nullptr);
    unknown.setProperty (ID::VALUE, 3.5f, nullptr);
    state.addChild (unknown, 0, nullptr);
    // The NaN entry stays in the tree, so ls_host_a must fall back to its default as if the entry
    // were missing.
    for (auto child : state)
        if (child[ID::PARAM_ID].toString() == "ls_host_a")
            child.setProperty (ID::VALUE, std::numeric_limits<float>::quiet_NaN(), nullptr);

    juce::Array<std::pair<juce::String, float>> unmatched;
    Receiver r;
    // Unknown entries are reported through _on_unmatched_param with their id and value.
    f.state->_on_unmatched_param.connect (&r, [&] (juce::String id, float v) { unmatched.add ({ id, v }); });

    // This overload takes the tree directly, with an undo description and a keep list.
    f.state->set_plugin_state (state, "switch sound", {});
    EXPECT_NEAR (value_of ("ls_host_a"), load_host_a.get_default_value(), 1e-5f); // NaN reads as missing
    EXPECT_NEAR (value_of ("ls_host_b"), load_host_b.get_default_value(), 1e-4f); // missing: default
    // Only the unknown entry is reported; the missing and NaN ones are not.
    ASSERT_EQ (unmatched.size(), 1);
    EXPECT_EQ (unmatched[0].first, "no_such_param");

    set_value ("ls_host_b", 6.0f);
    // With ls_host_b in the keep list, its current value 6 survives, even though the state has no
    // entry for it and the first load reset it to its default.
    f.state->set_plugin_state (state, "switch sound", { "ls_host_b" });
    EXPECT_NEAR (value_of ("ls_host_b"), 6.0f, 1e-4f);
}

TEST_F (LoadSave, RefusedPartStaysEmptyButTakesProperties)
{
    juce::ValueTree child ("wave_src");
    wave.tree.appendChild (child, nullptr);
    wave.tree.setProperty ("level", 0.3f, nullptr);
    auto block = host_block();
    wave.tree.setProperty ("level", 0.9f, nullptr);

    // sanitize now refuses the part's loaded tree.
    wave.accept = false;
    ASSERT_TRUE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}));
    // The refused part ends empty instead of keeping its child, yet the loaded "level" 0.3
    // replaces 0.9.
    EXPECT_EQ (wave.tree.getNumChildren(), 0);
    EXPECT_FLOAT_EQ ((float) wave.tree["level"], 0.3f);
}

TEST_F (LoadSave, UnsavedFlagSettlesAfterTheLoad)
{
    auto block = host_block();
    curve.tree.setProperty ("level", 0.2f, nullptr);
    // Changing a part after taking the block marks the state unsaved.
    ASSERT_TRUE (f.state->has_unsaved_changes());

    // The log count before the load tells this load's message apart from earlier ones.
    const int settled_before = test::count_in_log ("dirty flag counter after delay reached 0");
    ASSERT_TRUE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}));
    // A load itself leaves the state marked as saved.
    EXPECT_FALSE (f.state->has_unsaved_changes());

    // A part's own reaction shortly after the load does not mark the state.
    test::run_message_loop_for (100);
    curve.tree.setProperty ("level", 0.4f, nullptr);
    // A change soon after the load still leaves the flag clear.
    EXPECT_FALSE (f.state->has_unsaved_changes());

    // Waits at most 2000 ms for the log to show that the counter reached 0.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return test::count_in_log ("dirty flag counter after delay reached 0") > settled_before; }, 2000));
    EXPECT_FALSE (f.state->has_unsaved_changes());
    curve.tree.setProperty ("level", 0.6f, nullptr);
    // Once the counter has settled, a change marks the state unsaved again.
    EXPECT_TRUE (f.state->has_unsaved_changes());
}

TEST_F (LoadSave, InvalidBlocksChangeNothing)
{
    add_point (0.4f);
    const auto before = fingerprint();

    // A valid binary wrapper around the wrong root tag.
    juce::MemoryBlock wrong_type;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other_Plugin"), wrong_type);
    // The right root tag but no PARTS child.
    juce::XmlElement no_parts ("Kettrima_Plugin");
    no_parts.createNewChildElement ("PARAM");
    juce::MemoryBlock without_parts;
    juce::AudioProcessor::copyXmlToBinary (no_parts, without_parts);
    // Not a state block at all.
    const char garbage[] = "this is no state at all";
    // A text whose last character is a cut-off multi-byte sequence.
    juce::MemoryBlock cut_utf8;
    {
        const char text[] = "<Kettrima_Plugin><PARTS/>\xe2";
        // Written in the patch-file layout: a marker word, the text length without the zero, then
        // the text with its zero.
        juce::MemoryOutputStream out (cut_utf8, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) sizeof (text) - 1);
        out.write (text, sizeof (text));
    }

    struct Case
    {
        juce::MemoryBlock block;
        juce::String log_line;
        juce::String user_text;
    };
    // Each bad block must fail, log its line exactly once more, show the given error text (none
    // when the text is empty) and leave the snapshot unchanged.
    const Case cases[] = {
        { juce::MemoryBlock (garbage, sizeof (garbage)), "can't load plugin state as it is empty", "Can't load - invalid format!" },
        { cut_utf8, "can't load plugin state as it is empty", "Can't load - invalid format!" },
        { wrong_type, "con't load plugin state as it has wrong type - no tag 'Kettrima_Plugin'", "Can't load - invalid format" },
        { without_parts, "can't load plugin state as the format is incorrect.", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.log_line);
        const int logged = test::count_in_log (c.log_line);
        juce::StringArray shown;
        Receiver r;
        // Only error messages are collected.
        f.user_messages->get_signal().connect (&r, [&] (UserMessage::Msg m) { if (m.is_error) shown.add (m.text); });
        EXPECT_FALSE (f.state->set_plugin_state (c.block.getData(), (int) c.block.getSize(), true, {}));
        EXPECT_EQ (test::count_in_log (c.log_line), logged + 1);
        EXPECT_EQ (shown, c.user_text.isEmpty() ? juce::StringArray() : juce::StringArray (c.user_text));
        EXPECT_EQ (fingerprint(), before);
    }

    // A tree without parts handed in directly changes nothing either.
    f.undo_manager->clearUndoHistory();
    f.state->set_plugin_state (juce::ValueTree ("Kettrima_Plugin"), "switch sound", {});
    EXPECT_EQ (fingerprint(), before);
    // A refused tree records no undo step.
    EXPECT_FALSE (f.undo_manager->canUndo());
}

TEST_F (LoadSave, OversizedBase64CountsAndBlocksAreRefused)
{
    auto state = f.apvts.copyState();
    auto xml = state.createXml();
    auto* parts = xml->getChildByName ("PARTS");
    auto* wave_xml = parts->getChildByName ("WAVE_1");
    const auto before = fingerprint();

    // Values take the form "count.characters": an enormous count, a negative count, no dot, a
    // count beyond 64-bit range, and a count that is not a number; each must refuse the whole
    // load.
    const juce::String bad_values[] = { "2000000000.AAAA", "-5.AAAA", "12", "99999999999999999999.A", "4x.AAAA" };
    for (const auto& value : bad_values)
    {
        wave_xml->setAttribute ("base64:wave_data", value);
        juce::MemoryBlock block;
        // Rebuilt each round from the edited XML into the framework's binary wrapper.
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        EXPECT_FALSE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {})) << value;
        EXPECT_EQ (fingerprint(), before);
    }

    // A sound one loads.
    juce::MemoryBlock data ("abcdefgh", 8);
    // toBase64Encoding writes the byte count and a dot before the characters, so this value is
    // well formed.
    wave_xml->setAttribute ("base64:wave_data", data.toBase64Encoding());
    juce::MemoryBlock good;
    juce::AudioProcessor::copyXmlToBinary (*xml, good);
    EXPECT_TRUE (f.state->set_plugin_state (good.getData(), (int) good.getSize(), true, {}));
    auto* loaded = wave.tree.getProperty ("wave_data").getBinaryData();
    EXPECT_EQ (loaded, nullptr); // not a default property of the part: not copied
    // A limit one byte below the block's size is enough to refuse the block.
    f.state->set_max_state_bytes ((juce::int64) good.getSize() - 1);
    EXPECT_FALSE (f.state->set_plugin_state (good.getData(), (int) good.getSize(), true, {}));
}

TEST_F (LoadSave, SaveFailuresKeepTheOldFileAndReport)
{
    auto folder = test::make_temp_folder ("failing");
    auto file = folder.getChildFile ("Keep.Kettrima");
    ASSERT_TRUE (f.state->save_state_as_file (file, true, true));
    juce::MemoryBlock original;
    file.loadFileAsData (original);
    add_point (0.5f);
    add_point (0.6f);
    ASSERT_TRUE (f.state->has_unsaved_changes());

    // A failed save must keep the old file's bytes, the patch name and the unsaved flag, and the
    // folder must still hold only that one file, so no partial or extra file stays behind.
    auto expect_unchanged = [&] {
        juce::MemoryBlock now;
        file.loadFileAsData (now);
        EXPECT_EQ (now, original);
        EXPECT_EQ (f.state->get_patch_name(), "Keep");
        EXPECT_TRUE (f.state->has_unsaved_changes());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    };

    // A folder nobody may write into, and a target whose folder cannot exist.
    juce::StringArray errors;
    Receiver r;
    f.user_messages->get_signal().connect (&r, [&] (UserMessage::Msg m) { if (m.is_error) errors.add (m.text); });
    // /proc takes no new files, and the second target lies below a regular file, so its folder
    // cannot be created.
    EXPECT_FALSE (f.state->save_state_as_file (juce::File ("/proc/Renamed.Kettrima"), true, true));
    EXPECT_FALSE (f.state->save_state_as_file (file.getChildFile ("sub/Renamed.Kettrima"), true, true));
    ASSERT_EQ (errors.size(), 2);
    // Only the first message's wording is checked here.
    EXPECT_TRUE (errors[0].startsWith ("Save failed - no permission to access the file /proc/Renamed.Kettrima"));
    expect_unchanged();

    // A write that fails after the file was opened: the file size limit stops it part-way.
    auto* old_handler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit old_limit {};
    getrlimit (RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // A 64-byte limit cuts the save off after it has opened and started writing the file.
    small.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    const bool saved = f.state->save_state_as_file (file, true, true);
    // The limit and the handler are restored before any expectation can stop the test early.
    setrlimit (RLIMIT_FSIZE, &old_limit);
    std::signal (SIGXFSZ, old_handler);
    EXPECT_FALSE (saved);
    ASSERT_EQ (errors.size(), 3);
    // Only the prefix of the third message is checked.
    EXPECT_TRUE (errors[2].startsWith ("Save failed - "));
    expect_unchanged();
}

TEST_F (LoadSave, HostThreadStateIsAppliedBeforeTheCallReturns)
{
    set_value ("ls_host_a", 0.85f);
    add_point (0.7f);
    auto block = host_block();
    set_value ("ls_host_a", 0.15f);
    curve.tree.removeAllChildren (nullptr);

    std::atomic<bool> returned { false };
    bool result = false;
    juce::String state_seen_by_host;
    // set_plugin_state is called on a thread other than the message thread, while this thread
    // pumps its message loop below.
    std::thread host ([&] {
        result = f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {});
        // A state request right after the call sees the new state.
        const LockWithCounter::ScopedLock guard (*f.state_lock);
        // Copied under the state lock, as a host's state request would do it.
        state_seen_by_host = f.apvts.copyState().getChildWithName (ID::PARTS).getChildWithName ("Gain_Curve").toXmlString();
        returned = true;
    });
    // Pumps the message loop until the host thread returns, for at most 8 s.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return returned.load(); }, 8000));
    host.join();
    EXPECT_TRUE (result);
    EXPECT_EQ (curve.tree.getNumChildren(), 1);
    EXPECT_TRUE (state_seen_by_host.contains ("crv_pnt"));
    // Both the part's point and the host value from the block are in place after the call.
    EXPECT_NEAR (value_of ("ls_host_a"), 0.85f, 1e-5f);
}

TEST_F (LoadSave, APatchFileLoadedOffTheMessageThreadHoldsNoLockWhileItWaits)
{
    set_value ("ls_host_b", 7.0f);
    add_point (0.3f);
    auto file = test::make_temp_folder ("hostload").getChildFile ("Host.Kettrima");
    ASSERT_TRUE (f.state->save_state_as_file (file, true, true));
    set_value ("ls_host_b", 1.0f);
    curve.tree.removeAllChildren (nullptr);

    std::atomic<bool> returned { false };
    bool result = false;
    juce::uint32 took_ms = 0;
    float value_at_return = 0.0f;
    juce::String file_at_return;
    std::thread other ([&] {
        const auto start = juce::Time::getMillisecondCounter();
        result = f.state->set_plugin_state_from_file (file, true, true, {});
        took_ms = juce::Time::getMillisecondCounter() - start;
        value_at_return = value_of ("ls_host_b");
        const LockWithCounter::ScopedLock guard (*f.state_lock);
        file_at_return = f.state->get_parts_tree()[ID::PATCH_FILENAME].toString();
        returned = true;
    });
    // Waits at most three times host_state_wait_ms.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return returned.load(); }, 3 * TheState::host_state_wait_ms));
    other.join();

    EXPECT_TRUE (result);
    EXPECT_LT (took_ms, (juce::uint32) TheState::host_state_wait_ms) << "the message thread waited for the caller's state lock";
    EXPECT_NEAR (value_at_return, 7.0f, 1e-4f);
    // The value and PATCH_FILENAME are both in place when the call returns.
    EXPECT_EQ (file_at_return, file.getFullPathName());
    EXPECT_EQ (curve.tree.getNumChildren(), 1);
}

TEST_F (LoadSave, TheParameterFlushNeverWritesTheUnsavedFlagWhileAHostCopiesTheState)
{
    // copyState brings the PARAM entries up to date, so the flag can start clear.
    f.apvts.copyState();
    f.state->set_has_unsaved_changes (false);

    // A host thread copies the live tree under the state lock, as the host's state
    // request does, and looks at the flag just before it lets go.
    std::atomic<bool> holding { false };
    // Starts as true, so a thread that never writes it fails the test.
    bool written_while_held = true;
    std::thread host ([&] {
        const LockWithCounter::ScopedLock guard (*f.state_lock);
        holding = true;
        juce::Thread::sleep (300);
        // Read at the end of the hold; the flag must still be clear at that point.
        written_while_held = f.state->has_unsaved_changes();
    });
    // Spins until the other thread holds the lock, so the change below happens during the hold.
    while (! holding.load())
        juce::Thread::yield();

    // The framework's flush writes the new value into its PARAM entry meanwhile.
    set_value ("ls_host_a", 0.95f);
    f.apvts.copyState();
    EXPECT_TRUE (test::run_message_loop_until ([&] { return f.state->has_unsaved_changes(); }, 3000))
        << "the marking waits for the lock, it is not lost";
    host.join();
    // The flag read under the lock must be false; the expectation above shows it turns true only
    // later.
    EXPECT_FALSE (written_while_held);
}

TEST_F (LoadSave, AStateAppliedOnAHostThreadNeverMeetsTheMessageThreadWritingTheTree)
{
    set_value ("ls_host_b", 7.0f);
    const auto block = host_block();
    set_value ("ls_host_b", 3.0f);
    f.apvts.copyState();

    // Hooks on the applying thread: the apply starts, dwells a while, and has set the state.
    // Meanwhile a PARAM entry written on the message thread is a write the apply may meet.
    struct ApplyWatch : TheState::Listener, juce::ValueTree::Listener
    {
        void before_setting_state() override
        {
            applying = true;
            juce::Thread::sleep (600); // the message thread runs meanwhile
        }
        void state_has_been_set() override { applying = false; }
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
        {
            if (tree.hasType (ID::APVTS_PARAM) && juce::MessageManager::getInstance()->isThisTheMessageThread() && applying.load())
                ++written_by_message_thread_while_applying;
        }
        std::atomic<bool> applying { false };
        std::atomic<int> written_by_message_thread_while_applying { 0 };
    } watch;
    f.state->add_listener (&watch);
    f.apvts.state.addListener (&watch);

    // A host change the parameter flush has not written yet, so that it has work to do
    // when the message thread runs again.
    std::thread automation ([this] { set_value ("ls_host_a", 0.9f); });
    automation.join();

    // Offline, on a host's thread: this (the message) thread takes nothing from its queue
    // until the host's thread applies the state itself, then resumes during the apply.
    std::atomic<bool> returned { false };
    bool applied = false;
    std::thread host ([&] {
        applied = f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}, true);
        returned = true;
    });
    // Polls without pumping the message loop, so the apply can start only on the host's thread.
    while (! watch.applying.load() && ! returned.load())
        juce::Thread::sleep (5);
    EXPECT_TRUE (watch.applying.load()) << "the host's thread applies the state";
    // The message thread now runs while the apply dwells; any PARAM write it makes then is
    // counted.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return returned.load(); }, 3 * TheState::host_state_wait_ms));
    host.join();
    // Three flush periods give the deferred flush time to write the pending change.
    test::run_message_loop_for (3 * TheState::parameter_flush_ms);
    f.apvts.state.removeListener (&watch);

    EXPECT_TRUE (applied);
    EXPECT_EQ (watch.written_by_message_thread_while_applying.load(), 0);
    EXPECT_NEAR (value_of ("ls_host_b"), 7.0f, 1e-4f);
    // The entries are read under the state lock.
    const LockWithCounter::ScopedLock guard (*f.state_lock);
    for (const auto& entry : f.apvts.state)
        if (entry.hasType (ID::APVTS_PARAM))
        {
            const auto id = entry[ID::PARAM_ID].toString();
            // Every PARAM entry must match its parameter once all threads have settled.
            EXPECT_NEAR ((float) entry[ID::VALUE], value_of (id), 1e-4f) << id << ": the entry follows its parameter";
        }
}

TEST_F (LoadSave, TheParameterEntriesFollowTheParametersOnTheMessageThreadAndWaitForTheStateLock)
{
    f.apvts.copyState();
    // Reads an entry straight from the live tree without copyState, so only the message thread's
    // own flush can have updated it; returns -1 when no entry has that id.
    auto entry_of = [this] (const juce::String& id) {
        for (const auto& entry : f.apvts.state)
            if (entry.hasType (ID::APVTS_PARAM) && entry[ID::PARAM_ID].toString() == id)
                return (float) entry[ID::VALUE];
        return -1.0f;
    };

    // A host change reaches its entry within a few ticks, with no copy of the state asked for.
    std::thread automation ([this] { set_value ("ls_host_b", 6.0f); });
    automation.join();
    // The value reaches the entry within 3 s with no state copy requested.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return std::abs (entry_of ("ls_host_b") - 6.0f) < 1e-4f; }, 3000));

    // While another thread holds the state lock, the message thread leaves the entries be:
    // what that thread reads at the end of its hold is what it read at the start.
    std::atomic<bool> holding { false }, done { false };
    float at_start = -1.0f, at_end = -1.0f;
    std::thread reader ([&] {
        {
            const LockWithCounter::ScopedLock guard (*f.state_lock);
            at_start = entry_of ("ls_host_b");
            holding = true;
            // The lock is held for five flush periods, long enough for several flushes to come
            // due.
            juce::Thread::sleep (5 * TheState::parameter_flush_ms);
            at_end = entry_of ("ls_host_b");
        }
        done = true;
    });
    while (! holding.load())
        juce::Thread::yield();
    // This change arrives while the lock is held.
    std::thread later ([this] { set_value ("ls_host_b", 2.0f); });
    later.join();
    EXPECT_TRUE (test::run_message_loop_until ([&] { return done.load(); }, 10000));
    reader.join();
    EXPECT_NEAR (at_start, 6.0f, 1e-4f);
    EXPECT_NEAR (at_end, 6.0f, 1e-4f) << "written while the lock was held";
    // Once the lock is released, the pending value reaches the entry.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return std::abs (entry_of ("ls_host_b") - 2.0f) < 1e-4f; }, 3000));
}

TEST_F (LoadSave, RandomAndMutatedBlocksNeverCrashAndLoadOrChangeNothing)
{
    add_point (0.1f);
    wave.tree.appendChild (juce::ValueTree ("wave_src"), nullptr);
    const auto good = host_block();
    // A fixed seed makes each run try the same 3000 blocks.
    std::mt19937 rng (1234);

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block;
        // Rounds cycle through three kinds: random bytes, a good block with a few bytes
        // overwritten, and such a block also truncated.
        const int kind = round % 3;
        if (kind == 0)
        {
            // Between 0 and 511 random bytes.
            block.setSize ((size_t) (rng() % 512));
            for (size_t i = 0; i < block.getSize(); ++i)
                block[i] = (char) rng();
        }
        else
        {
            block = good;
            // Between 1 and 8 positions are overwritten, possibly the same one twice.
            const int flips = 1 + (int) (rng() % 8);
            for (int i = 0; i < flips; ++i)
                block[rng() % block.getSize()] = (char) rng();
            // The truncated size is always below the full size and may cut into the header.
            if (kind == 2)
                block.setSize (rng() % block.getSize());
        }

        const auto before = fingerprint();
        const bool loaded = f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {});
        // A block that still loads may change the state; only refused blocks must leave it as it
        // was.
        if (! loaded)
        {
            ASSERT_EQ (fingerprint(), before) << "round " << round;
        }
    }
    // The instance still loads a good block afterwards.
    EXPECT_TRUE (f.state->set_plugin_state (good.getData(), (int) good.getSize(), true, {}));
    // The good block holds one point, so loading it gives one child.
    EXPECT_EQ (curve.tree.getNumChildren(), 1);
}

TEST_F (LoadSave, ADeeplyNestedBlockOrFileIsRefusedBeforeAnyParserRecurses)
{
    add_point (0.3f);
    const auto before = fingerprint();

    // Deep enough to overflow the stack of any recursive parser, copy or check.
    juce::String text ("<Kettrima_Plugin><PARTS/>");
    // 20000 unclosed "<a>" tags follow PARTS.
    for (int i = 0; i < 20000; ++i)
        text << "<a>";
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // In this block the stored length includes the terminating zero.
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    }
    auto file = test::make_temp_folder ("nested").getChildFile ("Deep.Kettrima");
    // The same bytes as a file, so the file path is checked too.
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));

    const juce::String log_line ("can't load plugin state as it is nested deeper than 32 levels");
    juce::StringArray shown;
    Receiver r;
    f.user_messages->get_signal().connect (&r, [&] (UserMessage::Msg m) { if (m.is_error) shown.add (m.text); });
    const int logged = test::count_in_log (log_line);

    EXPECT_FALSE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}));
    EXPECT_FALSE (f.state->set_plugin_state_from_file (file, true, true, {}));
    // Each path logs the depth refusal once and shows one error text.
    EXPECT_EQ (test::count_in_log (log_line), logged + 2);
    EXPECT_EQ (shown, juce::StringArray ({ "Can't load - invalid format!", "Can't load - invalid format!" }));
    EXPECT_EQ (fingerprint(), before);
    // The refused file never becomes the current patch file.
    EXPECT_TRUE (f.state->current_patch_file.isEmpty());
}

TEST_F (LoadSave, APartLargerThanItEverAcceptsRefusesTheWholeLoad)
{
    // With a limit of 3, the four points make the saved part oversized.
    curve.max_children = 3;
    for (float t : { 0.1f, 0.2f, 0.3f, 0.4f })
        add_point (t);
    set_value ("ls_host_a", 0.9f);
    const auto oversized = host_block();
    curve.tree.removeAllChildren (nullptr);
    set_value ("ls_host_a", 0.2f);
    const auto before = fingerprint();
    f.undo_manager->clearUndoHistory();

    const juce::String log_line ("can't load plugin state as the part holds too many children");
    const int logged = test::count_in_log (log_line);
    EXPECT_FALSE (f.state->set_plugin_state (oversized.getData(), (int) oversized.getSize(), true, {}));
    EXPECT_EQ (test::count_in_log (log_line), logged + 1);
    EXPECT_EQ (fingerprint(), before);
    // The block's ls_host_a value does not apply either, and no undo step is left.
    EXPECT_FALSE (f.undo_manager->canUndo());

    // Handed in as a tree, as the message thread's own loads do, it changes nothing either.
    auto xml = juce::AudioProcessor::getXmlFromBinary (oversized.getData(), (int) oversized.getSize());
    f.state->set_plugin_state (juce::ValueTree::fromXml (*xml), "switch sound", {});
    EXPECT_EQ (fingerprint(), before);

    // Raising the limit to 4 lets the same block load, with its points and its parameter value.
    curve.max_children = 4;
    EXPECT_TRUE (f.state->set_plugin_state (oversized.getData(), (int) oversized.getSize(), true, {}));
    EXPECT_EQ (curve.tree.getNumChildren(), 4);
    EXPECT_NEAR (value_of ("ls_host_a"), 0.9f, 1e-5f);
}

TEST_F (LoadSave, BinaryDataLoadsAsTheFrameworkBuildsItAndMovesIntoItsPartAsOneUndoStep)
{
    juce::MemoryBlock samples;
    // 3001 ints make 12004 bytes of sample data.
    for (int i = 0; i < 3001; ++i)
        samples.append (&i, sizeof (i));
    auto xml = f.apvts.copyState().createXml();
    auto* source = xml->getChildByName ("PARTS")->getChildByName ("WAVE_1")->createNewChildElement ("wave_src");
    source->setAttribute ("base64:wave_data", samples.toBase64Encoding());
    // "0." is an empty binary value.
    source->setAttribute ("base64:empty", "0.");
    source->setAttribute ("base64:spoilt", "6.AB&CD,EF"); // written with a reference; the framework skips '&'
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    // The expected child is what the framework itself parses from the same block, and the load
    // must reproduce it exactly.
    const auto expected = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
                              .getChildWithName (ID::PARTS)
                              .getChildWithName ("WAVE_1")
                              .getChild (0);
    ASSERT_EQ (*expected["wave_data"].getBinaryData(), samples);

    ASSERT_TRUE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}));
    ASSERT_EQ (wave.tree.getNumChildren(), 1);
    EXPECT_TRUE (wave.tree.getChild (0).isEquivalentTo (expected));

    // Undo removes the whole child and redo brings it back intact, so the loaded binary values
    // moved in as one undo step.
    f.undo_manager->undo();
    EXPECT_EQ (wave.tree.getNumChildren(), 0);
    f.undo_manager->redo();
    ASSERT_EQ (wave.tree.getNumChildren(), 1);
    EXPECT_TRUE (wave.tree.getChild (0).isEquivalentTo (expected));
}

TEST_F (LoadSave, BinaryValuesReadAheadLoadAsTheWholeTextWouldOrAreRefusedAsBefore)
{
    // A state with two sample values as the framework writes them; each case spoils the
    // text in or around them. What the load gives must be what the checks and the
    // framework give for the whole text, read the slow way.
    juce::MemoryBlock samples;
    for (int i = 0; i < 3001; ++i)
        samples.append (&i, sizeof (i));
    auto xml = f.apvts.copyState().createXml();
    auto* source = xml->getChildByName ("PARTS")->getChildByName ("WAVE_1")->createNewChildElement ("wave_src");
    source->setAttribute ("base64:wave_data", samples.toBase64Encoding());
    source->setAttribute ("base64:empty", "0.");
    // A second binary value after wave_data, used by the last two cases.
    source->setAttribute ("base64:more", juce::MemoryBlock ("abcdefgh", 8).toBase64Encoding());
    juce::MemoryBlock intact;
    juce::AudioProcessor::copyXmlToBinary (*xml, intact);
    // The text lies between the 8-byte header and the trailing zero.
    const std::string text (static_cast<const char*> (intact.getData()) + 8, intact.getSize() - 9);
    // 18 is the length of base64:wave_data=" so value_at is the first digit of the count, chars_at
    // is the first base64 character after the dot, and value_end is the closing quote.
    const auto value_at = text.find ("base64:wave_data=\"") + 18;
    const auto chars_at = text.find ('.', value_at) + 1;
    const auto value_end = text.find ('"', value_at);
    // 13 is the length of base64:more=" so more_at is the first digit of that value.
    const auto more_at = text.find ("base64:more=\"") + 13;

    struct Case
    {
        const char* name;
        std::function<void (std::string&)> spoil;
    };
    // put overwrites as many characters as the replacement holds, so most cases keep the text's
    // length; "&amp;" overwrites five characters.
    const auto put = [] (size_t at, std::string with) { return [at, with] (std::string& t) { t.replace (at, with.size(), with); }; };
    // The midpoint of wave_data's base64 characters.
    const auto middle = (chars_at + value_end) / 2;
    // The two count cases put 12005 or 12003 where 12004 stood, and the last two spoil the second
    // value instead of the first.
    std::vector<Case> cases {
        { "intact", [] (std::string&) {} },
        { "a character outside the alphabet first", put (chars_at, ",") },
        { "a character outside the alphabet in the middle", put (middle, "-") },
        { "a character outside the alphabet last", put (value_end - 1, "=") },
        { "a zero byte inside", put (middle, std::string (1, '\0')) },
        { "a zero byte before the value", put (value_at - 20, std::string (1, '\0')) },
        { "a reference inside", put (middle, "&amp;") },
        { "a reference to markup inside", put (middle, "&#60;") },
        { "a quote inside", put (middle, "\"") },
        { "a cut multi-byte character inside", put (middle, "\xc3") },
        { "a whole multi-byte character inside", put (middle, "\xc3\xbc") },
        { "a count one higher", [&] (std::string& t) { t.replace (value_at, chars_at - 1 - value_at, juce::String ((int) samples.getSize() + 1).toStdString()); } },
        { "a count one lower", [&] (std::string& t) { t.replace (value_at, chars_at - 1 - value_at, juce::String ((int) samples.getSize() - 1).toStdString()); } },
        { "a character too few", [&] (std::string& t) { t.erase (middle, 1); } },
        { "a character too many", [&] (std::string& t) { t.insert (middle, "A"); } },
        { "the second value spoilt", put (more_at + 4, "!") },
        { "the second value cut", [&] (std::string& t) { t.erase (more_at + 3, 1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto spoilt = text;
        c.spoil (spoilt);
        juce::MemoryBlock block;
        {
            juce::MemoryOutputStream out (block, false);
            out.writeInt (0x21324356);
            // The stored length excludes the zero byte written after the text, as the save does.
            out.writeInt ((int) spoilt.size());
            out.write (spoilt.data(), spoilt.size());
            out.writeByte (0);
        }

        // xml_from_block on the same block with the same byte limit is the reference: whatever it
        // yields decides whether the load must succeed and what it must produce.
        const auto reference = TheState::xml_from_block (block.getData(), (int) block.getSize(), f.state->get_max_state_bytes());
        const auto expected = reference != nullptr ? juce::ValueTree::fromXml (*reference) : juce::ValueTree();
        const bool loadable = expected.getChildWithName (ID::PARTS).isValid();

        // Cleared first, so a refused load shows up as zero children.
        wave.tree.removeAllChildren (nullptr);
        EXPECT_EQ (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}), loadable);
        if (loadable)
        {
            const auto expected_source = expected.getChildWithName (ID::PARTS).getChildWithName ("WAVE_1").getChild (0);
            ASSERT_EQ (wave.tree.getNumChildren(), 1);
            // A successful load must give the same child the reference parse gives.
            EXPECT_TRUE (wave.tree.getChild (0).isEquivalentTo (expected_source));
        }
        else
        {
            // A refused load leaves the cleared part empty.
            EXPECT_EQ (wave.tree.getNumChildren(), 0);
        }
    }
}
