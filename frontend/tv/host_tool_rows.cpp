/*
 * Turns the debug session's toggleable tools into Overlays rows keyed "tool:" plus the tool id,
 * marking each disabled one with a reason.
 */
#include "tv/host_tool_rows.h"

#include "debug/debug_session.h"
#include "tv/host_texts.h"

namespace cx {
namespace tv {

void appendToolRows(const DebugSession &session, std::vector<ToggleRow> &rows)
{
    for (const DebugTool &tool : session.tools) {
        if (!tool.toggle)
            continue;
        ToggleRow row;
        row.key = "tool:" + tool.id;
        row.label = toolRowLabel(tool.label);
        // A tool without an isOpen query shows as off.
        row.on = tool.isOpen ? tool.isOpen() : false;
        row.enabled = session.toolAllowed(tool);
        if (!row.enabled)
            row.note = session.usable() ? kBreakFirstText
                                        : "Debug windows are off (hardcore, the emulation thread, or no game)";
        rows.push_back(std::move(row));
    }
}

}  // namespace tv
}  // namespace cx
