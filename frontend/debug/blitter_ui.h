// The Blitter log window, the debugger's tool "blitter": while it is open
// the core logs every blit launch, and the window lists them with their
// command and channels in words (blitter_log.h) and shows the selected
// launch's thirteen words. Interface thread only; one window per process.
#pragma once

#include "debug/blitter_log.h"

#include <cstdint>
#include <string>

namespace cx {

class DebugSession;

struct BlitterWindowState {
    DebugSession *session = nullptr; // the one blitterToolInit was given
    bool open = false;
    // The window switched the core's launch log on (and has not switched it
    // off since).
    bool logOn = false;
    uint32_t slot = 0; // the blitter-log view slot, 0 for none
    BlitLog log;
    // The selected launch as an index among all records ever appended; -1
    // for none.
    int64_t selected = -1;
    // The widest text of each table column over the listed launches, in
    // pixels at fontSize, and how many launches ever appended were measured.
    float columnWidths[7] = {};
    float fontSize = 0.0f;
    uint64_t measured = 0;
};

BlitterWindowState &blitterWindow();

// Registers "blitter" with its kTools label and its close hook;
// the session is the one blitterToolDraw uses.
void blitterToolInit(DebugSession &session);
// Every frame: switches the core's log on or off to match the window, feeds
// the list from its slot, and draws the window while it is open.
void blitterToolDraw();

// What the close hook does: every reason empties the list and the launch
// wanted; "reload" keeps the window open (the next draw switches the new
// core's log on), the others close it.
void blitterOnClose(BlitterWindowState &w, const std::string &reason);
// The log switched to match the window and the list fed from the slot,
// without drawing.
void blitterSync(BlitterWindowState &w, DebugSession &session);

}  // namespace cx
