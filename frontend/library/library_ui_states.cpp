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
#include "shell/host_reads.h"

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

// One shown group of the Save states tab. A recorded game's states form one
// group whatever names they lie under (its plain name, its own name, a name
// saved apart), with its library entry when the library holds that game; the
// states of one name without a record form another, which no entry is given
// (their name alone does not tell whose they are) and which loads into the
// running game instead.
struct StatesRow {
    lib::StateGame game; // base: the plain name the states' names were made from
    const lib::Entry *entry = nullptr;
    std::string name;
    bool recorded = false;
};

// The heading's tail of states without a record.
const char kUnrecordedTail[] = " (no record: game unknown)";

// What a state's file name adds to its group's name: the word of a name
// kept from before records or saved apart; empty for the plain or own name.
std::string freeWordOf(const lib::StateInfo &state)
{
    std::string base, plain, word;
    int32_t slot = 0;
    if (lib::parseStateFileName(lib::baseName(state.path), base, slot))
        lib::freeNameOf(base, plain, word);
    return word;
}

// The card's label: the slot, and where its name came from.
std::string stateCardLabel(const lib::StateInfo &state)
{
    const std::string word = freeWordOf(state);
    return lib::stateLabel(state.slot) + (word.empty() ? std::string() : ", " + word);
}

// The groups with their entries and headings, newest first. A heading is
// the entry's title (else the states' name); two recorded groups of one
// title (two games of one file name) each add their game's folder and
// CRC-32, so that they are told apart. States without a record say so.
std::vector<StatesRow> statesRows(LibraryService &service, const std::vector<lib::StateGame> &games)
{
    std::vector<StatesRow> rows;
    std::map<std::string, size_t> rowOf;
    for (const lib::StateGame &game : games) {
        std::string plain = game.base, word;
        lib::freeNameOf(game.base, plain, word);
        const bool recorded = game.owner.known();
        const std::string key = recorded ? "R" + lib::identityKey(game.owner) : "N" + plain;
        const auto [at, fresh] = rowOf.emplace(key, rows.size());
        if (fresh) {
            StatesRow row;
            row.recorded = recorded;
            row.game.base = recorded ? game.base : plain;
            row.game.owner = game.owner;
            row.game.newest = game.newest;
            rows.push_back(std::move(row));
        }
        StatesRow &row = rows[at->second];
        if (recorded && !row.entry)
            row.entry = service.entryForState(game);
        row.game.states.insert(row.game.states.end(), game.states.begin(), game.states.end());
    }
    std::map<std::string, int> titles;
    for (StatesRow &row : rows) {
        std::vector<lib::StateInfo> &states = row.game.states;
        // Newest first; the listing's own order among equal times.
        std::stable_sort(states.begin(), states.end(),
                         [](const lib::StateInfo &a, const lib::StateInfo &b) { return a.time > b.time; });
        // A recorded game shows per slot the state its slot loads: the newest.
        if (row.recorded) {
            std::vector<int32_t> seen;
            states.erase(std::remove_if(states.begin(), states.end(),
                                        [&seen](const lib::StateInfo &state) {
                                            if (std::find(seen.begin(), seen.end(), state.slot) != seen.end())
                                                return true;
                                            seen.push_back(state.slot);
                                            return false;
                                        }),
                         states.end());
        }
        row.name = !row.recorded ? row.game.base + kUnrecordedTail : row.entry ? row.entry->title : row.game.base;
        ++titles[row.name];
    }
    for (StatesRow &row : rows) {
        if (titles[row.name] < 2 || !row.recorded)
            continue;
        const std::string path = row.entry ? row.entry->file.path : row.game.owner.name;
        const uint32_t crc = row.entry ? row.entry->file.crc : row.game.owner.crc;
        char tail[48];
        snprintf(tail, sizeof tail, "CRC %08X)", (unsigned)crc);
        const std::string folder = statesFolderName(path);
        row.name += " (" + (folder.empty() ? std::string() : folder + ", ") + tail;
    }
    return rows;
}

// The shots of one shown game in rows; k counts the shots drawn over all
// games (their index in the gamepad's states list).
void drawGameStates(App &app, LibraryService &service, const StatesRow &row, int &k)
{
    const lib::StateGame &game = row.game;
    const lib::Entry *entry = row.entry;
    const std::string &name = row.name;
    const ImGuiStyle &style = ImGui::GetStyle();
    const float fs = ImGui::GetFontSize();
    const float shotW = std::max(0.8f, lib::clampTileScale(service.tileScale)) * 9.0f * fs * 1.25f;
    const ImVec2 shot(shotW, 0.75f * shotW);
    const float avail = ImGui::GetContentRegionAvail().x - style.ScrollbarSize;
    const DesktopNav &nav = app.deskPad.nav;
    const bool padShown = deskPadShown(app);
    // States without a record load into the running game.
    const bool loadsHere = !row.recorded && hostGameLoaded(app.host);

    // Two groups may share a name (states of two games, recorded apart).
    ImGui::PushID(game.base.c_str());
    ImGui::PushID((int)game.owner.crc);
    ImGui::PushID(row.recorded ? 1 : 0);
    ImGui::SeparatorText(name.c_str());
    if (!row.recorded)
        ui::hint("These states have no record of their game (saved before states kept one, or by a game that could "
                 "not be told apart): click one to load it into the running game.");
    else if (!entry)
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
        ImGui::PushID(state.path.c_str());
        ImGui::BeginGroup();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##shot", shot);
        const bool hovered = (entry || loadsHere) && ImGui::IsItemHovered();
        const bool focused = nav.focused(DeskStates, k);
        drawStateShot(ImGui::GetWindowDrawList(), service, state, at, shot, hovered, focused && padShown);
        if (ImGui::IsItemHovered()) {
            if (entry)
                ImGui::SetTooltip("Start %s from this state", name.c_str());
            else if (loadsHere)
                ImGui::SetTooltip("Load this state into the running game (%s)", hostContentStem(app.host).c_str());
            else if (!row.recorded)
                ImGui::SetTooltip("Start a game, then load this state into it from here");
            else
                ImGui::SetTooltip("%s is not in the library", name.c_str());
        }
        if (clicked && entry)
            service.launchState(*entry, state.slot, std::string());
        else if (clicked && loadsHere)
            app.loadStateFile(state.path, lib::baseName(state.path));
        ImGui::TextUnformatted(stateCardLabel(state).c_str());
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
            if (!statesKeep(row.name, row.game.base, needle))
                continue;
            drawGameStates(app, service, row, k);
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
        const lib::StateGame &game = shown.game;
        const lib::Entry *entry = shown.entry;
        const std::string &name = shown.name;
        if (!statesKeep(name, game.base, filter))
            continue;
        for (const lib::StateInfo &state : game.states) {
            LibStateRow row;
            row.entry = entry;
            row.slot = state.slot;
            // A state without a record is named by its own file's name (a
            // kept copy shares the slot of the plain one).
            std::string base = game.base;
            int32_t slot = 0;
            if (!shown.recorded) {
                lib::parseStateFileName(lib::baseName(state.path), base, slot);
                row.path = state.path;
            }
            row.key = stateKey(entry ? entry->file.path : base, state.slot);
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
