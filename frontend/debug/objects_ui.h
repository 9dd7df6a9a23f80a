// The Object list window: the debugger's tool "objects". It captures the
// list the Object Processor walks, shows every object decoded, previews
// bitmap objects as pictures and saves them as PNG; the bitmap viewer opens
// it on a memory range described as an object. Its state and decisions are
// objects_window.h; this is the registration and the frame.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

class App;
class DebugSession;
struct OpObject;
struct OpRenderOptions;

// What a frame of the window needs of the application.
struct ObjectsFrame {
    bool stopped = false;  // the game is paused (a halt the window sees itself)
    std::string exportDir; // where "Export PNG" writes
};

// Registers "objects" and the close hook; the window starts closed and empty.
void registerObjectsTool(DebugSession &session);
// Every frame: the window when it is open.
void drawObjectsTool(App &app);
void drawObjectsWindow(DebugSession &session, const ObjectsFrame &frame);
// Opens the window on a preview of the object rendered with exactly the
// options, titled as the bitmap viewer's; the selection is cleared.
void showObjectPreview(DebugSession &session, const OpObject &object, const OpRenderOptions &options);
// Frees the preview's texture.
void releaseObjectsTextures();

namespace objects_test {
// The preview's texture, 0 when none.
uint32_t texture();
}  // namespace objects_test

}  // namespace cx
