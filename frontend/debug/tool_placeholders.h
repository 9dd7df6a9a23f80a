// What the placeholder tool modules report to the program's own tests: each
// call by name (with its address arguments in hex), and the last contexts
// they were handed. Nothing is reported while no listener is set.
#pragma once

#include "debug/debug_ui.h"

#include <SDL3/SDL_video.h>

#include <cstdint>
#include <functional>
#include <string>

namespace cx {
namespace debug_tools_test {

extern std::function<void(const std::string &call)> listener;
extern BitmapUiContext lastBitmap;
extern CheatManager *lastCheats;
extern SymbolsUiContext lastSymbols;
extern std::function<SDL_Window *()> lastWindowGetter;

void note(const std::string &call);
// "$802000"
std::string hex(uint32_t value);
// Forgets the listener and the contexts.
void reset();

}  // namespace debug_tools_test
}  // namespace cx
