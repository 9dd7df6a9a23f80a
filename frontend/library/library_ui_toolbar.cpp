// The parts above the library's grid that the window and the home panel
// share: toolbar, tab bar, folder list, status line and the missing CD art
// notice, and the list options of the toolbar's popup and the Settings
// window.
#include "library/library_ui.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/library_service.h"
#include "library/library_tabs.h"
#include "shell/app.h"

#include <imgui.h>

#include <cstdio>
#include <string>

namespace cx {

namespace {

// The combo writes the index of the chosen item into filter, so 0 means All and 1 means Not
// verified.
const char *const kLibraryFilters[] = {"All", "Not verified"};

// The toolbar's same-line rule for the next item of that width.
void placeToolbarItem(float rightEdge, float width)
{
    // Measures from the right edge of the item drawn last. When toolbarWraps says the next item
    // would not fit, SameLine is skipped and ImGui starts a new row.
    if (!toolbarWraps(rightEdge, ImGui::GetItemRectMax().x, ImGui::GetStyle().ItemSpacing.x, width))
        ImGui::SameLine();
}

// Computed before the button is drawn, so the wrap decision can come first. Passing true to
// CalcTextSize leaves out any "##" suffix of the label.
float buttonWidth(const char *label)
{
    return ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// A checkbox is a square one frame height wide, plus the inner spacing, plus its label.
float checkboxWidth(const char *label)
{
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label, nullptr, true).x;
}

bool toolbarButton(float rightEdge, const char *label)
{
    placeToolbarItem(rightEdge, buttonWidth(label));
    return ImGui::Button(label);
}

// The host of a base address such as "https://host/path/".
std::string hostOf(const std::string &base)
{
    const size_t scheme = base.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    return base.substr(start, base.find('/', start) - start);
}

}  // namespace

// Draws the items left to right. Each item is placed with the same wrap rule against the row's
// right edge, so a narrow window wraps the toolbar into several rows.
void drawToolbar(App &app, LibraryService &service, char *search, int &filter, bool inHome)
{
    const float f = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float rightEdge = ImGui::GetCursorScreenPos().x + avail;

    // A one-shot request: it is cleared on the frame it is used, so focus moves to the search
    // field only once.
    if (service.focusSearch) {
        ImGui::SetKeyboardFocusHere();
        service.focusSearch = false;
    }
    ImGui::SetNextItemWidth(searchWidth(avail, f));
    ImGui::InputTextWithHint("##search", "Search", search, kLibrarySearchSize);
    const bool active = ImGui::IsItemActive();
    // The pad activity is recorded only on the frame the field becomes active, not on every frame
    // it stays active.
    if (active && !g_searchActive)
        g_searchSeq = app.deskPad.activity;
    g_searchActive = active;

    // The same 9.5-font-heights width feeds both the wrap test and the item width, so the two
    // agree.
    placeToolbarItem(rightEdge, 9.5f * f);
    ImGui::SetNextItemWidth(9.5f * f);
    ImGui::Combo("##filter", &filter, kLibraryFilters, IM_ARRAYSIZE(kLibraryFilters));

    placeToolbarItem(rightEdge, 8.0f * f);
    ImGui::SetNextItemWidth(8.0f * f);
    // The range matches the 0.5 to 2.5 limits of the zoom and pinch rules. Settings are saved once
    // when the drag ends, not on every frame of it.
    ImGui::SliderFloat("##size", &service.tileScale, 0.5f, 2.5f, "Size %.1fx");
    if (ImGui::IsItemDeactivatedAfterEdit())
        service.saveSettings();

    if (toolbarButton(rightEdge, "Add folder..."))
        service.addFolderDialog(app.window);
    if (toolbarButton(rightEdge, "Servers..."))
        app.servers.showServerLibrary = true;
    if (toolbarButton(rightEdge, "Rescan"))
        service.rescan();
    if (toolbarButton(rightEdge, "Update database"))
        service.updateDatabase();
    // This hover test refers to the item drawn last, the Update database button.
    if (ImGui::IsItemHovered()) {
        char tip[512];
        snprintf(tip, sizeof tip,
                 "Downloads the latest game lists from libretro-database.\nCartridges: %s\nCD images: %s",
                 service.cartDatInfo().c_str(), service.discDatInfo().c_str());
        ui::wrappedTooltip(tip);
    }

    const char *artLabel = "Download art and cheat packs";
    placeToolbarItem(rightEdge, checkboxWidth(artLabel));
    // downloadArt is atomic, so it is copied into a plain bool for the checkbox and written back
    // through setDownloadArt only when it changes.
    bool art = service.downloadArt.load();
    if (ImGui::Checkbox(artLabel, &art))
        service.setDownloadArt(art);
    if (ImGui::IsItemHovered()) {
        const std::string tip = "Fetches missing covers from " + hostOf(service.thumbBase) +
                                ", once per title, and lets the Cheats window\nlook for community cheat packs on this "
                                "project's website.\nEverything already downloaded keeps working offline.";
        ui::wrappedTooltip(tip.c_str());
    }

    // The button only opens the popup. The BeginPopup below then draws it on every frame while it
    // stays open.
    if (toolbarButton(rightEdge, "Favorites & recents..."))
        ImGui::OpenPopup("##listopts");
    if (ImGui::BeginPopup("##listopts")) {
        drawLibraryListOptions(service);
        ImGui::EndPopup();
    }

    // The home panel has no close-on-launch option, so this checkbox appears only in the library
    // window.
    if (!inHome) {
        const char *closeLabel = "Close on launch";
        placeToolbarItem(rightEdge, checkboxWidth(closeLabel));
        if (ImGui::Checkbox(closeLabel, &service.hideOnLaunch))
            service.saveSettings();
    }
}

// Returns the section that is current after this frame's clicks and settling. lastShown carries
// the step's memory from one frame to the next.
int drawSections(LibraryService &service, const char *id, int &lastShown)
{
    // The counts are indexed by tab number, 0 to 5.
    const std::array<size_t, 6> counts =
        lib::tabCounts(service.entries, service.favoriteEntries().size(), service.recentEntries().size(),
                       service.stateGames().size(), service.favoritesShow, service.recentsShow);
    lib::TabBarStep step{service.section, lastShown};
    // Settling can move the section, for example off a tab that is now hidden. That change is
    // saved before the bar is drawn, and save is reset so it is not stored twice.
    step.settle(service.favoritesShow, service.recentsShow);
    if (step.save) {
        service.section = step.section;
        service.saveSettings();
        step.save = false;
    }
    // When the bar is not drawn, the section comes back unchanged and lastShown is not updated
    // this frame.
    if (!ImGui::BeginTabBar(id, ImGuiTabBarFlags_FittingPolicyScroll | ImGuiTabBarFlags_NoTooltip))
        return service.section;
    for (int tab : lib::visibleTabs(service.favoritesShow, service.recentsShow)) {
        char label[96];
        // The part after "###" keeps each tab's ID stable while its count changes, so ImGui keeps
        // the tab selected.
        snprintf(label, sizeof label, "%s (%zu)###sec%d", lib::tabName(tab), counts[(size_t)tab], tab);
        // SetSelected is passed only to the tab the step chooses, so a tab the user clicked is not
        // forced back.
        if (ImGui::BeginTabItem(label, nullptr, step.selects(tab) ? ImGuiTabItemFlags_SetSelected : 0)) {
            step.opened(tab);
            // The tabs carry no content: the grid body below them does.
            ImGui::EndTabItem();
        }
    }
    ImGui::EndTabBar();
    // A click on another tab during the loop sets save again, so it is stored here.
    if (step.save) {
        service.section = step.section;
        service.saveSettings();
    }
    lastShown = step.finish();
    return service.section;
}

void drawFolders(LibraryService &service)
{
    if (service.folders.empty())
        return;
    char label[64];
    snprintf(label, sizeof label, "Folders (%zu)", service.folders.size());
    // The removal is held until after the loop, so the list does not change while it is drawn and
    // the tree's push and pop stay paired.
    int remove = -1;
    if (ImGui::TreeNode(label)) {
        for (size_t i = 0; i < service.folders.size(); ++i) {
            // Every row has a button labelled "Remove", so the index makes each button's ID
            // unique.
            ImGui::PushID((int)i);
            if (ImGui::SmallButton("Remove"))
                remove = (int)i;
            ImGui::SameLine();
            ImGui::TextWrapped("%s", service.folders[i].c_str());
            ImGui::PopID();
        }
        ImGui::TreePop();
    }
    if (remove >= 0)
        service.removeFolder((unsigned long long)remove);
}

void drawStatus(App &app, LibraryService &service)
{
    const bool scanning = service.scanning.load();
    const std::string text = statusText(scanning, service.scanDone.load(), service.scanTotal.load(), service.status(),
                                        service.entries.size(), service.netBusy());
    // Scan progress shows as normal text, and any other status shows in the dimmer hint style.
    if (scanning)
        ImGui::TextWrapped("%s", text.c_str());
    else
        ui::hint("%s", text.c_str());
    // Index 5 is the Save states tab, which gets its own pad hint line.
    if (deskPadShown(app)) {
        const int tab = lib::effectiveTab(service.section, service.favoritesShow, service.recentsShow);
        ImGui::SameLine(0.0f, 2.0f * ImGui::GetFontSize());
        ImGui::TextDisabled("%s", deskHintLine(app, tab == 5).c_str());
    }
    // The warning appears only when neither the cartridge list nor the CD list has any games.
    if (service.cartDat.games.empty() && service.cdDat.games.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, (ImU32)theme::pal().warning);
        ImGui::TextWrapped(
            "No game database found: titles come from file names. Use Update database to download it.");
        ImGui::PopStyleColor();
    }
}

// Shown only while the Jaguar CD section is current and at least one CD lacks art.
void drawMissingArtNotice(LibraryService &service)
{
    if (service.section != lib::Cd)
        return;
    const size_t n = service.missingArt(lib::Cd);
    if (n == 0)
        return;
    // The text offers the mirror only when a mirror address is set and art downloads are on.
    const bool mirror = !service.mirrorBase.empty() && service.downloadArt.load();
    ui::hint("%s", missingArtText(n, mirror).c_str());
}

void drawLibraryListOptions(LibraryService &service)
{
    const float f = ImGui::GetFontSize();
    bool changed = false;
    // One table drives both combos, so favourites and recents share the same code and the same
    // four modes.
    const struct {
        const char *title;
        const char *id;
        int *value;
    } lists[] = {{"Favorites", "##favshow", &service.favoritesShow}, {"Recently played", "##recshow", &service.recentsShow}};
    for (const auto &list : lists) {
        ImGui::TextUnformatted(list.title);
        ImGui::SetNextItemWidth(24.0f * f);
        if (ui::beginCombo(list.id, lib::showAsLabel(*list.value))) {
            // Modes 0 to 3 are the four labels that showAsLabel knows.
            for (int mode = 0; mode < 4; ++mode) {
                // Choosing the mode that is already set does not count as a change, so nothing is
                // saved.
                if (ImGui::Selectable(lib::showAsLabel(mode), mode == *list.value) && mode != *list.value) {
                    *list.value = mode;
                    changed = true;
                }
            }
            ImGui::EndCombo();
        }
    }
    if (changed)
        service.saveSettings();
    ui::hint("A tab lists both cartridges and CDs.  In the Cartridges and Jaguar CD tabs a strip at the top shows the "
             "games of that media only.  Right-click a game, or click the star on its tile, to favorite it; games of "
             "the library you boot (from here, the command line, File > Open or a drop) are added to Recently "
             "played (the last %zu).",
             (size_t)lib::kRecentLimit);
    // Shown only in extra copies of the app, numbered 2 and up.
    if (service.instance > 1)
        ui::hint("This is copy %d of the app.  The lists are shared by all copies and every change is saved at once; "
                 "these display options follow the other settings and are not saved by extra copies.",
                 service.instance);
    // The button clears the recents list and leaves the favourites alone.
    if (ImGui::Button("Clear recently played"))
        service.clearRecents();
}

}  // namespace cx
