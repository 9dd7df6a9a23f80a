// The CPU debugger window: the debugger's tool "cpu". Its state and the
// decisions taken without drawing are in cpu_window.h.
#pragma once

#include <cstdint>

namespace cx {

class DebugSession;
struct CpuTabState;

void registerCpuTools(DebugSession &session);
// Every frame, open or not.
void drawCpuTools(DebugSession &session);
// Opens the window on the processor's tab (0 68000, 1 GPU, 2 DSP) with the
// listing at the address.
void showCpuAt(DebugSession &session, int target, uint32_t address);
bool cpuWindowOpen();

// The listing of processor target's tab in a child of that height.
void drawDisasm(DebugSession &session, int target, CpuTabState &tab, float height);
// The breakpoint header line and the list in a child of that height.
void drawBreakpoints(DebugSession &session, float height);

}  // namespace cx
