// The debugger's entry points in the desktop: the nine tools joined to the
// session, the "Tools" menu, the halt bar over the game picture, opening a
// tool by name and releasing the tools' textures at shutdown. All of it runs
// on the interface thread, except the symbol-file dialog's completion.
#pragma once

#include <SDL3/SDL_dialog.h>

#include <cstdint>
#include <functional>
#include <string>

namespace cx {

class App;
class CheatManager;
class DebugSession;
struct OpObject;
struct OpRenderOptions;

// What the memory viewer hands on to its bitmap mode.
struct BitmapUiContext {
    std::function<void(const OpObject &object, const OpRenderOptions &options)> openObject;
    std::string exportDir;
};

// What the symbols window may ask of the application.
struct SymbolsUiContext {
    std::function<std::string()> contentPath;
    std::function<void()> pickFile;
    std::function<void(int target, uint32_t address)> showCpu;
    std::function<void(uint32_t address)> showMemory;
};

// Adds the tool modules to the application's session, running their set-up.
// The application has already called DebugSession::registerPlaceholderTools,
// which lists kTools in menu order; each set-up then fills its tool's entry
// in place with its hooks, so the menu keeps kTools' order whatever the
// order of the modules here.
void addDebugTools(App &app);
// Every frame: the tools' draw hooks.
void drawDebugWindows(App &app);
// The menu bar's "Tools" menu.
void drawToolsMenu(App &app);
// The halt bar's window name.
constexpr const char *kHaltBarWindow = "##debug_halt_bar";
// "68000 at $802000", with the nearest symbol when symbols are loaded.
std::string debugHaltText(DebugSession &session);
// The halt bar at (x + 10, y + 10) while a halt is shown; (x, y) is the top
// left corner of the area below the menu bar.
void drawDebugOverlay(App &app, float x, float y);
void shutdownDebugTools();
// The symbol-file dialog's completion: hands the first path on, and does
// nothing for a cancelled or failed dialog. May run on any thread.
void SDLCALL symbolFilePicked(void *user, const char *const *files, int filter);

}  // namespace cx
