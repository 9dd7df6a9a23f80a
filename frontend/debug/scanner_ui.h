// The Cheat scanner window: the debugger's tool "scanner", which searches the
// running game's main RAM for a number and narrows the candidates scan after
// scan without stopping the game. Its state and decisions are
// scanner_window.h; this is the registration and the frame.
#pragma once

namespace cx {

class CheatManager;
class CoreHost;
class DebugSession;

// Registers "scanner" and the close hook that forgets the search and
// (unless the reason is "reload") closes the window.
void registerScannerTool(DebugSession &session);
// Every frame; RAM comes from the session's view slots, not from the host.
void drawScanner(DebugSession &session, CheatManager &cheats, CoreHost &host);

}  // namespace cx
