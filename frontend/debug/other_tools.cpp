#include "debug/other_tools.h"

#include "debug/tool_placeholders.h"

namespace cx {

void registerScannerTool(DebugSession &) { debug_tools_test::note("registerScannerTool"); }
void drawScanner(DebugSession &, CheatManager &, CoreHost &) { debug_tools_test::note("drawScanner"); }

void blitterToolInit(DebugSession &) { debug_tools_test::note("blitterToolInit"); }
void blitterToolDraw() { debug_tools_test::note("blitterToolDraw"); }

void textureToolInit(DebugSession &, CoreHost &, Paths &, std::function<SDL_Window *()> window)
{
    debug_tools_test::lastWindowGetter = std::move(window);
    debug_tools_test::note("textureToolInit");
}
void textureToolDraw() { debug_tools_test::note("textureToolDraw"); }
void textureToolShutdown() { debug_tools_test::note("textureToolShutdown"); }

void scopeToolInit(DebugSession &, CoreHost &) { debug_tools_test::note("scopeToolInit"); }
void scopeToolDraw() { debug_tools_test::note("scopeToolDraw"); }

void registerSymbolsTool(DebugSession &, const SymbolsUiContext &context)
{
    debug_tools_test::lastSymbols = context;
    debug_tools_test::note("registerSymbolsTool");
}
void drawSymbolsTool(DebugSession &) { debug_tools_test::note("drawSymbolsTool"); }
void symbolsToolFilePicked(const std::string &path) { debug_tools_test::note("symbolsToolFilePicked " + path); }

}  // namespace cx
