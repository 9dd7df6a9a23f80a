// The Neuro agent's face in the desktop interface: its page of the Settings
// window, which edits the stored settings the agent re-reads four times a
// second and shows what the agent is doing, and the "AI plays P1" badge over
// the game view.
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "desktop/ui_hooks.h"
#include "integrations/neuro.h"
#include "integrations/neuro_ws_url.h"
#include "shell/app.h"

#include <imgui.h>

#include <cstdio>
#include <string>

namespace cx {

namespace {

// The "Server" field: the user's text while it is active, the stored setting
// again from the frame after it is left. Returns the text to check for a
// remote address.
std::string drawServerField(App &app)
{
    // Statics keep the edit buffer across frames; while the field is active the stored setting is
    // not copied back in, so typing is not overwritten each frame.
    static bool urlEditing = false;
    static char urlBuf[256] = {};
    if (!urlEditing)
        snprintf(urlBuf, sizeof urlBuf, "%s", app.config.get(kNeuroUrlKey, neuroDefaultUrl()).c_str());
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 20.0f);
    const bool entered = ImGui::InputText("Server", urlBuf, sizeof urlBuf, ImGuiInputTextFlags_EnterReturnsTrue);
    // Read right after the widget, so the next frame's refresh knows whether the field was left.
    urlEditing = ImGui::IsItemActive();
    // Stored on Enter or when the field is left after a change; leaving it unchanged stores
    // nothing.
    if (entered || ImGui::IsItemDeactivatedAfterEdit())
        app.config.set(kNeuroUrlKey, urlBuf);
    // The editing flag goes along with the buffer, and the text returned is what the remote
    // warning below is judged on.
    return neuroRemoteCheckUrl(app, urlEditing, urlBuf);
}

void drawLiveCounters(const App &app)
{
    const neuro::Agent &agent = app.neuro;
    // profile() may be null; the line then says that only controller actions are offered.
    const neuro::Profile *profile = agent.actions.profile();
    ImGui::Text("Game profile: %s", profile ? profile->gameName.c_str() : "none (controller actions only)");
    ImGui::Text("Actions received: %u, moves asked for: %u%s", agent.link.actionsReceived, agent.link.forcesSent,
                agent.link.forcePending ? " (waiting for her)" : "");
    if (!agent.link.lastAction.empty())
        ImGui::TextWrapped("Last: %s", agent.link.lastAction.c_str());
    // An inactive agent shows nothing pressed, whatever `pressing` still holds.
    const ControlSet pressing = agent.settings.active() ? agent.pressing : 0;
    ImGui::Text("Pressing: %s", neuro::describe(pressing).c_str());
}

}  // namespace

void drawNeuroTab(App &app)
{
    ImGui::TextWrapped("Let an AI streamer, or any AI that speaks the Neuro game API, play: the app connects to a "
                       "Neuro API server, offers her the Jaguar controller as actions, and presses what she "
                       "chooses as Player 1 (your own controls keep working alongside).");
    ImGui::Spacing();
    // A URL given on the command line drives this run only, so the hint says these settings apply
    // from the next run.
    if (!app.neuroCliUrl.empty())
        ui::hint("On for this run (--neuro); these settings take over next time.");
    if (app.achievements.hardcoreActive())
        ui::wrappedIn(theme::pal().warning,
                  "Blocked: RetroAchievements hardcore is on. An AI is not a human player, so Neuro stays "
                  "disconnected (like cheats and save states) until hardcore ends; then it connects by itself if "
                  "it is ticked.");

    // Each control reads the stored value every frame and writes only when the user changes it, so
    // the config stays the one place these settings live.
    bool enabled = app.config.getBool(kNeuroEnabledKey, kNeuroEnabledDefault);
    if (ImGui::Checkbox("Connect to Neuro", &enabled))
        app.config.setBool(kNeuroEnabledKey, enabled);
    const std::string checked = drawServerField(app);
    ui::hint("A ws:// address; press Enter or click away to use it. The test client that comes with the Neuro "
             "SDK listens on ws://localhost:8000.");
    // Judged on the text drawServerField returned rather than on a fresh read of the stored
    // setting.
    if (neuro::wsUrlIsRemote(checked))
        ui::wrappedIn(theme::pal().warning,
                  "This server is not on this machine, and ws:// is not encrypted: the game's title, the buttons "
                  "she presses and the game values a profile reads can be seen (and changed) on the network. Use "
                  "servers you trust, on a network you trust.");

    bool autoForce = app.config.getBool(kNeuroAutoForceKey, kNeuroAutoForceDefault);
    if (ImGui::Checkbox("Ask for the next move when the last one is done", &autoForce))
        app.config.setBool(kNeuroAutoForceKey, autoForce);
    ui::hint("Sends the game state with an action force whenever her input has played out (one at a time, never "
             "while paused). Off: she only acts when she decides to.");
    float interval = app.config.getFloat(kNeuroForceIntervalKey, kNeuroForceIntervalDefault);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10.0f);
    // Limited by the slider to 0 to 10 seconds, shown with one decimal.
    if (ImGui::SliderFloat("Pause between moves (s)", &interval, 0.0f, 10.0f, "%.1f", 0))
        app.config.setFloat(kNeuroForceIntervalKey, interval);

    ImGui::Separator();
    ImGui::TextUnformatted("Status:");
    ImGui::SameLine();
    const std::string status = app.neuro.statusText();
    // The success colour when connected, the warning colour when enabled but not connected, plain
    // text when off.
    if (app.neuro.link.connected)
        ui::wrappedIn(theme::pal().success, status.c_str());
    else if (app.neuro.settings.enabled)
        ui::wrappedIn(theme::pal().warning, status.c_str());
    else
        ImGui::TextWrapped("%s", status.c_str());
    if (app.neuro.link.connected)
        drawLiveCounters(app);
    // Runs every frame the tab is drawn, so each change above is saved in the frame it is made.
    app.config.save();
}

void drawNeuroMarker(App &app, ImDrawList *list, float left, float top, float width)
{
    const neuro::Agent &agent = app.neuro;
    // The badge appears only while the agent is active, connected and a game is running.
    if (!agent.settings.active() || !agent.link.connected || !agent.actions.gameRunning)
        return;
    static const char kBadge[] = "AI plays P1";
    const ImVec2 size = ImGui::CalcTextSize(kBadge);
    // Placed 8 pixels in from the view's right edge and 6 down from its top; the box pads the text
    // by 4 pixels on each side and 2 above and below.
    const ImVec2 at(left + width - size.x - 8.0f, top + 6.0f);
    list->AddRectFilled(ImVec2(at.x - 4.0f, at.y - 2.0f), ImVec2(at.x + size.x + 4.0f, at.y + size.y + 2.0f),
                        theme::overlay().fpsBg, 3.0f);
    list->AddText(at, theme::overlay().fpsText, kBadge);
}

}  // namespace cx
