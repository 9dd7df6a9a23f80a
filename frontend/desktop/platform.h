// The platform layer: one set of operating-system services whatever the
// system, for the program entry and start-up (launcher arguments, networking,
// the display's sleep state, the relaunch on Mesa's software OpenGL when
// graphics fail to start) and for the desktop (window chrome, screensaver,
// recent documents, the file manager, the tray and native menus). The
// facade keeps the state that decides when menus and tray are rebuilt; the
// back end (platform_os.h) does the system's own work. UI thread only.
#pragma once

#include "desktop/commands_menu.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace cx {
namespace platform {

// How many arguments at argv[index] an operating-system launcher added: 1 for
// "-psn_..."; for the Cocoa defaults switches 2 when a value follows, else 1;
// 0 for anything else and for an index outside the vector.
int ignorableLauncherArgs(int argc, const char *const *argv, int index);

// Prints the native menus and checks them; returns the exit code. There is
// no native menu bar here: prints the SKIP line and returns 77.
int dumpNativeMenu();

// A write to a socket whose peer has gone (link cable, voice, GDB) must fail
// with EPIPE instead of ending the process: ignores SIGPIPE.
void initNetworking();

// Set-up before the first window; nothing is needed on this platform.
void beforeWindow();

// True when the display showing the window is asleep; this platform does not
// say, so always false.
bool displayAsleep(SDL_Window *window);

// What the facade calls of the system: the back end and SDL's screensaver
// and address calls. Tests put stand-ins here.
struct Services {
    void (*windowCreated)(SDL_Window *window);
    void (*setDarkChrome)(bool dark);
    bool (*installMenus)();
    void (*renderMenus)(const MenuBar &bar, const std::vector<MenuItem> &dock);
    void (*setActivity)(bool running);
    void (*shutdown)();
    void (*noteRecent)(const std::string &path);
    void (*clearRecents)();
    bool (*revealFile)(const std::string &path);
    const char *(*fileManagerName)();
    // SDL_EnableScreenSaver or SDL_DisableScreenSaver.
    void (*screenSaver)(bool enabled);
    // SDL_OpenURL.
    bool (*openUrl)(const char *url);
};
const Services &systemServices();
// Replaces the services (null: the system's) and forgets everything the
// facade knew: applied state, native menu, screensaver and running values.
void setServices(const Services *services);

// The main window exists: screensaver allowed, the back end told, native
// menus installed, and the known state rendered again.
void windowCreated(SDL_Window *window);
void setDarkChrome(bool dark);
// Tray gone, back end shut down; nothing renders until a new state comes.
void shutdown();
// A native menu bar is installed (never on this system).
bool nativeMenuActive();
bool trayActive();
// Switches the tray; false when it could not be switched on. A tray switched
// on while a state is known gets its menu at once.
bool setTray(bool on, SDL_Window *window);
// The screensaver is kept off exactly while running and keepAwake; only
// changes reach SDL and the back end.
void setGameRunning(bool running, bool keepAwake);
// Adds an opened file to the system's recent-documents list.
void noteRecent(const std::string &path);
void clearRecents();
// Opens the folder in the file manager; nothing for an empty path, a line
// on standard error when it fails.
void openFolder(const std::string &path);
// Shows the file in the file manager, else opens its folder; nothing for an
// empty path.
void revealFile(const std::string &path);
// Opens a web address with the system's handler; false when none took it.
bool openUrl(const char *url);
const char *fileManagerName();
// Applies a menu state: an equal one renders nothing.
void updateState(const MenuState &state);
// Renders the native menus and the tray from the applied state.
void renderAll();

}  // namespace platform

// Runs the program again on Mesa's software renderer with the same arguments
// followed by "--data-dir" and dataDir, waits for it and stores its exit code
// (1 when it ended by a signal) in exitCode. False without relaunching when
// this process already is such a retry or already runs on software, or when
// the copy cannot start.
bool retrySoftwareOpenGL(int argc, const char *const *argv, const std::string &dataDir, int &exitCode);
// retrySoftwareOpenGL with the executable to start given.
bool retrySoftwareOpenGLWith(const std::string &executable, int argc, const char *const *argv,
                             const std::string &dataDir, int &exitCode);

// No OpenGL library is placed beside the executable here, so shutdown always
// tears down normally: false.
bool usingBundledSoftwareGL();

// This process is the copy that retrySoftwareOpenGL started: its marker is
// in the environment, even with an empty value (software_gl.cpp).
bool softwareGLChild();

// Flushes every output stream and ends the process with code at once,
// without destructors or library unloading.
[[noreturn]] void exitWithoutUnloadingGL(int code);

}  // namespace cx
