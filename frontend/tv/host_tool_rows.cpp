#include "tv/host_tool_rows.h"

#include "debug/debug_session.h"
#include "tv/host_texts.h"

namespace cx {
namespace tv {

bool toolToggleAllowed(const DebugSession &session, const DebugTool &tool)
{
    return session.usable() && (!tool.needsHalt || session.halted);
}

void appendToolRows(const DebugSession &session, std::vector<ToggleRow> &rows)
{
    for (const DebugTool &tool : session.tools) {
        if (!tool.toggle)
            continue;
        ToggleRow row;
        row.key = "tool:" + tool.id;
        row.label = toolRowLabel(tool.label);
        row.on = tool.isOpen ? tool.isOpen() : false;
        row.enabled = toolToggleAllowed(session, tool);
        if (!row.enabled)
            row.note = session.usable() ? "Break into the game first (F9)"
                                        : "Debug windows are off (hardcore, the emulation thread, or no game)";
        rows.push_back(std::move(row));
    }
}

}  // namespace tv
}  // namespace cx
