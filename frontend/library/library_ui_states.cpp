// What the library shows of save states: the framed shot of one state, the
// short local time stamp beside states and in "Last played" lines, the Save
// states tab with its delete prompt, and that tab's lists handed to the
// desktop gamepad navigation.
#include "library/library_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/library_service.h"
#include "shell/app.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>

namespace cx {

LibDelete g_del;

namespace {

constexpr float kShotRounding = 3.0f;
constexpr int64_t kNsPerSecond = 1000000000;
constexpr int32_t kShotReady = 2;
constexpr int32_t kShotLoading = 1;

// The screen key of the Save states tab: its tab number.
const char kStatesScreen[] = "5";

bool statesKeep(const std::string &displayName, const std::string &base, const std::string &filter)
{
    if (filter.empty())
        return true;
    return lib::lowerStr(displayName).find(filter) != std::string::npos ||
           lib::lowerStr(base).find(filter) != std::string::npos;
}

// The last folder of a path ("a" for "/games/a/game.j64"); empty without one.
std::string statesFolderName(const std::string &path)
{
    std::string folder = pathDir(path);
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const size_t at = folder.find_last_of("/\\");
    return at == std::string::npos ? folder : folder.substr(at + 1);
}

// One shown group of the Save states tab: its states, its library entry (or
// null) and its heading.
struct StatesRow {
    const lib::StateGame *game;
    const lib::Entry *entry;
    std::string name;
};

// The groups with their entries and headings, in listing order. A heading is
// the entry's title (else the states' name); two groups of one title (two
// games of one file name) each add their game's folder and CRC-32, so that
// they are told apart.
std::vector<StatesRow> statesRows(LibraryService &service, const std::vector<lib::StateGame> &games)
{
    std::vector<StatesRow> rows;
    rows.reserve(games.size());
    std::map<std::string, int> titles;
    for (const lib::StateGame &game : games) {
        const lib::Entry *entry = service.entryForState(game);
        rows.push_back(StatesRow{&game, entry, entry ? entry->title : game.base});
        ++titles[rows.back().name];
    }
    for (StatesRow &row : rows) {
        if (titles[row.name] < 2)
            continue;
        const std::string path = row.entry ? row.entry->file.path : row.game->owner.name;
        const uint32_t crc = row.entry ? row.entry->file.crc : row.game->owner.crc;
        if (path.empty() && crc == 0)
            continue; // nothing tells these states apart
        char tail[48];
        snprintf(tail, sizeof tail, "CRC %08X)", (unsigned)crc);
        const std::string folder = statesFolderName(path);
        row.name += " (" + (folder.empty() ? std::string() : folder + ", ") + tail;
    }
    return rows;
}

// The shots of one shown game in rows; k counts the shots drawn over all
// games (their index in the gamepad's states list).
void drawGameStates(App &app, LibraryService &service, const lib::StateGame &game, const lib::Entry *entry,
                    const std::string &name, int &k)
{
    const ImGuiStyle &style = ImGui::GetStyle();
    const float fs = ImGui::GetFontSize();
    const float shotW = std::max(0.8f, lib::clampTileScale(service.tileScale)) * 9.0f * fs * 1.25f;
    const ImVec2 shot(shotW, 0.75f * shotW);
    const float avail = ImGui::GetContentRegionAvail().x - style.ScrollbarSize;
    const DesktopNav &nav = app.deskPad.nav;
    const bool padShown = deskPadShown(app);

    // Two groups may share a name (states of two games, recorded apart).
    ImGui::PushID(game.base.c_str());
    ImGui::PushID((int)game.owner.crc);
    ImGui::SeparatorText(name.c_str());
    if (!entry)
        ui::hint("This game is not in the library (its folder is not added, or the file moved): its states cannot be "
                 "started from here.");
    float x = 0.0f;
    for (const lib::StateInfo &state : game.states) {
        if (x > 0.0f) {
            if (x + shot.x <= avail)
                ImGui::SameLine();
            else
                x = 0.0f;
        }
        ImGui::PushID(state.slot + 1);
        ImGui::BeginGroup();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##shot", shot);
        const bool hovered = entry && ImGui::IsItemHovered();
        const bool focused = nav.focused(DeskStates, k);
        drawStateShot(ImGui::GetWindowDrawList(), service, state, at, shot, hovered, focused && padShown);
        if (ImGui::IsItemHovered()) {
            if (entry)
                ImGui::SetTooltip("Start %s from this state", name.c_str());
            else
                ImGui::SetTooltip("%s is not in the library", name.c_str());
        }
        if (clicked && entry)
            service.launchState(*entry, state.slot, std::string());
        ImGui::TextUnformatted(lib::stateLabel(state.slot).c_str());
        ImGui::TextDisabled("%s", stamp(state.time).c_str());
        if (ImGui::SmallButton("Delete")) {
            g_del.open = true;
            g_del.state = state;
            g_del.title = name;
        }
        ImGui::EndGroup();
        if (focused && g_df.scroll)
            deskEnsureVisibleY(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        x += shot.x + style.ItemSpacing.x;
        ++k;
        ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::PopID();
}

void drawDeletePrompt(LibraryService &service)
{
    if (g_del.open) {
        ImGui::OpenPopup("Delete save state?");
        g_del.open = false;
    }
    if (!ImGui::BeginPopupModal("Delete save state?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    const std::string which =
        g_del.state.slot == -1 ? std::string("auto-save") : "slot " + std::to_string(g_del.state.slot);
    ImGui::Text("Delete the %s of %s?", which.c_str(), g_del.title.c_str());
    ImGui::TextDisabled("Saved %s.  This cannot be undone.", stamp(g_del.state.time).c_str());
    if (ImGui::Button("Delete")) {
        service.deleteState(g_del.state);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace

std::string stamp(int64_t time)
{
    // A time whose nanoseconds do not fit converts to nothing.
    if (time <= 0 || time > std::numeric_limits<int64_t>::max() / kNsPerSecond)
        return std::string();
    return ui::stateTimeText(time * kNsPerSecond);
}

std::string stateKey(const std::string &gameKey, int32_t slot)
{
    return gameKey + "#" + std::to_string(slot);
}

void drawStateShot(ImDrawList *list, LibraryService &service, const lib::StateInfo &state, ImVec2 pos, ImVec2 size,
                   bool hovered, bool focused)
{
    const theme::Palette &pal = theme::pal();
    const ImVec2 end(pos.x + size.x, pos.y + size.y);
    if (focused)
        deskDrawFocusShadow(list, pos, end, kShotRounding);
    list->AddRectFilled(pos, end, hovered ? pal.cardHover : pal.imageWell, kShotRounding);
    const LibraryService::Art shot = service.stateThumb(state);
    if (shot.state == kShotReady && shot.texture != 0 && shot.width > 0 && shot.height > 0) {
        const CoverRect fit = coverFit((float)shot.width, (float)shot.height, size.x, size.y);
        const ImVec2 min(pos.x + fit.x, pos.y + fit.y);
        list->AddImage(ImTextureRef((ImTextureID)shot.texture), min, ImVec2(min.x + fit.w, min.y + fit.h),
                       ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), IM_COL32_WHITE);
    } else {
        const char *text = shot.state == kShotLoading ? "..." : "no screenshot";
        const ImVec2 textSize = ImGui::CalcTextSize(text);
        list->AddText(ImVec2(pos.x + (size.x - textSize.x) * 0.5f, pos.y + (size.y - textSize.y) * 0.5f), pal.muted,
                      text);
    }
    if (hovered)
        list->AddRect(pos, end, pal.accent, kShotRounding, 0, 2.0f);
    if (focused)
        deskDrawFocusRing(list, pos, end, kShotRounding);
}

void drawStatesTab(App &app, LibraryService &service, const std::string &needle)
{
    // Pointers into the listing stay valid until the next stateGames call.
    const std::vector<lib::StateGame> &games = service.stateGames();
    publishStates(app, games, service, needle);
    if (games.empty()) {
        ImGui::TextWrapped("No save states yet.  Press F5 while playing (or use Save states in the Emulation menu) "
                           "and the state is listed here with the screenshot taken when you saved it.  Click one to "
                           "start the game from that moment.");
    } else {
        int k = 0;
        bool shown = false;
        for (const StatesRow &row : statesRows(service, games)) {
            if (!statesKeep(row.name, row.game->base, needle))
                continue;
            drawGameStates(app, service, *row.game, row.entry, row.name, k);
            shown = true;
        }
        if (!shown)
            ImGui::TextDisabled("Nothing matches.");
    }
    drawDeletePrompt(service);
}

void publishStates(App &app, const std::vector<lib::StateGame> &stateGames, LibraryService &service,
                   const std::string &filter)
{
    if (!deskPadShown(app))
        return;
    DeskLists lists;
    for (const StatesRow &shown : statesRows(service, stateGames)) {
        const lib::StateGame &game = *shown.game;
        const lib::Entry *entry = shown.entry;
        const std::string &name = shown.name;
        if (!statesKeep(name, game.base, filter))
            continue;
        const std::string &gameKey = entry ? entry->file.path : game.base;
        for (const lib::StateInfo &state : game.states) {
            LibStateRow row;
            row.entry = entry;
            row.slot = state.slot;
            row.key = stateKey(gameKey, state.slot);
            lists.states.push_back(DeskItem{row.key, name});
            g_df.states.push_back(std::move(row));
        }
    }
    lists.cols = 1;
    app.deskPad.nav.setLists(kStatesScreen, std::move(lists));
    g_df.scroll = app.deskPad.nav.takeScroll();
    runDeskCommands(app, service);
}

}  // namespace cx
