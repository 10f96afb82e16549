#pragma once

#include "editor/VornUi.h"

namespace ormo
{
/** Lets a test see the windows the kick editor keeps for itself: the save question
    and the running pack creation. */
struct VornUiTestAccess
{
    static FileExistsDialog* file_exists_dialog (VornUi& editor) { return editor._file_exists_dialog.get(); }
    static ProgressWidget<VornUi::PackResult>* pack_progress (VornUi& editor) { return editor._pack_progress.get(); }
};
} // namespace ormo
