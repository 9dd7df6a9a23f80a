/*
 * Names the debugger tools for the menu and for --show-window. The lookups all read two fixed
 * tables: toolLabel maps an id to its menu label, and openDebugWindow resolves an alias to a tool
 * id and then to the tool the session registered. debugWindowsHelp builds the help text from the
 * same tables, so the help and the accepted names stay in step.
 */
#include "debug/debug_tool_names.h"

#include "debug/debug_session.h"
#include "debug/memory_ui.h"

#include <cstring>
#include <functional>

namespace cx {

const DebugToolName kTools[9] = {
    {"memory", "Memory viewer..."}, {"clut", "Palette (CLUT)..."}, {"scanner", "Cheat scanner..."},
    {"cpu", "CPU debugger..."},     {"symbols", "Symbols..."},     {"objects", "Object list..."},
    {"blitter", "Blitter log..."},  {"textures", "Textures..."},   {"scope", "Audio scope..."},
};

const DebugWindowAlias kDebugWindowAliases[2] = {
    {"bitmap", "memory", [](DebugSession &session) { showMemoryBitmapAt(session, 0); }},
    {"palette", "clut", nullptr},
};

const char kAllToolsWindow[] = "tools";

const char *toolLabel(const std::string &id)
{
    for (const DebugToolName &tool : kTools)
        if (id == tool.id)
            return tool.label;
    // An unknown id gives an empty label rather than null, so callers can use the result as text
    // directly.
    return "";
}

bool openDebugWindow(DebugSession &session, const std::string &name)
{
    std::string id = name;
    // An alias with its own open function handles the name by itself; one without only swaps the
    // name for its tool's id, so "palette" becomes "clut".
    for (const DebugWindowAlias &alias : kDebugWindowAliases) {
        if (name != alias.name)
            continue;
        if (alias.open) {
            alias.open(session);
            return true;
        }
        id = alias.tool;
    }
    const DebugTool *tool = session.findTool(id);
    // A name that matches neither an alias nor a registered tool, or a placeholder tool with no
    // toggle yet, is reported as unknown.
    if (!tool || !tool->toggle)
        return false;
    // A window that is already open is left open, because --show-window only opens and calling
    // toggle would close it.
    if (tool->isOpen && tool->isOpen())
        return true;
    // A copy: the toggle may register tools.
    const std::function<void()> toggle = tool->toggle;
    toggle();
    return true;
}

std::string debugWindowsHelp()
{
    std::string text;
    for (const DebugToolName &tool : kTools) {
        text += tool.id;
        text += "|";
        // Aliases follow their tool's id, so the help reads "memory|bitmap|clut|palette|..." with
        // "tools" last.
        for (const DebugWindowAlias &alias : kDebugWindowAliases)
            if (strcmp(alias.tool, tool.id) == 0)
                text += std::string(alias.name) + "|";
    }
    return text + kAllToolsWindow;
}

}  // namespace cx
