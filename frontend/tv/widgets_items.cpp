// The kit's focusable items: list rows and game tiles. A focused item grows
// around its centre, casts a soft shadow and gets an outline; the mouse test
// stays on the unzoomed rectangle so that the zoom never steals the pointer
// from a neighbour.
#include "tv/widgets.h"

#include "desktop/theme.h"
#include "desktop/ui.h"

#include <algorithm>
#include <cmath>

namespace cx {
namespace tv {
namespace widgets {

namespace {

// Below this focus an item shows no shadow and no outline.
constexpr float kFocusVisible = 0.01f;

// The item's rectangle after zooming about its centre, plus the zoom factor itself, so that
// callers can scale radii and paddings to match.
struct Zoomed {
    ImVec2 min;
    ImVec2 max;
    float zoom;
};

// Callers pass 0..1; anything else (NaN too) is held to that.
float focusAmount(float focus)
{
    return focus > 0.0f ? std::min(focus, 1.0f) : 0.0f;
}

// z runs linearly from 1 at focus 0 to m.focusZoom at focus 1. For example, focusZoom 1.1 at focus
// 0.5 gives z = 1.05, so a 200x100 item at (0,0) becomes (-5,-2.5)-(205,102.5), still centred on
// (100,50).
Zoomed zoomed(const Metrics &m, ImVec2 pos, ImVec2 size, float focus)
{
    const float z = 1.0f + (m.focusZoom - 1.0f) * focus;
    const ImVec2 centre(pos.x + size.x * 0.5f, pos.y + size.y * 0.5f);
    const ImVec2 half(size.x * z * 0.5f, size.y * z * 0.5f);
    return Zoomed{ImVec2(centre.x - half.x, centre.y - half.y), ImVec2(centre.x + half.x, centre.y + half.y), z};
}

// Three black rounded rectangles, largest first, each grown by its spread
// and moved down.
void shadow(ImDrawList *list, const Zoomed &r, float radius, const float (&spreads)[3], float drop, float focus)
{
    if (focus <= kFocusVisible)
        return;
    // Each layer's alpha is at most 40 of 255, and the three layers overlap, so the shadow darkens
    // toward the item where all three cover it.
    const ImU32 black = IM_COL32(0, 0, 0, (int)(focus * 40.0f));
    for (float spread : spreads)
        list->AddRectFilled(ImVec2(r.min.x - spread, r.min.y - spread + drop),
                            ImVec2(r.max.x + spread, r.max.y + spread + drop), black, radius + spread);
}

void focusOutline(ImDrawList *list, const Metrics &m, const Zoomed &r, float radius, float focus)
{
    if (focus <= kFocusVisible)
        return;
    // The outline's alpha and its thickness both scale with focus, so it fades and thickens
    // together with the zoom.
    list->AddRect(r.min, r.max, ui::colorWithAlpha(theme::pal().text, focus), radius, 0, m.focusRing * focus);
}

bool mouseOver(ImVec2 pos, ImVec2 size)
{
    // The pointer belongs to no item while the current window is not hovered.
    if (!ImGui::IsWindowHovered())
        return false;
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The test is half-open on the right and bottom edges, so two items sharing an edge never both
    // claim the pointer.
    return mouse.x >= pos.x && mouse.x < pos.x + size.x && mouse.y >= pos.y && mouse.y < pos.y + size.y;
}

ImTextureRef textureOf(uint32_t name)
{
    return ImTextureRef((ImTextureID)name);
}

bool hasPicture(uint32_t art, int32_t w, int32_t h)
{
    // Art 0 means no picture, and a size that is not positive also counts as none, which keeps
    // fitPicture from dividing by zero.
    return art != 0 && w > 0 && h > 0;
}

// The picture scaled to fit the area, centred in it.
void fitPicture(ImVec2 areaMin, ImVec2 areaSize, int32_t w, int32_t h, ImVec2 &min, ImVec2 &max)
{
    // k is the smaller scale factor, so the whole picture fits. For example, a 160x90 area and a
    // 100x100 picture give k = min(1.6, 0.9) = 0.9, a 90x90 picture, and a left margin of
    // (160-90)/2 = 35.
    const float k = std::min(areaSize.x / (float)w, areaSize.y / (float)h);
    const ImVec2 drawn((float)w * k, (float)h * k);
    min = ImVec2(areaMin.x + (areaSize.x - drawn.x) * 0.5f, areaMin.y + (areaSize.y - drawn.y) * 0.5f);
    max = ImVec2(min.x + drawn.x, min.y + drawn.y);
}

}  // namespace

// The drawing order is shadow, card, art well, value, label lines, and finally the outline, so the
// outline lies over everything else.
bool row(ImDrawList *list, const Metrics &m, ImVec2 pos, ImVec2 size, const RowArgs &args)
{
    const theme::Palette &pal = theme::pal();
    const float s = m.scale;
    const float f = focusAmount(args.focus);
    const Zoomed r = zoomed(m, pos, size, f);
    const float radius = 14.0f * s;
    const float h = r.max.y - r.min.y;
    shadow(list, r, radius, {15.0f * s * f, 10.0f * s * f, 5.0f * s * f}, 8.0f * s * f, f);
    // The card switches to the hover colour once focus passes halfway.
    list->AddRectFilled(r.min, r.max, f > 0.5f ? pal.cardHover : pal.card, radius);

    // The padding is 24*s at zoom 1 and grows by only 40% of the zoom's increase.
    const float pad = 24.0f * s * (0.6f + 0.4f * r.zoom);
    float x0 = r.min.x + pad;
    // A requested slot draws the well even without art, so the text of rows in one list starts at
    // the same x.
    if (args.artSlot || args.art != 0) {
        // For example, with h = 100 and s = 1, square art is 84x84, and other art is 68 high by
        // about 120.9 wide (16:9).
        const ImVec2 area = args.squareArt ? ImVec2(h - 16.0f * s, h - 16.0f * s)
                                           : ImVec2((h - 32.0f * s) * 16.0f / 9.0f, h - 32.0f * s);
        const ImVec2 areaMin(x0, r.min.y + (h - area.y) * 0.5f);
        const ImVec2 areaMax(areaMin.x + area.x, areaMin.y + area.y);
        list->AddRectFilled(areaMin, areaMax, pal.imageWell, 8.0f * s);
        if (hasPicture(args.art, args.artW, args.artH)) {
            ImVec2 min, max;
            fitPicture(areaMin, area, args.artW, args.artH, min, max);
            list->AddImage(textureOf(args.art), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
        } else {
            list->AddRect(areaMin, areaMax, pal.border, 8.0f * s, 0, 2.0f * s);
        }
        x0 = areaMax.x + pad;
    }

    // The value is drawn right-aligned, and its width plus one pad is taken off the room left for
    // the label and the lines under it.
    float room = r.max.x - pad - x0;
    if (!args.value.empty()) {
        const float w = textWidth(m.small, args.value);
        text(list, m.small, ImVec2(r.max.x - pad - w, r.min.y + (h - m.small) * 0.5f), pal.muted, args.value);
        room -= w + pad;
    }

    const float labelSize = m.body * (1.0f + 0.08f * f);
    const ImU32 labelColour = args.enabled ? pal.text : pal.muted;
    const int extra = (args.detail.empty() ? 0 : 1) + (args.note.empty() ? 0 : 1);
    const float lineStep = 4.0f * s + m.caption;
    // The label and its extra lines are centred as one block, labelSize + extra*(4s + caption)
    // high.
    float y = r.min.y + (h - labelSize - (float)extra * lineStep) * 0.5f;
    text(list, labelSize, ImVec2(x0, y), labelColour, args.label, room);
    y += labelSize;
    // Detail, then note; an empty one is skipped, so it leaves no gap.
    for (const std::string *line : {&args.detail, &args.note}) {
        if (line->empty())
            continue;
        y += 4.0f * s;
        text(list, m.caption, ImVec2(x0, y), pal.muted, *line, room);
        y += m.caption;
    }
    focusOutline(list, m, r, radius, f);
    return mouseOver(pos, size);
}

bool tile(ImDrawList *list, const Metrics &m, ImVec2 pos, ImVec2 size, const TileArgs &args)
{
    const theme::Palette &pal = theme::pal();
    const float s = m.scale;
    const float f = focusAmount(args.focus);
    const Zoomed r = zoomed(m, pos, size, f);
    const float z = r.zoom;
    // Unlike row, the corner radius grows with the zoom.
    const float radius = 12.0f * s * z;
    shadow(list, r, radius, {18.0f * s * f, 12.0f * s * f, 6.0f * s * f}, 10.0f * s * f, f);
    list->AddRectFilled(r.min, r.max, pal.card, radius);

    if (hasPicture(args.art, args.artW, args.artH)) {
        ImVec2 min, max;
        // The picture is fitted inside the zoomed card, so the card colour shows in the margins
        // when the aspect ratios differ.
        fitPicture(r.min, ImVec2(r.max.x - r.min.x, r.max.y - r.min.y), args.artW, args.artH, min, max);
        list->AddImageRounded(textureOf(args.art), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, radius,
                              ImDrawFlags_RoundCornersAll);
    } else {
        // The title written on the card, as many lines as fit, at its bottom;
        // the smaller size when a word does not fit the width at the larger.
        const float innerW = size.x - 16.0f * s;
        // The title is laid out at the unzoomed size and only drawn scaled by z, so its line
        // breaks stay fixed while the tile zooms.
        const float innerH = size.y - 16.0f * s;
        float fontSize = m.small;
        for (size_t at = 0; at < args.title.size();) {
            size_t end = args.title.find(' ', at);
            if (end == std::string::npos)
                end = args.title.size();
            // end > at skips the empty words left by repeated spaces; the first word too wide at
            // the small size switches the whole title to the caption size.
            if (end > at && textWidth(m.small, args.title.substr(at, end - at)) > innerW) {
                fontSize = m.caption;
                break;
            }
            at = end + 1;
        }
        // At least one line; the quotient is capped before the cast so a huge or infinite value
        // cannot overflow int. For example, innerH 184 at size 20 allows 9 lines.
        const int fitting = (int)std::fmin(std::fmax(innerH / fontSize, 1.0f), 1e6f);
        const std::vector<std::string> lines = wrapLines(fontSize, args.title, innerW, fitting);
        const float drawn = fontSize * z;
        // The lines are stacked up from 8*s*z above the bottom edge; the max keeps the first line
        // inside the top inset when they would not fit.
        const float y = std::max(r.max.y - 8.0f * s * z - (float)lines.size() * drawn, r.min.y + 8.0f * s * z);
        textLines(list, drawn, ImVec2(r.min.x + 8.0f * s * z, y), pal.coverTitle, lines, 0.0f, false);
    }

    if (args.disc) {
        const float c = m.caption * z;
        const float boxW = textWidth(c, "CD") + 16.0f * s * z;
        const float boxH = c + 6.0f * s * z;
        // The badge sits 10*s*z in from the top-right corner, and every measure is scaled by z so
        // it zooms with the tile.
        const ImVec2 boxMin(r.max.x - 10.0f * s * z - boxW, r.min.y + 10.0f * s * z);
        list->AddRectFilled(boxMin, ImVec2(boxMin.x + boxW, boxMin.y + boxH), pal.badgeBg, 6.0f * s * z);
        text(list, c, ImVec2(boxMin.x + 8.0f * s * z, boxMin.y + 3.0f * s * z), pal.badgeText, "CD");
    }
    focusOutline(list, m, r, radius, f);
    return mouseOver(pos, size);
}

}  // namespace widgets
}  // namespace tv
}  // namespace cx
