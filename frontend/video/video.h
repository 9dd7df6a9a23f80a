// The frame presenter and its slang shader chain. The presenter keeps one
// frame texture that the interface draws the game picture from; the picture
// rectangle, filters and the shader run-time are not in this build yet, so
// every shader choice is refused.
#pragma once

#include "host/frame.h"

#include <cstdint>
#include <string>

namespace cx {

class Config;

class ShaderChain
{
public:
    // The chain is in use for the picture.
    bool on = false;
    // Preset file name used when the settings name none.
    std::string defaultPreset;

    // A --shader value as a preset path: the value itself when it names a
    // preset file, else the name under the bundled presets folder; empty
    // when nothing matches.
    std::string resolvePresetArg(const std::string &value) const;
    // Reads the shader settings into the chain.
    void loadSettings(Config &config, const std::string &dataDir);
    // Writes shader.enabled, shader.preset, shader.chosen and shader.folder.
    void saveSettings(Config &config) const;
    // Loads the preset; false with the reason in error. Does not switch the
    // chain on.
    bool usePreset(const std::string &path, std::string &error);
    // True once the shader run-time library is loaded.
    bool libraryLoaded() const;
};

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
