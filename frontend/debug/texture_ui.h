// The Textures window: the debugger's tool "textures", which browses the
// loaded title's texture dump, writes pack art from a dump preview or a
// picked PNG, checks the pack file by file as the core will read it,
// switches dumping and replacement and reloads the pack into the running
// game. What it reads and writes is texture_pack.h's; this is the window.
#pragma once

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_video.h>

#include <cstdint>
#include <functional>
#include <string>

namespace cx {

class CoreHost;
class DebugSession;
struct Paths;

// Registers "textures" and the close hook that forgets the dump, the check
// and the thumbnails (and, unless the reason is "reload", closes the window).
void textureToolInit(DebugSession &session, CoreHost &host, Paths &paths, std::function<SDL_Window *()> window);
// Every frame.
void textureToolDraw();
// Frees the thumbnails' textures.
void textureToolShutdown();

// What the program's own tests replace and look at.
namespace texture_test {

using OpenDialog = std::function<void(SDL_DialogFileCallback done, void *user, SDL_Window *window,
                                      const SDL_DialogFileFilter *filters, int count)>;
// Null restores SDL_ShowOpenFileDialog.
void setDialog(OpenDialog dialog);
// The title's CRC and name as the job on the emulation thread reads them;
// null restores the core's.
void setTitleReader(std::function<std::pair<uint32_t, std::string>()> reader);

bool open();
void setOpen(bool open);
// Selects the tab in the next frame: 0 "Dump", 1 "Pack".
void showTab(int tab);
// The last line the window showed about an action ("Saved art for ...").
std::string message();
size_t thumbnails();
// The window the open-file dialog is shown over, as the getter answers now;
// null without a getter.
SDL_Window *window();
std::string dumpDir();
std::string packDir();
// Closes the window, frees the thumbnails and forgets the dialog and title
// reader.
void reset();

}  // namespace texture_test

}  // namespace cx
