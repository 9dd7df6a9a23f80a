// The tabbed Settings window: core options, Video, Audio, Input, BIOS,
// Storage, Interface, Discord and Neuro, drawn while the App's Settings flag
// is set. Over TV mode's settings overlay it is a large centred window with
// a bigger font for a gamepad. UI thread only.
#pragma once

#include <cstddef>
#include <string>

namespace cx {

class App;

// The window; its close box clears the App's flag.
void drawSettings(App &app);

// A page the window can be asked to open at: a tab of its bar, a sub-tab
// inside one, or the dialog over it. The window draws its tabs from this one
// list, and `--show-window settings-<suffix>` and the help read it.
struct SettingsPage {
    const char *title;  // the tab's label, or the dialog's title
    const char *within; // the tab holding this sub-tab; nullptr for none
    const char *suffix; // after "settings-" in --show-window; nullptr for none
    // Draws the tab's body; nullptr for a page that its tab or the window
    // draws itself.
    void (*draw)(App &app);
};
// Every page: the tabs in the order the window shows them, each sub-tab
// after its tab (a longer suffix after the one it begins with).
const SettingsPage *settingsPages(size_t &count);
// What the window's requested page is set to for this page:
// "Tab/Sub-tab" for a sub-tab, else the title.
std::string settingsPageRequest(const SettingsPage &page);
// The rest of a --show-window name after "settings": "-<suffix>" picks the
// page (prefix match, the last page matching wins), text after the first
// ":" fills the core options filter (at most 63 characters). Points the
// window at that page and filter; opening the window is the caller's.
void openSettingsAt(App &app, const std::string &rest);
// "[-video|-audio|...]" for the help.
std::string settingsShowSuffixes();

namespace ui {

// An item width of the window's forms: share of the space available, held
// between minEm and maxEm font sizes, never more than available, at least 1.
float settingsItemWidth(float maxEm, float minEm, float share);

// The tabs' bodies, each drawn inside its tab item.
void drawCoreOptionsTab(App &app);
void drawVideoTab(App &app);
void drawAudioTab(App &app);
void drawStorageTab(App &app);
void drawInterfaceTab(App &app);
void drawTvModeSettings(App &app);
void drawDiscordTab(App &app);

}  // namespace ui
}  // namespace cx
