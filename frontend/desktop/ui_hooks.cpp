#include "desktop/ui_hooks.h"

#include "shell/app.h"

namespace cx {

// Each subsystem's menu keeps its place in the bar as a disabled title until
// the subsystem's own menu is built.
void drawAchievementsMenu(App &)
{
    if (ImGui::BeginMenu("Achievements", false))
        ImGui::EndMenu();
}
void drawAchievementsUi(App &) {}

}  // namespace cx
