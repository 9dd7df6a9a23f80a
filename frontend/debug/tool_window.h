// Where the debugger's tool windows go: the work area less a band at its top
// that the halt bar takes, so that no tool window, open or folded to its
// title, ever covers the bar's lines. Interface thread only.
#pragma once

namespace cx {

// The halt bar's distance from the top left corner of the area below the
// menu bar.
constexpr float kHaltBarMargin = 10.0f;

// The band's height in pixels: the margin, the halt bar as tall as it was
// last drawn (or as its three lines make it before it shows) and a gap.
float toolWindowInset();
// The halt bar's height as drawn this frame.
void noteHaltBarHeight(float height);
// ui::nextWindow and ui::beginWindow for a tool window, in the area below
// the band; the caller always ends the window.
void nextToolWindow(float widthEm, float heightEm, float minWidthEm, float minHeightEm);
bool beginToolWindow(const char *name, bool *open);

}  // namespace cx
