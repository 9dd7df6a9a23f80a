// The tabbed Settings window: core options, Video, Audio, Input, BIOS,
// Storage, Interface, Discord and Neuro, drawn while the App's Settings flag
// is set. Over TV mode's settings overlay it is a large centred window with
// a bigger font for a gamepad. UI thread only.
#pragma once

namespace cx {

class App;

// The window; its close box clears the App's flag.
void drawSettings(App &app);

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
