// The library's side of the desktop gamepad navigation: the frame's lists of
// what each focus region shows, the commands the pad queued, carried out on
// the entries their keys name, and the frame-end step that applies tab steps
// and Back together.
#include "library/library_ui.h"

#include "input/desktop_nav_app.h"
#include "input/desktop_nav_ui.h"
#include "library/library_service.h"
#include "library/library_tabs.h"
#include "shell/app.h"
#include "shell/host_reads.h"

#include <imgui.h>

#include <algorithm>

namespace cx {

LibFrameLists g_df;
LibTileCmd g_tileCmd;
LibDefer g_defer;
bool g_searchActive = false;
int32_t g_searchSeq = 0;

namespace {

// A tile menu request not taken by its tile is dropped after this many frame
// ends with the pad shown.
constexpr int kTileCmdMaxAge = 3;

int currentFrame()
{
    return ImGui::GetCurrentContext() ? ImGui::GetFrameCount() : 0;
}

// Whatever starts a game from a pad press first keeps the press from the game.
void navLaunch(App &app, LibraryService &service, const lib::Entry &entry)
{
    app.input.armReleaseGuard();
    service.launch(entry, true);
}

void navLaunchState(App &app, LibraryService &service, const std::string &key)
{
    for (const LibStateRow &row : g_df.states) {
        if (row.key != key)
            continue;
        if (row.entry) {
            app.input.armReleaseGuard();
            service.launchState(*row.entry, row.slot, std::string());
            return;
        }
        // A state without a record loads into the running game, if any.
        if (!row.path.empty() && hostGameLoaded(app.host))
            app.loadStateFile(row.path, lib::baseName(row.path));
        return;
    }
}

void navOpenMenu(int region, const std::string &key)
{
    if (region == DeskStates || !findEntry(region, key))
        return;
    g_tileCmd.pending = true;
    g_tileCmd.key = key;
    g_tileCmd.age = 0;
    g_tileCmd.frame = currentFrame();
    g_df.scroll = true;
}

void navCommand(App &app, LibraryService &service, int region, const DeskCmd &cmd)
{
    switch (cmd.kind) {
    case DeskCmd::Activate: {
        if (region == DeskStates) {
            navLaunchState(app, service, cmd.key);
            break;
        }
        const lib::Entry *entry = findEntry(region, cmd.key);
        if (!entry)
            break;
        // A BIOS or system file has actions, not a game: its popup opens.
        if (entry->section == lib::Bios)
            navOpenMenu(region, cmd.key);
        else
            navLaunch(app, service, *entry);
        break;
    }
    case DeskCmd::Menu:
        navOpenMenu(region, cmd.key);
        break;
    case DeskCmd::Favorite: {
        const lib::Entry *entry = findEntry(region, cmd.key);
        if (entry && entry->section != lib::Bios)
            service.setFavorite(*entry, !service.isFavorite(*entry));
        break;
    }
    case DeskCmd::TabPrev:
        g_defer.tabStep--;
        break;
    case DeskCmd::TabNext:
        g_defer.tabStep++;
        break;
    case DeskCmd::Search:
        service.focusSearch = true;
        break;
    case DeskCmd::Back:
        g_defer.back = true;
        break;
    default:
        break;
    }
}

void navStepTabs(LibraryService &service, int steps)
{
    const std::vector<int> tabs = lib::visibleTabs(service.favoritesShow, service.recentsShow);
    if (tabs.empty())
        return;
    const int current = lib::effectiveTab(service.section, service.favoritesShow, service.recentsShow);
    int index = 0;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i] == current)
            index = (int)i;
    const int next = std::clamp(index + steps, 0, (int)tabs.size() - 1);
    if (next == index)
        return;
    service.section = tabs[(size_t)next];
    service.saveSettings();
}

}  // namespace

const std::vector<const lib::Entry *> &entriesOf(int region)
{
    static const std::vector<const lib::Entry *> none;
    switch (region) {
    case DeskFav:
        return g_df.fav;
    case DeskRecent:
        return g_df.recent;
    case DeskGrid:
        return g_df.grid;
    default:
        return none;
    }
}

const lib::Entry *findEntry(int region, const std::string &key)
{
    for (const lib::Entry *entry : entriesOf(region))
        if (entry && entry->file.path == key)
            return entry;
    return nullptr;
}

void runDeskCommands(App &app, LibraryService &service)
{
    DesktopPad &pad = app.deskPad;
    const bool shown = deskPadShown(app);
    if (g_searchActive && shown && pad.activity != g_searchSeq) {
        // A pad press while the search field has the keyboard: the field lets
        // go, and only the tab steps of that press still count.
        deskLeaveTextInput();
        g_searchActive = false;
        pad.input.reset();
        pad.commands.erase(std::remove_if(pad.commands.begin(), pad.commands.end(),
                                          [](const DeskCmd &cmd) {
                                              return cmd.kind != DeskCmd::TabPrev && cmd.kind != DeskCmd::TabNext;
                                          }),
                           pad.commands.end());
    }
    std::vector<DeskCmd> commands;
    commands.swap(pad.commands);
    if (!shown)
        return;
    const int region = pad.nav.region;
    for (const DeskCmd &cmd : commands)
        navCommand(app, service, region, cmd);
}

void finishDeskFrame(App &app, LibraryService &service)
{
    if (g_tileCmd.pending) {
        if (!deskPadShown(app) || ++g_tileCmd.age > kTileCmdMaxAge)
            g_tileCmd = LibTileCmd();
    }
    if (g_defer.tabStep != 0)
        navStepTabs(service, g_defer.tabStep);
    // On the home panel there is nothing to close.
    if (g_defer.back && !app.homeVisible()) {
        service.visible = false;
        if (app.host.isLoaded())
            app.input.armReleaseGuard();
    }
    g_defer = LibDefer();
}

}  // namespace cx
