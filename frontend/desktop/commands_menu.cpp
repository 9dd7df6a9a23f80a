/*
 * Turns one MenuState into the native menu trees: the menu bar, the tray menu and the dock menu.
 * Small helpers make plain entries, submenus and separators, and one builder per top-level menu
 * reads only the state to choose labels, check marks and which entries are enabled. Recent files
 * get their labels from nativeRecentList, and each such entry carries the file's index in the
 * state's recent list, which dispatch later checks against the application's own count.
 * collectCommands flattens any built tree into its commands, depth first.
 */
#include "desktop/commands_menu.h"

#include <map>
#include <utility>

namespace cx {
namespace platform {

namespace {

using Items = std::vector<MenuItem>;

// Every entry of a menu is made here; the defaults give an enabled, unchecked entry with no key
// equivalent and argument 0.
MenuItem item(Cmd cmd, std::string label, std::string shortcut = {}, bool enabled = true, bool checked = false,
              int32_t arg = 0)
{
    MenuItem m;
    m.cmd = cmd;
    m.arg = arg;
    m.label = std::move(label);
    m.shortcut = std::move(shortcut);
    m.enabled = enabled;
    m.checked = checked;
    return m;
}

// A submenu keeps Cmd::None, so choosing the heading itself sends nothing; passing false for
// enabled greys out the whole branch.
MenuItem submenu(std::string label, Items children, bool enabled = true)
{
    MenuItem m;
    m.label = std::move(label);
    m.enabled = enabled;
    m.submenu = true;
    m.children = std::move(children);
    return m;
}

MenuItem separator()
{
    MenuItem m;
    m.separator = true;
    return m;
}

// Falls back to the generic name when the platform layer left the field empty, so "Show in " and
// "Show Data Folder in " never end bare.
std::string fileManagerName(const MenuState &s)
{
    return s.fileManager.empty() ? std::string("File Manager") : s.fileManager;
}

// A tool name written with three full stops shows the one ellipsis
// character that every other label uses.
std::string toolLabel(const std::string &name)
{
    // For example "Memory..." becomes "Memory…"; a name shorter than three characters or without
    // the trailing stops comes back unchanged.
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "...") == 0)
        return name.substr(0, name.size() - 3) + "\u2026";
    return name;
}

// The recent files as entries of any of the three menus; the argument is
// the file's index in the application's own list.
Items recentItems(const MenuState &s)
{
    Items out;
    // At most ten recent files are shown in any of the three menus.
    for (const RecentEntry &e : nativeRecentList(s.recents, 10)) {
        // Labels may have changed, so the path is matched back to its position in s.recents;
        // nativeRecentList keeps only the first copy of a repeated path, and this search also
        // stops at the first match, so both agree on the same index.
        int32_t index = 0;
        for (size_t i = 0; i < s.recents.size(); i++) {
            if (s.recents[i] == e.path) {
                index = (int32_t)i;
                break;
            }
        }
        out.push_back(item(Cmd::OpenRecent, e.label, {}, true, false, index));
    }
    return out;
}

Items appMenu()
{
    return {
        item(Cmd::ShowAbout, "About Corvane"),
        separator(),
        item(Cmd::ShowSettings, "Settings\u2026", "cmd+,"),
        separator(),
        item(Cmd::Quit, "Quit Corvane", "cmd+q"),
    };
}

MenuItem fileMenu(const MenuState &s)
{
    Items recents = recentItems(s);
    // Clear Menu and its separator are added only when there is a recent file; otherwise the
    // submenu is empty and shown disabled.
    const bool anyRecent = !recents.empty();
    if (anyRecent) {
        recents.push_back(separator());
        recents.push_back(item(Cmd::ClearRecents, "Clear Menu"));
    }
    Items boot = {
        item(Cmd::BootBiosCd, "CD BIOS (no disc)"),
        item(Cmd::BootBiosCart, "Cartridge Boot ROM (empty slot)"),
        separator(),
        item(Cmd::ShowBiosSettings, "BIOS & Boot Settings\u2026"),
    };
    Items m;
    m.push_back(item(Cmd::Open, "Open\u2026", "cmd+o"));
    m.push_back(submenu("Open Recent", std::move(recents), anyRecent));
    m.push_back(submenu("Boot BIOS", std::move(boot)));
    m.push_back(separator());
    m.push_back(item(Cmd::NewWindow, "New Window", "cmd+n"));
    // The library entry is checked while the library is shown.
    m.push_back(item(Cmd::ToggleLibrary, "Game Library", "cmd+l", true, s.libraryShown));
    m.push_back(separator());
    // Close Game and the reveal entry need loaded content.
    m.push_back(item(Cmd::CloseGame, "Close Game", "cmd+w", s.loaded));
    m.push_back(item(Cmd::RevealGame, "Show in " + fileManagerName(s), {}, s.loaded));
    return submenu("File", std::move(m));
}

MenuItem emulationMenu(const MenuState &s)
{
    Items slots;
    // Ten slots, 0 to 9, the range dispatch accepts for SetSlot; slot i is marked used when bit i
    // of usedSlots is set, so usedSlots 0b101 marks slots 0 and 2, and the entry equal to s.slot
    // gets the check mark.
    for (int32_t i = 0; i < 10; i++) {
        std::string label = "Slot " + std::to_string(i);
        if (s.usedSlots & (1u << i))
            label += " (used)";
        slots.push_back(item(Cmd::SetSlot, std::move(label), {}, true, s.slot == i, i));
    }

    Items m;
    m.push_back(item(Cmd::TogglePause, pauseTitle(s.paused), "cmd+p", s.loaded));
    m.push_back(item(Cmd::Reset, "Reset", "cmd+r", s.loaded));
    m.push_back(item(Cmd::ToggleFastForward, "Fast-Forward (hold Tab)", {}, s.loaded, s.fastForward));
    m.push_back(item(Cmd::ToggleMute, "Mute", {}, true, s.muted));
    m.push_back(separator());
    m.push_back(item(Cmd::SaveState, "Save State", "cmd+s", s.loaded));
    // Loading needs both loaded content and a saved state in the selected slot.
    m.push_back(item(Cmd::LoadState, "Load State", "cmd+alt+l", s.loaded && s.slotUsed));
    m.push_back(submenu("State Slot", std::move(slots)));
    m.push_back(item(Cmd::ShowStateManager, "State Manager\u2026", {}, s.loaded));
    m.push_back(item(Cmd::ShowCheats, "Cheats\u2026", {}, s.loaded));
    // Disc entries appear only for content with swappable discs; the tray entry needs at least one
    // disc and the Disc submenu more than one, since a single disc leaves nothing to choose.
    if (s.discControl) {
        m.push_back(separator());
        if (s.discCount != 0)
            m.push_back(item(Cmd::ToggleDiscTray, s.trayOpen ? "Close Tray" : "Open Tray"));
        m.push_back(item(Cmd::AddDisc, "Add Disc Image\u2026"));
        if (s.discCount > 1) {
            Items discs;
            for (int32_t i = 0; i < s.discCount; i++) {
                // A label comes from discLabels only where that list reaches and its entry is
                // non-empty; otherwise a one-based name is made, so index 1 reads "Disc 2" while
                // the argument stays 1.
                const bool named = (size_t)i < s.discLabels.size() && !s.discLabels[(size_t)i].empty();
                std::string label = named ? s.discLabels[(size_t)i] : "Disc " + std::to_string(i + 1);
                discs.push_back(item(Cmd::SelectDisc, std::move(label), {}, true, s.discIndex == i, i));
            }
            m.push_back(submenu("Disc", std::move(discs)));
        }
    }
    return submenu("Emulation", std::move(m));
}

MenuItem viewMenu(const MenuState &s)
{
    Items m;
    // The label names what choosing it will do, instead of showing a check mark.
    m.push_back(item(Cmd::ToggleFullscreen, s.fullscreen ? "Exit Full Screen" : "Enter Full Screen", "cmd+ctrl+f"));
    m.push_back(separator());
    m.push_back(item(Cmd::ToggleIntegerScale, "Integer Scaling", {}, true, s.integerScale));
    m.push_back(item(Cmd::ToggleSmoothFilter, "Smooth Filter", {}, true, s.smoothFilter));
    m.push_back(item(Cmd::ToggleShader, "Shader", {}, true, s.shader));
    m.push_back(separator());
    m.push_back(item(Cmd::ToggleFps, "Show Frame Rate", {}, true, s.showFps));
    m.push_back(item(Cmd::ToggleKeypadOverlay, "Keypad Overlay", {}, true, s.keypadOverlay));
    m.push_back(item(Cmd::ToggleControlsOverlay, "Controls Overlay", {}, true, s.controlsOverlay));
    m.push_back(separator());
    m.push_back(item(Cmd::ToggleHomeLibrary, "Library on Home Screen", {}, true, s.homeLibrary));
    // Greyed out unless tvAvailable, yet still checked by tvMode.
    m.push_back(item(Cmd::ToggleTvMode, "TV Mode", "cmd+shift+t", s.tvAvailable, s.tvMode));
    m.push_back(item(Cmd::ToggleVsync, "VSync", {}, true, s.vsync));
    return submenu("View", std::move(m));
}

MenuItem toolsMenu(const MenuState &s)
{
    Items m;
    // When the debugger can't be used and a reason is known, the reason heads the menu as a greyed
    // text-only entry.
    if (!s.debugAvailable && !s.debugReason.empty()) {
        m.push_back(item(Cmd::None, s.debugReason, {}, false));
        m.push_back(separator());
    }
    for (size_t i = 0; i < s.tools.size(); i++) {
        const ToolEntry &t = s.tools[i];
        // Each tool's argument is its position in s.tools, which dispatch checks against the tool
        // count.
        m.push_back(item(Cmd::ToggleTool, toolLabel(t.name), {}, t.enabled, t.open, (int32_t)i));
    }
    if (!s.tools.empty())
        m.push_back(separator());
    // Enabled while halted so it can continue, or while the debugger is available so it can break.
    m.push_back(item(Cmd::DebugBreakContinue, "Break / Continue (F9)", {}, s.debugHalted || s.debugAvailable));
    m.push_back(item(Cmd::DebugStep, "Step (F10)", {}, s.debugHalted));
    m.push_back(item(Cmd::DebugDetach, "Detach Debugger", {}, s.debugAttached));
    m.push_back(separator());
    // Can't be changed while debugLocked, but its check mark still shows the current setting.
    m.push_back(item(Cmd::DebugToggleBreakAtBoot, "Break at Start", {}, !s.debugLocked, s.breakAtBoot));
    m.push_back(item(Cmd::DebugToggleReloadOnChange, "Reload When the File Changes", {}, true, s.reloadOnChange));
    // The menu title itself shows that the debugger is halted.
    return submenu(s.debugHalted ? "Tools - HALTED" : "Tools", std::move(m));
}

MenuItem achievementsMenu(const MenuState &s)
{
    Items m;
    // Exactly one of Sign Out and Sign In shows, by achSignedIn; Sign In is disabled while
    // achSigningIn, so the menu can't start a second sign-in.
    if (s.achSignedIn)
        m.push_back(item(Cmd::AchSignOut, "Sign Out"));
    else
        // The one label that keeps three full stops: it only shows while a
        // sign-in runs.
        m.push_back(item(Cmd::AchSignIn, s.achSigningIn ? "Signing In..." : "Sign In", {}, !s.achSigningIn));
    m.push_back(separator());
    m.push_back(item(Cmd::AchToggleEnabled, "Enable RetroAchievements", {}, true, s.achEnabled));
    m.push_back(item(Cmd::AchToggleHardcore, "Hardcore Mode", {}, true, s.achHardcore));
    m.push_back(item(Cmd::AchToggleUnofficial, "Include Unofficial Achievements", {}, true, s.achUnofficial));
    m.push_back(separator());
    m.push_back(item(Cmd::AchShowList, "Achievement List\u2026", {}, s.loaded));
    return submenu("Achievements", std::move(m));
}

MenuItem netplayMenu(const MenuState &s)
{
    Items m;
    m.push_back(item(Cmd::ShowNetplay, "Netplay Window\u2026"));
    // Disconnect shows only while netplay is active.
    if (s.netplayActive)
        m.push_back(item(Cmd::NetplayDisconnect, "Disconnect"));
    return submenu("Netplay", std::move(m));
}

MenuItem helpMenu(const MenuState &s)
{
    return submenu("Help", {
                               item(Cmd::OpenWebsite, "Corvane Website"),
                               item(Cmd::ReportIssue, "Report an Issue\u2026"),
                               separator(),
                               item(Cmd::ShowDataFolder, "Show Data Folder in " + fileManagerName(s)),
                           });
}

// Recurses into submenus; separators add nothing, but text-only entries still add their Cmd::None.
void collectInto(const Items &menu, std::vector<Cmd> &out)
{
    for (const MenuItem &m : menu) {
        if (m.separator)
            continue;
        if (m.submenu)
            collectInto(m.children, out);
        else
            out.push_back(m.cmd);
    }
}

}  // namespace

MenuBar buildMenuBar(const MenuState &s)
{
    MenuBar bar;
    bar.appMenu = appMenu();
    bar.menus.push_back(fileMenu(s));
    bar.menus.push_back(emulationMenu(s));
    bar.menus.push_back(viewMenu(s));
    bar.menus.push_back(toolsMenu(s));
    // Without achievements the menu is left out entirely, so the menus after it move one place
    // left.
    if (s.achAvailable)
        bar.menus.push_back(achievementsMenu(s));
    bar.menus.push_back(netplayMenu(s));
    // Left empty: a native back end fills it with the system's own entries.
    bar.menus.push_back(submenu("Window", {}));
    bar.menus.push_back(helpMenu(s));
    return bar;
}

std::vector<MenuItem> buildTrayMenu(const MenuState &s)
{
    // Unlike the File menu, the tray's recent submenu has no Clear Menu entry and no key
    // equivalents; it is disabled when empty.
    Items recents = recentItems(s);
    const bool anyRecent = !recents.empty();
    Items m;
    m.push_back(item(Cmd::ShowWindow, "Show Corvane"));
    m.push_back(separator());
    m.push_back(item(Cmd::TogglePause, pauseTitle(s.paused), {}, s.loaded));
    m.push_back(item(Cmd::Reset, "Reset", {}, s.loaded));
    m.push_back(separator());
    m.push_back(submenu("Recent Games", std::move(recents), anyRecent));
    m.push_back(item(Cmd::Open, "Open\u2026"));
    m.push_back(item(Cmd::ToggleLibrary, "Game Library"));
    m.push_back(separator());
    m.push_back(item(Cmd::Quit, "Quit"));
    return m;
}

std::vector<MenuItem> buildDockMenu(const MenuState &s)
{
    // Recent files come first, with a separator only when there are any; pause and reset are added
    // only with loaded content, so here they are never shown disabled.
    Items m = recentItems(s);
    if (!m.empty())
        m.push_back(separator());
    m.push_back(item(Cmd::ToggleLibrary, "Game Library"));
    m.push_back(item(Cmd::Open, "Open\u2026"));
    if (s.loaded) {
        m.push_back(separator());
        m.push_back(item(Cmd::TogglePause, pauseTitle(s.paused)));
        m.push_back(item(Cmd::Reset, "Reset"));
    }
    return m;
}

void collectCommands(const std::vector<MenuItem> &menu, std::vector<Cmd> &out)
{
    collectInto(menu, out);
}

std::vector<RecentEntry> nativeRecentList(const std::vector<std::string> &paths, uint64_t limit)
{
    // Where each collected path's last separator is, npos for none.
    std::vector<RecentEntry> out;
    std::vector<size_t> lastSep;
    for (const std::string &path : paths) {
        // The limit counts kept entries, so skipped empty or repeated paths don't use up places.
        if (out.size() >= limit)
            break;
        if (path.empty())
            continue;
        bool seen = false;
        // A path already kept is skipped, so of repeated paths only the earliest in the list
        // shows.
        for (const RecentEntry &e : out)
            seen = seen || e.path == path;
        if (seen)
            continue;
        // Either slash counts as a separator, so paths of both styles split into folder and file
        // name.
        const size_t sep = path.find_last_of("/\\");
        const std::string base = sep == std::string::npos ? path : path.substr(sep + 1);
        // A leading dot belongs to the name (".hidden"), not to an extension.
        const size_t dot = base.rfind('.');
        // For example "games/b.c.d" gives "b.c", while ".hidden" stays ".hidden".
        std::string label = dot != std::string::npos && dot != 0 ? base.substr(0, dot) : base;
        // A path ending in a separator has an empty file name, so the whole path is shown instead.
        if (label.empty())
            label = path;
        out.push_back({path, std::move(label)});
        lastSep.push_back(sep);
    }

    std::map<std::string, size_t> uses;
    for (const RecentEntry &e : out)
        uses[e.label]++;
    for (size_t i = 0; i < out.size(); i++) {
        const size_t sep = lastSep[i];
        // Only labels used at least twice change, and a path with no separator has no folder to
        // add.
        if (uses.at(out[i].label) < 2 || sep == std::string::npos)
            continue;
        const std::string &path = out[i].path;
        // For "/g/a/Sonic.md" and "/g/b/Sonic.md", sep is the last slash and prev the one before
        // "a", so the labels become "Sonic (a)" and "Sonic (b)"; for "/Sonic.md" sep is 0, prev is
        // npos, the folder is empty and the label stays.
        const size_t prev = sep == 0 ? std::string::npos : path.find_last_of("/\\", sep - 1);
        const size_t start = prev == std::string::npos ? 0 : prev + 1;
        const std::string folder = path.substr(start, sep - start);
        if (!folder.empty())
            out[i].label += " (" + folder + ")";
    }
    return out;
}

}  // namespace platform
}  // namespace cx
