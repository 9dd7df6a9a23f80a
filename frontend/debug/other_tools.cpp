#include "debug/other_tools.h"

#include "debug/tool_placeholders.h"

namespace cx {

void textureToolInit(DebugSession &, CoreHost &, Paths &, std::function<SDL_Window *()> window)
{
    debug_tools_test::lastWindowGetter = std::move(window);
    debug_tools_test::note("textureToolInit");
}
void textureToolDraw() { debug_tools_test::note("textureToolDraw"); }
void textureToolShutdown() { debug_tools_test::note("textureToolShutdown"); }

}  // namespace cx
