// The theme in Dear ImGui's style: the style colours and the rounding,
// padding and spacing sizes. The shell applies it at start-up and from its
// theme listener, so every theme change reaches the whole interface.
#pragma once

#include "desktop/theme.h"

struct ImGuiStyle;

namespace cx {
namespace theme {

struct Custom;

// applyStyle (declared in theme.h) is these: the active custom theme's
// colours and sizes, else the built-in colours of the scheme in force with
// rounding 4 and spacing 1.

// Writes the window and frame rounding and the five paddings and spacings,
// from Dear ImGui's own defaults so that repeated calls do not compound.
void applyStyleMetrics(ImGuiStyle &style, float rounding, float spacing, float scale);
// Every style colour of a built-in scheme.
void applyStyleColors(ImGuiStyle &style, Scheme scheme);
// The colours of the custom theme's base, then those its colours decide.
void applyCustomColors(ImGuiStyle &style, const Custom &custom);

}  // namespace theme
}  // namespace cx
