/*
 * Layout and small-text helpers for the Dear ImGui interface. They size and place windows inside
 * the main work area, or the monitor under it when platform windows are on, keep a one-shot focus
 * request, add tooltips to cut combo previews, and decide menu-bar visibility. They also fade
 * notices, convert colours, lay out save slots and build the About window's strings. nextWindow
 * sets size and position before a window's Begin; beginWindow wraps Begin, takes up a pending
 * showWindow request and pulls the window back into view. Most other functions depend only on
 * their arguments.
 */
#include "desktop/ui.h"

#include <imgui_internal.h>

#include <SDL3/SDL_time.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace cx {
namespace ui {

namespace {

// The size windows may grow to: the main work area, or with platform
// windows the larger of it and the work area of the monitor under the main
// window's centre.
ImVec2 uiLimitSize(const ImGuiViewport *main)
{
    // Starts at the main work size and only ever grows; the first monitor containing the centre
    // decides.
    ImVec2 limit = main->WorkSize;
#if CX_IMGUI_DOCKING
    if (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) {
        const ImVec2 centre = main->GetWorkCenter();
        for (const ImGuiPlatformMonitor &m : ImGui::GetPlatformIO().Monitors) {
            const ImRect r(m.MainPos, ImVec2(m.MainPos.x + m.MainSize.x, m.MainPos.y + m.MainSize.y));
            if (!r.Contains(centre))
                continue;
            if (m.WorkSize.x > 0 && m.WorkSize.y > 0)
                limit = ImVec2(std::max(limit.x, m.WorkSize.x), std::max(limit.y, m.WorkSize.y));
            break;
        }
    }
#endif
    return limit;
}

// A band off the top of the main work area: never more than half of it.
float topBand(const ImGuiViewport *main, float topInset)
{
    // Example: with a work height of 800, an inset of 500 becomes 400 and a negative inset becomes
    // 0.
    return std::clamp(topInset, 0.0f, 0.5f * main->WorkSize.y);
}

}  // namespace

void nextWindow(float widthEm, float heightEm, float minWidthEm, float minHeightEm, WinFit fit, float topInset)
{
    const float fs = ImGui::GetFontSize();
    const ImGuiViewport *main = ImGui::GetMainViewport();
    const float inset = topBand(main, topInset);
    const ImVec2 work(main->WorkSize.x, main->WorkSize.y - inset);
    ImVec2 limit = uiLimitSize(main);
    limit.y -= inset;
    // Example: font size 16 and 50 em ask for 800 px; with a 1280 px work width the cap is 1024,
    // so 800 is kept.
    ImVec2 preferred(std::min(widthEm * fs, 0.8f * work.x), std::min(heightEm * fs, 0.85f * work.y));
    ImVec2 centre = main->GetWorkCenter();
    // Moved down by half the band so the window centres in the area below it.
    centre.y += 0.5f * inset;
    const ImVec2 largest(0.95f * limit.x, 0.95f * limit.y);
#if CX_IMGUI_DOCKING
    // When the request overflows the main work area, the centre and preferred size come from the
    // monitor under the main work centre instead.
    if ((ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) && fit == WinFit::Fit &&
        (widthEm * fs > 0.8f * work.x || heightEm * fs > 0.85f * work.y)) {
        for (const ImGuiPlatformMonitor &m : ImGui::GetPlatformIO().Monitors) {
            const ImRect r(m.MainPos, ImVec2(m.MainPos.x + m.MainSize.x, m.MainPos.y + m.MainSize.y));
            if (!r.Contains(main->GetWorkCenter()))
                continue;
            if (m.WorkSize.x > 0 && m.WorkSize.y > 0) {
                centre = ImVec2(m.WorkPos.x + m.WorkSize.x * 0.5f, m.WorkPos.y + m.WorkSize.y * 0.5f);
                preferred = ImVec2(std::min(widthEm * fs, 0.8f * m.WorkSize.x),
                                   std::min(heightEm * fs, 0.85f * m.WorkSize.y));
            }
            break;
        }
    }
#endif
    // FirstUseEver: a saved or user-moved position is left alone.
    ImGui::SetNextWindowPos(centre, ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    // Width mode fixes the width (equal minimum and maximum) and leaves height free up to the
    // largest size, with no initial size.
    if (fit == WinFit::Width) {
        const float width = std::min(largest.x, widthEm * fs);
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, largest.y));
        return;
    }
    ImGui::SetNextWindowSize(preferred, ImGuiCond_FirstUseEver);
    // The minimum is capped by the largest size as well, so the minimum never exceeds the maximum.
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(std::min(largest.x, minWidthEm * fs), std::min(largest.y, minHeightEm * fs)), largest);
}

float tooltipWrap()
{
    // Example: a 1000 px wide work area at font size 16 gives min(600, 480) = 480.
    return std::min(0.6f * ImGui::GetMainViewport()->WorkSize.x, 30.0f * ImGui::GetFontSize());
}

void wrappedTooltip(const char *text)
{
    if (!ImGui::BeginTooltip())
        return;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + tooltipWrap());
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

bool comboCutsPreview(float boxWidth, const char *preview, int flags)
{
    // Nothing is cut without a preview, and WidthFitPreview widens the box to the text.
    if (!preview || (flags & (ImGuiComboFlags_NoPreview | ImGuiComboFlags_WidthFitPreview)))
        return false;
    // The preview starts after the frame's padding and is clipped where the
    // arrow button begins.
    const float arrow = (flags & ImGuiComboFlags_NoArrowButton) ? 0.0f : ImGui::GetFrameHeight();
    const float room = boxWidth - arrow - ImGui::GetStyle().FramePadding.x;
    return ImGui::CalcTextSize(preview, nullptr, true).x > room;
}

bool beginCombo(const char *label, const char *preview, int flags)
{
    // Measured before BeginCombo so it uses the combo's own item width.
    const bool cut = comboCutsPreview(ImGui::CalcItemWidth(), preview, flags);
    if (ImGui::BeginCombo(label, preview, flags))
        return true;
    // The tooltip is only offered while the popup is closed.
    if (cut && ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip))
        wrappedTooltip(preview);
    return false;
}

float clampIntoWork(float pos, float size, float workPos, float workSize)
{
    // Example: work 0 to 1000, size 300, position 900 gives 700, and -50 gives 0; a window larger
    // than the area is pinned to its start.
    return std::min(std::max(workPos + workSize - size, workPos), std::max(workPos, pos));
}

ImVec2 keepInView(ImVec2 pos, ImVec2 size, ImVec2 workPos, float workWidth, float workHeight)
{
    return ImVec2(clampIntoWork(pos.x, size.x, workPos.x, workWidth), clampIntoWork(pos.y, size.y, workPos.y, workHeight));
}

namespace {
// The window to bring to the front at its next draw, by its open flag. The
// request holds for the frame it was made in and the next one, in the
// interface it was made in: a window not drawn by then is left alone.
struct FocusRequest {
    bool *flag = nullptr;
    ImGuiContext *context = nullptr;
    int frame = 0;
};
FocusRequest g_focusRequest;
}  // namespace

void showWindow(bool &open)
{
    // Without a context only the flag is set and no focus is requested.
    if (ImGui::GetCurrentContext())
        g_focusRequest = {&open, ImGui::GetCurrentContext(), ImGui::GetFrameCount()};
    open = true;
}

bool beginWindow(const char *name, bool *open, int flags, float topInset)
{
    if (g_focusRequest.flag) {
        // The request is current only in the same interface and in its own frame or the next one.
        const bool current = g_focusRequest.context == ImGui::GetCurrentContext() &&
                             ImGui::GetFrameCount() - g_focusRequest.frame <= 1;
        if (!current) {
            g_focusRequest = {};
        } else if (open && open == g_focusRequest.flag) {
            g_focusRequest = {};
            // A flag cleared again since the request brings nothing forward.
            if (*open) {
                ImGui::SetNextWindowCollapsed(false);
                ImGui::SetNextWindowFocus();
            }
        }
    }
#if CX_IMGUI_DOCKING
    const bool viewports = (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) != 0;
    if (viewports) {
        // A window in its own decorated system window: no second title bar,
        // and never collapsed.
        ImGuiWindow *existing = ImGui::FindWindowByName(name);
        // A window that already owns a decorated platform window gets its title bar from the
        // system.
        if (existing && existing->Viewport && existing->ViewportOwned &&
            existing->Viewport != ImGui::GetMainViewport() &&
            !(existing->Viewport->Flags & ImGuiViewportFlags_NoDecoration)) {
            ImGui::SetNextWindowCollapsed(false);
            flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse;
        }
    }
#else
    const bool viewports = false;
#endif
    const bool shown = ImGui::Begin(name, open, flags);
    ImGuiWindow *window = ImGui::GetCurrentWindow();
    const ImGuiViewport *main = ImGui::GetMainViewport();
    // Without viewports every window is clamped; with them, only a window on the main viewport
    // whose centre lies in no monitor's work area.
    bool clamp = !viewports;
#if CX_IMGUI_DOCKING
    if (viewports && window->Viewport == main) {
        const ImVec2 centre(window->Pos.x + window->Size.x * 0.5f, window->Pos.y + window->Size.y * 0.5f);
        clamp = true;
        for (const ImGuiPlatformMonitor &m : ImGui::GetPlatformIO().Monitors) {
            const ImRect r(m.WorkPos, ImVec2(m.WorkPos.x + m.WorkSize.x, m.WorkPos.y + m.WorkSize.y));
            if (r.Contains(centre)) {
                clamp = false;
                break;
            }
        }
    }
#endif
    if (clamp) {
        const float inset = topBand(main, topInset);
        const ImVec2 pos = keepInView(window->Pos, window->Size, ImVec2(main->WorkPos.x, main->WorkPos.y + inset),
                                      main->WorkSize.x, main->WorkSize.y - inset);
        if (pos.x != window->Pos.x || pos.y != window->Pos.y)
            ImGui::SetWindowPos(pos);
    }
    return shown;
}

void hint(const char *fmt, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    // Text longer than 1023 characters is cut off.
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Passed through "%s" so percent signs in the formatted text are not read again.
    ImGui::TextWrapped("%s", buffer);
    ImGui::PopStyleColor();
}

void wrappedIn(theme::Color color, const char *text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colorVec(color));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

bool menuBarShown(bool nativeMenu, bool fullscreen, bool autoHide, bool menuBarInWindow, bool pinnedByKey,
                  bool menuHot, bool menuPinned, bool tvBase)
{
    // With a native menu, the in-window bar shows without auto-hide only when enabled in the
    // window; with auto-hide it shows only when hot or pinned, and only if enabled in the window
    // or pinned by key.
    if (nativeMenu) {
        if (!autoHide)
            return menuBarInWindow;
        if (menuBarInWindow || pinnedByKey)
            return menuHot || menuPinned;
        return false;
    }
    // Without a native menu the bar is always shown, except fullscreen or tvBase, where it needs
    // to be hot or pinned.
    if (fullscreen || tvBase)
        return menuHot || menuPinned;
    return true;
}

void applyAutoHide(bool active, const AutoHideState &state)
{
    // Only a change acts, so a repeated call cannot overwrite the saved pin.
    if (active == state.autoHideActive)
        return;
    if (active) {
        // Entering auto-hide saves the pin and unpins; leaving restores it, and both clear the key
        // pin.
        state.pinBeforeAutoHide = state.menuPinned;
        state.menuPinned = false;
    } else {
        state.menuPinned = state.pinBeforeAutoHide;
    }
    state.autoHideActive = active;
    state.pinnedByKey = false;
}

float noticeAlpha(double t, double seconds)
{
    // Starts at 0.3 and reaches 1 at t = 0.07 s, then fades over the last half second. Example:
    // seconds 3 and t 2.8 give 0.4; t past the end gives 0.
    const double a = std::min(std::min(t / 0.1 + 0.3, 2.0 * (seconds - t)), 1.0);
    return (float)std::max(a, 0.0);
}

float noticeWrapWidth(float w, float fontSize)
{
    const float pad = 0.4f * fontSize;
    // Example: width 600 at font size 16 gives 600 - 32 - 12.8 = 555.2, inside the 128 to 704
    // range.
    return std::max(std::min(w - 2.0f * fontSize - 2.0f * pad, 44.0f * fontSize), 8.0f * fontSize);
}

theme::Color noticeTextColor(const theme::OverlayColors &overlay, int kind)
{
    // Kind 3 or more is an error, 2 a warning, anything else plain text.
    if (kind >= 3)
        return overlay.noticeError;
    if (kind == 2)
        return overlay.noticeWarning;
    return overlay.noticeText;
}

ImVec4 colorVec(theme::Color color)
{
    return ImVec4(theme::redOf(color) / 255.0f, theme::greenOf(color) / 255.0f, theme::blueOf(color) / 255.0f,
                  theme::alphaOf(color) / 255.0f);
}

ImU32 colorWithAlpha(theme::Color color, float factor)
{
    // Example: alpha 200 with factor 0.5 gives 100; the result is held to 0 to 255, so large
    // factors saturate.
    const float scaled = std::round((float)theme::alphaOf(color) * factor);
    const uint32_t alpha = (uint32_t)std::min(std::max(scaled, 0.0f), 255.0f);
    return IM_COL32(theme::redOf(color), theme::greenOf(color), theme::blueOf(color), alpha);
}

int slotColumns(float aw, float sp, float fontSize)
{
    // Each column needs 9 em plus spacing, and adding one spacing to the width allows for none
    // after the last. Example: width 600, spacing 8 and font size 16 give 608 / 152 = 4; never
    // fewer than 1.
    return std::max(1, (int)((sp + aw) / (9.0f * fontSize + sp)));
}

float slotPictureWidth(float cellWidth, float fontSize)
{
    // Held between 6 and 14 em.
    return std::min(std::max(cellWidth, 6.0f * fontSize), 14.0f * fontSize);
}

std::string slotLabel(int slot, int currentSlot)
{
    std::string label = "Slot " + std::to_string(slot);
    if (slot == currentSlot)
        label += "  <";
    return label;
}

std::string stateTimeText(int64_t sdlTime)
{
    SDL_DateTime dt;
    // Converted to local time; a failed conversion gives an empty string.
    if (!SDL_TimeToDateTime((SDL_Time)sdlTime, &dt, true))
        return {};
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute);
    return text;
}

std::string fpsText(float fps, bool fastForward)
{
    char text[64];
    snprintf(text, sizeof text, "%.1f fps%s", fps, fastForward ? "  >>" : "");
    return text;
}

std::string aboutCoreLine(const char *name, const char *version)
{
    char text[256];
    // A null or empty name shows "Corvane", and a null version shows nothing.
    snprintf(text, sizeof text, "Core:    %s %s", name && *name ? name : "Corvane", version ? version : "");
    return text;
}

std::string aboutSdlLine(int version)
{
    char text[64];
    // SDL's version number is major * 1000000 + minor * 1000 + patch; 3002010 prints as 3.2.10.
    snprintf(text, sizeof text, "SDL:     %d.%d.%d", version / 1000000, version / 1000 % 1000, version % 1000);
    return text;
}

const char *aboutF1Action(bool fullscreen, bool autoHideMenu, bool nativeMenu)
{
    // Fullscreen with auto-hide takes precedence over the native menu.
    if (fullscreen && autoHideMenu)
        return "show or pin the menu bar";
    if (nativeMenu)
        return "show the in-window menu bar as well";
    return "show or pin the menu bar (fullscreen)";
}

// F1 has no fixed text here because its action depends on the mode; aboutF1Action gives it.
const AboutKey kAboutKeys[kAboutKeyCount] = {
    {"F1", nullptr},
    {"F5 / F7", "save / load state"},
    {"F6", "next state slot (Shift: previous)"},
    {"F8", "pause"},
    {"F11, Alt+Enter", "fullscreen"},
    {"Tab (hold)", "fast-forward"},
    {"Ctrl/Cmd+O", "open a game"},
    {"Ctrl/Cmd+L", "game library"},
    {"Ctrl/Cmd+N", "open another window (a second copy of the app)"},
    {"Ctrl/Cmd+wheel, +/-/0", "library tile size (trackpad: pinch)"},
    {"Ctrl/Cmd+R", "reset"},
};

const char *const kEmptyTitle = "Corvane";
const char *const kEmptyHint = "Drop a Jaguar ROM or CD image here, or use File > Open or File > Game library";

}  // namespace ui
}  // namespace cx
