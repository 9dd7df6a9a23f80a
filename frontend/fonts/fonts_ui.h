// The "Font" section of the Settings window's Interface tab: the two
// searchable font lists (the interface face and the debugger's monospace
// face), whose every row is a stored font id drawn in its own typeface, the
// import of a font file chosen in the file dialog, size, hinting,
// anti-aliasing and a preview box. The panel edits a copy of the
// application's font settings and, when anything changed, writes it back and
// queues it for the atlas. UI thread only, except the dialog callback, which
// only fills a mailbox under its mutex.
#pragma once

#include "fonts/fonts.h"
#include "fonts/fonts_system.h"

#include <SDL3/SDL_dialog.h>

#include <functional>
#include <string>
#include <vector>

namespace cx {

class App;

// Draws the section for one frame where the caller's layout stands.
void drawFontSettings(App &app);

namespace fonts_ui {

// ---- List rows ----------------------------------------------------------------

// One line of a list: a section header or status line (label only, never
// chosen), or a font id with the file its preview face comes from.
struct Row {
    bool header = false;
    std::string id;
    std::string label;
    fonts::FontFile file;
    bool retro = false;   // previewed in the built-in pixel font
    bool missing = false; // the font file is not where it should be
};

// A built list and the key it was built from; an empty key builds at once.
struct ListCache {
    std::string key;
    std::vector<Row> rows;
};

// The operating system's interface and monospace faces; an empty path means
// the system has none.
struct SystemFaces {
    fonts::FontFile ui;
    fonts::FontFile mono;
};

// The system face of the role, looked up on the first call and kept for the
// rest of the process (Ui for any role other than Mono).
const fonts::FontFile &systemFace(fonts::Role role);
// Both faces of systemFace.
SystemFaces systemFaces();

// The row of a stored font id, or false (no row) for an id that is none of
// "@retro", "@system", "@mono", "@custom:NAME" or a readable installed-face
// id. installed is null while the installed-font scan runs; then no file is
// looked at and an installed face is never missing.
bool rowForId(const std::string &id, const std::vector<fonts::SystemFont> *installed, const std::string &customDir,
              Row &row, const SystemFaces &faces = systemFaces());
// The search rule: an empty query matches everything, otherwise the text
// with its ASCII letters lower-cased holds the (lower-cased) query.
bool matches(const std::string &query, const std::string &text);
// Appends a header row with the label.
void headerRow(std::vector<Row> &rows, const std::string &label);

// The debugger list: the automatic row, the pixel font, then the favourite
// and all installed monospace faces (or the scanning line while installed is
// null).
void buildDebugRows(ListCache &cache, const fonts::Settings &s, const std::string &query,
                    const fonts::FontList &installed, const std::string &customDir,
                    const SystemFaces &faces = systemFaces());
// The interface list: built-in faces, favourites, recent choices, then every
// installed face (or the scanning line while installed is null).
void buildInterfaceRows(ListCache &cache, const fonts::Settings &s, const std::string &query,
                        const fonts::FontList &installed, const std::string &customDir,
                        const SystemFaces &faces = systemFaces());
// The key a list is rebuilt on: the query, the list, whether the installed
// list exists and its size, the favourites and, for the interface list, the
// recents and the custom file.
std::string listKey(const std::string &query, bool debug, const fonts::FontList &installed,
                    const fonts::Settings &s);

// ---- Clicks -------------------------------------------------------------------

// What a click in a list asked for during one frame.
struct Pick {
    std::string chosen;  // the id whose name was clicked
    std::string starred; // the id whose star was clicked
};

// A pick of the interface list applied to the settings, the star before the
// choice; true when anything changed.
bool applyInterfacePick(fonts::Settings &s, const Pick &pick);
// A pick of the debugger list: the star as above, a choice becomes the
// debugger font ("@auto" clears it); true when anything changed.
bool applyDebugPick(fonts::Settings &s, const Pick &pick);
// "Default font": family, size, hinting and anti-aliasing back to their
// defaults; files, ids and lists kept.
void resetLook(fonts::Settings &s);
// A custom or installed face that the last atlas build could not load (it
// fell back to the pixel font with a warning) is dropped from the favourites
// and recents; true when that changed them.
bool dropFailedChoice(fonts::Settings &s, const fonts::Settings &active, const std::string &warning);
// An imported file becomes the custom family and the first recent choice.
void useImportedFile(fonts::Settings &s, const std::string &storedName);

// ---- The file dialog ----------------------------------------------------------

// SDL's callback: keeps the first chosen path for the panel's next frame; a
// cancelled or failed dialog leaves nothing.
void SDLCALL fontDialogDone(void *userdata, const char *const *files, int filter);

// ---- For tests ----------------------------------------------------------------

// The last import's line and whether it is an error.
const std::string &message(bool *isError = nullptr);
// The built lists.
const ListCache &interfaceList();
const ListCache &debugList();
// Where the panel starts and reads the installed-font list; empty functions
// put back the process-wide index.
void setInstalledSource(std::function<void()> start, std::function<fonts::FontList()> list);
// Forgets the mailbox, the message, the lists and the search texts.
void resetForTests();

}  // namespace fonts_ui
}  // namespace cx
