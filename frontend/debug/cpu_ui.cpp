#include "debug/cpu_ui.h"

#include "debug/tool_placeholders.h"

#include <string>

namespace cx {

void registerCpuTools(DebugSession &) { debug_tools_test::note("registerCpuTools"); }

void drawCpuTools(DebugSession &) { debug_tools_test::note("drawCpuTools"); }

void showCpuAt(DebugSession &, int target, uint32_t address)
{
    debug_tools_test::note("showCpuAt " + std::to_string(target) + " " + debug_tools_test::hex(address));
}

}  // namespace cx
