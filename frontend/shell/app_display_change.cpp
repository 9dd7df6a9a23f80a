// The display pacing's resets when the display changes under the window
// (another mode, another monitor) or the window enters or leaves full
// screen: the present nap's cached display period (kept for full screen),
// the match-display lock's stable count, the late latch's display-grid
// estimate and period, and the inline step grid's period. The display pacing
// keeps no such state in this build yet, so there is nothing to reset.
#include "shell/app.h"

namespace cx {

void App::displayChanged(bool) {}

}  // namespace cx
