// The drawing hooks of other subsystems that the desktop interface frame
// calls at fixed places. A body whose window is not in this build yet draws
// nothing in ui_hooks.cpp and moves to its subsystem's folder when that
// subsystem's interface is built (the Neuro ones are in integrations/).
#pragma once

#include <imgui.h>

namespace cx {

class App;

// The panel the Settings window hosts for another subsystem.
void drawNeuroTab(App &app);
// The achievements menu in the main menu bar.
void drawAchievementsMenu(App &app);
// The content-server tabs serviced every frame and the "Server library"
// window (in content_server/server_library_ui.cpp).
void drawContentServers(App &app);
void drawAchievementsUi(App &app);
// The agent's badge at the top right of the work area.
void drawNeuroMarker(App &app, ImDrawList *list, float x, float y, float w);

}  // namespace cx
