// The busy screen shown while a call to the emulation thread is slow: eight
// square dots on a circle, one of them lit, the light moving on ten times a
// second. It is drawn with scissored clears only (no shader, no vertex data),
// so it works whatever state the interface's renderer left behind.
#pragma once

#include "video/gl_context.h"

namespace cx {

// Where the dots go in a framebuffer of the given size, in OpenGL window
// coordinates (origin at the lower left).
struct BusyLayout {
    int dotSize = 0;
    int radius = 0;
    int offset = 0;  // added to both coordinates of each dot's corner
    int centreX = 0;
    int centreY = 0;
    int lit = 0;     // the lit dot, 0 to 7
    int dotX[8] = {};
    int dotY[8] = {}; // lower-left corner of each dot
};

// The layout after the slow call has lasted the given seconds (a time that
// is not a finite number of at least 0 counts as 0).
BusyLayout busyLayout(int width, int height, double seconds);

// Draws the busy screen into the default framebuffer of the given size in
// pixels and puts back the OpenGL state it touched. Without bindFramebuffer
// the framebuffer is neither switched nor restored; without getFloatv the
// clear colour put back is (0, 0, 0, 1). Nothing for a size below 1.
void drawBusyScreen(int width, int height, double seconds, gl::BindFramebufferFn bindFramebuffer,
                    gl::GetFloatvFn getFloatv);

}  // namespace cx
