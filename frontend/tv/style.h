// TV mode's sizes and its one animation curve. Every size on a TV screen is
// a constant of the 1080-line layout times the metrics' scale, so any window
// height shows the same layout scaled. The body text scale of the desktop
// Settings window inside TV mode is bodyFontScale (tv.h).
#pragma once

namespace cx {
namespace tv {

// The sizes of TV mode for one window height.
struct Metrics {
    float scale;     // height / 1080; 1 for a height that is not positive
    float marginX;   // safe area at the left and right edges
    float marginY;   // safe area at the top and bottom edges
    float body;      // row labels, banner text
    float small;     // hint bar, row values, tile titles
    float caption;   // row detail lines, the "CD" badge, small tile titles
    float heading;   // large titles
    float display;   // the largest title
    float focusRing; // thickness of a fully focused outline
    float focusZoom; // size factor of a fully focused item; not scaled
};

Metrics metrics(float height);

// How long every TV animation takes, in seconds.
constexpr double kTweenSeconds = 0.12;

// Cubic ease-out of t in 0..1: 0 at or below 0, 1 at or above 1.
float easeOut(float t);

// One animated value over kTweenSeconds. All zero by default.
struct Tween {
    float from = 0.0f;
    float to = 0.0f;
    double start = 0.0; // seconds

    // `from` before the start, `to` from the end on, eased between.
    float at(double now) const;
    // Continues from the current value towards a new target, so a reversed
    // animation does not jump.
    void retarget(float target, double now);
};

}  // namespace tv
}  // namespace cx
