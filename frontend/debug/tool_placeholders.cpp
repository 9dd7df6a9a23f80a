/*
 * Holds what the placeholder tool modules report to the program's tests: the listener and the last
 * contexts. A mutex serialises note against reset, since a dialog completion may report from
 * another thread.
 */
#include "debug/tool_placeholders.h"

#include <cstdio>
#include <mutex>

namespace cx {
namespace debug_tools_test {

std::function<void(const std::string &call)> listener;
BitmapUiContext lastBitmap;
CheatManager *lastCheats = nullptr;
SymbolsUiContext lastSymbols;
std::function<SDL_Window *()> lastWindowGetter;

namespace {
// The dialog's completion may report from another thread.
std::mutex g_noteMutex;
}  // namespace

// The listener runs while g_noteMutex is held, so reset cannot clear it mid-call.
void note(const std::string &call)
{
    std::lock_guard<std::mutex> lock(g_noteMutex);
    if (listener)
        listener(call);
}

// Values wider than six digits print in full: 0x1234567 gives "$1234567". The 16-byte buffer holds
// any 32-bit value.
std::string hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "$%06X", (unsigned)value);
    return text;
}

void reset()
{
    std::lock_guard<std::mutex> lock(g_noteMutex);
    listener = nullptr;
    lastBitmap = BitmapUiContext();
    lastCheats = nullptr;
    lastSymbols = SymbolsUiContext();
    lastWindowGetter = nullptr;
}

}  // namespace debug_tools_test
}  // namespace cx
