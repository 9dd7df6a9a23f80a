// The Overlays screen's rows of the debugger tools: one toggle per
// registered tool that can be toggled, with why it cannot be right now.
#pragma once

#include "tv/host.h"

#include <vector>

namespace cx {

class DebugSession;

namespace tv {

// Appends "tool:<id>" rows, in registration order, for the tools that have
// a toggle action.
void appendToolRows(const DebugSession &session, std::vector<ToggleRow> &rows);

}  // namespace tv
}  // namespace cx
