// The debugger tools' names in one place: each tool's id and menu label
// (kTools, in menu order), the other names --show-window knows a tool by,
// the name that opens them all, and opening a tool by any of these names.
#pragma once

#include <string>

namespace cx {

class DebugSession;

// The nine tools in menu order, whichever module registers them first.
struct DebugToolName {
    const char *id;
    const char *label;
};
extern const DebugToolName kTools[9];
// The menu label kTools gives the id; empty for an id it does not list.
const char *toolLabel(const std::string &id);

// A tool's other --show-window names, each written after its tool's id in
// the help.
struct DebugWindowAlias {
    const char *name;
    const char *tool;
    // Opens a view of the tool of its own; nullptr: the tool's window.
    void (*open)(DebugSession &session);
};
extern const DebugWindowAlias kDebugWindowAliases[2];
// The --show-window name that opens every tool.
extern const char kAllToolsWindow[];

// Opens a tool for --show-window: a tool's id, or another name of a tool
// ("bitmap" shows the memory viewer in bitmap mode, "palette" is the tool
// "clut"); false for a name no tool with a toggle has.
bool openDebugWindow(DebugSession &session, const std::string &name);
// "memory|bitmap|clut|palette|...|tools" for the help: each tool's id in
// menu order followed by its other names, then kAllToolsWindow.
std::string debugWindowsHelp();

}  // namespace cx
