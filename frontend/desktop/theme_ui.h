// The user's side of colour themes: the Appearance block of the Settings
// window (theme chooser and "Customize..."), the Theme editor window with its
// live preview, and the per-frame hook that brings the results of the file
// dialogs onto the UI thread. Everything here runs on the UI thread except
// the two dialog callbacks, which only touch a mailbox under its mutex (and,
// for an export, the file they write).
#pragma once

#include "desktop/theme_custom.h"

#include <string>

#include <SDL3/SDL_dialog.h>

namespace cx {

class App;

// The Appearance block, where the caller's layout stands.
void drawAppearanceSettings(App &app);
// One frame of the editor; called while App::showThemeEditor is set.
void drawThemeEditor(App &app);
// Once per UI frame, after the editor, open or not: applies what the file
// dialogs left in the mailbox.
void themeFrameHook(App &app);

namespace theme_ui {

// Which of the editor's store buttons can be used.
struct EditorButtons {
    bool save = false;
    bool duplicate = false;
    bool remove = false;
    bool import = false;
    bool exportTheme = false;
};
// readOnly: a secondary running copy; sanitizedName: the working copy's
// name as it would be stored; origin: the stored theme it stands for.
EditorButtons editorButtons(bool readOnly, const std::string &sanitizedName, const std::string &origin);

// The file-dialog callbacks (SDL's signature). exportDone owns its user
// data, a heap std::string with the theme text, and frees it in every case.
void SDLCALL exportDone(void *userdata, const char *const *files, int filter);
void SDLCALL importDone(void *userdata, const char *const *files, int filter);

// The editor's status line and whether it reports a failure.
const std::string &status(bool *isError = nullptr);
// The editor's working copy and the stored theme it stands for.
const theme::Custom &work();
const std::string &origin();
// Forgets the editor and the mailbox (tests; the program has one editor).
void resetForTests();

}  // namespace theme_ui
}  // namespace cx
