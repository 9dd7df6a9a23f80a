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

void textureToolInit(DebugSession &, CoreHost &, Paths &, std::function<SDL_Window *()> window)
{
    debug_tools_test::lastWindowGetter = std::move(window);
    debug_tools_test::note("textureToolInit");
}
void textureToolDraw() { debug_tools_test::note("textureToolDraw"); }
void textureToolShutdown() { debug_tools_test::note("textureToolShutdown"); }

}  // namespace cx
