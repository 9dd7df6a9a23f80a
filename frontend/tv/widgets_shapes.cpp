// The kit's plain shapes (scrims, panels, arrows, banners), the hint bar and
// the focus highlight of lists.
#include "tv/widgets.h"

#include "desktop/theme.h"
#include "desktop/ui.h"

#include <algorithm>

namespace cx {
namespace tv {
namespace widgets {

// A change of list key or item count resets every tween; otherwise, a change of focus sends the
// old item's tween toward 0 and the new one's toward 1 from now, so the two cross-fade. An
// out-of-range focus is recorded as focused but touches no tween, and -1 means no focus.
void FocusTweens::update(int count, int focus, int listKey, double now)
{
    // A negative count is treated as an empty list.
    const int n = std::max(count, 0);
    if (listKey != key || (size_t)n != tweens.size()) {
        key = listKey;
        tweens.assign((size_t)n, Tween{});
        focused = -1;
        if (focus == -1)
            return;
        // A new list shows its focused item at once, without fading in.
        if (focus >= 0 && focus < n)
            tweens[(size_t)focus] = Tween{1.0f, 1.0f, now};
        focused = focus;
        return;
    }
    // An unchanged focus leaves the running tweens as they are.
    if (focus == focused)
        return;
    if (focused >= 0 && focused < n)
        tweens[(size_t)focused].retarget(0.0f, now);
    if (focus >= 0 && focus < n)
        tweens[(size_t)focus].retarget(1.0f, now);
    focused = focus;
}

float FocusTweens::at(int index, double now) const
{
    // An index outside the list has no highlight; the value is held to 0..1, and NaN gives 0.
    if (index < 0 || (size_t)index >= tweens.size())
        return 0.0f;
    const float v = tweens[(size_t)index].at(now);
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

void scrim(ImDrawList *list, ImVec2 pos, ImVec2 size, float opacity)
{
    // A NaN opacity gives 0; for example, 0.5 gives alpha 127.
    const float o = opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f;
    list->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), IM_COL32(0, 0, 0, (int)(o * 255.0f)));
}

void panel(ImDrawList *list, const Metrics &m, ImVec2 pos, ImVec2 size)
{
    list->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ui::colorWithAlpha(theme::pal().background, 0.96f),
                        20.0f * m.scale);
}

void moreArrow(ImDrawList *list, const Metrics &m, ImVec2 centre, bool up)
{
    const float hw = 14.0f * m.scale;
    const float hh = 0.7f * hw;
    // Screen y grows downward, so a negative tip points up. For example, at s = 1 the arrow is 28
    // wide and the tip is 9.8 above the centre.
    const float tip = up ? -hh : hh;
    list->AddTriangleFilled(ImVec2(centre.x, centre.y + tip), ImVec2(centre.x - hw, centre.y - tip),
                            ImVec2(centre.x + hw, centre.y - tip), theme::pal().muted);
}

void dropUnbound(std::vector<Hint> &hints)
{
    // Hints with an empty glyph are removed.
    hints.erase(std::remove_if(hints.begin(), hints.end(), [](const Hint &h) { return h.glyph.empty(); }),
                hints.end());
}

void hintBar(ImDrawList *list, const Metrics &m, ImVec2 pos, float width, const std::vector<Hint> &hints,
             float fontSize)
{
    if (hints.empty())
        return;
    const theme::Palette &pal = theme::pal();
    const float f = fontSize > 0.0f ? fontSize : m.small;
    const float s = m.scale;
    // A pill is at least 1.6 font sizes wide, so a one-character glyph still gets a wide pill.
    const auto pillWidth = [&](const Hint &h) { return std::max(1.6f * f, textWidth(f, h.glyph) + 24.0f * s); };
    const auto widthOf = [&](const Hint &h) {
        return textWidth(f, h.label) + (h.glyph.empty() ? 0.0f : pillWidth(h) + 8.0f * s);
    };
    const float lastWidth = widthOf(hints.back());
    const float right = pos.x + width;
    float x = pos.x;
    for (size_t i = 0; i < hints.size(); ++i) {
        const Hint &h = hints[i];
        // Every hint before the last leaves room for the last one.
        const float reserve = i + 1 < hints.size() ? lastWidth + 40.0f * s : 0.0f;
        if (x + widthOf(h) + reserve > right)
            continue;
        if (!h.glyph.empty()) {
            const float p = pillWidth(h);
            list->AddRectFilled(ImVec2(x, pos.y), ImVec2(x + p, pos.y + f + 8.0f * s), pal.text, 10.0f * s);
            const float glyphX = x + (p - textWidth(f, h.glyph)) * 0.5f;
            // The glyph is drawn in the background colour on a text-coloured pill, so it reads
            // inverted.
            text(list, f, ImVec2(glyphX, pos.y + 4.0f * s), pal.background, h.glyph);
            x += p + 8.0f * s;
        }
        text(list, f, ImVec2(x, pos.y + 4.0f * s), pal.text, h.label);
        x += textWidth(f, h.label) + 40.0f * s;
    }
}

float banner(ImDrawList *list, const Metrics &m, ImVec2 pos, float width, const std::string &s)
{
    const theme::Palette &pal = theme::pal();
    const float k = m.scale;
    // The height is returned so callers can stack below the banner; for example, k = 1 and body 32
    // give 60.
    const float h = 28.0f * k + m.body;
    const ImVec2 end(pos.x + width, pos.y + h);
    list->AddRectFilled(pos, end, pal.card, 14.0f * k);
    list->AddRect(pos, end, pal.warning, 14.0f * k, 0, 3.0f * k);
    // The text is inset 24*k on each side and is shortened to fit width - 48*k.
    text(list, m.body, ImVec2(pos.x + 24.0f * k, pos.y + 14.0f * k), pal.text, s, width - 48.0f * k);
    return h;
}

}  // namespace widgets
}  // namespace tv
}  // namespace cx
