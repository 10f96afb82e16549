/*
 * Checks the kick processor made by the plugin factory. Creation must build the model, the synth
 * with its 15 voices, the undo manager and 36 parameters without MPE, and freeing the processor
 * must free the model. Each open editor must be counted while it lives. A patch saved to the
 * start-up file must seed every later instance. The `create` helper downcasts the factory's
 * result, so a processor of another type shows up as null, which each test asserts first.
 */
#include "engine/Model.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "state/TheState.h"

#include <gtest/gtest.h>

#include <memory>

namespace ormo
{
namespace
{
std::unique_ptr<VornProcessor> create()
{
    // dynamic_cast yields null rather than a bad pointer if the factory returns some other
    // processor type.
    return std::unique_ptr<VornProcessor> (dynamic_cast<VornProcessor*> (createPluginFilter()));
}
} // namespace

TEST (VornProcessor, CreationBuildsTheWholeKickInstrumentWithoutMpe)
{
    auto processor = create();
    ASSERT_NE (processor, nullptr);
    ASSERT_NE (processor->model, nullptr);
    // Both accessors must hand out the very same shared model, one through the base type.
    EXPECT_EQ (processor->get_model(), std::static_pointer_cast<Model> (processor->model));

    EXPECT_FALSE (processor->supportsMPE());
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_EQ (processor->getName(), "Kettrima");
    EXPECT_EQ (processor->max_sub_block_size, 256);
    EXPECT_EQ (processor->num_voices, 15);
    EXPECT_EQ (processor->model->synth->voices.size(), 15);
    EXPECT_NE (processor->undo_manager, nullptr);

    // Only the kick's parameters: the bypass is the framework's own.
    EXPECT_EQ (processor->getParameters().size(), 36);
    EXPECT_EQ (processor->getBypassParameter(), nullptr);

    // A weak pointer does not keep the model alive, so its expiry after reset proves the processor
    // held the last owning reference.
    const std::weak_ptr<VornModel> model = processor->model;
    processor.reset();
    EXPECT_TRUE (model.expired());
}

TEST (VornProcessor, EditorCountsItselfOpenWhileItLives)
{
    auto processor = create();
    ASSERT_NE (processor, nullptr);
    ASSERT_TRUE (processor->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> first (processor->createEditor());
    ASSERT_NE (first, nullptr);
    // The count is read from an atomic, so editors may change it from another thread.
    EXPECT_EQ (processor->open_editors.load(), 1);

    std::unique_ptr<juce::AudioProcessorEditor> second (processor->createEditor());
    EXPECT_EQ (processor->open_editors.load(), 2);

    // Destroying the first editor lowers the count while the second still lives, so the order of
    // closing does not matter.
    first.reset();
    EXPECT_EQ (processor->open_editors.load(), 1);
    second.reset();
    EXPECT_EQ (processor->open_editors.load(), 0);
}

TEST (VornProcessor, EveryNewInstanceStartsWithTheStartUpPatch)
{
    // Every instance created below reads this same file.
    const auto patch = TheVST::get_inital_patch_file();
    {
        auto author = create();
        ASSERT_NE (author, nullptr);
        auto* pitch_curve = author->model->apvts->getParameter ("crv_pitch");
        ASSERT_NE (pitch_curve, nullptr);
        // The saved value must be told apart from whatever the parameter holds by default when it
        // is read back.
        pitch_curve->setValueNotifyingHost (0.8f);
        ASSERT_TRUE (author->model->the_state->save_state_as_file (patch, false, true));
    }

    // Two fresh instances in turn show that the patch seeds every creation, not just the first.
    for (int instance = 0; instance < 2; ++instance)
    {
        auto processor = create();
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->model->the_state->get_patch_name(), "INIT");
        EXPECT_NEAR (processor->model->apvts->getParameter ("crv_pitch")->getValue(), 0.8f, 1.0e-6f);
        // Loading the patch at creation must leave nothing to undo.
        EXPECT_FALSE (processor->undo_manager->canUndo());
    }

    // Removed so that later runs do not start from the altered patch.
    patch.deleteFile();
}
} // namespace ormo
