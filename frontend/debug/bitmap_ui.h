// The memory window's bitmap mode: controls that choose a range, a row
// width, a depth, a palette and a colour reading, the width guess, PNG
// export, the hand-over to the Object list, and the picture itself, zoomed
// with one texel per console pixel. Interface thread only; one per process.
#pragma once

#include "debug/debug_ui.h"

#include <cstdint>
#include <string>

namespace cx {

class BitmapViewModel;
class DebugSession;

// The body for one frame, inside the memory window's own window.
void drawBitmap(DebugSession &session, const BitmapUiContext &context);
// Points the viewer at the address, its range running to its region's end.
void showBitmapAt(DebugSession &session, uint32_t address);
// Frees the picture's texture and forgets the rendered results (the
// settings and texts stay).
void releaseBitmap();

namespace bitmap_test {
BitmapViewModel &model();
// The window's text fields and its status line.
char *addressField();
char *paletteField();
char *exportField();
std::string &status();
int &zoom();
}  // namespace bitmap_test

}  // namespace cx
