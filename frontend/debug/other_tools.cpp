/*
 * Each tool entry point here does nothing but record its own name through debug_tools_test::note,
 * so the calls made can be checked afterwards. None of them opens a window, keeps a texture or
 * reads the object, options or session it is handed.
 */
#include "debug/other_tools.h"

#include "debug/tool_placeholders.h"

namespace cx {

void registerObjectsTool(DebugSession &) { debug_tools_test::note("registerObjectsTool"); }
void drawObjectsTool(App &) { debug_tools_test::note("drawObjectsTool"); }
void showObjectPreview(DebugSession &, const OpObject &, const OpRenderOptions &)
{
    debug_tools_test::note("showObjectPreview");
}
void releaseObjectsTextures() { debug_tools_test::note("releaseObjectsTextures"); }

void blitterToolInit(DebugSession &) { debug_tools_test::note("blitterToolInit"); }
void blitterToolDraw() { debug_tools_test::note("blitterToolDraw"); }

void scopeToolInit(DebugSession &, CoreHost &) { debug_tools_test::note("scopeToolInit"); }
void scopeToolDraw() { debug_tools_test::note("scopeToolDraw"); }

void registerSymbolsTool(DebugSession &, const SymbolsUiContext &context)
{
    // The context is kept whole in debug_tools_test::lastSymbols before the call is noted, so what
    // was passed in can be inspected afterwards.
    debug_tools_test::lastSymbols = context;
    debug_tools_test::note("registerSymbolsTool");
}
void drawSymbolsTool(DebugSession &) { debug_tools_test::note("drawSymbolsTool"); }
void symbolsToolFilePicked(const std::string &path) { debug_tools_test::note("symbolsToolFilePicked " + path); }

}  // namespace cx
