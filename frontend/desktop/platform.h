// Operating-system services the program entry and start-up call: launcher
// arguments, networking set-up, the display's sleep state and the relaunch on
// Mesa's software OpenGL when graphics fail to start.
#pragma once

#include <string>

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

// Flushes every output stream and ends the process with code at once,
// without destructors or library unloading.
[[noreturn]] void exitWithoutUnloadingGL(int code);

}  // namespace cx
