// The library's view: the per-frame step that pumps the service, the game
// tile with its menu, the save-state shots, and the library's side of the
// desktop gamepad navigation (its focus lists, the commands the pad queues
// and the frame-end step). The arithmetic of the tiles is in pure functions
// beside the drawing ones so that it is testable without Dear ImGui. UI
// thread only.
#pragma once

#include "library/bios.h"
#include "library/library.h"
#include "library/library_lists.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cx {

class App;
class LibraryService;

// Called once per UI frame by the desktop interface, whether or not the
// window is shown: pumps the service, then draws the "Game library" window
// while it is open and the home panel does not show the library.
void drawLibrary(App &app);
// The home panel over the given screen rectangle (the main viewport below
// the menu bar) while no game runs: the library without the window's frame,
// or the welcome screen while there are no folders.
void drawLibraryHome(App &app, float x, float y, float w, float h);
// How favourites and recently played are shown, with the extra copies' note
// and "Clear recently played"; drawn into the current window (the toolbar's
// popup and the Settings window's library section).
void drawLibraryListOptions(LibraryService &service);
// The search text, filter and both tab bars' last shown tabs back to their
// start values (the program's start; tests).
void resetLibraryView();

// ---- The window's parts -----------------------------------------------------
// Shared by the window and the home panel (library_ui_toolbar.cpp).

// Search field, filter, size slider, folder, server and database buttons,
// the art switch and the list options' popup; "Close on launch" only in the
// window (inHome false). search is a 128-byte buffer.
void drawToolbar(App &app, LibraryService &service, char *search, int &filter, bool inHome);
// The tab bar with the given id; lastShown is the tab it showed last.
// Returns the stored tab.
int drawSections(LibraryService &service, const char *id, int &lastShown);
// "Folders (N)" with a "Remove" per folder; nothing without folders.
void drawFolders(LibraryService &service);
// The scan progress, the service's status or the game count, then the pad's
// hint line and the missing-database note.
void drawStatus(App &app, LibraryService &service);
// The Jaguar CD tab's note on discs without box art.
void drawMissingArtNotice(LibraryService &service);

// The search field's capacity, terminating NUL included.
constexpr size_t kLibrarySearchSize = 128;

// A toolbar item goes on the line of the one before when it fits between
// that item's right edge (plus the spacing) and the content's right edge.
bool toolbarWraps(float rightEdge, float prevRight, float spacing, float width);
// The search field's width for the available width and font size f: about a
// third of the line, 10 to 22 font sizes, never wider than the line nor
// narrower than 1 pixel.
float searchWidth(float avail, float f);
// The status line's text, first case that applies: the scan's progress, the
// service's status, the number of games.
std::string statusText(bool scanning, uint64_t done, uint64_t total, const std::string &status, size_t count,
                       bool netBusy);
// The notice on n Jaguar CD discs without art; mirror: the art mirror is set
// and art downloads are on.
std::string missingArtText(size_t n, bool mirror);

// The welcome screen's block in an available area, font size f: the text
// column's width and the block's offset from the cursor (centred across,
// a little above the middle, never less than f below the top).
struct HomeLayout {
    float column = 0.0f;
    ImVec2 offset;
    float blockHeight = 0.0f;
};
// The text column's width: 38 font sizes at most, 2 less than the panel,
// 8 at least.
float homeColumn(float availWidth, float f);
// textHeight is the height of the three texts wrapped at homeColumn.
HomeLayout homeLayout(ImVec2 avail, float f, float textHeight);

// ---- The view's shared state ------------------------------------------------
// One of each for the whole program: the library window and the home panel
// share them, and are never drawn in the same frame.

// A published save state: the library entry of its game (null when the game
// is not in the library or not recorded), its slot and its focus key.
struct LibStateRow {
    const lib::Entry *entry = nullptr;
    int32_t slot = 0;
    std::string key;
    std::string path; // a state without a record, which loads into the running game; else empty
};

// What the frame shows, by focus region, for finding the entry a gamepad
// command names. Rebuilt every grid frame.
struct LibFrameLists {
    std::vector<const lib::Entry *> fav;
    std::vector<const lib::Entry *> recent;
    std::vector<const lib::Entry *> grid;
    std::vector<LibStateRow> states;
    bool scroll = false; // scroll the focused tile into view this frame
};

// A tile menu the gamepad asked for, waiting for its tile to open it.
struct LibTileCmd {
    bool pending = false;
    std::string key; // the entry's path
    int age = 0;     // frame ends survived while the pad was shown
    int frame = 0;   // Dear ImGui frame number when it was asked for
};

// What the frame's commands leave for its end.
struct LibDefer {
    int tabStep = 0; // signed count of tab steps
    bool back = false;
};

// A save-state deletion waiting for its prompt: open asks the Save states
// tab to open "Delete save state?" once; the state and its game's display
// name stay until another "Delete" replaces them.
struct LibDelete {
    bool open = false;
    lib::StateInfo state;
    std::string title;
};

extern LibFrameLists g_df;
extern LibDelete g_del;
extern LibTileCmd g_tileCmd;
extern LibDefer g_defer;
// The search field holds the keyboard, and the pad's press count when it
// took it; kept by the toolbar's search field.
extern bool g_searchActive;
extern int32_t g_searchSeq;

// ---- Gamepad commands -------------------------------------------------------

// The entry list of a focus region (favourites, recently played, grid); an
// empty list for the save states and any other value.
const std::vector<const lib::Entry *> &entriesOf(int region);
// The first entry of the region's list whose path is the key; null when none.
const lib::Entry *findEntry(int region, const std::string &key);
// Carries out the pad's queued commands in the region focused now; once a
// frame, after the focus lists were installed. Commands queued while the
// pad is not shown are dropped.
void runDeskCommands(App &app, LibraryService &service);
// The frame's end: ages or drops the pending tile menu, applies the tab
// steps (saving the settings on a change) and Back.
void finishDeskFrame(App &app, LibraryService &service);

// ---- Save-state shots -------------------------------------------------------

// "YYYY-MM-DD HH:MM" in local time of seconds since 1970; empty for 0, a
// negative time or one that cannot be converted.
std::string stamp(int64_t time);
// A state's focus key: the game's key, "#" and the signed slot.
std::string stateKey(const std::string &gameKey, int32_t slot);
// The shot of one state in the rectangle pos..pos + size: the picture fitted
// and centred, "..." while it loads, else "no screenshot".
void drawStateShot(ImDrawList *list, LibraryService &service, const lib::StateInfo &state, ImVec2 pos, ImVec2 size,
                   bool hovered, bool focused);
// The Save states tab's focus list (screen "5", one column) and lookup rows,
// then the queued commands; nothing while the pad is not shown. filter is
// the lower-cased search text.
void publishStates(App &app, const std::vector<lib::StateGame> &stateGames, LibraryService &service,
                   const std::string &filter);

// The Save states tab: every game's shots in rows under its name (filtered
// by the lower-cased search text), a click starting the game from the state,
// and each shot's "Delete" asking first in the "Delete save state?" prompt.
void drawStatesTab(App &app, LibraryService &service, const std::string &needle);

// ---- Game tiles -------------------------------------------------------------

// Where a picture goes in a box: scaled to fit with its aspect kept, centred.
// Offsets are from the box's corner; all zero for an empty picture.
struct CoverRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};
CoverRect coverFit(float imageW, float imageH, float boxW, float boxH);
// The hue (0..1) of a generated cover: the title's 32-bit FNV-1a mod 360,
// over 360.
float placeholderHue(const std::string &title);
// The star's ten vertices, clockwise from straight up, odd ones at 0.42 r.
std::array<ImVec2, 10> starVertices(ImVec2 centre, float r);
// The star's hot zone: the square of half-side r + 2 around the centre,
// bounds included.
bool starHot(ImVec2 centre, float r, ImVec2 mouse);
// The identification marker: "" for a checksum match (2), "?" for a name
// match (1), "??" otherwise.
const char *markerText(int match);
// The identification sentence of the tile's tooltip.
const char *identificationText(const lib::Entry &entry);
// The tooltip's lines under the title: path, checksum, region, matcher,
// identification, last play and the no-cover hint.
std::vector<std::string> tileTooltipLines(const lib::Entry &entry, int64_t lastPlayed, bool placeholder,
                                          bool loading);
// A "Load state" row's label: the game file's stem and " - " when known,
// then "Auto-save" or "Slot N".
std::string stateRowLabel(const lib::StateInfo &state);
// A gamepad-opened menu goes under the tile when more than 14 font sizes of
// the work area remain below it, else above it.
bool popupBelow(float tileBottom, float workBottom, float fontSize);

// One game tile at the cursor: cover or placeholder, badge, marker, star,
// highlights, tooltip, click and right-click menu. lastPlayed (seconds since
// 1970, 0 none) adds the tooltip's last play; noDropTarget keeps the tile
// out of the cover drop targets.
void drawCell(App &app, LibraryService &service, const lib::Entry &entry, float width, float coverHeight,
              float captionHeight, bool noDropTarget, int64_t lastPlayed, bool focused);
// Opens popupId at the tile when the gamepad's menu request names this
// focused tile; a request more than 8 frames old is dropped instead.
void padOpensPopup(App &app, const lib::Entry &entry, bool focused, ImVec2 tilePos, float tileHeight,
                   const char *popupId);

// What every library tile, game or BIOS file, starts from at the cursor.
struct TileFrame {
    ImDrawList *list = nullptr;
    ImVec2 pos;          // the tile's top left corner
    ImVec2 coverMax;     // the cover's bottom right corner
    float height = 0.0f; // cover and caption
    bool clicked = false;
    bool hovered = false;
    bool menuOpen = false;
    bool focused = false;  // the gamepad's focus is on it
    bool padFocus = false; // and shown (from drawTileCard on)
};
// How a tile's menu opens with the mouse.
enum class TileMenuOn : int { Click = 0, RightClick = 1 };
// Makes the tile's button under the entry's ID and draws its menu popupId
// with menu while it is open; the menu also opens when the gamepad asks for
// this tile's.
TileFrame beginTile(App &app, const lib::Entry &entry, float width, float coverHeight, float captionHeight,
                    bool focused, const char *popupId, TileMenuOn on, const std::function<void()> &menu);
// The cover's card, hover-lit, over the gamepad focus shadow when that
// focus is shown now (after the tile's menu had its say).
void drawTileCard(App &app, TileFrame &tile, float rounding);
// The hover ring and the gamepad focus ring around the cover.
void drawTileRings(const TileFrame &tile, float rounding);

// ---- BIOS tiles -------------------------------------------------------------

// The palette colour a BIOS tile's status line is drawn in.
enum class BiosTone : int { Success = 0, Warning = 1, Muted = 2 };
struct BiosStatus {
    const char *text = "";
    BiosTone tone = BiosTone::Muted;
};
// The status line of a BIOS tile, first rule that applies: "In use" (the
// file is the choice of the role it fills), "Read by the core" (its own
// search finds it in systemDir), "Click to use or boot" (a boot ROM or CD
// BIOS), "Not read". A chosen file outside the known dumps reads
// kUnknownDumpInUse instead of "In use".
extern const char kUnknownDumpInUse[];
BiosStatus biosTileStatus(const lib::Entry &entry, const bios::Selection &selection, const std::string &systemDir);
// The face's hue: 0.58 for a CD BIOS, 0.08 for a boot ROM, 0.33 otherwise.
float biosFaceHue(lib::BiosRole role);
// What the tile's tooltip says of a boot ROM or CD BIOS the core does not
// need; empty for the other kinds.
const char *biosTileNote(lib::BiosRole role);

// One BIOS or system file tile at the cursor: coloured face with its kind,
// title, status line, tooltip, and the "##bios" popup a click (or the
// gamepad) opens with Use, Boot and Copy to the system folder.
void drawBiosCell(App &app, LibraryService &service, const lib::Entry &entry, float width, float coverHeight,
                  float captionHeight, bool focused);

// ---- Grid body --------------------------------------------------------------

// The search and filter test of an entry: filter 1 ("Not verified") drops
// checksum matches; a non-empty needle must occur in the lower-cased title,
// else in the lower-cased path (ASCII letters fold, blanks are ordinary).
bool matches(const lib::Entry &entry, const std::string &needle, int filter);
// The grid's columns: max(1, trunc((contentWidth - scrollbar + spacing) /
// (tileWidth + spacing))).
int gridColumns(float contentWidth, float scrollbar, float spacing, float tileWidth);
// The wrapped text of a tab with no candidates; empty while a scan runs.
std::string emptyStateText(int tab, bool scanning, bool hasFolders, bool hasEntries, const std::string &systemDir);
// The window flags of the child region the grid body is drawn in: mouse-wheel
// scrolling is off while Ctrl or Super is held, since the wheel then zooms.
int gridWindowFlags();

// One frame of the library's body for the tab shown: strips, BIOS panel,
// virtualised grid or Save states tab, zoom and the gamepad's lists. Called
// inside the caller's child region, after the tab bar; needle is the
// lower-cased search text, filter the filter index.
void drawGridBody(App &app, LibraryService &service, const std::string &needle, int filter);

}  // namespace cx
