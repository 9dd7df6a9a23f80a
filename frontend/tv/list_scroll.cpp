#include "tv/list_scroll.h"

#include <algorithm>
#include <cmath>

namespace cx {
namespace tv {

float ListScroll::clampTo(float start, float visible, float total)
{
    const float most = total - visible;
    if (most <= 0.0f)
        return 0.0f;
    return std::clamp(start, 0.0f, most);
}

float ListScroll::keepInView(float start, float rowTop, float rowHeight, float visible, float total)
{
    float aim = start;
    if (aim > rowTop)
        aim = rowTop;
    else if (rowTop + rowHeight > aim + visible)
        aim = rowTop + rowHeight - visible;
    return clampTo(aim, visible, total);
}

float ListScroll::follow(float aim, float atScale, bool jump, double now)
{
    target = aim;
    if (!ready || atScale != scale || jump) {
        tween = Tween{aim, aim, now};
        ready = true;
        scale = atScale;
    } else if (tween.to != aim) {
        tween.retarget(aim, now);
    }
    return tween.at(now);
}

bool PointerMemory::moved(ImVec2 mouse)
{
    if (!seen) {
        last = mouse;
        seen = true;
    }
    const bool changed = mouse.x != last.x || mouse.y != last.y;
    last = mouse;
    return changed;
}

int PointerMemory::wheelSteps(float delta)
{
    // A broken device or driver can send a delta that is not a number or far
    // too large for an int; no list is longer than the cap, so nothing is lost.
    constexpr float kMaxSteps = 65536.0f;
    if (!std::isfinite(delta))
        return 0;
    const float all = std::clamp(delta + wheelRest, -kMaxSteps, kMaxSteps);
    const int steps = (int)all; // towards zero
    wheelRest = all - (float)steps;
    return steps;
}

}  // namespace tv
}  // namespace cx
