// The start-up screen drawn while the window, the renderer and the first
// game come up: a dark field with faint scanlines, three pulsing slanted
// bars, the title, the status text and a running progress highlight.
#pragma once

#include <cstdint>

struct ImDrawList;
struct ImVec2;

namespace cx {

// Draws one start-up screen into Dear ImGui's foreground draw list of the
// main viewport; seconds since start-up began drive the animation. Between
// ImGui::NewFrame and ImGui::Render.
void drawStartupScreen(const char *status, double seconds);

// The same screen into any draw list over the rectangle at pos of size.
void drawStartupScreenInto(ImDrawList *list, const ImVec2 &pos, const ImVec2 &size, const char *status,
                           double seconds);

// The screen's parts, for tests: its scale (viewport height / 760, held to
// 0.6 to 1.5), the colour of bar i (0 to 2) at a time as packed RGBA bytes
// (red first), and the highlight's right end relative to the centre in
// units of the scale (-100 to 140).
float startupScale(float viewportHeight);
uint32_t startupBarColour(int bar, double seconds);
float startupHighlightEnd(double seconds);

}  // namespace cx
