#pragma once

#include <memory>

#include "dialogs/DialogFactory.h"

namespace tintorel {

// The workbench's real dialogs: the new-size, add-noise, hue, palette, combination and
// save-quality dialogs, the custom-filter editor on the user's settings store, and the about box. The
// palette chooser looks for "216ie.pal" in the running program's folder.
//
// When the application has no window icon yet, making the factory gives it the program's
// own (TintorelIcon), so that the main window and every dialog show it.
std::unique_ptr<DialogFactory> MakeDialogFactory();

}  // namespace tintorel
