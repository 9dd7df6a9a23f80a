// The native menu model: the menu bar, tray and dock menus built from state
// snapshots, the recent-file labels, the command list of a menu tree and
// snapshot comparison.
#include "desktop/commands_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using cx::platform::Cmd;
using cx::platform::MenuItem;
using cx::platform::MenuState;
using MenuLines = std::vector<std::string>;

// One line per entry, children indented by two blanks: "---" for a
// separator, "Label >" for a submenu, else the label, "[shortcut]", "#cmd"
// with ":arg" when the argument is not 0, then "off" when disabled and "x"
// when checked.
void menuDumpInto(const std::vector<MenuItem> &menu, const std::string &indent, MenuLines &out)
{
    // Every entry gets one line, separators and submenus included, and " off" and " x" can follow
    // any kind. Children are dumped right after their parent with two more blanks, whether or not
    // the entry is a submenu.
    for (const MenuItem &m : menu) {
        std::string line = indent;
        if (m.separator) {
            line += "---";
        } else if (m.submenu) {
            line += m.label + " >";
        } else {
            line += m.label;
            if (!m.shortcut.empty())
                line += " [" + m.shortcut + "]";
            // The command is printed as its underlying number, so the expected dumps below also
            // pin the enum's values.
            line += " #" + std::to_string((int)m.cmd);
            // An argument of 0 is left out, so the first entry of a run reads "#2" and the second
            // "#2:1".
            if (m.arg != 0)
                line += ":" + std::to_string(m.arg);
        }
        if (!m.enabled)
            line += " off";
        if (m.checked)
            line += " x";
        out.push_back(line);
        menuDumpInto(m.children, indent + "  ", out);
    }
}

MenuLines menuDump(const std::vector<MenuItem> &menu)
{
    // The top-level call starts with no indent.
    MenuLines out;
    menuDumpInto(menu, "", out);
    return out;
}

// The top-level menu with this label, dumped with its own line.
MenuLines menuDumpOf(const cx::platform::MenuBar &bar, const std::string &label)
{
    // Wraps the first top-level match in a one-entry vector, so the dump starts with its own
    // "Label >" line. A missing label gives a single placeholder line that makes the comparison
    // fail with that label in view.
    for (const MenuItem &m : bar.menus)
        if (m.label == label)
            return menuDump({m});
    return {"(no menu " + label + ")"};
}

std::vector<std::string> menuTopLabels(const cx::platform::MenuBar &bar)
{
    std::vector<std::string> out;
    for (const MenuItem &m : bar.menus)
        out.push_back(m.label);
    return out;
}

// Looks only at the given level, not into children. The pointer points into the vector passed in
// and is only valid while that vector lives.
const MenuItem *menuFind(const std::vector<MenuItem> &menu, const std::string &label)
{
    for (const MenuItem &m : menu)
        if (m.label == label)
            return &m;
    return nullptr;
}

// Everything set that the menus look at, with three recents, three discs of
// which one is labelled and two tools.
MenuState menuBusyState()
{
    MenuState s;
    s.loaded = s.paused = s.fastForward = s.fullscreen = s.slotUsed = true;
    // Slot 3 ticks "Slot 3"; usedSlots bits 3 and 7 add "(used)" to Slot 3 and Slot 7.
    s.slot = 3;
    s.usedSlots = 1u << 3 | 1u << 7;
    s.muted = s.integerScale = s.smoothFilter = s.shader = s.showFps = true;
    s.keypadOverlay = s.controlsOverlay = s.vsync = s.homeLibrary = s.tvMode = s.tvAvailable = true;
    s.libraryShown = s.discControl = s.trayOpen = true;
    // Three discs but two labels, the second empty, so the Disc submenu reads "Side A", "Disc 2",
    // "Disc 3", and index 1 ticks "Disc 2".
    s.discCount = 3;
    s.discIndex = 1;
    s.discLabels = {"Side A", ""};
    // Two paths with the stem "a" in different folders become "a (x)" and "a (y)". The backslash
    // path becomes "b".
    s.recents = {"/games/x/a.j64", "/games/y/a.j64", "C:\\games\\b.cue"};
    s.achAvailable = s.achSigningIn = s.achEnabled = s.achHardcore = s.achUnofficial = true;
    s.netplayActive = true;
    // Each tool is name, enabled, open. The first is enabled and ticked, with its three full stops
    // shown as an ellipsis; "ab" is disabled.
    s.tools = {{"Memory Viewer...", true, true}, {"ab", false, false}};
    s.debugHalted = s.debugAttached = s.breakAtBoot = s.reloadOnChange = s.debugLocked = true;
    // debugAvailable stays false, so this reason shows as a disabled first entry of the Tools
    // menu.
    s.debugReason = "Hardcore mode is on";
    // Replaces "File Manager" in the "Show in …" and "Show Data Folder in …" labels.
    s.fileManager = "Explorer";
    return s;
}

TEST(MenuModel, EntriesAndSnapshotsStartEmpty)
{
    // A default entry has no command, no argument and no label, and is enabled but neither
    // checked, a separator nor a submenu.
    const MenuItem m;
    EXPECT_EQ(m.cmd, Cmd::None);
    EXPECT_EQ(m.arg, 0);
    EXPECT_TRUE(m.label.empty() && m.shortcut.empty() && m.children.empty());
    EXPECT_TRUE(m.enabled);
    EXPECT_FALSE(m.checked || m.separator || m.submenu);

    const MenuState s;
    EXPECT_FALSE(s.loaded || s.paused || s.fastForward || s.fullscreen || s.slotUsed || s.muted || s.integerScale ||
                 s.smoothFilter || s.shader || s.showFps || s.keypadOverlay || s.controlsOverlay || s.vsync ||
                 s.homeLibrary || s.tvMode || s.tvAvailable || s.libraryShown || s.discControl || s.trayOpen ||
                 s.achAvailable || s.achSignedIn || s.achSigningIn || s.achEnabled || s.achHardcore ||
                 s.achUnofficial || s.netplayActive || s.debugAvailable || s.debugHalted || s.debugAttached ||
                 s.breakAtBoot || s.reloadOnChange || s.debugLocked);
    EXPECT_EQ(s.slot, 0);
    EXPECT_EQ(s.usedSlots, 0u);
    EXPECT_EQ(s.discCount, 0);
    EXPECT_EQ(s.discIndex, 0);
    EXPECT_TRUE(s.discLabels.empty() && s.recents.empty() && s.tools.empty() && s.debugReason.empty());
    // The one non-empty default is the file manager's name, which the File and Help labels use.
    EXPECT_EQ(s.fileManager, "File Manager");
}

TEST(MenuModel, MenuBarOfAnEmptySnapshot)
{
    // With nothing set there is no Achievements menu, and Open Recent is an empty disabled
    // submenu. Content actions are off, TV Mode is off without tvAvailable, and Slot 0 is ticked
    // because slot is 0.
    const cx::platform::MenuBar bar = cx::platform::buildMenuBar(MenuState{});
    // The application menu is built apart from the top-level menus and is compared on its own.
    EXPECT_EQ(menuDump(bar.appMenu), (MenuLines{
                                         "About Corvane #35",
                                         "---",
                                         "Settings\u2026 [cmd+,] #33",
                                         "---",
                                         "Quit Corvane [cmd+q] #11",
                                     }));
    EXPECT_EQ(menuTopLabels(bar),
              (std::vector<std::string>{"File", "Emulation", "View", "Tools", "Netplay", "Window", "Help"}));

    MenuLines all;
    menuDumpInto(bar.menus, "", all);
    // The whole bar flattened into one dump, top-level menus at no indent.
    EXPECT_EQ(all, (MenuLines{
                       "File >",
                       "  Open\u2026 [cmd+o] #1",
                       "  Open Recent > off",
                       "  Boot BIOS >",
                       "    CD BIOS (no disc) #4",
                       "    Cartridge Boot ROM (empty slot) #5",
                       "    ---",
                       "    BIOS & Boot Settings\u2026 #6",
                       "  ---",
                       "  New Window [cmd+n] #7",
                       "  Game Library [cmd+l] #8",
                       "  ---",
                       "  Close Game [cmd+w] #9 off",
                       "  Show in File Manager #10 off",
                       "Emulation >",
                       "  Pause [cmd+p] #12 off",
                       "  Reset [cmd+r] #13 off",
                       "  Fast-Forward (hold Tab) #14 off",
                       "  Mute #34",
                       "  ---",
                       "  Save State [cmd+s] #15 off",
                       "  Load State [cmd+alt+l] #16 off",
                       "  State Slot >",
                       "    Slot 0 #17 x",
                       "    Slot 1 #17:1",
                       "    Slot 2 #17:2",
                       "    Slot 3 #17:3",
                       "    Slot 4 #17:4",
                       "    Slot 5 #17:5",
                       "    Slot 6 #17:6",
                       "    Slot 7 #17:7",
                       "    Slot 8 #17:8",
                       "    Slot 9 #17:9",
                       "  State Manager\u2026 #18 off",
                       "  Cheats\u2026 #19 off",
                       "View >",
                       "  Enter Full Screen [cmd+ctrl+f] #23",
                       "  ---",
                       "  Integer Scaling #24",
                       "  Smooth Filter #25",
                       "  Shader #26",
                       "  ---",
                       "  Show Frame Rate #27",
                       "  Keypad Overlay #28",
                       "  Controls Overlay #29",
                       "  ---",
                       "  Library on Home Screen #31",
                       "  TV Mode [cmd+shift+t] #32 off",
                       "  VSync #30",
                       "Tools >",
                       "  Break / Continue (F9) #48 off",
                       "  Step (F10) #49 off",
                       "  Detach Debugger #50 off",
                       "  ---",
                       "  Break at Start #51",
                       "  Reload When the File Changes #52",
                       "Netplay >",
                       "  Netplay Window\u2026 #45",
                       "Window >",
                       "Help >",
                       "  Corvane Website #37",
                       "  Report an Issue\u2026 #38",
                       "  ---",
                       "  Show Data Folder in File Manager #36",
                   }));
}

TEST(MenuModel, MenuBarOfABusySnapshot)
{
    // Halting renames the Tools menu to "Tools - HALTED", and achAvailable adds Achievements
    // between Tools and Netplay.
    const cx::platform::MenuBar bar = cx::platform::buildMenuBar(menuBusyState());
    EXPECT_EQ(menuTopLabels(bar), (std::vector<std::string>{"File", "Emulation", "View", "Tools - HALTED",
                                                            "Achievements", "Netplay", "Window", "Help"}));
    // The three recents carry arguments 0 to 2 and are followed by Clear Menu. libraryShown ticks
    // Game Library, and the custom file manager name replaces "File Manager".
    EXPECT_EQ(menuDumpOf(bar, "File"), (MenuLines{
                                           "File >",
                                           "  Open\u2026 [cmd+o] #1",
                                           "  Open Recent >",
                                           "    a (x) #2",
                                           "    a (y) #2:1",
                                           "    b #2:2",
                                           "    ---",
                                           "    Clear Menu #3",
                                           "  Boot BIOS >",
                                           "    CD BIOS (no disc) #4",
                                           "    Cartridge Boot ROM (empty slot) #5",
                                           "    ---",
                                           "    BIOS & Boot Settings\u2026 #6",
                                           "  ---",
                                           "  New Window [cmd+n] #7",
                                           "  Game Library [cmd+l] #8 x",
                                           "  ---",
                                           "  Close Game [cmd+w] #9",
                                           "  Show in Explorer #10",
                                       }));
    // paused turns Pause into Resume under the same command 12. trayOpen gives Close Tray, not
    // Open Tray, and the disc entries follow Cheats.
    EXPECT_EQ(menuDumpOf(bar, "Emulation"), (MenuLines{
                                                "Emulation >",
                                                "  Resume [cmd+p] #12",
                                                "  Reset [cmd+r] #13",
                                                "  Fast-Forward (hold Tab) #14 x",
                                                "  Mute #34 x",
                                                "  ---",
                                                "  Save State [cmd+s] #15",
                                                "  Load State [cmd+alt+l] #16",
                                                "  State Slot >",
                                                "    Slot 0 #17",
                                                "    Slot 1 #17:1",
                                                "    Slot 2 #17:2",
                                                "    Slot 3 (used) #17:3 x",
                                                "    Slot 4 #17:4",
                                                "    Slot 5 #17:5",
                                                "    Slot 6 #17:6",
                                                "    Slot 7 (used) #17:7",
                                                "    Slot 8 #17:8",
                                                "    Slot 9 #17:9",
                                                "  State Manager\u2026 #18",
                                                "  Cheats\u2026 #19",
                                                "  ---",
                                                "  Close Tray #20",
                                                "  Add Disc Image\u2026 #22",
                                                "  Disc >",
                                                "    Side A #21",
                                                "    Disc 2 #21:1 x",
                                                "    Disc 3 #21:2",
                                            }));
    // fullscreen shows "Exit Full Screen" under the same command 23 as "Enter Full Screen".
    EXPECT_EQ(menuDumpOf(bar, "View"), (MenuLines{
                                           "View >",
                                           "  Exit Full Screen [cmd+ctrl+f] #23",
                                           "  ---",
                                           "  Integer Scaling #24 x",
                                           "  Smooth Filter #25 x",
                                           "  Shader #26 x",
                                           "  ---",
                                           "  Show Frame Rate #27 x",
                                           "  Keypad Overlay #28 x",
                                           "  Controls Overlay #29 x",
                                           "  ---",
                                           "  Library on Home Screen #31 x",
                                           "  TV Mode [cmd+shift+t] #32 x",
                                           "  VSync #30 x",
                                       }));
    // The reason line comes first because debugAvailable is false, then the two tools with
    // arguments 0 and 1. breakAtBoot ticks Break at Start, which this state also disables.
    EXPECT_EQ(menuDumpOf(bar, "Tools - HALTED"), (MenuLines{
                                                     "Tools - HALTED >",
                                                     "  Hardcore mode is on #0 off",
                                                     "  ---",
                                                     "  Memory Viewer\u2026 #47 x",
                                                     "  ab #47:1 off",
                                                     "  ---",
                                                     "  Break / Continue (F9) #48",
                                                     "  Step (F10) #49",
                                                     "  Detach Debugger #50",
                                                     "  ---",
                                                     "  Break at Start #51 off x",
                                                     "  Reload When the File Changes #52 x",
                                                 }));
    // While signing in, the first entry is the disabled "Signing In..." with command 39, the same
    // as Sign In.
    EXPECT_EQ(menuDumpOf(bar, "Achievements"), (MenuLines{
                                                   "Achievements >",
                                                   "  Signing In... #39 off",
                                                   "  ---",
                                                   "  Enable RetroAchievements #41 x",
                                                   "  Hardcore Mode #42 x",
                                                   "  Include Unofficial Achievements #43 x",
                                                   "  ---",
                                                   "  Achievement List\u2026 #44",
                                               }));
    // netplayActive adds Disconnect below the Netplay Window entry.
    EXPECT_EQ(menuDumpOf(bar, "Netplay"), (MenuLines{"Netplay >", "  Netplay Window\u2026 #45", "  Disconnect #46"}));
    EXPECT_EQ(menuDumpOf(bar, "Window"), (MenuLines{"Window >"}));
    EXPECT_EQ(menuDumpOf(bar, "Help"), (MenuLines{
                                           "Help >",
                                           "  Corvane Website #37",
                                           "  Report an Issue\u2026 #38",
                                           "  ---",
                                           "  Show Data Folder in Explorer #36",
                                       }));
}

TEST(MenuModel, AchievementsMenuFollowsTheSignIn)
{
    struct Row {
        bool signedIn, signingIn, loaded;
        MenuLines head;  // the first entry
        const char *list;
    };
    // Signed in wins over signing in: the last row shows Sign Out although signingIn is set. The
    // Achievement List is enabled exactly when loaded is set.
    const Row rows[] = {
        {false, false, false, {"  Sign In #39"}, "  Achievement List\u2026 #44 off"},
        {false, true, true, {"  Signing In... #39 off"}, "  Achievement List\u2026 #44"},
        {true, false, true, {"  Sign Out #40"}, "  Achievement List\u2026 #44"},
        {true, true, false, {"  Sign Out #40"}, "  Achievement List\u2026 #44 off"},
    };
    for (const Row &r : rows) {
        MenuState s;
        s.achAvailable = true;
        s.achSignedIn = r.signedIn;
        s.achSigningIn = r.signingIn;
        s.loaded = r.loaded;
        const MenuLines got = menuDumpOf(cx::platform::buildMenuBar(s), "Achievements");
        // In every row the menu has eight lines, so index 1 is the first entry and index 7 is the
        // list.
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(got[1], r.head[0]);
        EXPECT_EQ(got[7], r.list);
    }
}

TEST(MenuModel, TrayMenuOfEmptyAndBusySnapshots)
{
    // With nothing loaded, Pause and Reset are disabled and Recent Games is an empty disabled
    // submenu.
    EXPECT_EQ(menuDump(cx::platform::buildTrayMenu(MenuState{})), (MenuLines{
                                                                       "Show Corvane #53",
                                                                       "---",
                                                                       "Pause #12 off",
                                                                       "Reset #13 off",
                                                                       "---",
                                                                       "Recent Games > off",
                                                                       "Open\u2026 #1",
                                                                       "Game Library #8",
                                                                       "---",
                                                                       "Quit #11",
                                                                   }));
    // The library shows, but the tray never ticks it; no shortcut texts.
    EXPECT_EQ(menuDump(cx::platform::buildTrayMenu(menuBusyState())), (MenuLines{
                                                                           "Show Corvane #53",
                                                                           "---",
                                                                           "Resume #12",
                                                                           "Reset #13",
                                                                           "---",
                                                                           "Recent Games >",
                                                                           "  a (x) #2",
                                                                           "  a (y) #2:1",
                                                                           "  b #2:2",
                                                                           "Open\u2026 #1",
                                                                           "Game Library #8",
                                                                           "---",
                                                                           "Quit #11",
                                                                       }));
}

TEST(MenuModel, DockMenuOfEmptyAndBusySnapshots)
{
    // An empty snapshot gives only the library and Open: no recents, no separators and no pause or
    // reset.
    EXPECT_EQ(menuDump(cx::platform::buildDockMenu(MenuState{})), (MenuLines{"Game Library #8", "Open\u2026 #1"}));
    // Recents come first, then a separator and the two fixed entries, then another separator and
    // Resume and Reset, because the busy state is paused.
    EXPECT_EQ(menuDump(cx::platform::buildDockMenu(menuBusyState())), (MenuLines{
                                                                           "a (x) #2",
                                                                           "a (y) #2:1",
                                                                           "b #2:2",
                                                                           "---",
                                                                           "Game Library #8",
                                                                           "Open\u2026 #1",
                                                                           "---",
                                                                           "Resume #12",
                                                                           "Reset #13",
                                                                       }));
    // loaded alone adds the separator with Pause and Reset.
    MenuState running;
    running.loaded = true;
    EXPECT_EQ(menuDump(cx::platform::buildDockMenu(running)),
              (MenuLines{"Game Library #8", "Open\u2026 #1", "---", "Pause #12", "Reset #13"}));
}

// Walks every entry of every menu of a few snapshots for the rules that
// hold everywhere.
TEST(MenuModel, SeparatorsSubmenusAndEllipsesFollowOneForm)
{
    // The busy state with the signing-in flag cleared, so the achievements entry differs from the
    // busy one.
    MenuState signedIn = menuBusyState();
    signedIn.achSigningIn = false;
    const MenuState states[] = {MenuState{}, menuBusyState(), signedIn};
    for (const MenuState &s : states) {
        const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
        // A std::function lets the lambda call itself for children, and shortcutsAllowed passes
        // down unchanged to every level.
        std::function<void(const std::vector<MenuItem> &, bool)> walk = [&](const std::vector<MenuItem> &menu,
                                                                             bool shortcutsAllowed) {
            for (const MenuItem &m : menu) {
                // A separator carries nothing: no command, argument, label, shortcut or children,
                // and is enabled but neither checked nor a submenu.
                if (m.separator) {
                    EXPECT_EQ(m.cmd, Cmd::None);
                    EXPECT_EQ(m.arg, 0);
                    EXPECT_TRUE(m.label.empty() && m.shortcut.empty() && m.children.empty());
                    EXPECT_TRUE(m.enabled);
                    EXPECT_FALSE(m.checked || m.submenu);
                }
                // A submenu has a label and no command of its own.
                if (m.submenu) {
                    EXPECT_EQ(m.cmd, Cmd::None) << m.label;
                    EXPECT_FALSE(m.label.empty());
                }
                if (!shortcutsAllowed) {
                    EXPECT_TRUE(m.shortcut.empty()) << m.label;
                }
                // Three trailing full stops are allowed only in "Signing In..."; every other label
                // must end in the single ellipsis character instead.
                const bool dots = m.label.size() >= 3 && m.label.compare(m.label.size() - 3, 3, "...") == 0;
                if (dots) {
                    EXPECT_EQ(m.label, "Signing In...");
                }
                walk(m.children, shortcutsAllowed);
            }
        };
        walk(bar.appMenu, true);
        walk(bar.menus, true);
        // Tray and dock entries never carry shortcut texts.
        walk(cx::platform::buildTrayMenu(s), false);
        walk(cx::platform::buildDockMenu(s), false);
        // Only these menus carry shortcut texts.
        for (const MenuItem &top : bar.menus)
            if (top.label != "File" && top.label != "Emulation" && top.label != "View")
                walk(top.children, false);
    }
}

TEST(MenuModel, EmptyRecentsLeaveTheRecentMenusEmptyAndDisabled)
{
    const MenuState s;
    const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
    // In an empty snapshot, index 0 is File.
    const MenuItem *open = menuFind(bar.menus[0].children, "Open Recent");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->submenu);
    EXPECT_FALSE(open->enabled);
    EXPECT_TRUE(open->children.empty());
    const std::vector<MenuItem> tray = cx::platform::buildTrayMenu(s);
    const MenuItem *recent = menuFind(tray, "Recent Games");
    ASSERT_NE(recent, nullptr);
    EXPECT_FALSE(recent->enabled);
    EXPECT_TRUE(recent->children.empty());
    // With no recents, the dock menu starts directly at Game Library.
    EXPECT_EQ(cx::platform::buildDockMenu(s).front().label, "Game Library");
}

TEST(MenuModel, TwelveRecentsShowTheFirstTenAndClearMenu)
{
    MenuState s;
    // Twelve distinct stems, g0 to g11, so each label is the plain stem.
    for (int i = 0; i < 12; i++)
        s.recents.push_back("/games/g" + std::to_string(i) + ".j64");
    const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
    const MenuItem *open = menuFind(bar.menus[0].children, "Open Recent");
    const std::vector<MenuItem> tray = cx::platform::buildTrayMenu(s);
    const MenuItem *recent = menuFind(tray, "Recent Games");
    ASSERT_TRUE(open && recent);
    MenuLines expected;
    // The first ten keep arguments 0 to 9; the menu bar adds a separator and Clear Menu after
    // them.
    for (int i = 0; i < 10; i++)
        expected.push_back("g" + std::to_string(i) + " #2" + (i ? ":" + std::to_string(i) : std::string()));
    expected.push_back("---");
    expected.push_back("Clear Menu #3");
    EXPECT_EQ(menuDump(open->children), expected);
    // Dropping those two leaves what the tray must show: the same ten, without Clear Menu.
    expected.resize(10);
    EXPECT_EQ(menuDump(recent->children), expected);
}

TEST(MenuModel, RecentArgumentIsTheIndexInTheApplicationsOwnList)
{
    // An empty path and a repeat are left out of the menu, but the argument
    // still names the first place of the path in the stored list.
    MenuState s;
    // Index 0 is empty and index 3 repeats index 1, so the dock shows a, b and c with arguments 1,
    // 2 and 4. These are places in this list, not positions in the menu.
    s.recents = {"", "/g/a.j64", "/g/b.j64", "/g/a.j64", "/g/c.j64"};
    EXPECT_EQ(menuDump(cx::platform::buildDockMenu(s)),
              (MenuLines{"a #2:1", "b #2:2", "c #2:4", "---", "Game Library #8", "Open\u2026 #1"}));
}

TEST(MenuModel, DiscEntriesNeedDiscControlAndEnoughDiscs)
{
    struct Row {
        bool control;
        int count;
        MenuLines tail;  // what follows "Cheats…"
    };
    // Without disc control nothing follows Cheats, even with two discs. With it, Add Disc Image
    // always shows, Open Tray needs one disc, and the Disc submenu needs two. The submenu holds
    // discCount entries, so the third label is unused, and discIndex 0 ticks the first.
    const Row rows[] = {
        {false, 2, {}},
        {true, 0, {"  ---", "  Add Disc Image\u2026 #22"}},
        {true, 1, {"  ---", "  Open Tray #20", "  Add Disc Image\u2026 #22"}},
        {true, 2, {"  ---", "  Open Tray #20", "  Add Disc Image\u2026 #22", "  Disc >", "    One #21 x", "    Disc 2 #21:1"}},
    };
    for (const Row &r : rows) {
        MenuState s;
        s.discControl = r.control;
        s.discCount = r.count;
        s.discLabels = {"One", "", "Three"};
        const MenuLines menu = menuDumpOf(cx::platform::buildMenuBar(s), "Emulation");
        ASSERT_GE(menu.size(), 21u);
        const MenuLines tail(menu.begin() + 21, menu.end());
        // Cheats stays disabled because nothing is loaded.
        EXPECT_EQ(menu[20], "  Cheats\u2026 #19 off");
        EXPECT_EQ(tail, r.tail) << r.control << " " << r.count;
    }
}

TEST(MenuModel, LoadStateNeedsContentAndAUsedSlot)
{
    struct Row {
        bool loaded, slotUsed, enabled;
    };
    // Only the last row, both loaded and with a used slot, enables Load State.
    for (const Row &r : {Row{false, false, false}, Row{true, false, false}, Row{false, true, false},
                         Row{true, true, true}}) {
        MenuState s;
        s.loaded = r.loaded;
        s.slotUsed = r.slotUsed;
        const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
        // Index 1 is Emulation.
        const MenuItem *load = menuFind(bar.menus[1].children, "Load State");
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->enabled, r.enabled) << r.loaded << r.slotUsed;
    }
}

TEST(MenuModel, ToolsMenuReasonAndBreakRows)
{
    struct Row {
        bool available, halted;
        const char *reason;
        MenuLines head;  // up to "Step (F10)"
    };
    // The reason shows only when the debugger is not available and the reason is not empty, and it
    // is followed by a separator. Break is enabled when available or halted, Step only when
    // halted, and halting renames the menu.
    const Row rows[] = {
        {true, false, "ignored while available", {"Tools >", "  Break / Continue (F9) #48", "  Step (F10) #49 off"}},
        {false, false, "", {"Tools >", "  Break / Continue (F9) #48 off", "  Step (F10) #49 off"}},
        {false,
         false,
         "No content",
         {"Tools >", "  No content #0 off", "  ---", "  Break / Continue (F9) #48 off", "  Step (F10) #49 off"}},
        {false, true, "", {"Tools - HALTED >", "  Break / Continue (F9) #48", "  Step (F10) #49"}},
    };
    for (const Row &r : rows) {
        MenuState s;
        s.debugAvailable = r.available;
        s.debugHalted = r.halted;
        s.debugReason = r.reason;
        const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
        // Index 3 is Tools, because without achAvailable no Achievements menu comes before it.
        const MenuLines menu = menuDump({bar.menus[3]});
        ASSERT_GE(menu.size(), r.head.size());
        // Only the leading lines, up to Step, are compared.
        EXPECT_EQ(MenuLines(menu.begin(), menu.begin() + (long)r.head.size()), r.head) << r.reason;
    }
}

TEST(MenuModel, ToolNamesEndingInThreeFullStopsShowTheEllipsis)
{
    // Only a final run of three full stops becomes one ellipsis. "a...." keeps its first dot as
    // "a.…", while "..", "Log.." and "" stay unchanged.
    const char *const names[][2] = {
        {"Memory...", "Memory\u2026"}, {"...", "\u2026"}, {"ab", "ab"}, {"..", ".."},
        {"Log..", "Log.."},            {"a....", "a.\u2026"}, {"", ""},
    };
    MenuState s;
    for (const auto &n : names)
        s.tools.push_back({n[0], true, false});
    const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
    // With no debug reason, the tool entries open the Tools menu in the snapshot's order.
    const std::vector<MenuItem> &tools = bar.menus[3].children;
    ASSERT_GE(tools.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); i++) {
        EXPECT_EQ(tools[i].label, names[i][1]) << names[i][0];
        EXPECT_EQ(tools[i].cmd, Cmd::ToggleTool);
        // Each tool's argument is its index in s.tools.
        EXPECT_EQ(tools[i].arg, (int)i);
    }
}

TEST(MenuModel, FileManagerNameFallsBackWhenEmpty)
{
    MenuState s;
    // An empty name falls back to "File Manager" in both labels.
    s.fileManager.clear();
    const cx::platform::MenuBar bar = cx::platform::buildMenuBar(s);
    EXPECT_EQ(menuDumpOf(bar, "File").back(), "  Show in File Manager #10 off");
    EXPECT_EQ(menuDumpOf(bar, "Help").back(), "  Show Data Folder in File Manager #36");
}

TEST(MenuModel, CollectCommandsWalksSubmenusAndKeepsRepeats)
{
    MenuItem sub;
    sub.submenu = true;
    sub.cmd = Cmd::Quit;  // a submenu's own command never counts
    sub.label = "Sub";
    MenuItem a, b, sep, text;
    a.cmd = Cmd::Open;
    b.cmd = Cmd::Reset;
    sep.separator = true;
    sub.children = {a, sep, b};
    text.label = "just text";
    // collectCommands appends to out, so the ShowAbout already there stays at the front.
    std::vector<Cmd> out{Cmd::ShowAbout};
    cx::platform::collectCommands({sub, text}, out);
    // Open and Reset come from inside the submenu, and the Quit on the submenu itself is skipped.
    // The separator adds nothing, while the plain text entry adds its Cmd::None.
    EXPECT_EQ(out, (std::vector<Cmd>{Cmd::ShowAbout, Cmd::Open, Cmd::Reset, Cmd::None}));

    MenuState s;
    s.recents = {"/a.j64", "/b.j64"};
    std::vector<Cmd> tray;
    cx::platform::collectCommands(cx::platform::buildTrayMenu(s), tray);
    // Each recent adds its own OpenRecent, so repeats are kept. Pause and Reset are collected even
    // though both are disabled here.
    EXPECT_EQ(tray, (std::vector<Cmd>{Cmd::ShowWindow, Cmd::TogglePause, Cmd::Reset, Cmd::OpenRecent, Cmd::OpenRecent,
                                      Cmd::Open, Cmd::ToggleLibrary, Cmd::Quit}));

    std::vector<Cmd> bar;
    cx::platform::collectCommands(cx::platform::buildMenuBar(MenuState{}).menus, bar);
    // Each of the ten slot entries counts.
    EXPECT_EQ(std::count(bar.begin(), bar.end(), Cmd::SetSlot), 10);
}

TEST(MenuModel, RecentLabelsAreStemsWithTheFolderWhereTheyClash)
{
    using Entries = std::vector<std::string>;  // "path => label"
    struct Row {
        std::vector<std::string> paths;
        // The most entries the list may return.
        uint64_t limit;
        Entries expected;
    };
    const Row rows[] = {
        // Same file name in two folders; a repeat adds nothing.
        {{"/x/a.j64", "/y/a.j64", "/x/a.j64"}, 10, {"/x/a.j64 => a (x)", "/y/a.j64 => a (y)"}},
        // The repeat does not use up the limit.
        {{"/x/a.j64", "/x/a.j64", "/y/b.j64"}, 2, {"/x/a.j64 => a", "/y/b.j64 => b"}},
        // Same folder, different extensions: still the same label afterwards.
        {{"/g/a.j64", "/g/a.jag"}, 10, {"/g/a.j64 => a (g)", "/g/a.jag => a (g)"}},
        // No separator: the plain stem stays; the other one gets its folder.
        {{"a.j64", "/x/a.jag"}, 10, {"a.j64 => a", "/x/a.jag => a (x)"}},
        // Backslashes separate too, and the folder is the last one only.
        {{"C:\\roms\\jag\\t.cue", "/home/u/t.j64"}, 10, {"C:\\roms\\jag\\t.cue => t (jag)", "/home/u/t.j64 => t (u)"}},
        // A file at the root has no folder name to add.
        {{"/t.j64", "/x/t.jag"}, 10, {"/t.j64 => t", "/x/t.jag => t (x)"}},
        // A leading dot is part of the name; the last dot ends the stem.
        {{"/x/.hidden", "/x/.hidden.j64", "/x/a.b.j64", "/x/noext"},
         10,
         {"/x/.hidden => .hidden (x)", "/x/.hidden.j64 => .hidden (x)", "/x/a.b.j64 => a.b", "/x/noext => noext"}},
        // A path that ends in a separator shows the whole path.
        {{"/x/folder/"}, 10, {"/x/folder/ => /x/folder/"}},
        // Empty paths are left out and do not count.
        {{"", "/a.j64", "", "/b.j64"}, 2, {"/a.j64 => a", "/b.j64 => b"}},
        {{"/a.j64", "/b.j64"}, 0, {}},
        // Labels compare case-sensitively.
        {{"/x/A.j64", "/y/a.j64"}, 10, {"/x/A.j64 => A", "/y/a.j64 => a"}},
    };
    for (const Row &r : rows) {
        Entries got;
        // Each entry is turned into "path => label" so a whole row compares in one line.
        for (const cx::platform::RecentEntry &e : cx::platform::nativeRecentList(r.paths, r.limit))
            got.push_back(e.path + " => " + e.label);
        // The first path names the row in a failure message.
        EXPECT_EQ(got, r.expected) << r.paths.front();
    }

    std::vector<std::string> twelve;
    for (int i = 0; i < 12; i++)
        twelve.push_back("/g/" + std::to_string(i) + ".j64");
    // With twelve distinct paths, a limit of 10 cuts at ten and UINT64_MAX keeps all twelve.
    EXPECT_EQ(cx::platform::nativeRecentList(twelve, 10).size(), 10u);
    EXPECT_EQ(cx::platform::nativeRecentList(twelve, UINT64_MAX).size(), 12u);
}

TEST(MenuModel, SnapshotsDifferingInAnyOneFieldCompareUnequal)
{
    using Change = std::function<void(MenuState &)>;
    // Each lambda changes one field of a copy. The base has two disc labels, two recents and one
    // tool, so back(), [0], the swap and pop_back always have something to act on.
    const Change changes[] = {
        [](MenuState &s) { s.loaded = true; },
        [](MenuState &s) { s.paused = true; },
        [](MenuState &s) { s.fastForward = true; },
        [](MenuState &s) { s.fullscreen = true; },
        [](MenuState &s) { s.slotUsed = true; },
        [](MenuState &s) { s.slot = 4; },
        [](MenuState &s) { s.usedSlots ^= 1u << 9; },
        [](MenuState &s) { s.muted = true; },
        [](MenuState &s) { s.integerScale = true; },
        [](MenuState &s) { s.smoothFilter = true; },
        [](MenuState &s) { s.shader = true; },
        [](MenuState &s) { s.showFps = true; },
        [](MenuState &s) { s.keypadOverlay = true; },
        [](MenuState &s) { s.controlsOverlay = true; },
        [](MenuState &s) { s.vsync = true; },
        [](MenuState &s) { s.homeLibrary = true; },
        [](MenuState &s) { s.tvMode = true; },
        [](MenuState &s) { s.tvAvailable = true; },
        [](MenuState &s) { s.libraryShown = true; },
        [](MenuState &s) { s.discControl = true; },
        [](MenuState &s) { s.trayOpen = true; },
        [](MenuState &s) { s.discCount = 2; },
        [](MenuState &s) { s.discIndex = 1; },
        [](MenuState &s) { s.discLabels.back() = "Side B"; },
        [](MenuState &s) { s.discLabels.push_back(""); },
        [](MenuState &s) { std::swap(s.recents[0], s.recents[1]); },
        [](MenuState &s) { s.recents.pop_back(); },
        [](MenuState &s) { s.achAvailable = true; },
        [](MenuState &s) { s.achSignedIn = true; },
        [](MenuState &s) { s.achSigningIn = true; },
        [](MenuState &s) { s.achEnabled = true; },
        [](MenuState &s) { s.achHardcore = true; },
        [](MenuState &s) { s.achUnofficial = true; },
        [](MenuState &s) { s.netplayActive = true; },
        [](MenuState &s) { s.tools[0].name = "Other"; },
        [](MenuState &s) { s.tools[0].enabled = false; },
        [](MenuState &s) { s.tools[0].open = true; },
        [](MenuState &s) { s.tools.push_back({}); },
        [](MenuState &s) { s.debugAvailable = true; },
        [](MenuState &s) { s.debugHalted = true; },
        [](MenuState &s) { s.debugAttached = true; },
        [](MenuState &s) { s.breakAtBoot = true; },
        [](MenuState &s) { s.reloadOnChange = true; },
        [](MenuState &s) { s.debugLocked = true; },
        [](MenuState &s) { s.debugReason = "why"; },
        [](MenuState &s) { s.fileManager = "Explorer"; },
    };
    MenuState base;
    base.discLabels = {"Side A", ""};
    base.recents = {"/a.j64", "/b.j64"};
    base.tools = {{"Memory", true, false}};
    // A copy must compare equal first, or every unequal result below would prove nothing.
    const MenuState copy = base;
    EXPECT_TRUE(copy == base);
    for (size_t i = 0; i < std::size(changes); i++) {
        MenuState changed = base;
        changes[i](changed);
        // Checked both ways round, so the comparison must not depend on which side holds the
        // change.
        EXPECT_FALSE(changed == base) << "change " << i;
        EXPECT_FALSE(base == changed) << "change " << i;
    }
}

}  // namespace
