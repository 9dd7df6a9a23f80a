#include "shell/window_setup.h"

#include <algorithm>
#include <cmath>

namespace cx {

// Parses nothing; it only holds the value. For example, 1 gives 0 (no forcing) and 7 gives 4.
uint32_t forcedPixelDensity(uint32_t requested)
{
    if (requested < 2)
        return 0;
    return std::min(requested, kMaxForcedDensity);
}

// Pure functions that turn saved settings, command-line values and display facts into the window's
// first size and title and the interface scale. initialWindowSize gives a size, and
// fitToUsableArea then shrinks it to the display. chooseInterfaceScale prefers the command line
// over the saved value.
void initialWindowSize(int32_t savedWidth, int32_t savedHeight, uint32_t density, int32_t &width,
                       int32_t &height)
{
    // The upper bound only keeps a corrupt setting from overflowing when it
    // is multiplied; no display is that large.
    width = std::clamp(savedWidth, kMinWindowWidth, kMaxWindowSide);
    height = std::clamp(savedHeight, kMinWindowHeight, kMaxWindowSide);
    // Saved 100 by 100 at density 2 becomes 320 by 240 and then 640 by 480.
    if (density > 0) {
        width *= (int32_t)density;
        height *= (int32_t)density;
    }
}

void fitToUsableArea(int32_t &width, int32_t &height, int32_t usableWidth, int32_t usableHeight)
{
    if (usableWidth > 0)
        width = std::max(std::min(width, usableWidth - kWindowFrameWidth), kMinWindowWidth);
    if (usableHeight > 0)
        height = std::max(std::min(height, usableHeight - kWindowFrameHeight), kMinWindowHeight);
}

std::string windowTitle(int32_t instance)
{
    return windowTitle(std::string(), instance, false);
}

std::string windowTitle(const std::string &contentTitle, int32_t instance, bool paused)
{
    std::string title = "Corvane";
    if (!contentTitle.empty())
        title += " - " + contentTitle;
    if (instance > 1)
        title += " [Instance " + std::to_string(instance) + "]";
    if (paused)
        title += " [paused]";
    return title;
}

float chooseInterfaceScale(float cliScale, float savedScale, float displayScale, float pixelDensity)
{
    if (cliScale > 0.0f)
        return cliScale < 0.5f ? 1.0f : cliScale;
    float f = savedScale;
    // Written as a negated comparison so a NaN saved scale also falls to 0.5.
    if (!(f > 0.5f))
        f = 0.5f;
    if (f > 4.0f)
        f = 4.0f;
    float d = displayScale;
    // Display scale 2.0 at density 2 gives 1.0, so a forced density does not enlarge the interface
    // twice.
    if (pixelDensity > 0.0f)
        d /= pixelDensity;
    const float s = d * f;
    // Also catches an infinite or NaN display scale, which falls back to 1.0.
    return s >= 0.5f && std::isfinite(s) ? s : 1.0f;
}

}  // namespace cx
