// Native menus as plain data: the menu bar with its application menu, the
// dock menu and the tray menu are trees of MenuItem built by pure functions
// from one snapshot of the application's state. The platform layer keeps
// the last snapshot and rebuilds the menus only when a new one differs.
#pragma once

#include "desktop/commands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace platform {

// One menu entry; owns its children.
struct MenuItem {
    // Sent when the entry is chosen; None for separators, submenus and
    // entries that only show text.
    Cmd cmd = Cmd::None;
    // Recent index, slot, disc or tool index.
    int32_t arg = 0;
    std::string label;
    // Key equivalent for a native menu bar: lower-case modifier words
    // ("cmd", "alt", "ctrl", "shift") and the key joined by "+"; empty for none.
    std::string shortcut;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    bool submenu = false;
    std::vector<MenuItem> children;
};

struct MenuBar {
    // The menu that carries the product name on systems that have one.
    std::vector<MenuItem> appMenu;
    // The top-level menus, left to right, each a submenu entry.
    std::vector<MenuItem> menus;
};

// One registered debug tool as the menus see it.
struct ToolEntry {
    std::string name;
    bool enabled = false;
    bool open = false;

    bool operator==(const ToolEntry &) const = default;
};

// One recent file and the text shown for it.
struct RecentEntry {
    std::string path;
    std::string label;
};

// What the native menus show; every builder reads only this.
struct MenuState {
    bool loaded = false;
    bool paused = false;
    bool fastForward = false;
    bool fullscreen = false;
    // The selected slot holds a saved state.
    bool slotUsed = false;
    int32_t slot = 0;
    // Bit i set when slot i holds a saved state.
    uint32_t usedSlots = 0;
    bool muted = false;
    bool integerScale = false;
    bool smoothFilter = false;
    bool shader = false;
    bool showFps = false;
    bool keypadOverlay = false;
    bool controlsOverlay = false;
    bool vsync = false;
    bool homeLibrary = false;
    bool tvMode = false;
    // TV mode may be used (its setting is not off).
    bool tvAvailable = false;
    bool libraryShown = false;
    // The loaded content has discs that can be swapped.
    bool discControl = false;
    // The emulated disc tray is open.
    bool trayOpen = false;
    int32_t discCount = 0;
    int32_t discIndex = 0;
    // One per disc at most; may be shorter than discCount, entries may be empty.
    std::vector<std::string> discLabels;
    // Newest first, as the application stores them.
    std::vector<std::string> recents;
    bool achAvailable = false;
    bool achSignedIn = false;
    bool achSigningIn = false;
    bool achEnabled = false;
    bool achHardcore = false;
    bool achUnofficial = false;
    bool netplayActive = false;
    // In registration order.
    std::vector<ToolEntry> tools;
    bool debugAvailable = false;
    bool debugHalted = false;
    bool debugAttached = false;
    bool breakAtBoot = false;
    bool reloadOnChange = false;
    // Achievements' hardcore mode locks the debugger.
    bool debugLocked = false;
    // Why the debugger cannot be used; empty when it can or nobody knows.
    std::string debugReason;
    // The system's file manager; the platform layer puts in its own name.
    std::string fileManager = "File Manager";

    bool operator==(const MenuState &) const = default;
};

MenuBar buildMenuBar(const MenuState &s);
std::vector<MenuItem> buildTrayMenu(const MenuState &s);
std::vector<MenuItem> buildDockMenu(const MenuState &s);

// Appends the command of every entry of menu, depth first: submenus give
// their children's commands instead of their own, separators give nothing,
// text-only entries give None.
void collectCommands(const std::vector<MenuItem> &menu, std::vector<Cmd> &out);

// Up to limit entries for paths, skipping empty and repeated paths: each
// labelled with its file name without the extension, with " (folder)" added
// where two labels clash.
std::vector<RecentEntry> nativeRecentList(const std::vector<std::string> &paths, uint64_t limit);

}  // namespace platform
}  // namespace cx
