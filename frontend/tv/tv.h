// TV mode: the full-screen interface for a gamepad. This header gathers what
// the application holds of it (its on/off state, the host adapter over the
// App and the shell) with the first-use hint and the text scale.
#pragma once

#include "tv/app_host.h"
#include "tv/shell.h"
#include "tv/tv_mode.h"

#include <string>

namespace cx {
namespace tv {

// The one-time hint that tells a gamepad user how to enter TV mode: the
// texts that are not empty, first before second, joined with " or ", with
// the platform shortcut (Ctrl+Shift+T, Cmd+Shift+T on a Mac) added when
// fewer than two are given: "Press F4 or Ctrl+Shift+T for TV mode".
std::string firstUseHint(const std::string &first, const std::string &second, bool mac);
// How much TV body text is enlarged over a base font size for a window
// height: the larger of 1 and (height / 1080 x 30) / base, with a target of
// 30 for a height that is not positive; 1 for a base that is not positive.
// It never shrinks text.
float bodyFontScale(float base, float height);

}  // namespace tv
}  // namespace cx
