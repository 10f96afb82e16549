#pragma once

#include "editor/VornUi.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "support/LogReader.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

#ifndef KETTRIMA_FACTORY_CONTENT_DIR
 #error "KETTRIMA_FACTORY_CONTENT_DIR must come from the build"
#endif

namespace ormo::test
{
/** Puts the factory content, as the build's run of the factory content tool wrote it,
    into this test process's static data folder; the reason on failure. */
inline juce::String install_factory_content()
{
    const juce::File content (KETTRIMA_FACTORY_CONTENT_DIR);
    const auto folder = TheVST::get_plugin_static_data_dir();
    if (! content.getSiblingFile (content.getFileName() + ".stamp").existsAsFile())
        return "no factory content in " + content.getFullPathName();
    if (! content.copyDirectoryTo (folder) || ! TheVST::get_inital_patch_file().existsAsFile())
        return "cannot copy the factory content to " + folder.getFullPathName();
    return {};
}

/** Takes the factory content away again, so that later tests of the process start
    without a start-up patch or manuals, as they expect. */
inline void remove_factory_content()
{
    for (const auto* item : { "Factory Patches", "Samples", "Kettrima Manual.pdf", "Kettrima Handbuch.pdf" })
        TheVST::get_plugin_static_data_dir().getChildFile (item).deleteRecursively();
}

inline std::unique_ptr<VornProcessor> make_kick_processor()
{
    return std::unique_ptr<VornProcessor> (dynamic_cast<VornProcessor*> (createPluginFilter()));
}

/** A real kick instance, made by the plug-in's creation function on fresh settings
    with the factory content installed, and its editor opened as a host opens it. */
struct KickEditorFixture : ::testing::Test
{
    std::unique_ptr<VornProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor_holder;
    VornUi* editor = nullptr;

    void SetUp() override
    {
        ASSERT_EQ (install_factory_content(), juce::String());
        PluginProcessor::get_settings_file().deleteFile();
        _settled_states_before = count_in_log (settled_line);
        processor = make_kick_processor();
        ASSERT_NE (processor, nullptr);
        open_editor();
    }

    void TearDown() override
    {
        close_editor();
        processor.reset();
        remove_factory_content();
    }

    void open_editor()
    {
        close_editor();
        editor_holder.reset (processor->createEditorIfNeeded());
        editor = dynamic_cast<VornUi*> (editor_holder.get());
        ASSERT_NE (editor, nullptr) << "the processor makes the kick editor";
    }

    /** As hosts close it: the processor hears of it first. */
    void close_editor()
    {
        if (editor_holder != nullptr)
            processor->editorBeingDeleted (editor_holder.get());
        editor_holder.reset();
        editor = nullptr;
    }

    VornModel& model() { return *processor->model; }

    /** Waits out the time after the start-up patch in which edits do not mark the
        state unsaved. */
    bool wait_until_state_settled()
    {
        return run_message_loop_until ([this] { return count_in_log (settled_line) > _settled_states_before; }, 5000);
    }

    /** Lets every message posted so far arrive (the undo manager's change message among them). */
    static void deliver_posted_messages()
    {
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        run_message_loop_until ([&delivered] { return delivered; }, 5000);
    }

    template <typename T>
    T* get (const juce::String& id)
    {
        return editor->_uikit.get_as<T> (id);
    }

private:
    static constexpr const char* settled_line = "dirty flag counter after delay reached";
    int _settled_states_before = 0;
};
} // namespace ormo::test
