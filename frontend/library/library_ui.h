// The library's view: the per-frame step that pumps the service, the game
// tile with its menu, the save-state shots, and the library's side of the
// desktop gamepad navigation (its focus lists, the commands the pad queues
// and the frame-end step). The arithmetic of the tiles is in pure functions
// beside the drawing ones so that it is testable without Dear ImGui. UI
// thread only.
#pragma once

#include "library/library.h"
#include "library/library_lists.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class App;
class LibraryService;

// Called once per UI frame by the desktop interface, whether or not the
// window is shown.
void drawLibrary(App &app);

// ---- The view's shared state ------------------------------------------------
// One of each for the whole program: the library window and the home panel
// share them, and are never drawn in the same frame.

// A published save state: the library entry of its game (null when the game
// is not in the library), its slot and its focus key.
struct LibStateRow {
    const lib::Entry *entry = nullptr;
    int32_t slot = 0;
    std::string key;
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

extern LibFrameLists g_df;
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

}  // namespace cx
