// What TV screens with a vertical list of rows keep between frames besides
// the focus: the animated scroll that keeps the focused row in view and the
// pointer memory, so that a still mouse never takes the focus from the keys
// and the wheel moves by whole steps keeping the fraction. UI thread only.
#pragma once

#include "tv/style.h"

#include <imgui.h>

namespace cx {
namespace tv {

// The list's vertical offset in pixels.
struct ListScroll {
    Tween tween;
    float target = 0.0f; // the offset last aimed at
    bool ready = false;  // the tween was set at least once
    float scale = 0.0f;  // the metrics' scale when it was last set

    // The offset, starting from `start`, that shows the row [rowTop,
    // rowTop + rowHeight) in a band `visible` high: a row above moves to the
    // band's top, a row below to its bottom. Clamped to 0..total - visible.
    static float keepInView(float start, float rowTop, float rowHeight, float visible, float total);
    // The offset clamped to 0..total - visible; 0 when the list fits.
    static float clampTo(float start, float visible, float total);
    // Aims at the target and returns the offset to draw at `now`: a jump
    // without animation the first time, after a change of scale or when
    // `jump` is set; else the tween turns towards a changed target.
    float follow(float aim, float atScale, bool jump, double now);
};

// The pointer over a list.
struct PointerMemory {
    ImVec2 last{-1.0e30f, -1.0e30f};
    bool seen = false;       // `last` holds a real position
    float wheelRest = 0.0f;  // wheel movement not yet spent as whole steps

    // Whether the pointer moved since the last call; the first call only
    // records the position.
    bool moved(ImVec2 mouse);
    // Adds the wheel delta and takes out its whole part (positive is up),
    // keeping the fraction.
    int wheelSteps(float delta);
};

}  // namespace tv
}  // namespace cx
