/*
 * Draws the pad focus shadow and ring, scrolls the focused item into view, scrolls with the right
 * stick and lets the focus follow, builds the button hint line and presses Dear ImGui gamepad keys
 * for intents. The geometry comes from the pure layer and ring functions and from deskScrollToShow
 * and deskNearestVisibleIndex; the wrappers here only add the current window's view, the style's
 * item spacing and its DPI scale. Stick scrolling and focus following share one gate: the pad is
 * active and the stick is outside the dead zone.
 */
#include "input/desktop_nav_ui.h"

#include "desktop/theme.h"
#include "input/desktop_nav.h"
#include "input/input.h"
#include "input/pad_profile.h"
#include "shell/app.h"

#include <imgui_internal.h>

#include <cmath>
#include <vector>

namespace cx {

namespace {

// Below this deflection the right stick scrolls nothing, so a stick that
// rests slightly off centre does not creep the view.
constexpr float kDeskStickDeadZone = 0.25f;
// Font heights per second at full deflection.
constexpr float kDeskStickFullSpeed = 40.0f;

// The view of the current window that a vertical scroll can show: its top
// to its bottom less the scrollbar, in screen coordinates.
void deskNavUiViewY(ImGuiWindow *window, float &top, float &bottom)
{
    // The style's scrollbar size always comes off the bottom, whether or not a scrollbar is
    // showing.
    top = window->Pos.y;
    bottom = window->Pos.y + window->Size.y - ImGui::GetStyle().ScrollbarSize;
}

bool deskNavUiStickScrolls(App &app)
{
    // This uses the same dead zone as deskStickScrollSpeed, so the focus follows only while the
    // view really scrolls.
    return app.deskPad.active && std::fabs(app.deskPad.stick) >= kDeskStickDeadZone;
}

}  // namespace

std::array<DeskShadowLayer, 3> deskShadowLayers(ImVec2 min, ImVec2 max, float rounding, float scale)
{
    std::array<DeskShadowLayer, 3> layers{};
    const float down = 3.0f * scale;
    // i = 0 gives n = 3: at scale 1 that layer grows by 6 on each side, sits 3 lower and rounds by
    // 6 plus the tile's rounding; the last grows by 2. The translucent layers overlap most near
    // the tile, so the shadow darkens toward it.
    for (int i = 0; i < 3; i++) {
        const int n = 3 - i;
        const float grow = 2.0f * (float)n * scale;
        layers[i].min = ImVec2(min.x - grow, min.y - grow + down);
        layers[i].max = ImVec2(max.x + grow, max.y + grow + down);
        layers[i].rounding = grow + rounding;
    }
    return layers;
}

float deskRingThickness(float scale)
{
    return 2.5f * scale;
}

DeskShadowLayer deskRingRect(ImVec2 min, ImVec2 max, float rounding, float scale)
{
    // Growing by half the thickness keeps the centred stroke just outside the tile: at scale 2 the
    // line is 5 wide and the rectangle grows by 2.5.
    const float half = deskRingThickness(scale) * 0.5f;
    DeskShadowLayer ring;
    ring.min = ImVec2(min.x - half, min.y - half);
    ring.max = ImVec2(max.x + half, max.y + half);
    ring.rounding = rounding;
    return ring;
}

void deskDrawFocusShadow(ImDrawList *draw, ImVec2 min, ImVec2 max, float rounding)
{
    if (!draw || !ImGui::GetCurrentContext())
        return;
    // The style's FontScaleDpi is the scale, so the shadow grows with the interface.
    for (const DeskShadowLayer &layer : deskShadowLayers(min, max, rounding, ImGui::GetStyle().FontScaleDpi))
        draw->AddRectFilled(layer.min, layer.max, kDeskShadowColor, layer.rounding);
}

void deskDrawFocusRing(ImDrawList *draw, ImVec2 min, ImVec2 max, float rounding)
{
    if (!draw || !ImGui::GetCurrentContext())
        return;
    const float scale = ImGui::GetStyle().FontScaleDpi;
    const DeskShadowLayer ring = deskRingRect(min, max, rounding, scale);
    draw->AddRect(ring.min, ring.max, theme::pal().text, ring.rounding, 0, deskRingThickness(scale));
}

void deskEnsureVisibleY(ImVec2 min, ImVec2 max)
{
    if (!ImGui::GetCurrentContext())
        return;
    ImGuiWindow *window = ImGui::GetCurrentWindowRead();
    if (!window)
        return;
    float top = 0.0f, bottom = 0.0f;
    deskNavUiViewY(window, top, bottom);
    const float d = deskScrollToShow(min.y, max.y, top, bottom, ImGui::GetStyle().ItemSpacing.y);
    // A zero distance leaves the scroll untouched, so an item already in view sets no scroll.
    if (d != 0.0f)
        ImGui::SetScrollY(ImGui::GetScrollY() + d);
}

void deskEnsureVisibleX(ImVec2 min, ImVec2 max)
{
    if (!ImGui::GetCurrentContext())
        return;
    ImGuiWindow *window = ImGui::GetCurrentWindowRead();
    if (!window)
        return;
    // Horizontally the full window width counts; no scrollbar is taken off.
    const float d = deskScrollToShow(min.x, max.x, window->Pos.x, window->Pos.x + window->Size.x,
                                     ImGui::GetStyle().ItemSpacing.x);
    if (d != 0.0f)
        ImGui::SetScrollX(ImGui::GetScrollX() + d);
}

void deskLeaveTextInput()
{
    if (ImGui::GetCurrentContext())
        ImGui::ClearActiveID();
}

float deskStickScrollSpeed(float stick)
{
    const float magnitude = std::fabs(stick);
    // The negated test also sends NaN to zero.
    if (!(magnitude >= kDeskStickDeadZone))
        return 0.0f;
    // The clamp to 1 and the rescale start speed at 0 at the dead zone: -0.625 gives (0.625 -
    // 0.25) / 0.75 = 0.5, so -20.
    const float speed = (std::fmin(magnitude, 1.0f) - kDeskStickDeadZone) / (1.0f - kDeskStickDeadZone);
    return (stick < 0.0f ? -speed : speed) * kDeskStickFullSpeed;
}

void deskStickScroll(App &app)
{
    if (!ImGui::GetCurrentContext() || !ImGui::GetCurrentWindowRead() || !deskNavUiStickScrolls(app))
        return;
    // Turns font heights per second into pixels this frame: at full speed, a 16-pixel font and
    // 1/60 s, about 10.7 pixels.
    const float step = ImGui::GetFontSize() * deskStickScrollSpeed(app.deskPad.stick) * ImGui::GetIO().DeltaTime;
    if (step != 0.0f)
        ImGui::SetScrollY(ImGui::GetScrollY() + step);
}

int deskFollowStick(App &app, int index, int columns, int count, float top, float pitch, float itemHeight)
{
    // An idle stick leaves the model's own focus unchanged.
    if (!ImGui::GetCurrentContext() || !deskNavUiStickScrolls(app))
        return index;
    ImGuiWindow *window = ImGui::GetCurrentWindowRead();
    if (!window)
        return index;
    float viewTop = 0.0f, viewBottom = 0.0f;
    deskNavUiViewY(window, viewTop, viewBottom);
    return deskNearestVisibleIndex(index, columns, count, top, pitch, itemHeight, viewTop, viewBottom);
}

std::string deskHintLineFor(const std::string &confirm, const std::string &favorite, const std::string &tabPrev,
                            const std::string &tabNext, bool states)
{
    std::vector<std::string> items;
    // The save-state list shows neither Menu nor Favorite; outside it, the hold-for-menu item
    // reuses the confirm label.
    if (states) {
        if (!confirm.empty())
            items.push_back(confirm + " Load");
    } else {
        if (!confirm.empty()) {
            items.push_back(confirm + " Play");
            items.push_back("hold " + confirm + " Menu");
        }
        if (!favorite.empty())
            items.push_back(favorite + " Favorite");
    }
    // Tabs need both labels, since they show as a pair.
    if (!tabPrev.empty() && !tabNext.empty())
        items.push_back(tabPrev + "/" + tabNext + " Tabs");
    std::string line;
    for (size_t i = 0; i < items.size(); i++) {
        if (i)
            line += "  |  ";
        line += items[i];
    }
    return line;
}

std::string deskHintLine(App &app, bool states)
{
    const SDL_JoystickID id = app.input.lastPadId;
    SDL_Gamepad *handle = nullptr;
    // The handle stays null when no open pad has the last used id.
    for (const InputManager::Pad &pad : app.input.openPads)
        if (pad.id == id)
            handle = pad.handle;
    const NavProfile &profile = app.input.navProfile(id);
    return deskHintLineFor(padButtonLabel(handle, profile, tv::Intent::Confirm),
                           padButtonLabel(handle, profile, tv::Intent::Favorite),
                           padButtonLabel(handle, profile, tv::Intent::TabPrev),
                           padButtonLabel(handle, profile, tv::Intent::TabNext), states);
}

ImGuiKey deskImGuiKeyFor(tv::Intent intent)
{
    switch (intent) {
    case tv::Intent::Up:
        return ImGuiKey_GamepadDpadUp;
    case tv::Intent::Down:
        return ImGuiKey_GamepadDpadDown;
    case tv::Intent::Left:
        return ImGuiKey_GamepadDpadLeft;
    case tv::Intent::Right:
        return ImGuiKey_GamepadDpadRight;
    case tv::Intent::Confirm:
        // Confirm and back map to the bottom and right face buttons, Dear ImGui's activate and
        // cancel keys.
        return ImGuiKey_GamepadFaceDown;
    case tv::Intent::Back:
        return ImGuiKey_GamepadFaceRight;
    default:
        return ImGuiKey_None;
    }
}

bool deskSendImGuiNav(tv::Intent intent)
{
    const ImGuiKey key = deskImGuiKeyFor(intent);
    if (key == ImGuiKey_None || !ImGui::GetCurrentContext())
        return false;
    ImGuiIO &io = ImGui::GetIO();
    // Both events are queued, so a press and a release in one call still register as one press.
    io.AddKeyEvent(key, true);
    io.AddKeyEvent(key, false);
    return true;
}

}  // namespace cx
