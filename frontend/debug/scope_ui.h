// The Audio scope window, the debugger's tool "scope": the newest two NTSC
// fields of the game's sound as two bands, left and right, each pixel column
// a line from the lowest to the highest sample under it, so that short peaks
// survive the reduction. Its data is scope.h's ring, filled by the tap this
// module installs on the core host. Interface thread only; one window per
// process.
#pragma once

#include "debug/scope.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class CoreHost;
class DebugSession;

// Frames drawn: two NTSC fields at 48 kHz.
constexpr size_t kScopeFrames = 1600;
// The traces' colours, left and right.
constexpr ImU32 kScopeLeftColour = IM_COL32(0x4C, 0xD0, 0x7A, 0xFF);
constexpr ImU32 kScopeRightColour = IM_COL32(0xF2, 0xA5, 0x3A, 0xFF);

struct ScopeWindowState {
    DebugSession *session = nullptr; // the one scopeToolInit was given
    bool open = false;
    bool frozen = false;            // holds the picture
    std::vector<int16_t> picture;   // the frames drawn, interleaved
    size_t frames = 0;              // frames in the picture
    std::vector<ScopeColumn> columns; // reused for each band
    // The bands as the last frame drew them: corners, left then right.
    ImVec2 leftMin, leftMax, rightMin, rightMax;
};

ScopeWindowState &scopeWindow();

// Registers "scope" with its kTools label and its close hook, and
// installs the ring's tap as the core host's audio tap (the tap keeps no
// pointer to anything but the ring). The session is the one scopeToolDraw
// uses.
void scopeToolInit(DebugSession &session, CoreHost &host);
// Every frame: the ring's tap follows the window (an opened window starts
// from an empty ring), and the window is drawn while it is open.
void scopeToolDraw();
// "closed", "no core" and "hardcore" close the window and empty the ring.
void scopeOnClose(const std::string &reason);

// One band between min and max: its background and centre line, then, for
// frames, the channel's trace in the colour, one column per pixel.
void scopeDrawBand(ImDrawList *list, ImVec2 min, ImVec2 max, const int16_t *frames, size_t count, int channel,
                   ImU32 colour, std::vector<ScopeColumn> &columns);

}  // namespace cx
