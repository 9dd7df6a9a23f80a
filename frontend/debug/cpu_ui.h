// The CPU debugger window: the debugger's tool "cpu". Not in this build
// yet: the placeholders in cpu_ui.cpp register and draw nothing.
#pragma once

#include <cstdint>

namespace cx {

class DebugSession;

void registerCpuTools(DebugSession &session);
// Every frame, open or not.
void drawCpuTools(DebugSession &session);
// Opens the window on the processor's tab (0 68000, 1 GPU, 2 DSP) with the
// listing at the address.
void showCpuAt(DebugSession &session, int target, uint32_t address);

}  // namespace cx
