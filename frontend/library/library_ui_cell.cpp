// One game tile of the library: its cover or generated placeholder, the kind
// badge, the identification marker, the favourite star, the hover and
// gamepad-focus highlights, the tooltip, the click that starts the game and
// the right-click menu; and the opener of a tile's menu that the gamepad
// asked for, shared with the BIOS tiles.
#include "library/library_ui.h"

#include "desktop/platform.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/library_service.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace cx {

namespace {

constexpr float kCellRounding = 4.0f;
constexpr float kCellInset = 6.0f;
constexpr float kBadgeRounding = 3.0f;
// Art states as returned by service.art. While loading, the placeholder shows "..."; only in the
// ready state is the texture drawn.
constexpr int32_t kArtLoading = 1;
constexpr int32_t kArtReady = 2;
// A request older than this many frames when its tile sees it opens nothing.
constexpr int kTileCmdMaxFrames = 8;
// The Load state submenu lists at most this many states.
constexpr size_t kMenuStates = 10;

ImVec2 cellAdd(ImVec2 a, float x, float y)
{
    return ImVec2(a.x + x, a.y + y);
}

// The generated cover: a rounded box in the title's hue with the title (or
// the path) over it, and "..." while the real cover loads.
void drawPlaceholder(ImDrawList *list, ImVec2 p0, ImVec2 p1, const lib::Entry &entry, bool loading)
{
    const theme::Palette &pal = theme::pal();
    const float fs = ImGui::GetFontSize();
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // The hue comes from the title, so a given title always gets the same colour.
    ImGui::ColorConvertHSVtoRGB(placeholderHue(entry.title), pal.coverSaturation, pal.coverValue, r, g, b);
    const ImVec2 in0 = cellAdd(p0, kCellInset, kCellInset);
    const ImVec2 in1 = cellAdd(p1, -kCellInset, -kCellInset);
    list->AddRectFilled(in0, in1, ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, 1.0f)), kCellRounding);

    // The text box starts one line plus 8 pixels below the inset top, leaving room for the badge
    // in the top-left corner, and keeps 5 pixels clear on the other sides.
    const ImVec4 box(in0.x + 5.0f, in0.y + fs + 8.0f, in1.x - 5.0f, in1.y - 5.0f);
    // Keeps the wrap width at least 8 pixels, even when a tile is narrower than its insets.
    const float wrap = std::max(8.0f, box.z - box.x);
    const std::string &text = entry.title.empty() ? entry.file.path : entry.title;
    ImFont *font = ImGui::GetFont();
    const ImVec2 size = font->CalcTextSizeA(fs, FLT_MAX, wrap, text.c_str());
    // Centres the text vertically in the box but never starts above the box's top. A text taller
    // than the box starts at the top and is cut off by the clip rectangle.
    const float y = std::max(box.y, (box.y + box.w - size.y) * 0.5f);
    list->AddText(font, fs, ImVec2(box.x, y), pal.coverTitle, text.c_str(), nullptr, wrap, &box);
    if (loading) {
        const ImVec2 dots = ImGui::CalcTextSize("...");
        // The dots are centred horizontally on the cover, just above the inset face's bottom edge.
        list->AddText(ImVec2((p0.x + p1.x - dots.x) * 0.5f, in1.y - dots.y - 2.0f), pal.coverMore, "...");
    }
}

void drawStar(ImDrawList *list, ImVec2 centre, float radius, bool favourite, bool hot)
{
    const theme::Palette &pal = theme::pal();
    // A favourite is filled as a fan of triangles from the centre, one for each pair of
    // neighbouring vertices; the last vertex pairs with the first through the modulo. A star that
    // is not a favourite gets only a thicker outline.
    const std::array<ImVec2, 10> points = starVertices(centre, radius);
    if (favourite) {
        const ImU32 fill = hot ? pal.starFillHover : pal.starFill;
        for (size_t k = 0; k < points.size(); ++k)
            list->AddTriangleFilled(centre, points[k], points[(k + 1) % points.size()], fill);
        list->AddPolyline(points.data(), (int)points.size(), pal.starEdge, ImDrawFlags_Closed, 1.2f);
    } else {
        list->AddPolyline(points.data(), (int)points.size(), hot ? pal.starFillHover : pal.starEmpty,
                          ImDrawFlags_Closed, 1.6f);
    }
}

void drawBadge(ImDrawList *list, ImVec2 pos, const char *text)
{
    const theme::Palette &pal = theme::pal();
    // The badge is the text's width plus 4 pixels of padding on each side, and one line plus 2
    // pixels tall.
    const float width = ImGui::CalcTextSize(text).x;
    list->AddRectFilled(pos, cellAdd(pos, width + 8.0f, ImGui::GetFontSize() + 2.0f), pal.badgeBg, kBadgeRounding);
    list->AddText(cellAdd(pos, 4.0f, 1.0f), pal.badgeText, text);
}

// The "?" or "??" tag in the cover's top-right corner.
void drawMarker(ImDrawList *list, ImVec2 coverMin, ImVec2 coverMax, const char *text)
{
    const theme::Palette &pal = theme::pal();
    // The tag is right-aligned 4 pixels inside the cover's top-right corner, with 4 pixels of
    // padding around the text.
    const float width = ImGui::CalcTextSize(text).x + 8.0f;
    list->AddRectFilled(ImVec2(coverMax.x - 4.0f - width, coverMin.y + 4.0f),
                        ImVec2(coverMax.x - 4.0f, coverMin.y + 4.0f + ImGui::GetFontSize() + 2.0f), pal.tagBg,
                        kBadgeRounding);
    list->AddText(ImVec2(coverMax.x - width, coverMin.y + 5.0f), pal.badgeText, text);
}

void drawTileTooltip(const lib::Entry &entry, int64_t lastPlayed, bool placeholder, bool loading)
{
    if (!ImGui::BeginTooltip())
        return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ui::tooltipWrap());
    ImGui::TextUnformatted(entry.title.c_str());
    ImGui::Separator();
    // All lines under the title take the disabled text colour. That colour is popped again before
    // the tooltip ends.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    for (const std::string &line : tileTooltipLines(entry, lastPlayed, placeholder, loading))
        ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// The rows of "Load state": shot, label and time of the first states.
void drawStateRows(LibraryService &service, const lib::Entry &entry, const lib::StateGame &game)
{
    const float fs = ImGui::GetFontSize();
    // Each row holds a 7 by 5.25 font-size shot plus a 2-pixel margin, with room to its right for
    // the label and the time.
    const ImVec2 rowSize(16.5f * fs, 5.25f * fs + 4.0f);
    const size_t count = std::min(kMenuStates, game.states.size());
    for (size_t i = 0; i < count; ++i) {
        const lib::StateInfo &state = game.states[i];
        // Scoping by the state's path gives each row's "##state" selectable its own ID.
        ImGui::PushID(state.path.c_str());
        const ImVec2 row = ImGui::GetCursorScreenPos();
        // The selectable is submitted first and then drawn over through the window draw list. The
        // whole row is clickable, and the shot and text sit on top of its highlight.
        if (ImGui::Selectable("##state", false, 0, rowSize))
            service.launchState(entry, state.slot, state.game);
        ImDrawList *list = ImGui::GetWindowDrawList();
        drawStateShot(list, service, state, cellAdd(row, 2.0f, 2.0f), ImVec2(7.0f * fs, 5.25f * fs), false, false);
        const float x = row.x + 7.0f * fs + 10.0f;
        // The label sits just above the row's middle and the time just below it.
        const float middle = row.y + rowSize.y * 0.5f;
        list->AddText(ImVec2(x, middle - fs - 1.0f), ImGui::GetColorU32(ImGuiCol_Text), stateRowLabel(state).c_str());
        list->AddText(ImVec2(x, middle + 1.0f), ImGui::GetColorU32(ImGuiCol_TextDisabled),
                      stamp(state.time).c_str());
        ImGui::PopID();
    }
}

void drawTileMenu(App &app, LibraryService &service, const lib::Entry &entry)
{
    const std::string &path = entry.file.path;
    if (ImGui::MenuItem("Play")) {
        // The pad's confirm that chose this must not reach the game.
        if (app.deskPad.popup)
            app.input.armReleaseGuard();
        // The popup flag tells launch whether the gamepad opened this menu.
        service.launch(entry, app.deskPad.popup);
    }
    const lib::StateGame *game = service.statesFor(entry);
    // The submenu is disabled when there is no state list or it is empty. The null check
    // short-circuits before *game is dereferenced.
    if (ImGui::BeginMenu("Load state", game && !game->states.empty())) {
        drawStateRows(service, entry, *game);
        ImGui::EndMenu();
    }
    ImGui::Separator();
    const bool favourite = service.isFavorite(entry);
    if (ImGui::MenuItem(favourite ? "Remove from Favorites" : "Add to Favorites"))
        service.setFavorite(entry, !favourite);
    // Only offered when the game is in the recent list.
    if (service.isRecent(entry) && ImGui::MenuItem("Remove from Recently Played"))
        service.removeRecent(entry);
    ImGui::Separator();
    if (ImGui::MenuItem("Set cover image..."))
        service.setCoverDialog(app.window, entry);
    if (ImGui::MenuItem("Remove cover image", nullptr, false, service.hasCustomCover(entry)))
        service.removeCover(entry);
    ImGui::Separator();
    // A bare file name has no folder to show.
    if (ImGui::MenuItem("Show in file manager") && !lib::folderUrlOf(path).empty())
        platform::revealFile(path);
    if (ImGui::MenuItem("Copy path"))
        ImGui::SetClipboardText(path.c_str());
    ImGui::Separator();
    ImGui::TextDisabled("Cover: PNG only.  You can also drop a PNG on this tile.");
}

// The visible part of the tile joins the cover drop targets.
void addDropTarget(LibraryService &service, ImDrawList *list, ImVec2 min, ImVec2 max, const lib::Entry &entry)
{
    // The tile is intersected with the draw list's clip rectangle, so only its visible part can
    // catch a dropped cover.
    const ImVec2 clipMin = list->GetClipRectMin();
    const ImVec2 clipMax = list->GetClipRectMax();
    LibraryService::CoverTile tile;
    tile.left = std::max(min.x, clipMin.x);
    tile.top = std::max(min.y, clipMin.y);
    tile.right = std::min(max.x, clipMax.x);
    tile.bottom = std::min(max.y, clipMax.y);
    // A tile scrolled fully out of view registers nothing.
    if (tile.right <= tile.left || tile.bottom <= tile.top)
        return;
    tile.coverKey = lib::coverKey(entry);
    tile.title = entry.title;
    tile.datName = entry.datName;
    // drawGridBody clears service.tiles at the start of each frame, so the list holds only the
    // tiles drawn in this frame.
    service.tiles.push_back(std::move(tile));
}

}  // namespace

void drawCell(App &app, LibraryService &service, const lib::Entry &entry, float width, float coverHeight,
              float captionHeight, bool noDropTarget, int64_t lastPlayed, bool focused)
{
    const theme::Palette &pal = theme::pal();
    const float fs = ImGui::GetFontSize();
    // Game tiles open their menu on a right click; a left click is handled at the end of this
    // function.
    TileFrame tile = beginTile(app, entry, width, coverHeight, captionHeight, focused, "##cellmenu",
                               TileMenuOn::RightClick, [&] { drawTileMenu(app, service, entry); });
    ImDrawList *list = tile.list;
    const ImVec2 pos = tile.pos, coverMax = tile.coverMax;
    const float height = tile.height;
    const bool clicked = tile.clicked, hovered = tile.hovered, menuOpen = tile.menuOpen;
    // Strip tiles pass noDropTarget, so a cover dropped on a game shown in a strip is not
    // registered there.
    if (!noDropTarget)
        addDropTarget(service, list, pos, ImVec2(pos.x + width, pos.y + height), entry);
    drawTileCard(app, tile, kCellRounding);

    const LibraryService::Art art = service.art(entry);
    // A cover picture is drawn only when its art is ready and the texture and both sizes are
    // usable. In every other case, including a ready entry with no texture, the placeholder is
    // drawn.
    const bool picture = art.state == kArtReady && art.texture != 0 && art.width > 0 && art.height > 0;
    if (picture) {
        // coverFit places the picture inside the cover less 2 pixels on each side. Its x and y
        // offsets centre the picture in the space it does not fill.
        const CoverRect fit = coverFit((float)art.width, (float)art.height, width - 4.0f, coverHeight - 4.0f);
        const ImVec2 min = cellAdd(pos, 2.0f + fit.x, 2.0f + fit.y);
        list->AddImage(ImTextureRef((ImTextureID)art.texture), min, cellAdd(min, fit.w, fit.h), ImVec2(0.0f, 0.0f),
                       ImVec2(1.0f, 1.0f), IM_COL32_WHITE);
    } else {
        drawPlaceholder(list, pos, coverMax, entry, art.state == kArtLoading);
    }

    drawTileRings(tile, kCellRounding);
    // A cartridge with a cover needs no badge; a disc always has one.
    if (entry.file.kind == 1)
        drawBadge(list, cellAdd(pos, 4.0f, 4.0f), "CD");
    else if (!picture)
        drawBadge(list, cellAdd(pos, 4.0f, 4.0f), "Cart");
    // An empty marker text draws no tag.
    const char *marker = markerText(entry.match);
    if (*marker)
        drawMarker(list, pos, coverMax, marker);

    // The star's radius is at least 8 pixels. Its centre sits 4 pixels in from the cover's
    // bottom-right corner.
    const float radius = std::max(8.0f, 0.75f * fs);
    const ImVec2 centre(coverMax.x - radius - 4.0f, coverMax.y - radius - 4.0f);
    // The star only counts as hot while the tile is hovered, so the star test is skipped
    // otherwise.
    const bool hot = hovered && starHot(centre, radius, ImGui::GetIO().MousePos);
    const bool favourite = service.isFavorite(entry);
    // The star is shown on every favourite, and on other tiles only while the pointer is over
    // them.
    if (hovered || favourite) {
        list->AddCircleFilled(centre, radius + 2.0f, hot ? ui::colorWithAlpha(pal.starBg, 1.2f) : pal.starBg);
        drawStar(list, centre, radius, favourite, hot);
    }

    const ImVec4 caption(pos.x, coverMax.y, pos.x + width, pos.y + height);
    list->AddText(ImGui::GetFont(), fs, ImVec2(pos.x + 2.0f, coverMax.y + 3.0f), pal.text, entry.title.c_str(),
                  nullptr, width - 4.0f, &caption);

    // Over the star, the tooltip names the favourite action; elsewhere on the tile it gives the
    // tile's details. Neither appears while the tile's menu is open.
    if (hot && !menuOpen)
        ImGui::SetTooltip("%s", favourite ? "Remove from Favorites" : "Add to Favorites");
    else if (hovered && !menuOpen)
        drawTileTooltip(entry, lastPlayed, !picture, art.state == kArtLoading);

    // The invisible button covers the whole tile, including the star. A click on the star toggles
    // the favourite instead of starting the game.
    if (clicked) {
        if (hot)
            service.setFavorite(entry, !favourite);
        else
            service.launch(entry, false);
    }
}

// The order of calls matters. BeginPopupContextItem attaches to the last item, so it must follow
// the invisible button directly. padOpensPopup must run before BeginPopup, so a menu the gamepad
// asked for opens in the same frame. Pushing the file path as ID keeps the shared "##cell" and
// popup IDs apart between tiles.
TileFrame beginTile(App &app, const lib::Entry &entry, float width, float coverHeight, float captionHeight,
                    bool focused, const char *popupId, TileMenuOn on, const std::function<void()> &menu)
{
    TileFrame tile;
    tile.list = ImGui::GetWindowDrawList();
    tile.pos = ImGui::GetCursorScreenPos();
    tile.height = coverHeight + captionHeight;
    tile.coverMax = ImVec2(tile.pos.x + width, tile.pos.y + coverHeight);

    ImGui::PushID(entry.file.path.c_str());
    // Both sizes are kept at 1 or more, because InvisibleButton does not accept a zero size.
    tile.clicked = ImGui::InvisibleButton("##cell", ImVec2(std::max(width, 1.0f), std::max(tile.height, 1.0f)));
    tile.hovered = ImGui::IsItemHovered();
    padOpensPopup(app, entry, focused, tile.pos, tile.height, popupId);
    if (on == TileMenuOn::Click && tile.clicked)
        ImGui::OpenPopup(popupId);
    if (on == TileMenuOn::Click ? ImGui::BeginPopup(popupId) : ImGui::BeginPopupContextItem(popupId)) {
        menu();
        ImGui::EndPopup();
    }
    // Read after the popup is handled, so the value also covers a popup opened or closed in this
    // frame. Callers use it to hold back tooltips.
    tile.menuOpen = ImGui::IsPopupOpen(popupId);
    ImGui::PopID();
    tile.focused = focused;
    return tile;
}

// Sets padFocus, which drawTileRings reads, so this must run first. The focus shadow is drawn
// before the card fill so that it lies underneath.
void drawTileCard(App &app, TileFrame &tile, float rounding)
{
    const theme::Palette &pal = theme::pal();
    tile.padFocus = tile.focused && deskPadShown(app);
    if (tile.padFocus)
        deskDrawFocusShadow(tile.list, tile.pos, tile.coverMax, rounding);
    tile.list->AddRectFilled(tile.pos, tile.coverMax, tile.hovered ? pal.cardHover : pal.card, rounding);
}

void drawTileRings(const TileFrame &tile, float rounding)
{
    // The hover ring is 2 pixels wide in the accent colour. The gamepad focus ring is drawn after
    // it, on top.
    if (tile.hovered)
        tile.list->AddRect(tile.pos, tile.coverMax, theme::pal().accent, rounding, 0, 2.0f);
    if (tile.padFocus)
        deskDrawFocusRing(tile.list, tile.pos, tile.coverMax, rounding);
}

// Acts only on the focused tile whose path matches a pending g_tileCmd. The request is cleared as
// soon as that tile sees it, even when it is too old to act on. For example, a request made at
// frame 100 and seen at frame 109 is 9 frames old, more than 8, so it opens nothing.
void padOpensPopup(App &app, const lib::Entry &entry, bool focused, ImVec2 tilePos, float tileHeight,
                   const char *popupId)
{
    if (!focused || !g_tileCmd.pending || g_tileCmd.key != entry.file.path)
        return;
    const int made = g_tileCmd.frame;
    g_tileCmd = LibTileCmd();
    if (ImGui::GetFrameCount() - made > kTileCmdMaxFrames)
        return;
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    const float bottom = tilePos.y + tileHeight;
    // The popup opens below the tile when popupBelow allows it. Otherwise its pivot (0, 1) puts
    // the popup's bottom-left corner at the tile's top-left, above the tile.
    if (popupBelow(bottom, viewport->WorkPos.y + viewport->WorkSize.y, ImGui::GetFontSize()))
        ImGui::SetNextWindowPos(ImVec2(tilePos.x, bottom), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    else
        ImGui::SetNextWindowPos(tilePos, ImGuiCond_Always, ImVec2(0.0f, 1.0f));
    ImGui::OpenPopup(popupId);
    // Marks the menu as opened by the gamepad. The Play item reads this flag.
    app.deskPad.popup = true;
}

}  // namespace cx
