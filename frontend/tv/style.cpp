/*
 * Turns a window height into TV sizes and gives a Tween's eased value at a time; retarget starts
 * the next tween from that current value, so reversing never jumps.
 */
#include "tv/style.h"

namespace cx {
namespace tv {

Metrics metrics(float height)
{
    // A 720-line window gives a scale of 720/1080 ≈ 0.667, so marginX is 64.
    const float s = height > 0.0f ? height / 1080.0f : 1.0f;
    return Metrics{s, 96.0f * s, 54.0f * s, 30.0f * s, 26.0f * s, 24.0f * s, 56.0f * s, 84.0f * s, 5.0f * s, 1.08f};
}

float easeOut(float t)
{
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}

float Tween::at(double now) const
{
    const float p = (float)((now - start) / kTweenSeconds);
    if (p <= 0.0f)
        return from;
    if (p >= 1.0f)
        return to;
    return from + (to - from) * easeOut(p);
}

void Tween::retarget(float target, double now)
{
    from = at(now);
    to = target;
    start = now;
}

}  // namespace tv
}  // namespace cx
