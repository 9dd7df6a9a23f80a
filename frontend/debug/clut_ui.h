// The Palette window: TOM's colour table as a 16 x 16 grid of swatches, read
// as CRY or RGB16, with a colour picker and a raw field for the selected
// entry. Drawn right after the Memory window; its state is clut_window.h.
#pragma once

namespace cx {

class DebugSession;

void drawClutWindow(DebugSession &session);

}  // namespace cx
