// The library's body under its tab bar: tile zoom with Ctrl or Super, the
// favourites and recently played strips, the BIOS panel on the BIOS tab, the
// empty-state texts and the virtualised grid of tiles, with the gamepad's
// focus lists handed over each frame. The Save states tab is drawn by
// drawStatesTab.
#include "library/library_ui.h"

#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/bios_ui.h"
#include "library/library_service.h"
#include "library/library_tabs.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cx {

namespace {

// effectiveTab returns this value for the Save states tab, which drawStatesTab draws instead of a
// grid.
constexpr int kStatesTab = 5;
// More columns than any screen holds: a width that is not a number or is
// enormous must not overflow the conversion.
constexpr float kMaxColumns = 4096.0f;

// The items of one tile list of the frame.
using GridRows = std::vector<lib::Resolved>;

struct Geometry {
    // Sizes of a grid tile; the fields from stripW on are for the smaller tiles of the favourites
    // and recent strips.
    float tileW = 0.0f;
    float coverH = 0.0f;
    float captionH = 0.0f;
    float cellH = 0.0f;
    // The vertical step between grid rows: it is the row height given to the list clipper and used
    // to scroll to a focused row.
    float pitch = 0.0f;
    int columns = 1;
    float stripW = 0.0f;
    float stripCoverH = 0.0f;
    float stripH = 0.0f;
};

// For example, with a 16-pixel font at scale 1: tiles are 144 wide, covers 172.8 tall, captions
// 54, cells 226.8; strip tiles are about 89.3 wide.
Geometry geometryFor(float scale, float contentWidth)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const float fs = ImGui::GetFontSize();
    Geometry g;
    g.tileW = 9.0f * fs * scale;
    g.coverH = 1.2f * g.tileW;
    g.captionH = 3.0f * fs + 6.0f;
    g.cellH = g.coverH + g.captionH;
    g.pitch = g.cellH + style.ItemSpacing.x;
    g.columns = gridColumns(contentWidth, style.ScrollbarSize, style.ItemSpacing.x, g.tileW);
    g.stripW = 0.62f * g.tileW;
    g.stripCoverH = 1.2f * g.stripW;
    g.stripH = g.stripCoverH + g.captionH + style.ScrollbarSize + 4.0f;
    return g;
}

// Works only while Ctrl or Super is held and no text field wants typing. The wheel counts only
// over this window and its children. The keys count when the library has focus or no window does.
void zoom(LibraryService &service)
{
    const ImGuiIO &io = ImGui::GetIO();
    if (io.WantTextInput || !(io.KeyCtrl || io.KeySuper))
        return;
    const float scale = lib::clampTileScale(service.tileScale);
    float steps = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) ? io.MouseWheel : 0.0f;
    float next = scale;
    bool reset = false;
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) ||
        !ImGui::IsWindowFocused(ImGuiFocusedFlags_AnyWindow)) {
        if (ImGui::IsKeyPressed(ImGuiKey_Equal, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadAdd, true))
            steps += 1.0f;
        if (ImGui::IsKeyPressed(ImGuiKey_Minus, true) || ImGui::IsKeyPressed(ImGuiKey_KeypadSubtract, true))
            steps -= 1.0f;
        // 0 resets the scale to 1 and overrides any wheel steps in the same frame.
        if (ImGui::IsKeyPressed(ImGuiKey_0, false) || ImGui::IsKeyPressed(ImGuiKey_Keypad0, false)) {
            next = 1.0f;
            reset = true;
        }
    }
    if (!reset && steps != 0.0f)
        next = lib::zoomTileScale(scale, steps);
    // The scale is written and the service notified only when the value actually changes.
    if (next != service.tileScale) {
        service.tileScale = next;
        service.zoomChanged();
    }
}

// total counts the tab's entries before the search, so the caller can tell an empty tab from a
// search that matches nothing. Tabs 3 and 4 read the favourites and recent lists, skipping rows
// without an entry. Every other tab takes the entries whose section equals the tab number.
GridRows itemList(LibraryService &service, int tab, const std::string &needle, int filter, size_t &total)
{
    GridRows rows;
    rows.reserve(service.entries.size());
    total = 0;
    if (tab == 3 || tab == 4) {
        const GridRows &source = tab == 3 ? service.favoriteEntries() : service.recentEntries();
        total = source.size();
        for (const lib::Resolved &row : source)
            if (row.entry && matches(*row.entry, needle, filter))
                rows.push_back(row);
        return rows;
    }
    for (const lib::Entry &entry : service.entries) {
        if ((int)entry.section != tab)
            continue;
        ++total;
        if (matches(entry, needle, filter))
            rows.push_back(lib::Resolved{&entry, 0});
    }
    return rows;
}

// Keeps only the rows of the current tab's section that have an entry and pass the search.
GridRows stripItems(const GridRows &resolved, int tab, const std::string &needle, int filter)
{
    GridRows rows;
    for (const lib::Resolved &row : lib::filterBySection(resolved, (lib::Section)tab))
        if (row.entry && matches(*row.entry, needle, filter))
            rows.push_back(row);
    return rows;
}

// Appends to entries in the same order as items, so index i in both refers to the same tile. Every
// row must have a non-null entry.
std::vector<DeskItem> deskItems(const GridRows &rows, std::vector<const lib::Entry *> &entries)
{
    std::vector<DeskItem> items;
    items.reserve(rows.size());
    for (const lib::Resolved &row : rows) {
        items.push_back(DeskItem{row.entry->file.path, row.entry->title});
        entries.push_back(row.entry);
    }
    return items;
}

// Runs only while gamepad navigation is shown. The lists are keyed by tab number.
void publishLists(App &app, LibraryService &service, int tab, const GridRows &fav, const GridRows &recent, const GridRows &grid,
                  int columns)
{
    if (!deskPadShown(app))
        return;
    DeskLists lists;
    lists.favorites = deskItems(fav, g_df.fav);
    lists.recent = deskItems(recent, g_df.recent);
    lists.grid = deskItems(grid, g_df.grid);
    lists.cols = columns;
    DesktopNav &nav = app.deskPad.nav;
    nav.setLists(std::to_string(tab), std::move(lists));
    g_df.scroll = nav.takeScroll() && deskPadShown(app);
    // A tile command still pending after the desk commands have run forces scrolling, so the
    // requested tile is brought into view while its popup opens.
    runDeskCommands(app, service);
    if (g_tileCmd.pending)
        g_df.scroll = true;
}

void drawStrip(App &app, LibraryService &service, const char *id, const char *label, const GridRows &rows,
               bool withTime, bool withClear, DeskRegion region, const Geometry &g)
{
    ImGui::PushID(id);
    const float top = ImGui::GetCursorScreenPos().y;
    ImGui::TextDisabled("%s", label);
    if (withClear) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Clear"))
            service.clearRecents();
    }
    // A horizontal row whose scroll the mouse wheel does not move.
    ImGui::BeginChild("##row", ImVec2(0.0f, g.stripH), ImGuiChildFlags_None,
                      ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const DesktopNav &nav = app.deskPad.nav;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            ImGui::SameLine();
        const bool focused = nav.focused(region, (int)i);
        // Scrolls the strip sideways to bring the gamepad-focused tile fully into view.
        if (focused && g_df.scroll) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            deskEnsureVisibleX(at, ImVec2(at.x + g.stripW, at.y));
        }
        drawCell(app, service, *rows[i].entry, g.stripW, g.stripCoverH, g.captionH, true,
                 withTime ? rows[i].time : 0, focused);
    }
    ImGui::EndChild();
    // When the gamepad focus is in this strip, the whole strip, label included, is scrolled into
    // view vertically.
    if (g_df.scroll && nav.region == region)
        deskEnsureVisibleY(ImVec2(0.0f, top), ImVec2(0.0f, ImGui::GetCursorScreenPos().y));
    ImGui::PopID();
}

void drawGrid(App &app, LibraryService &service, const GridRows &items, int tab, const Geometry &g)
{
    DesktopNav &nav = app.deskPad.nav;
    const float gridTop = ImGui::GetCursorScreenPos().y;
    const int count = (int)items.size();
    const int columns = std::max(1, g.columns);
    // Rows are rounded up. For example, 10 tiles in 4 columns make 3 rows, the last one holding 2
    // tiles.
    const int rows = (count + columns - 1) / columns;

    // Either scrolls to the focused tile's row, or lets deskFollowStick move the focus so it
    // follows the view.
    if (nav.region == DeskGrid && !g_df.grid.empty()) {
        const int focus = nav.index[DeskGrid];
        if (g_df.scroll) {
            const float y0 = gridTop + (float)(focus / columns) * g.pitch;
            deskEnsureVisibleY(ImVec2(0.0f, y0), ImVec2(0.0f, y0 + g.cellH));
        } else {
            const int follow = deskFollowStick(app, focus, columns, count, gridTop, g.pitch, g.cellH);
            if (follow != focus)
                nav.focusIndex(DeskGrid, follow);
        }
    }

    ImGuiListClipper clipper;
    // The clipper submits only the visible rows. Tiles out of view are not drawn and do not
    // register as drop targets.
    clipper.Begin(rows, g.pitch);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int index = row * columns + column;
                // Ends the last row when it is only partly filled.
                if (index >= count)
                    break;
                if (column > 0)
                    ImGui::SameLine();
                const lib::Resolved &item = items[(size_t)index];
                const bool focused = nav.focused(DeskGrid, index);
                // BIOS entries get BIOS tiles. A play time is shown only on tab 4.
                if (item.entry->section == lib::Bios)
                    drawBiosCell(app, service, *item.entry, g.tileW, g.coverH, g.captionH, focused);
                else
                    drawCell(app, service, *item.entry, g.tileW, g.coverH, g.captionH, false,
                             tab == 4 ? item.time : 0, focused);
            }
        }
    }
    clipper.End();
}

}  // namespace

bool matches(const lib::Entry &entry, const std::string &needle, int filter)
{
    // Filter 1 leaves out every entry whose match is 2. An empty needle lets everything else
    // through.
    if (filter == 1 && entry.match == 2)
        return false;
    if (needle.empty())
        return true;
    // Title and path are lowercased before the search, so the needle is expected to be lowercase
    // already.
    return lib::lowerStr(entry.title).find(needle) != std::string::npos ||
           lib::lowerStr(entry.file.path).find(needle) != std::string::npos;
}

// n tiles fit when n times the tile width plus (n - 1) spacings fits in the width less the
// scrollbar. For example, 1000 wide, scrollbar 14, spacing 8, tile 144: 994 / 152 = 6.54, so 6
// columns.
int gridColumns(float contentWidth, float scrollbar, float spacing, float tileWidth)
{
    const float columns = std::trunc((contentWidth - scrollbar + spacing) / (tileWidth + spacing));
    // A result that is not a number fails this comparison, so it also gives 1 column.
    if (!(columns >= 1.0f))
        return 1;
    return (int)std::min(columns, kMaxColumns);
}

// Empty while a scan runs, so no empty-state text shows partway through a scan. Tabs 3, 4 and 2
// have fixed texts; other tabs depend on the folders and entries found.
std::string emptyStateText(int tab, bool scanning, bool hasFolders, bool hasEntries, const std::string &systemDir)
{
    if (scanning)
        return std::string();
    switch (tab) {
    case 3:
        return "No favorites yet.  Click the star on a game's tile, or right-click it and choose Add to Favorites.";
    case 4:
        return "Nothing played yet.  The games you boot from the library appear here, newest first.";
    case 2:
        return "No BIOS or system files found in your folders or in the core's system folder (" + systemDir +
               "). None are needed to play: cartridges and CD games boot through HLE. The real boot ROM, GPU-only "
               "cartridges, audio-only discs and the real-BIOS CD boot need your own files: put them in the system "
               "folder.";
    default:
        break;
    }
    if (!hasFolders)
        return "Add a folder of Jaguar cartridge and CD images (Add folder...) and they appear here with their names "
               "and box art. Dropping a file on the window and File > Open keep working without a library.";
    if (!hasEntries)
        return "No Jaguar images were found in the chosen folders.";
    if (tab == 1)
        return "No CD images (.cue, .chd, .cdi) in the chosen folders.";
    return "No cartridge images in the chosen folders.";
}

int gridWindowFlags()
{
    // While Ctrl or Super is held, the wheel must not scroll the grid, so zoom can use it.
    const ImGuiIO &io = ImGui::GetIO();
    return io.KeyCtrl || io.KeySuper ? ImGuiWindowFlags_NoScrollWithMouse : ImGuiWindowFlags_None;
}

void drawGridBody(App &app, LibraryService &service, const std::string &needle, int filter)
{
    // flushZoom runs first, before this frame's zoom input is read.
    service.flushZoom();
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
        service.gridFrame = ImGui::GetFrameCount();
    // Measured before anything is drawn: the strips do not change it.
    const float contentWidth = ImGui::GetContentRegionAvail().x;
    zoom(service);
    deskStickScroll(app);
    // Per-frame state is reset here. The drop targets and gamepad lists are rebuilt by this
    // frame's tiles.
    service.tiles.clear();
    service.tilesFrame = ImGui::GetFrameCount();
    g_df.fav.clear();
    g_df.recent.clear();
    g_df.grid.clear();
    g_df.states.clear();
    g_df.scroll = false;

    const int tab = lib::effectiveTab(service.section, service.favoritesShow, service.recentsShow);
    if (tab == kStatesTab) {
        drawStatesTab(app, service, needle);
        return;
    }

    size_t total = 0;
    const GridRows items = itemList(service, tab, needle, filter, total);
    const bool favStrip = (tab == 0 || tab == 1) && lib::stripOnTab(tab, service.favoritesShow);
    const bool recentStrip = (tab == 0 || tab == 1) && lib::stripOnTab(tab, service.recentsShow);
    const GridRows fav = favStrip ? stripItems(service.favoriteEntries(), tab, needle, filter) : GridRows();
    const GridRows recent = recentStrip ? stripItems(service.recentEntries(), tab, needle, filter) : GridRows();
    const Geometry g = geometryFor(lib::clampTileScale(service.tileScale), contentWidth);

    // Published before anything is drawn, so gamepad commands and scroll requests apply to the
    // tiles drawn in this frame.
    publishLists(app, service, tab, fav, recent, items, g.columns);

    if (!fav.empty())
        drawStrip(app, service, "stripfav", "Favorites", fav, false, false, DeskFav, g);
    if (!recent.empty())
        drawStrip(app, service, "striprec", "Recently played", recent, true, true, DeskRecent, g);

    if (tab == lib::Bios) {
        drawBiosPanel(app);
        ImGui::SeparatorText("BIOS and system files found");
    }
    // The tab itself is empty: show the empty-state text, or nothing while a scan runs.
    if (total == 0) {
        const std::string text = emptyStateText(tab, service.scanning.load(), !service.folders.empty(),
                                                !service.entries.empty(), service.systemDir);
        if (!text.empty())
            ImGui::TextWrapped("%s", text.c_str());
        return;
    }
    // The tab has entries, but none pass the search or filter.
    if (items.empty()) {
        ImGui::TextDisabled("Nothing matches.");
        return;
    }
    if (favStrip || recentStrip)
        ImGui::SeparatorText(tab == 0 ? "All cartridges" : "All CDs");
    drawGrid(app, service, items, tab, g);
}

}  // namespace cx
