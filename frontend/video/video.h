// The frame presenter with its slang shader chain (video/shaders.h). The
// presenter keeps one frame texture that the interface draws the game
// picture from; the picture rectangle and filters are not in this build yet.
#pragma once

#include "host/frame.h"
#include "video/shaders.h"

#include <cstdint>
#include <string>

namespace cx {

class VideoOut
{
public:
    ShaderChain chain;

    // Creates the frame texture; true when it exists. UI thread, OpenGL
    // context current.
    bool init();
    // Releases the chain's OpenGL state and the frame texture; harmless when
    // nothing was created.
    void shutdown();
    void destroyTexture(uint32_t texture);
    // Uploads a new picture into the frame texture (nothing without a
    // texture, for an empty frame or an already uploaded serial).
    void upload(const Frame &frame);
    // A linear-filtered, edge-clamped RGBA8 texture; 0 when none was made.
    uint32_t createTextureRGBA(const uint8_t *pixels, int width, int height);
    // Draws the busy screen into the current framebuffer; the caller swaps.
    void drawBusy(int width, int height, double secondsWaited);

    uint32_t texture = 0; // the frame texture, 0 when none
    uint32_t uploadedWidth = 0;
    uint32_t uploadedHeight = 0;
    uint64_t uploadedSerial = 0;
    uint64_t uploads = 0;
};

// Loads the OpenGL entry points and checks for OpenGL 3.3; false with SDL's
// error text set when the driver is older.
bool initOpenGLLoader();

}  // namespace cx
