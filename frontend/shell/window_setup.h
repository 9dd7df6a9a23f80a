// The numbers the window and the interface start from: the window's size,
// the forced pixel density of a --pixel-density run and the interface
// scale. Pure functions, so the rules can be checked without a display.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

constexpr int32_t kMinWindowWidth = 320;
constexpr int32_t kMinWindowHeight = 240;
constexpr int32_t kMaxWindowSide = 16384;
constexpr uint32_t kMaxForcedDensity = 4;

// --pixel-density N as the density the run simulates: 0 (none) below 2,
// else N held to at most 4.
uint32_t forcedPixelDensity(uint32_t requested);

// The window's size in window units: the saved size held to at least 320 by
// 240 (and at most 16384 a side), multiplied by a forced density.
void initialWindowSize(int32_t savedWidth, int32_t savedHeight, uint32_t density, int32_t &width,
                       int32_t &height);

// Room left for the window manager's title bar and frame around a window
// that is fitted to the display's usable area.
constexpr int32_t kWindowFrameWidth = 16;
constexpr int32_t kWindowFrameHeight = 48;

// Holds a window size (window units) so the window with its frame fits the
// display's usable area (SDL_GetDisplayUsableBounds), never below 320 by
// 240; an unknown area (a side of 0 or less) leaves the size alone.
void fitToUsableArea(int32_t &width, int32_t &height, int32_t usableWidth, int32_t usableHeight);

// The window's title: "Corvane", with " [Instance N]" for N of 2 or more.
std::string windowTitle(int32_t instance);
// The title while the program runs: "Corvane", " - " and the content title
// when there is one, the instance as above, and " [paused]".
std::string windowTitle(const std::string &contentTitle, int32_t instance, bool paused);

// The interface scale: --ui-scale when given (1.0 when below 0.5); else the
// saved ui.scale held to 0.5 to 4.0, times the display scale over the pixel
// density, 1.0 when that is below 0.5 (or not a number).
float chooseInterfaceScale(float cliScale, float savedScale, float displayScale, float pixelDensity);

}  // namespace cx
