// The debugger tools that belong to the other share of the inspection tools
// (the cheat scanner, the blitter log, the audio scope and the symbols
// window) and to the HD texture packs (the Textures window).
// Neither is in this build: the placeholders in other_tools.cpp register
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

void registerScannerTool(DebugSession &session);
void drawScanner(DebugSession &session, CheatManager &cheats, CoreHost &host);

void blitterToolInit(DebugSession &session);
void blitterToolDraw();

void textureToolInit(DebugSession &session, CoreHost &host, Paths &paths, std::function<SDL_Window *()> window);
void textureToolDraw();
void textureToolShutdown();

void scopeToolInit(DebugSession &session, CoreHost &host);
void scopeToolDraw();

void registerSymbolsTool(DebugSession &session, const SymbolsUiContext &context);
void drawSymbolsTool(DebugSession &session);
// A symbol file picked in the dialog; any thread.
void symbolsToolFilePicked(const std::string &path);

}  // namespace cx
