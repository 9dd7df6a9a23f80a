// The "Achievements" window: its tab bar and the tabs "This game",
// "Jaguar games" and "Profile".
#include "achievements/achievements_ui.h"

#include "achievements/secret_store.h"
#include "desktop/ui.h"
#include "desktop/ui_windows.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <ctime>

namespace cx {
namespace achui {

namespace {

// The combos' entries in their order, and their labels.
const ra::AchFilter kAchFilters[] = {ra::AchFilter::All, ra::AchFilter::Unlocked, ra::AchFilter::Locked,
                                     ra::AchFilter::UnlockedHardcore, ra::AchFilter::Missable};
// A combo lists entries in this table's order; the stored value is the enum's int, so reordering
// changes only the display.
const ra::AchSort kAchSorts[] = {ra::AchSort::Default, ra::AchSort::Title,  ra::AchSort::Points,
                                 ra::AchSort::Rarest,  ra::AchSort::Recent, ra::AchSort::Type};
const ra::GameFilter kGameFilters[] = {ra::GameFilter::All, ra::GameFilter::InLibrary, ra::GameFilter::InProgress,
                                       ra::GameFilter::Completed, ra::GameFilter::NotStarted};
const ra::GameSort kGameSorts[] = {ra::GameSort::Title, ra::GameSort::Points, ra::GameSort::Achievements,
                                   ra::GameSort::MyProgress, ra::GameSort::LibraryFirst};

// One combo over a table of choices; value is the stored choice.
template <class Choice, size_t N>
void choiceCombo(const char *id, float width, int &value, const Choice (&choices)[N], const char *(*label)(Choice))
{
    // The preview is the label of the stored value cast back to the enum.
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo(id, label((Choice)value)))
        return;
    for (const Choice choice : choices) {
        const bool selected = (int)choice == value;
        // A click stores the choice at once, and the view below uses it in the same frame.
        if (ImGui::Selectable(label(choice), selected))
            value = (int)choice;
        if (selected)
            ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
}

// A search field filling the rest of the line (at least 6 font sizes).
void searchField(const char *id, const char *hint, char *buffer, size_t size)
{
    // At least 6 font sizes wide, even when that runs past the line's remaining space.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 6.0f * ImGui::GetFontSize()));
    ImGui::InputTextWithHint(id, hint, buffer, size);
}

// The sign-in line the tabs share when nobody is signed in.
void signInButton(Achievements &ach)
{
    // While a sign-in runs, the button is replaced by text, so a second sign-in cannot be started
    // here.
    if (ach.signingIn)
        ImGui::TextDisabled("Signing in...");
    else if (ImGui::Button("Sign in..."))
        ach.signInWindowOpen = true;
}

// The "This game" tab: header with icon and counts, filter, sort and search controls, then the
// filtered rows.
void drawThisGame(Achievements &ach)
{
    const float fs = ImGui::GetFontSize();
    // One snapshot per frame, so the header's values all come from the same moment.
    const Achievements::Snapshot snap = ach.clientSnapshot();
    // Game id 0 means no tracked game; the status text, when set, explains why.
    if (snap.gameId == 0) {
        ImGui::TextWrapped("%s", ach.statusText.empty() ? "No tracked game is loaded." : ach.statusText.c_str());
        if (!snap.signedIn) {
            ui::hint("Sign in to track achievements while you play.");
            signInButton(ach);
        }
        ImGui::Spacing();
        ui::hint("The Jaguar games tab lists every game that has achievements, with your progress.");
        return;
    }
    // An empty icon URL still reserves the 4-font-size square.
    picture(ach, ach.gameIconUrl(), 4.0f * fs);
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::TextWrapped("%s", snap.gameTitle.c_str());
    modeChip(ach);
    const rc_client_user_game_summary_t &sum = snap.summary;
    ImGui::Text("%u of %u achievements   %u of %u points", sum.num_unlocked_achievements, sum.num_core_achievements,
                sum.points_unlocked, sum.points_core);
    // Guarded against division by zero; 12 of 40 achievements gives a bar at 0.3.
    if (sum.num_core_achievements != 0)
        ImGui::ProgressBar((float)sum.num_unlocked_achievements / (float)sum.num_core_achievements,
                           ImVec2(-FLT_MIN, 0.0f));
    ImGui::EndGroup();
    const std::string presence = ach.richPresence();
    if (!presence.empty())
        ImGui::TextWrapped("Now: %s", presence.c_str());

    ImGui::Separator();
    // 30 % of the line or 11 font sizes, whichever is smaller, for each combo.
    const float width = std::min(0.3f * ImGui::GetContentRegionAvail().x, 11.0f * fs);
    choiceCombo("##af", width, ach.achFilter, kAchFilters, ra::achFilterLabel);
    ImGui::SameLine();
    choiceCombo("##as", width, ach.achSort, kAchSorts, ra::achSortLabel);
    ImGui::SameLine();
    searchField("##at", "Search achievements", ach.achSearch, sizeof ach.achSearch);

    std::vector<ra::AchRow> rows;
    // Rebuilt every frame; a false result leaves rows empty, which gives the "no achievements yet"
    // text.
    ach.achievementRows(rows);
    // shown holds indices into rows in display order.
    const std::vector<uint64_t> shown =
        ra::viewAchievements(rows, (ra::AchFilter)ach.achFilter, (ra::AchSort)ach.achSort, ach.achSearch);
    if (ImGui::BeginChild("##ach", ImVec2(0.0f, 0.0f))) {
        if (shown.empty())
            ImGui::TextDisabled("%s", rows.empty() ? "This game has no achievements yet." : "Nothing matches the filter.");
        for (const uint64_t index : shown) {
            const ra::AchRow &row = rows[index];
            const bool unlocked = row.unlockedSoftcore || row.unlockedHardcore;
            // The achievement id makes the widget ids of repeated titles unique.
            ImGui::PushID((int)row.id);
            picture(ach, unlocked ? row.badgeUrl : row.badgeLockedUrl, 3.2f * fs);
            ImGui::SameLine();
            ImGui::BeginGroup();
            // 320 bytes; snprintf cuts off an overlong title.
            char title[320];
            snprintf(title, sizeof title, "%s  (%u)", row.title.c_str(), row.points);
            ui::wrappedIn(unlocked ? theme::pal().gold : theme::pal().textSecondary, title);
            if (!row.description.empty())
                ImGui::TextWrapped("%s", row.description.c_str());
            ImGui::TextDisabled("%s", ra::achStatusLine(row).c_str());
            ImGui::EndGroup();
            ImGui::Spacing();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

// "YYYY-MM-DD" of a time in local time; "" when it cannot be converted.
std::string listDate(int64_t time)
{
    // localtime_r writes to the local tm; a failed conversion or an empty strftime result gives
    // "".
    const time_t t = (time_t)time;
    struct tm local {};
    char text[32] = {};
    if (!localtime_r(&t, &local) || strftime(text, sizeof text, "%Y-%m-%d", &local) == 0)
        return "";
    return text;
}

// Column 4 of a games row: the user's progress bar or "-".
void gameProgressCell(const ra::GameEntry &game)
{
    // "-" when progress is unknown, which also keeps the division below away from zero
    // achievements.
    if (!game.progressKnown || game.numAchievements == 0) {
        ImGui::TextDisabled("-");
        return;
    }
    // The larger of the two counts: 5 softcore and 7 hardcore show "7 / N".
    const uint32_t unlocked = std::max(game.unlocked, game.unlockedHardcore);
    char text[32];
    snprintf(text, sizeof text, "%u / %u", unlocked, game.numAchievements);
    // A completed game gets the hardcore bar colours; the matching PopStyleColor(2) runs only in
    // that case.
    const bool complete = unlocked >= game.numAchievements;
    if (complete) {
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ui::colorVec(theme::pal().hardcoreBar));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::colorVec(theme::pal().hardcoreBarText));
    }
    // Clamped at 1 in case the count exceeds the game's total.
    ImGui::ProgressBar(std::min(1.0f, (float)unlocked / (float)game.numAchievements), ImVec2(-FLT_MIN, 0.0f), text);
    if (complete)
        ImGui::PopStyleColor(2);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%u unlocked, %u of them in hardcore", unlocked, game.unlockedHardcore);
}

// The "Jaguar games" tab: list status, refresh and filter controls, then a clipped table of
// ach.games.
void drawGames(Achievements &ach)
{
    const float fs = ImGui::GetFontSize();
    if (ach.games.empty()) {
        // Either counter above zero means a list or progress request is still out.
        ImGui::TextWrapped("%s", ach.gamesPending > 0 || ach.progressPending > 0
                                     ? "Loading the list of Atari Jaguar and Jaguar CD games on RetroAchievements..."
                                     : "No games list yet.");
    } else {
        uint64_t inLibrary = 0;
        // Returns the count with sets and writes the in-library count through inLibrary.
        const uint64_t withSets = ra::countWithSets(ach.games, inLibrary);
        ImGui::TextWrapped("%zu games have achievements on RetroAchievements; %zu are in your library.",
                           (size_t)withSets, (size_t)inLibrary);
    }
    // gamesTime 0 means no list has been received or loaded yet.
    if (ach.gamesTime != 0)
        ImGui::TextDisabled("List updated %s%s", listDate(ach.gamesTime).c_str(),
                            ach.gamesFromCache ? " (saved copy)" : "");
    if (!ach.gamesError.empty())
        ui::wrappedIn(theme::pal().error, ach.gamesError.c_str());
    if (ach.hashing)
        ImGui::TextDisabled("Matching your cartridges against RetroAchievements...");
    const bool pending = ach.gamesPending > 0 || ach.progressPending > 0;
    const Achievements::Snapshot snap = ach.clientSnapshot();
    if (!snap.signedIn) {
        ui::hint("Sign in to see your own progress in each game.");
        signInButton(ach);
    } else if (!ach.progressApplied && !pending) {
        ImGui::TextDisabled("Your progress has not loaded yet.");
    }

    // A disabled button while anything is pending, so no second refresh can start.
    if (pending) {
        ImGui::BeginDisabled();
        ImGui::Button("Refreshing...");
        ImGui::EndDisabled();
    } else if (ImGui::Button("Refresh")) {
        ach.refreshGames(true);
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SameLine();
    choiceCombo("##gf", std::min(0.3f * avail, 11.0f * fs), ach.gameFilter, kGameFilters, ra::gameFilterLabel);
    ImGui::SameLine();
    choiceCombo("##gs", std::min(0.34f * avail, 13.0f * fs), ach.gameSort, kGameSorts, ra::gameSortLabel);
    ImGui::SameLine();
    searchField("##gt", "Search games", ach.gameSearch, sizeof ach.gameSearch);

    const std::vector<uint64_t> shown =
        ra::viewGames(ach.games, (ra::GameFilter)ach.gameFilter, (ra::GameSort)ach.gameSort, ach.gameSearch);
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH |
                                  ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    // Returns before EndTable, as Dear ImGui wants EndTable only after a successful BeginTable.
    if (!ImGui::BeginTable("##games", 5, flags))
        return;
    // The header row stays in place while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Game", ImGuiTableColumnFlags_WidthStretch, 3.0f);
    ImGui::TableSetupColumn("Achievements", ImGuiTableColumnFlags_WidthFixed, 6.5f * fs);
    ImGui::TableSetupColumn("Points", ImGuiTableColumnFlags_WidthFixed, 4.0f * fs);
    ImGui::TableSetupColumn("My progress", ImGuiTableColumnFlags_WidthStretch, 1.6f);
    ImGui::TableSetupColumn("##play", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoHeaderLabel, 5.0f * fs);
    ImGui::TableHeadersRow();
    const float icon = 2.6f * fs;
    // One fixed height for every row, which the clipper needs to skip unseen rows.
    const float rowHeight = icon + 2.0f * ImGui::GetStyle().CellPadding.y;
    // A launch waits until the table is drawn: it may change the list.
    ra::GameEntry chosen;
    bool launch = false;
    // The clipper submits only the visible rows, so a long list costs only what is on screen.
    ImGuiListClipper clipper;
    clipper.Begin((int)shown.size(), rowHeight);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            // shown holds indices into ach.games, in the filtered and sorted order.
            const ra::GameEntry &game = ach.games[shown[(size_t)i]];
            ImGui::TableNextRow(0, rowHeight);
            ImGui::PushID((int)game.id);
            ImGui::TableSetColumnIndex(0);
            picture(ach, game.imageUrl, icon);
            ImGui::SameLine();
            ImGui::BeginGroup();
            // Centres the two text lines against the icon; the max keeps text from moving above
            // the row.
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() +
                                 std::max(0.0f, 0.5f * (icon - 2.0f * ImGui::GetTextLineHeightWithSpacing())));
            ImGui::TextUnformatted(game.title.c_str());
            ImGui::TextDisabled("%s", game.consoleId == Achievements::kJaguarCd ? "Jaguar CD" : "Cartridge");
            ImGui::EndGroup();
            ImGui::TableSetColumnIndex(1);
            ImGui::Text("%u", game.numAchievements);
            ImGui::TableSetColumnIndex(2);
            ImGui::Text("%u", game.points);
            ImGui::TableSetColumnIndex(3);
            gameProgressCell(game);
            ImGui::TableSetColumnIndex(4);
            // The game being played shows "Playing", a library game shows "Play", and any other
            // game leaves the cell empty.
            if (snap.gameId != 0 && game.id == snap.gameId) {
                ImGui::PushStyleColor(ImGuiCol_Text, ui::colorVec(theme::pal().gold));
                ImGui::TextUnformatted("Playing");
                ImGui::PopStyleColor();
            } else if (game.libraryIndex >= 0) {
                const bool play = ImGui::Button("Play");
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", game.hashMatch ? "In your library (matched by checksum)"
                                                           : "In your library (matched by title)");
                if (play) {
                    // Copied, not referenced, because playGame may change ach.games.
                    chosen = game;
                    launch = true;
                }
            }
            ImGui::PopID();
        }
    ImGui::EndTable();
    // After EndTable, so a change to the list cannot affect rows still being drawn.
    if (launch)
        ach.playGame(chosen);
}

// The Profile tab: account details, sign-out, the picture switch, and this session's unlocks.
void drawProfile(Achievements &ach)
{
    const float fs = ImGui::GetFontSize();
    const Achievements::Snapshot snap = ach.clientSnapshot();
    if (snap.signedIn) {
        std::string version;
        const std::string avatar = ach.avatarUrl(version);
        picture(ach, avatar, 6.0f * fs, version);
        ImGui::SameLine();
        ImGui::BeginGroup();
        // A null font keeps the current font, drawn at 1.4 times the base size.
        ImGui::PushFont(nullptr, ImGui::GetStyle().FontSizeBase * 1.4f);
        ImGui::TextUnformatted(snap.userName.c_str());
        ImGui::PopFont();
        ImGui::Text("Hardcore points: %u", snap.score);
        ImGui::Text("Softcore points: %u", snap.softcoreScore);
        if (snap.unreadMessages != 0) {
            char text[128];
            // Singular for exactly one message, plural otherwise.
            snprintf(text, sizeof text, "%u unread message%s on %s", snap.unreadMessages,
                     snap.unreadMessages == 1 ? "" : "s", kRaWebDomain);
            ui::wrappedIn(theme::pal().warning, text);
        }
        modeChip(ach);
        ImGui::EndGroup();
        ImGui::Spacing();
        if (ImGui::Button("Sign out"))
            ach.logout();
        if (tokenSessionHint(ach))
            ui::hint("%s", kTokenSessionHint);
    } else {
        ui::hint("Sign in to see your RetroAchievements profile.");
        signInButton(ach);
    }

    ImGui::Separator();
    // Edits a copy; the setting changes only through setImagesWanted.
    bool images = ach.imagesWanted;
    if (ImGui::Checkbox("Download pictures (avatar, game icons, achievement badges)", &images))
        ach.setImagesWanted(images);
    ui::hint("%s", "Pictures are saved in the app's data folder (ra-cache) and kept between runs. They follow the "
                   "Library's \"download art\" switch: with it off, only pictures already saved are shown.");

    ImGui::Separator();
    ImGui::TextUnformatted("Unlocked this session");
    if (ach.sessionUnlocks.empty()) {
        ui::hint("Nothing yet. The profile page on %s has your full history.", kRaWebDomain);
        return;
    }
    if (ImGui::BeginChild("##sess", ImVec2(0.0f, 0.0f))) {
        // A running index gives unique ids even when the same achievement appears twice.
        int index = 0;
        for (const SessionUnlock &unlock : ach.sessionUnlocks) {
            ImGui::PushID(index++);
            picture(ach, unlock.badgeUrl, 2.6f * fs);
            ImGui::SameLine();
            ImGui::BeginGroup();
            char title[320];
            snprintf(title, sizeof title, "%s  (%u)", unlock.title.c_str(), unlock.points);
            ui::wrappedIn(theme::pal().gold, title);
            ImGui::TextDisabled("%s  %s", unlock.hardcore ? "Hardcore" : "Softcore",
                                ra::clockText(unlock.unlockedAt).c_str());
            ImGui::EndGroup();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
}

}  // namespace

// The window and its tab bar. windowTab is the wanted tab and appliedTab the one applied last
// frame.
void drawList(App &app)
{
    Achievements &ach = app.achievements;
    // Position and size hints for the window before it begins.
    ui::nextWindow(42, 36, 26, 18, ui::WinFit::Fit);
    if (ui::beginWindow(desktopWindowTitle(DesktopWindowId::Achievements), &ach.listWindowOpen, 0)) {
        // Both read before the loop, because the loop may write windowTab.
        const int requested = ach.windowTab;
        const int applied = ach.appliedTab;
        if (ImGui::BeginTabBar("##racheck")) {
            static const char *const kTabs[3] = {"This game", "Jaguar games", "Profile"};
            for (int tab = 0; tab < 3; ++tab) {
                const ImGuiTabItemFlags flags = tabSelectNow(requested, applied, tab) ? ImGuiTabItemFlags_SetSelected : 0;
                if (!ImGui::BeginTabItem(kTabs[tab], nullptr, flags))
                    continue;
                // A tab chosen elsewhere wins once; after that the clicks do.
                if (requested == applied)
                    ach.windowTab = tab;
                if (ImGui::BeginChild("##tabbody", ImVec2(0.0f, 0.0f))) {
                    if (tab == 0)
                        drawThisGame(ach);
                    else if (tab == 1)
                        drawGames(ach);
                    else
                        drawProfile(ach);
                }
                ImGui::EndChild();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        // Recorded after the tab bar, so a forced tab is set for one frame only. Skipped while the
        // window is not drawn, so a request then waits for the next shown frame.
        ach.appliedTab = requested;
    }
    // Called whatever beginWindow returned, as Dear ImGui requires.
    ImGui::End();
}

}  // namespace achui
}  // namespace cx
