#include "debug/memory_ui.h"

#include "debug/tool_placeholders.h"

namespace cx {

void registerMemoryTools(DebugSession &) { debug_tools_test::note("registerMemoryTools"); }

void drawMemoryTools(DebugSession &, CheatManager *cheats, const BitmapUiContext &bitmap)
{
    debug_tools_test::lastCheats = cheats;
    debug_tools_test::lastBitmap = bitmap;
    debug_tools_test::note("drawMemoryTools");
}

void showMemoryAt(DebugSession &, uint32_t address)
{
    debug_tools_test::note("showMemoryAt " + debug_tools_test::hex(address));
}

void showMemoryBitmapAt(DebugSession &, uint32_t address)
{
    debug_tools_test::note("showMemoryBitmapAt " + debug_tools_test::hex(address));
}

}  // namespace cx
