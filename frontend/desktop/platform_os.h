// The per-system half of the platform layer, cx::platform::os: one function
// per service the system-neutral facade (platform.h) needs. This build has
// the Linux back end (platform_linux.cpp). Only the facade calls these.
#pragma once

#include "desktop/commands_menu.h"

#include <string>
#include <vector>

struct SDL_Window;

namespace cx {
namespace platform {
namespace os {

// Sockets whose peer has gone must fail with EPIPE, not end the process.
void initNetworking();
// Set-up before the first window.
void beforeWindow();
void windowCreated(SDL_Window *window);
// The title bar's colour scheme; nothing where the desktop draws it.
void setDarkChrome(bool dark);
// True when a native menu bar was installed.
bool installMenus();
void renderMenus(const MenuBar &bar, const std::vector<MenuItem> &dock);
bool displayAsleep(SDL_Window *window);
void noteRecent(const std::string &path);
void clearRecents();
// A game runs (not paused) or not.
void setActivity(bool running);
// Asks the file manager to show the file selected; false when none answered.
bool revealFile(const std::string &path);
// The file manager's name as menu labels use it.
const char *fileManagerName();
// Prints the native menus and returns the exit code.
int dumpMenus();
void shutdown();

// The address SDL_OpenURL opens a folder with: "file://", the absolute path
// with every byte outside A-Z, a-z, 0-9 and "-._~/" percent-encoded, and a
// final "/". Empty for an empty path.
std::string folderUrl(const std::string &path);
// The file's address for the file manager: "file://" and the absolute path,
// encoded the same way, without a final "/". Empty for an empty path.
std::string fileUri(const std::string &path);

}  // namespace os
}  // namespace platform
}  // namespace cx
