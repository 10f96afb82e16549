#pragma once

#include <juce_core/juce_core.h>

/** Keys of the per-user settings file (the processor's plugin_settings, whose key
    names ignore letter case). Each text is the constant's name, except
    LURNA_SAVE_SAMPLES_IN_PATCH. Some are only declared: nothing reads them. */
namespace ormo::ID
{
/** Newline-separated folders samples were last loaded from. */
static const juce::String RECENTLY_USED_WAV_DIRS ("RECENTLY_USED_WAV_DIRS");
/** bool, default true. */
static const juce::String SHOW_TOOLTIPS ("SHOW_TOOLTIPS");
/** bool, default true: the editor renders in software. Read once per editor. */
static const juce::String DISABLE_OPEN_GL ("DISABLE_OPEN_GL");
/** double, editor height / 800, default 1.0; 0.25 to 4.0 when read. */
static const juce::String DEFAULT_UI_SCALE ("DEFAULT_UI_SCALE");
/** bool, default false: open at DEFAULT_UI_SCALE, not at the instance's last height. */
static const juce::String IGNORE_STORED_UI_SIZE ("IGNORE_STORED_UI_SIZE");
/** bool, default false: every resize stores its scale in DEFAULT_UI_SCALE. */
static const juce::String REMEMBER_UI_DIMENSIONS ("REMEMBER_UI_DIMENSIONS");
static const juce::String MASTER_TUNE ("MASTER_TUNE");
static const juce::String SAVE_ON_NAME_CHANGE ("SAVE_ON_NAME_CHANGE");
static const juce::String INIT_PATCH ("INIT_PATCH");
static const juce::String FAVS ("FAVS");
static const juce::String LURNA_SAVE_SAMPLES_IN_PATCH ("SAVE_SAMPLES_IN_PATCH");
static const juce::String LANE_SRC_DIRS ("LANE_SRC_DIRS");
static const juce::String LANE_SRC_SAVE_DIR ("LANE_SRC_SAVE_DIR");
static const juce::String USER_PATCH_DIRS ("USER_PATCH_DIRS");
static const juce::String USER_PATCH_SAVE_DIR ("USER_PATCH_SAVE_DIR");
static const juce::String PACK_DIRS ("PACK_DIRS");
static const juce::String SORT_PATCHES_STRICTLY_ALPHABETICAL ("SORT_PATCHES_STRICTLY_ALPHABETICAL");
} // namespace ormo::ID
