// The memory window's bitmap mode. Not in this build yet: releaseBitmap, in
// bitmap_ui.cpp, has nothing to release.
#pragma once

namespace cx {

// Frees the picture's texture and forgets the rendered results.
void releaseBitmap();

}  // namespace cx
