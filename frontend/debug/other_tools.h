// The debugger tools that belong to the other share of the inspection tools
// (the Object list, the blitter log, the audio scope and the symbols
// window). They are not in this build: the placeholders in other_tools.cpp register
// nothing, draw nothing and drop what they are handed, so these entries
// stay disabled in the Tools menu as "Not available yet".
#pragma once

#include "debug/debug_ui.h"

#include <SDL3/SDL_video.h>

#include <functional>
#include <string>

namespace cx {

class CheatManager;
class CoreHost;
class DebugSession;
struct Paths;

void registerObjectsTool(DebugSession &session);
void drawObjectsTool(App &app);
// Opens the Object list on a preview of the object rendered with the options.
void showObjectPreview(DebugSession &session, const OpObject &object, const OpRenderOptions &options);
void releaseObjectsTextures();

void blitterToolInit(DebugSession &session);
void blitterToolDraw();

void scopeToolInit(DebugSession &session, CoreHost &host);
void scopeToolDraw();

void registerSymbolsTool(DebugSession &session, const SymbolsUiContext &context);
void drawSymbolsTool(DebugSession &session);
// A symbol file picked in the dialog; any thread.
void symbolsToolFilePicked(const std::string &path);

}  // namespace cx
