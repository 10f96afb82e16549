/*
 * Checks how a layer keeps its sample source as a value-tree child and publishes a playback built
 * from it. A file chosen with `_set_new_wave` is read, normalised to a peak of 1, padded or cut,
 * stored as binary floats with its path and rate, and published through `playback`; undo and redo
 * republish the former source. Loading a host block passes each layer through `sanitize`, and a
 * refused layer is left with no source and plays as empty. The helpers build stored sources by
 * hand, so that loads can be fed missing, duplicated or odd values.
 */
#include "kick/KickPartsFixture.h"
#include "foundation/OrmoFile.h"
#include "kick/SampleDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ormo::test
{
namespace
{
    /** Multiples of 1/32 up to ±0.5: exact in 16 bits. */
    float half_peak (int i) { return (float) ((i % 33) - 16) / 32.0f; }
    // Steps of 1/16 between -0.25 and 0.25: i = 0 gives -4/16 and i = 8 gives 4/16, so normalising
    // to a peak of 1 multiplies every value by exactly 4.
    float quarter_peak (int i) { return (float) ((i % 9) - 4) / 16.0f; }

    // Fixture whose `body()` is `layers[1]`; the cases below that edit the "WAVE_2" child of the
    // parts tree check their result through `body()`, and those that edit "WAVE_3" check it
    // through `layers[2]`.
    struct LayerTest : KickParts
    {
        WaveState& body() { return *layers[1]; }
    };


    /** A layer source as a patch file holds it: every property as text, the data as binary. */
    juce::ValueTree stored_source (const juce::String& rate, int num_floats, float value)
    {
        // The four properties are set in the order that the file test checks at indices 1 to 3.
        // The rate is given as a string, so a load meets whatever text a case passes, such as
        // "nan" or "not a rate".
        std::vector<float> floats ((size_t) num_floats, value);
        juce::ValueTree source (WaveState::SRC_ID);
        source.setProperty (ID::OBJECT_ID, "0123", nullptr);
        source.setProperty (WaveState::FILE_PATH_ID, "/gone/kick.wav", nullptr);
        source.setProperty (WaveState::WAVE_DATA_ID, WaveState::to_stored_data (floats.data(), num_floats), nullptr);
        source.setProperty (WaveState::SRC_SAMPLE_RATE, rate, nullptr);
        return source;
    }

    // Clears every child of the named layer, so the layer ends up with exactly the given source.
    // An invalid tree leaves the layer with no child at all, which is the "no source" case.
    void replace_source (juce::ValueTree& parts, const char* type, const juce::ValueTree& source)
    {
        auto layer = parts.getChildWithName (type);
        layer.removeAllChildren (nullptr);
        if (source.isValid())
            layer.appendChild (source, nullptr);
    }
} // namespace

// The source tree and the published playback are checked together, because the render reads only
// the playback and never the tree.
TEST_F (LayerTest, EveryLayerStartsWithTheEmptySource)
{
    for (auto& layer : layers)
    {
        ASSERT_EQ (layer->value_tree.getNumChildren(), 1);
        const auto source = layer->value_tree.getChild (0);
        EXPECT_TRUE (source.hasType (WaveState::SRC_ID));
        EXPECT_TRUE (source.hasProperty (ID::OBJECT_ID));
        EXPECT_EQ (source[WaveState::FILE_PATH_ID].toString(), "");
        ASSERT_NE (source[WaveState::WAVE_DATA_ID].getBinaryData(), nullptr);
        EXPECT_EQ (source[WaveState::WAVE_DATA_ID].getBinaryData()->getSize(), 0u);
        EXPECT_EQ ((double) source[WaveState::SRC_SAMPLE_RATE], 44100.0);

        // Published for the audio thread as well as for the render.
        const auto current = layer->playback.get_current();
        ASSERT_NE (current, nullptr);
        // Current and next are the same object, so a fresh layer has published exactly one
        // playback.
        EXPECT_EQ (current, layer->playback.get_next());
        EXPECT_EQ (current->length, 0);
        // The sample buffer holds four values beyond `length`: 0 here, and 1000 against 1004 in
        // the next test.
        EXPECT_EQ (current->samples.size(), 4);
        EXPECT_EQ (current->sample_rate, 44100.0);
        EXPECT_EQ (layer->get_full_path_name_or_just_the_name(), "");
        EXPECT_FALSE (layer->wave_file_exists());
    }

    // The empty source is each layer's default and what a fresh state stores.
    EXPECT_EQ (f.state->get_default_state().getChildWithName ("WAVE_2").getChild (0)[WaveState::SRC_SAMPLE_RATE].toString(),
               "44100.0");
}

// 500 frames of `half_peak` peak at 0.5, so each is stored doubled, and the rest up to 1000 floats
// is zero.
TEST_F (LayerTest, AShortFileIsStoredNormalisedAndPaddedToAThousandFloats)
{
    const auto file = write_wav ("short.wav", 44100.0, 500, { half_peak });
    // Counts `_on_wave_changed` emissions, so a second emission for the same choice would fail the
    // check at the end.
    SignalCounter counter (body()._on_wave_changed);

    body()._set_new_wave (file.getFullPathName(), f.undo_manager.get(), false);

    const auto source = body().value_tree.getChild (0);
    EXPECT_EQ (body().value_tree.getNumChildren(), 1);
    EXPECT_EQ (source[WaveState::FILE_PATH_ID].toString(), file.getFullPathName());
    EXPECT_EQ ((double) source[WaveState::SRC_SAMPLE_RATE], 44100.0);
    // Checks the order of the properties as well as their values.
    EXPECT_EQ (source.getPropertyName (1), WaveState::FILE_PATH_ID);
    EXPECT_EQ (source.getPropertyName (2), WaveState::WAVE_DATA_ID);
    EXPECT_EQ (source.getPropertyName (3), WaveState::SRC_SAMPLE_RATE);

    const auto stored = stored_floats (body());
    ASSERT_EQ (stored.size(), 1000u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (stored[(size_t) i], 2.0f * half_peak (i)) << i;
    for (int i = 500; i < 1000; ++i)
        ASSERT_EQ (stored[(size_t) i], 0.0f) << i;

    const auto playback = body().playback.get_next();
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (playback->length, 1000);
    EXPECT_EQ (playback->samples.size(), 1004);
    EXPECT_EQ (played_samples (*playback), stored);
    // `half_peak` reaches 0.5 when i % 33 is 32, and doubling it gives exactly 1.0.
    EXPECT_EQ (juce::FloatVectorOperations::findMaximum (playback->samples.begin(), playback->samples.size()), 1.0f);

    EXPECT_EQ (body().get_full_path_name_or_just_the_name(), file.getFullPathName());
    EXPECT_TRUE (body().wave_file_exists());
    // The existence check looks at the disk each time it is called: once the file is deleted it
    // reports false, although the stored path and samples stay.
    file.deleteFile();
    EXPECT_FALSE (body().wave_file_exists());
    // No message for a file under the cap; compare the long-file test, which expects a "cut"
    // message.
    EXPECT_TRUE (f.user_messages->get_info_text().isEmpty());
}

TEST_F (LayerTest, AStereoFileKeepsItsFirstChannel)
{
    // Channel one is `quarter_peak` and channel two `half_peak`. Only a scale of 4 applied to
    // channel one matches the check below, so the second channel must not affect the result.
    const auto file = write_wav ("stereo.wav", 48000.0, 2000, { quarter_peak, half_peak });

    body()._set_new_wave (file.getFullPathName(), f.undo_manager.get(), false);

    const auto playback = body().playback.get_next();
    EXPECT_EQ (playback->sample_rate, 48000.0);
    ASSERT_EQ (playback->length, 2004);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (playback->samples[i], 4.0f * quarter_peak (i)) << i;
}

TEST_F (LayerTest, UndoRestoresTheFormerSampleAndAFailedChoiceChangesNothing)
{
    const auto first = write_wav ("first.wav", 44100.0, 3000, { half_peak });
    const auto second = write_wav ("second.wav", 22050.0, 1500, { quarter_peak });

    body()._set_new_wave (first.getFullPathName(), f.undo_manager.get(), false);
    const auto first_samples = played_samples (*body().playback.get_next());
    body()._set_new_wave (second.getFullPathName(), f.undo_manager.get(), false);
    const auto second_samples = played_samples (*body().playback.get_next());
    ASSERT_NE (first_samples, second_samples);

    // A file that cannot be read leaves the layer, its sample and its history alone.
    const auto source_before = body().value_tree.getChild (0);
    const auto playback_before = body().playback.get_next();
    const auto undo_steps = f.undo_manager->getNumActionsInCurrentTransaction();
    const auto description = f.undo_manager->getUndoDescription();
    // The three paths are a file that does not exist, a folder, and a bare relative name.
    for (const auto& path : { first.getSiblingFile ("missing.wav").getFullPathName(), first.getParentDirectory().getFullPathName(), juce::String ("first.wav") })
    {
        body()._set_new_wave (path, f.undo_manager.get(), false);
        // The child tree, the published playback pointer, the number of undo actions and the undo
        // description must all be unchanged, so a failed read records nothing and publishes
        // nothing.
        EXPECT_EQ (body().value_tree.getChild (0), source_before) << path;
        EXPECT_EQ (body().playback.get_next(), playback_before) << path;
        EXPECT_EQ (f.undo_manager->getNumActionsInCurrentTransaction(), undo_steps) << path;
        EXPECT_EQ (f.undo_manager->getUndoDescription(), description) << path;
    }
    EXPECT_EQ (description, "change wave source");

    // Each successful choice is its own undo step: one undo goes back to the first file at its own
    // rate, and two more undos reach the empty source of a fresh layer.
    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_EQ (body().value_tree.getNumChildren(), 1);
    EXPECT_EQ (body().value_tree.getChild (0)[WaveState::FILE_PATH_ID].toString(), first.getFullPathName());
    EXPECT_EQ (played_samples (*body().playback.get_next()), first_samples);
    EXPECT_EQ (body().playback.get_next()->sample_rate, 44100.0);

    ASSERT_TRUE (f.undo_manager->redo());
    EXPECT_EQ (played_samples (*body().playback.get_next()), second_samples);
    EXPECT_EQ (body().playback.get_next()->sample_rate, 22050.0);

    ASSERT_TRUE (f.undo_manager->undo());
    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_EQ (body().playback.get_next()->length, 0);
    EXPECT_EQ (body().get_full_path_name_or_just_the_name(), "");
}

// The load keeps the stored rate text unchanged, but any rate that cannot be played makes the
// layer play as empty. The same 1000 floats at "48000.0" play in full.
TEST_F (LayerTest, StoredRatesThatCannotBePlayedGiveAnEmptyLayer)
{
    struct Case
    {
        const char* rate;
        int length;
    };
    const Case cases[] = {
        { "nan", 0 }, { "0", 0 }, { "-1", 0 }, { "inf", 0 }, { "not a rate", 0 },
        { "48000.0", 1000 }, // the same data at a usable rate plays
    };

    for (const auto& c : cases)
    {
        // Edits the parts tree of a host block before loading it; here `layers[2]` gets a single
        // source of 1000 floats, each 0.5.
        const auto block = host_block ([&] (juce::ValueTree& parts) {
            replace_source (parts, "WAVE_3", stored_source (c.rate, 1000, 0.5f));
        });
        ASSERT_TRUE (load (block)) << c.rate;

        const auto playback = layers[2]->playback.get_next();
        EXPECT_EQ (playback->length, c.length) << c.rate;
        EXPECT_EQ (playback->samples.size(), c.length + 4) << c.rate;
        // Even an empty layer built from a bad rate reports a rate that passes `is_playable_rate`.
        EXPECT_TRUE (SamplePlayback::is_playable_rate (playback->sample_rate)) << c.rate;
        // The state keeps what it was given.
        EXPECT_EQ (layers[2]->value_tree.getChild (0)[WaveState::SRC_SAMPLE_RATE].toString(), c.rate);
    }
}

TEST_F (LayerTest, ALayerRefusedByALoadIsLeftWithoutSourceAndPlaysAsEmpty)
{
    const auto file = write_wav ("before.wav", 44100.0, 2000, { half_peak });
    body()._set_new_wave (file.getFullPathName(), f.undo_manager.get(), false);
    const auto before = played_samples (*body().playback.get_next());
    // Clearing the history here makes the single undo in each case undo only that load.
    f.undo_manager->clearUndoHistory();

    auto without_rate = stored_source ("44100", 1000, 0.5f);
    without_rate.removeProperty (WaveState::SRC_SAMPLE_RATE, nullptr);
    auto wrong_type = stored_source ("44100", 1000, 0.5f);
    // Copies every property to a tree of another type, so the type is the only thing wrong.
    juce::ValueTree not_a_source ("wave_source");
    not_a_source.copyPropertiesFrom (wrong_type, nullptr);

    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> change;
    };
    const Case cases[] = {
        { "two sources", [] (juce::ValueTree& parts) {
             parts.getChildWithName ("WAVE_2").appendChild (stored_source ("44100", 10, 0.5f), nullptr);
         } },
        { "no rate", [&] (juce::ValueTree& parts) { replace_source (parts, "WAVE_2", without_rate); } },
        { "not a source", [&] (juce::ValueTree& parts) { replace_source (parts, "WAVE_2", not_a_source); } },
        { "no source", [] (juce::ValueTree& parts) { replace_source (parts, "WAVE_2", {}); } },
        { "no layer", [] (juce::ValueTree& parts) { parts.removeChild (parts.getChildWithName ("WAVE_2"), nullptr); } },
    };

    for (const auto& c : cases)
    {
        const auto block = host_block (c.change);
        ASSERT_TRUE (load (block)) << c.name;

        // A refused layer keeps no source at all, rather than the empty default source of a fresh
        // layer.
        EXPECT_EQ (body().value_tree.getNumChildren(), 0) << c.name;
        EXPECT_EQ (body().playback.get_next()->length, 0) << c.name;
        EXPECT_EQ (body().get_full_path_name_or_just_the_name(), "") << c.name;
        EXPECT_FALSE (body().wave_file_exists()) << c.name;

        // Undoing the load brings the former sample back.
        ASSERT_TRUE (f.undo_manager->undo()) << c.name;
        EXPECT_EQ (played_samples (*body().playback.get_next()), before) << c.name;
        EXPECT_EQ (body().value_tree.getNumChildren(), 1) << c.name;
        // Clearing again leaves the next load as the only step that undo can take back.
        f.undo_manager->clearUndoHistory();
    }
}

// `sanitize` checks the layer's type and that it has exactly one source with a path and data. The
// values are not judged: a rate of "fast" and text in place of binary data are accepted.
TEST_F (LayerTest, SanitizeWantsExactlyOneCompleteSource)
{
    const auto layer_with = [] (const char* type, std::vector<juce::ValueTree> children) {
        juce::ValueTree layer (type);
        for (auto& child : children)
            layer.appendChild (child, nullptr);
        return layer;
    };
    auto without_path = stored_source ("44100", 4, 0.5f);
    without_path.removeProperty (WaveState::FILE_PATH_ID, nullptr);
    auto without_data = stored_source ("44100", 4, 0.5f);
    without_data.removeProperty (WaveState::WAVE_DATA_ID, nullptr);
    auto odd_values = stored_source ("fast", 4, 0.5f);
    odd_values.setProperty (WaveState::WAVE_DATA_ID, "text", nullptr);

    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        bool accepted;
    };
    const Case cases[] = {
        { "complete", layer_with ("WAVE_2", { stored_source ("44100", 4, 0.5f) }), true },
        { "values are not judged", layer_with ("WAVE_2", { odd_values }), true },
        { "other layer", layer_with ("WAVE_1", { stored_source ("44100", 4, 0.5f) }), false },
        { "no path", layer_with ("WAVE_2", { without_path }), false },
        { "no data", layer_with ("WAVE_2", { without_data }), false },
        { "empty", layer_with ("WAVE_2", {}), false },
        { "invalid", juce::ValueTree(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (body().sanitize (c.tree), c.accepted) << c.name;
}

TEST_F (LayerTest, StoredPathsAreShownAsPathsOrAsBareNames)
{
    const auto folder = make_temp_folder ("shown");
    const auto existing = folder.getChildFile ("kick.one.wav");
    existing.replaceWithText ("x");

    struct Case
    {
        juce::String stored;
        juce::String shown;
        bool exists;
    };
    // The shown name is the stored path when the path is absolute, the bare file name otherwise,
    // and only the last extension is dropped: "kick.one.wav" is shown as "kick.one". Only the
    // first case exists on disk.
    const Case cases[] = {
        { existing.getFullPathName(), existing.getFullPathName(), true },
        { folder.getFullPathName(), folder.getFullPathName(), false },
        { "~/no such kick.wav", "~/no such kick.wav", false },
        { "Samples/Body/deep.aif", "deep", false },
        // Relative paths count as missing even where they name a file from the working folder.
        { "kick.one.wav", "kick.one", false },
        { "noextension", "noextension", false },
        // Paths below the maker's folder of another system are shown as the local ones.
        { OrmoFile::mac_maker_root + "/Kettrima/x.wav", OrmoFile (OrmoFile::mac_maker_root + "/Kettrima/x.wav").get_local_path(), false },
    };

    const auto working_folder = juce::File::getCurrentWorkingDirectory();
    // Makes "kick.one.wav" name a real file relative to the working folder, so that its case shows
    // that relative paths are not resolved against it.
    folder.setAsCurrentWorkingDirectory();

    for (const auto& c : cases)
    {
        const auto block = host_block ([&] (juce::ValueTree& parts) {
            auto source = stored_source ("44100", 4, 0.5f);
            source.setProperty (WaveState::FILE_PATH_ID, c.stored, nullptr);
            replace_source (parts, "WAVE_2", source);
        });
        ASSERT_TRUE (load (block)) << c.stored;
        // The load stores the path exactly as given, whatever is shown for it.
        EXPECT_EQ (body().value_tree.getChild (0)[WaveState::FILE_PATH_ID].toString(), c.stored);
        EXPECT_EQ (body().get_full_path_name_or_just_the_name(), c.shown) << c.stored;
        EXPECT_EQ (body().wave_file_exists(), c.exists) << c.stored;
    }

    working_folder.setAsCurrentWorkingDirectory();
}

TEST_F (LayerTest, AFileLongerThanTheRenderReachesIsCutAndTheUserIsTold)
{
    // At 100 Hz the render reaches 35,402 samples plus four.
    const double rate = 100.0;
    // The cap comes from the same function the decoder uses, so the test follows it if the
    // render's reach changes.
    const auto cap = (int) SampleDecoder::max_stored_samples (rate);
    const auto file = write_wav ("long.wav", rate, cap + 500, { half_peak });

    body()._set_new_wave (file.getFullPathName(), f.undo_manager.get(), false);

    EXPECT_EQ (stored_floats (body()).size(), (size_t) cap);
    EXPECT_EQ (body().playback.get_next()->length, cap);
    EXPECT_TRUE (f.user_messages->get_info_text().contains ("cut")) << f.user_messages->get_info_text();
    // The message gives the kept length in seconds: about 35,400 samples at 100 Hz is 354 s.
    EXPECT_TRUE (f.user_messages->get_info_text().contains ("354 s")) << f.user_messages->get_info_text();
}
} // namespace ormo::test

namespace ormo::test
{
// `sanitize` may build a playback while it checks a source, but that playback must be published
// only when that same source is added to the layer. A copy with other data or another rate has to
// get a playback of its own.
TEST_F (LayerTest, ThePlaybackMadeWhileCheckingIsPublishedOnlyWithItsOwnSource)
{
    const auto before = body().playback.get_next();
    const auto played = [this] { return played_samples (*body().playback.get_next()); };
    const auto expected_of = [] (const juce::ValueTree& source) {
        // The expected samples are decoded straight from the tree's own data and rate, without
        // going through the layer.
        return played_samples (*SamplePlayback::from_stored_data (source[WaveState::WAVE_DATA_ID], (double) source[WaveState::SRC_SAMPLE_RATE]));
    };

    // Checking publishes nothing; adding the checked source publishes its playback.
    juce::ValueTree loaded (body().wave_type);
    loaded.appendChild (stored_source ("48000", 3000, 0.25f), nullptr);
    ASSERT_TRUE (body().sanitize (loaded));
    EXPECT_EQ (body().playback.get_next(), before);
    // The source has to be detached from `loaded` before it is appended to the layer, since a JUCE
    // `ValueTree` child can have only one parent.
    auto checked = loaded.getChild (0);
    loaded.removeAllChildren (nullptr);
    body().value_tree.removeAllChildren (nullptr);
    body().value_tree.appendChild (checked, nullptr);
    EXPECT_EQ (played(), expected_of (checked));
    EXPECT_EQ (body().playback.get_next()->sample_rate, 48000.0);

    // A copy of a checked source gets a playback of its own data and rate.
    struct Case
    {
        const char* name;
        std::function<juce::ValueTree (const juce::ValueTree& checked)> added;
    };
    const Case cases[] = {
        { "a copy with other samples", [] (const juce::ValueTree& c) { auto copy = c.createCopy(); copy.setProperty (WaveState::WAVE_DATA_ID, WaveState::to_stored_data (std::vector<float> (10, -0.5f).data(), 10), nullptr); return copy; } },
        { "a copy at another rate", [] (const juce::ValueTree& c) { auto copy = c.createCopy(); copy.setProperty (WaveState::SRC_SAMPLE_RATE, 22050.0, nullptr); return copy; } },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree layer (body().wave_type);
        // The checked source has 500 samples of 0.75 at 96000 Hz, so if the added copy were played
        // from this check, both the samples and the rate would differ from what is expected.
        layer.appendChild (stored_source ("96000", 500, 0.75f), nullptr);
        ASSERT_TRUE (body().sanitize (layer)) << c.name;
        auto source = layer.getChild (0);
        layer.removeAllChildren (nullptr);
        const auto added = c.added (source);
        body().value_tree.removeAllChildren (nullptr);
        body().value_tree.appendChild (added, nullptr);
        EXPECT_EQ (played(), expected_of (added)) << c.name;
        EXPECT_EQ (body().playback.get_next()->sample_rate, (double) added[WaveState::SRC_SAMPLE_RATE]) << c.name;
    }
}
} // namespace ormo::test
