// The frame presenter: keeps the newest core frame in one OpenGL texture,
// draws it into a Dear ImGui draw list at the chosen aspect, scale and filter
// (video/present_util.h), draws the busy screen, and makes and deletes the
// small textures of other parts of the program. It owns the slang shader
// chain (video/shaders.h). UI thread only, with the OpenGL context current.
#pragma once

#include "host/frame.h"
#include "video/present_util.h"
#include "video/shaders.h"

#include <imgui.h>

#include <cstdint>

namespace cx {

class Perf;
struct ShaderPlacement;

class VideoOut
{
public:
    VideoOut() = default;
    VideoOut(const VideoOut &) = delete;
    VideoOut &operator=(const VideoOut &) = delete;
    // Releases the frame texture like shutdown.
    ~VideoOut();

    // Creates the frame texture (nearest filtering, edge clamping, no
    // storage yet); true when it exists. Called once Dear ImGui's OpenGL
    // back end is up.
    bool init();
    // Brings the texture up to date with the frame: nothing without a
    // texture, for an empty or short frame, or for the serial uploaded last.
    void upload(const Frame &frame);
    // Draws the picture into the box at pos with extent size (draw-list
    // units; scale is framebuffer pixels per unit, below 0.5 taken as 1) and
    // returns the rectangle drawn, in the same units; (pos.x, pos.y, 0, 0)
    // when nothing was drawn. With shaders on the picture is the chain's
    // output at the rectangle's size in whole framebuffer pixels, or the
    // plain picture at that size when the chain draws nothing.
    PresentRect draw(ImDrawList *list, ImVec2 pos, ImVec2 size, float coreAspect, const PresentOptions &options,
                     float scale);
    // Draws the busy screen into the window's default framebuffer of the
    // given size in pixels; the caller swaps.
    void drawBusy(int width, int height, double seconds);
    // Releases the shader chain's OpenGL objects, then the frame texture;
    // harmless when there are none.
    void shutdown();

    // A texture from tightly packed 8-bit RGBA pixels, rows top first, with
    // bilinear filtering and edge clamping; 0 when none was made.
    static uint32_t createTextureRGBA(const void *pixels, int width, int height);
    // Deletes the texture; 0 is ignored.
    static void destroyTexture(uint32_t name);

    ShaderChain chain;
    Perf *perf = nullptr;     // the application's UI-frame profiler; not owned, may be null
    uint32_t texture = 0;     // the frame texture; 0 before init and after shutdown
    uint32_t texWidth = 0;    // size of its storage; 0 until the first upload
    uint32_t texHeight = 0;
    uint64_t lastSerial = 0;  // serial of the last uploaded frame (no real frame has 0)
    bool filterLinear = false; // the texture's filters are GL_LINEAR (else GL_NEAREST)
    float fps = 0.0f;         // the core's frame rate, written by the application each UI frame
    uint64_t uploads = 0;     // frames uploaded so far; the shader chain's frame count

private:
    // Runs the chain for a picture placed at place (framebuffer pixels),
    // timed for an active profiler; the shaded texture or 0.
    uint32_t renderChain(const ShaderPlacement &place);
};

}  // namespace cx
