// The display pacing's resets when the display changes under the window
// (another mode, another monitor) or the window enters or leaves full
// screen: the present nap's cached display period (kept for full screen),
// the match-display lock's stable count, the late latch's display-grid
// estimate and period, and the inline step grid's period.
#include "shell/app.h"

namespace cx {

void App::displayChanged(bool keepNapPeriod)
{
    if (!keepNapPeriod)
        napPeriodValid = false;
    displayLock.clearStable();
    lateLatch.clearEstimate();
    if (window)
        latchUpdatePeriod();
    inlineGrid.restartTurns();
}

}  // namespace cx
