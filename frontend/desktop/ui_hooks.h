// The drawing hooks of other subsystems that the desktop interface frame
// calls at fixed places; each body is in its subsystem's folder (the Neuro
// ones in integrations/). The achievements menu and windows are declared in
// achievements/achievements_ui.h.
#pragma once

#include <imgui.h>

namespace cx {

class App;

// The panel the Settings window hosts for another subsystem.
void drawNeuroTab(App &app);
// The content-server tabs serviced every frame and the "Server library"
// window (in content_server/server_library_ui.cpp).
void drawContentServers(App &app);
// The agent's badge at the top right of the work area.
void drawNeuroMarker(App &app, ImDrawList *list, float x, float y, float w);

}  // namespace cx
