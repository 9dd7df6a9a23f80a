// The HD texture packs' Textures window, not in this build: the placeholders
// in other_tools.cpp register nothing, draw nothing and drop what they are
// handed, so its entry stays disabled in the Tools menu as "Not available yet".
#pragma once

#include "debug/debug_ui.h"

#include <SDL3/SDL_video.h>

#include <functional>
#include <string>

namespace cx {

class CoreHost;
class DebugSession;
struct Paths;

void textureToolInit(DebugSession &session, CoreHost &host, Paths &paths, std::function<SDL_Window *()> window);
void textureToolDraw();
void textureToolShutdown();

}  // namespace cx
