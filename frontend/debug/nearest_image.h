// A picture of console pixels magnified with one texel per pixel: the
// bitmap viewer and the Object list draw their textures through it.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace cx {

// Draw callback: the texture in the command's user data filters by
// nearest neighbour (its own filter is linear).
void setBitmapNearest(const ImDrawList *list, const ImDrawCmd *cmd);
// The texture as an image of width x height pixels on screen, sharp when a
// renderer runs the draw callbacks.
void drawNearestImage(uint32_t texture, float width, float height);

}  // namespace cx
