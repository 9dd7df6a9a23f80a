// The Memory window and the Palette window behind it: the debugger's tools
// "memory" and "clut". Not in this build yet: the placeholders in
// memory_ui.cpp register and draw nothing.
#pragma once

#include "debug/debug_ui.h"

#include <cstdint>

namespace cx {

class CheatManager;
class DebugSession;

void registerMemoryTools(DebugSession &session);
// Every frame; cheats may be null.
void drawMemoryTools(DebugSession &session, CheatManager *cheats, const BitmapUiContext &bitmap);
// Opens the window at the address.
void showMemoryAt(DebugSession &session, uint32_t address);
// Opens the window in bitmap mode at the address.
void showMemoryBitmapAt(DebugSession &session, uint32_t address);

}  // namespace cx
