// The debugger tools that belong to the other share of the inspection tools
// (the Object list) and to the HD texture packs (the Textures window).
// Neither is in this build: the placeholders in other_tools.cpp register
// nothing, draw nothing and drop what they are handed, so these entries
// stay disabled in the Tools menu as "Not available yet".
#pragma once

#include "debug/debug_ui.h"

#include <SDL3/SDL_video.h>

#include <functional>
#include <string>

namespace cx {

class CoreHost;
class DebugSession;
struct Paths;

void registerObjectsTool(DebugSession &session);
void drawObjectsTool(App &app);
// Opens the Object list on a preview of the object rendered with the options.
void showObjectPreview(DebugSession &session, const OpObject &object, const OpRenderOptions &options);
void releaseObjectsTextures();

void textureToolInit(DebugSession &session, CoreHost &host, Paths &paths, std::function<SDL_Window *()> window);
void textureToolDraw();
void textureToolShutdown();

}  // namespace cx
