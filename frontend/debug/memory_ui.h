// The Memory window and the Palette window behind it: the debugger's tools
// "memory" and "clut". Their state and decisions are memory_window.h and
// clut_window.h; this is the registration and the frame.
#pragma once

#include "debug/debug_ui.h"

#include <cstdint>

namespace cx {

class CheatManager;
class DebugSession;

// Registers "memory" and "clut" and the close hook that ends editing and
// the search, and (unless the reason is "reload") closes both windows.
void registerMemoryTools(DebugSession &session);
// Every frame: the Memory window, then the Palette window; cheats may be null.
void drawMemoryTools(DebugSession &session, CheatManager *cheats, const BitmapUiContext &bitmap);
void drawMemoryWindow(DebugSession &session, CheatManager *cheats, const BitmapUiContext &bitmap);
// Opens the window and selects the address when a region holds it.
void showMemoryAt(DebugSession &session, uint32_t address);
// Opens the window in bitmap mode at the address.
void showMemoryBitmapAt(DebugSession &session, uint32_t address);

}  // namespace cx
