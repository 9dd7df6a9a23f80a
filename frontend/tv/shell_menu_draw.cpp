// The in-game menu's window: a scrim over the game picture, a panel with the
// heading on the left and the page's rows or the menu screen on the right,
// and the hint bar at its foot. Mouse clicks act as Confirm on the row under
// the pointer, and hovering focuses a row only when the pointer moved, so a
// still mouse does not fight the gamepad.
#include "tv/shell.h"

#include "desktop/theme.h"

#include <SDL3/SDL_time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cx {
namespace tv {

namespace {

// Sizes in the 1080-line layout, multiplied by the metrics scale when drawn; kMenuScrim is the
// darkness of the veil over the game.
constexpr float kMenuScrim = 0.62f;
constexpr float kMenuPanelWidth = 1500.0f;
constexpr float kMenuHeadingWidth = 470.0f;
constexpr float kMenuPad = 48.0f;
constexpr float kMenuSlotRowHeight = 124.0f;
constexpr float kMenuRowHeight = 88.0f;
constexpr float kMenuRowGap = 14.0f;

// A menu screen's heading: its id with the first letter in upper case.
std::string screenHeading(const char *id)
{
    // A null id gives an empty heading; "library" becomes "Library".
    std::string heading = id ? id : "";
    if (!heading.empty())
        heading[0] = (char)std::toupper((unsigned char)heading[0]);
    return heading;
}

// The note of a slot row: "Empty", the save time in local time, or "Saved"
// when the time is unknown.
std::string slotNote(const SlotInfo *info)
{
    if (!info || !info->exists)
        return "Empty";
    SDL_DateTime dt;
    // The true argument asks for local time; a non-positive time or a failed conversion gives
    // "Saved".
    if (info->time <= 0 || !SDL_TimeToDateTime((SDL_Time)info->time, &dt, true))
        return "Saved";
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d  %02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute);
    return text;
}

// The label shown beside the Confirm glyph; the confirmation pages use "Choose".
const char *confirmHint(Shell::Page page)
{
    switch (page) {
    case Shell::Page::Save:
        return "Save";
    case Shell::Page::Load:
        return "Load";
    case Shell::Page::Root:
        return "Select";
    default:
        return "Choose";
    }
}

}  // namespace

void Shell::drawMenu(ImVec2 origin, ImVec2 size)
{
    const Metrics m = metrics(size.y);
    const float s = m.scale;
    const float pad = kMenuPad * s;
    const theme::Palette &pal = theme::pal();

    ImGui::SetNextWindowPos(origin);
    ImGui::SetNextWindowSize(size);
    if (menuJustOpened) {
        ImGui::SetNextWindowFocus();
        menuJustOpened = false;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // NoNav keeps ImGui's own navigation from moving focus, as the menu keeps its own;
    // NoBackground leaves the drawing to the scrim and panel below.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
    const bool shown = ImGui::Begin("TV menu##cxtv", nullptr, flags);
    ImGui::PopStyleVar(2);
    // Begin must be paired with End even when the window is not shown.
    if (!shown) {
        ImGui::End();
        return;
    }
    // Keys keep reaching the application's own handling.
    ImGui::SetNextFrameWantCaptureKeyboard(false);
    const ImGuiIO &io = ImGui::GetIO();
    // Hover moves focus only on a frame where the pointer moved, so a still mouse does not undo
    // pad navigation.
    const bool mouseMoved = io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f;
    const bool hovered = ImGui::IsWindowHovered();
    const bool clicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const double now = host.now();
    ImDrawList *list = ImGui::GetWindowDrawList();

    widgets::scrim(list, origin, size, kMenuScrim);
    // The panel is at most 1500 scaled units wide, never wider than the window minus both side
    // margins, and is centred.
    const float pw = std::min(kMenuPanelWidth * s, size.x - 2.0f * m.marginX);
    const ImVec2 panelPos(origin.x + (size.x - pw) * 0.5f, origin.y + m.marginY);
    const float panelH = size.y - 2.0f * m.marginY;
    widgets::panel(list, m, panelPos, ImVec2(pw, panelH));

    // A wide menu screen takes the whole panel width, so no heading column is drawn.
    const bool headingColumn = !(menuScreen && menuScreen->wide());
    const float headingW = kMenuHeadingWidth * s;
    if (headingColumn) {
        const std::string heading = menuScreen ? screenHeading(menuScreen->id()) : title;
        const ImVec2 at(panelPos.x + pad, panelPos.y + pad);
        const ImVec2 used = widgets::text(list, m.heading, at, pal.text, heading, 0.0f, headingW);
        std::string second;
        // The root's second line says "Menu" when the game keeps running under netplay or
        // hardcore, otherwise "Paused"; other pages show the game title.
        if (!menuScreen && page == Page::Root)
            second = host.netplayActive() || host.menuRunsOn() ? "Menu" : "Paused";
        else
            second = host.gameTitle();
        widgets::text(list, m.small, ImVec2(at.x, at.y + used.y + 12.0f * s), pal.muted, second, headingW);
    }
    const float cx = headingColumn ? panelPos.x + pad + headingW + pad : panelPos.x + pad;
    const float cw = panelPos.x + pw - pad - cx;

    float y0 = panelPos.y + pad;
    if (host.netplayActive())
        y0 += widgets::banner(list, m, ImVec2(cx, y0), cw, "Netplay: the game keeps running") + 20.0f * s;
    else if (host.menuRunsOn())
        y0 += widgets::banner(list, m, ImVec2(cx, y0), cw, "Hardcore: the game keeps running") + 20.0f * s;
    // The hint bar's top sits one small line plus 8 scaled units above the bottom padding; the
    // content area stops 24 scaled units above it.
    const float hy = panelPos.y + panelH - pad - (8.0f * s + m.small);
    const float avail = hy - 24.0f * s - y0;

    std::vector<widgets::Hint> hints;
    int underMouse = -1;
    if (menuScreen) {
        DrawCtx ctx;
        ctx.drawList = list;
        ctx.metrics = m;
        ctx.origin = ImVec2(cx, y0);
        ctx.size = ImVec2(cw, avail);
        ctx.hovered = hovered;
        ctx.mouse = io.MousePos;
        ctx.clicked = clicked;
        ctx.rightClicked = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
        ctx.wheel = hovered ? io.MouseWheel : 0.0f;
        ctx.now = now;
        menuScreen->draw(ctx);
        // The screen may have left during its own draw: then no hints.
        if (menuScreen) {
            hints = menuScreen->hints();
            widgets::dropUnbound(hints);
        }
    } else {
        const bool slotPage = page == Page::Save || page == Page::Load;
        const float h = (slotPage ? kMenuSlotRowHeight : kMenuRowHeight) * s;
        const float gap = kMenuRowGap * s;
        // Rows that fit, never fewer than one. Example at scale 1 with avail 700: floor((700 + 14)
        // / (88 + 14)) = 7 rows.
        const int visible = std::max(1, (int)std::floor((avail + gap) / (h + gap)));

        if (hovered)
            menuWheel += io.MouseWheel;
        // Only whole wheel notches move focus and the fraction carries to the next frame; a
        // positive wheel moves up, at most one full pass over the rows.
        const int steps = (int)menuWheel;
        menuWheel -= (float)steps;
        for (int k = 0; k < std::min(std::abs(steps), menuFocus.count); k++)
            menuFocus.move(steps > 0 ? -1 : 1);

        menuFocus.scrollToShow(visible);
        menuTweens.update(menuFocus.count, menuFocus.index, (int)page, now);

        std::vector<SlotInfo> slotList;
        if (slotPage)
            slotList = host.slots();
        // Leaves room inside the column for a focused row's zoom and ring: with focusZoom 1.08 and
        // cw 900, that is 36 plus two ring widths on each side.
        const float inset = (m.focusZoom - 1.0f) * 0.5f * cw + 2.0f * m.focusRing;
        const int count = (int)rows.size();
        const int end = std::min(count, menuFocus.first + visible);
        for (int i = std::max(0, menuFocus.first); i < end; i++) {
            const Row &row = rows[(size_t)i];
            widgets::RowArgs args;
            args.label = row.label;
            args.enabled = row.enabled;
            args.focus = menuTweens.at(i, now);
            if (row.kind == Row::Kind::Slot) {
                args.artSlot = true;
                const SlotInfo *info = nullptr;
                // When the host lists a slot twice the later entry wins; an unlisted slot shows
                // "Empty" with no picture.
                for (const SlotInfo &candidate : slotList)
                    if (candidate.slot == row.slot)
                        info = &candidate;
                args.note = slotNote(info);
                if (info && info->exists) {
                    args.art = info->thumb;
                    args.artW = info->thumbW;
                    args.artH = info->thumbH;
                }
            }
            const ImVec2 pos(cx + inset, y0 + (float)(i - menuFocus.first) * (h + gap));
            if (widgets::row(list, m, pos, ImVec2(cw - 2.0f * inset, h), args))
                underMouse = i;
        }
        const float centre = cx + cw * 0.5f;
        // Arrows show that rows are hidden above or below the visible window.
        if (menuFocus.first > 0)
            widgets::moreArrow(list, m, ImVec2(centre, y0 - 10.0f * s), true);
        if (menuFocus.first + visible < count)
            widgets::moreArrow(list, m, ImVec2(centre, y0 + (float)visible * (h + gap) - 2.0f * s), false);

        // On the last row only Up moves (the focus does not wrap).
        if (count > 1)
            hints.push_back({host.glyph(menuFocus.index >= count - 1 ? Intent::Up : Intent::Down), "Move"});
        const int f = menuFocus.index;
        if (f >= 0 && f < count && rows[(size_t)f].enabled)
            hints.push_back({host.glyph(Intent::Confirm), confirmHint(page)});
        hints.push_back({host.glyph(Intent::Back), page == Page::Root ? "Resume" : "Back"});
    }

    // Nothing else on screen names the key that brings this menu back once
    // it is closed over the running game.
    hints.push_back({host.menuKeyText(), "Menu"});
    widgets::dropUnbound(hints);
    // With a desktop window open no hints are drawn at all.
    if (host.desktopWindowOpen())
        hints.clear();
    widgets::hintBar(list, m, ImVec2(panelPos.x + pad, hy), pw - 2.0f * pad, hints);

    // The window is ended before acting, since Confirm may close the menu or rebuild the rows;
    // focus first moves to the clicked row so Confirm acts on it.
    if (underMouse >= 0 && clicked) {
        ImGui::End();
        setMenuFocus(underMouse);
        intent(Intent::Confirm);
        return;
    }
    if (underMouse >= 0 && mouseMoved)
        setMenuFocus(underMouse);
    ImGui::End();
}

}  // namespace tv
}  // namespace cx
