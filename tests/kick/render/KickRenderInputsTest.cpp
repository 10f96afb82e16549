/*
 * Checks that `take_render_snapshots` fills a `KickRender` with the newest playback of each of
 * three layers and the newest sorted point list of each of six curves. It leaves the render's
 * curve amounts alone, and missing parts give null inputs. A snapshot already taken is not changed
 * by later edits. Saving to a patch file or a host block and loading it back must restore every
 * layer's samples, rate and path and every curve's points.
 */
#include "kick/KickPartsFixture.h"
#include "kick/render/KickRenderInputs.h"

#include <gtest/gtest.h>

namespace ormo::test
{
namespace
{
    // Values from -0.5 up to 31/64 in steps of 1/64, repeating every 64 samples.
    float ramp (int i) { return (float) ((i % 64) - 32) / 64.0f; }
    float saw (int i) { return (float) (i % 16) / 32.0f; }

    struct RenderInputs : KickParts
    {
        RenderLayers render_layers() const { return { layers[0], layers[1], layers[2] }; }
        RenderCurves render_curves() const { return { curves[0], curves[1], curves[2], curves[3], curves[4], curves[5] }; }

        /** Everything the render reads from the parts: per layer its samples and rate, per
            curve its sorted points. */
        std::vector<std::vector<float>> snapshot()
        {
            KickRender render;
            take_render_snapshots (render, render_layers(), render_curves());
            std::vector<std::vector<float>> out;
            for (const auto& wave : render.waves)
            {
                auto samples = played_samples (*wave.playback);
                samples.push_back ((float) wave.playback->sample_rate);
                out.push_back (samples);
            }
            for (const auto& curve : render.curves)
            {
                std::vector<float> points;
                for (const auto& p : *curve.points)
                    points.insert (points.end(), { p.t, p.v });
                out.push_back (points);
            }
            return out;
        }

        // Curve 0's points are added out of order, at t = 0.5 and then t = 0.1, so the snapshot
        // shows whether the points are sorted. `layers[1]` is left with its empty source.
        void make_a_kick()
        {
            layers[0]->_set_new_wave (write_wav ("transient.wav", 96000.0, 700, { ramp }).getFullPathName(), f.undo_manager.get(), false);
            layers[2]->_set_new_wave (write_wav ("tail.wav", 44100.0, 5000, { saw }).getFullPathName(), f.undo_manager.get(), false);
            add_point (*curves[0], 0.5, 0.25);
            add_point (*curves[0], 0.1, -0.75);
            add_point (*curves[3], 2.0, 1.0);
            add_point (*curves[5], 0.0, 0.125);
        }
    };
} // namespace

TEST_F (RenderInputs, SnapshotsAreTheNewestPublishedObjectsAndKeepTheAmounts)
{
    KickRender render;
    // The amounts are set before the snapshot, so the checks below show that taking it does not
    // overwrite them.
    for (int i = 0; i < KickRender::num_curves; ++i)
        render.curves[i].amount = 0.1f * (float) i;

    make_a_kick();
    take_render_snapshots (render, render_layers(), render_curves());

    for (int i = 0; i < KickRender::num_layers; ++i)
        EXPECT_EQ (render.waves[i].playback, layers[(size_t) i]->playback.get_next()) << i;
    for (int i = 0; i < KickRender::num_curves; ++i)
    {
        EXPECT_EQ (render.curves[i].points, curves[(size_t) i]->sorted_points.get_next()) << i;
        EXPECT_FLOAT_EQ (render.curves[i].amount, 0.1f * (float) i) << i;
    }
    ASSERT_EQ (render.curves[KickRender::gain_curve].points->size(), 2);
    // Added at 0.5 and then 0.1, the gain curve's points come out with 0.1 first.
    EXPECT_EQ (render.curves[KickRender::gain_curve].points->getFirst().t, 0.1f);
    EXPECT_EQ (render.curves[KickRender::drive_curve].points->getFirst().v, 0.125f);
    EXPECT_EQ (render.waves[0].playback->sample_rate, 96000.0);

    // A change after the snapshot leaves the render's copy as it was; the next snapshot has it.
    const auto taken = render.curves[KickRender::cutoff_curve].points;
    add_point (*curves[3], 1.0, 0.5);
    EXPECT_EQ (taken->size(), 1);
    take_render_snapshots (render, render_layers(), render_curves());
    EXPECT_EQ (render.curves[KickRender::cutoff_curve].points->size(), 2);

    // Parts that are missing give empty inputs.
    take_render_snapshots (render, {}, {});
    for (const auto& wave : render.waves)
        EXPECT_EQ (wave.playback, nullptr);
    for (const auto& curve : render.curves)
        EXPECT_EQ (curve.points, nullptr);
}

TEST_F (RenderInputs, CurvesAndLayersSurviveSavingAndLoading)
{
    make_a_kick();
    const auto made = snapshot();
    const auto layer_paths = [this] {
        juce::StringArray paths;
        for (auto& layer : layers)
            paths.add (layer->value_tree.getChild (0)[WaveState::FILE_PATH_ID].toString());
        return paths;
    };
    const auto paths = layer_paths();
    ASSERT_TRUE (paths[0].endsWith ("transient.wav"));

    const auto patch = make_temp_folder ("round trip").getChildFile ("Kick.Kettrima");
    ASSERT_TRUE (f.state->save_state_as_file (patch, false, true));
    const auto host_state = host_block();

    struct Case
    {
        const char* name;
        std::function<bool()> load;
    };
    const Case cases[] = {
        { "patch file", [&] { return f.state->set_plugin_state_from_file (patch, false, true, {}); } },
        { "host state", [&] { return load (host_state); } },
    };

    for (const auto& c : cases)
    {
        // Something else first, so that the load has to bring every part back.
        layers[0]->_set_new_wave ({}, f.undo_manager.get(), true);
        layers[1]->_set_new_wave (write_wav ("other.wav", 48000.0, 300, { saw }).getFullPathName(), f.undo_manager.get(), false);
        for (auto& curve : curves)
            add_point (*curve, 0.3, 0.3);
        // The changed state must differ from the saved one, so that the equality after loading
        // proves the load restored every part.
        ASSERT_NE (snapshot(), made) << c.name;

        ASSERT_TRUE (c.load()) << c.name;

        EXPECT_EQ (snapshot(), made) << c.name;
        // The stored file paths come back as well, including the empty one of `layers[1]`.
        EXPECT_EQ (layer_paths(), paths) << c.name;
    }
}
} // namespace ormo::test
