// The multi-viewport decision: the user's choice before the window system,
// the window system before full screen, exact driver names, and the
// explanation texts.
#include "desktop/viewports.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cx::viewports::Why;

// The cases show the order of the checks: a user's "off" wins even on Wayland in full screen, a
// driver with no window system wins over full screen, and Wayland wins over full screen; only when
// none applies is the decision allowed.
TEST(ViewportsDecision, FirstApplyingReasonWins)
{
    struct Case {
        bool enabled;
        const char *driver;
        bool fullscreen;
        Why why;
    };
    // For example {true, "offscreen", true} gives NoWindowSystem, not Fullscreen, while "Wayland"
    // and "Dummy" with capitals match no rule and give None.
    const Case cases[] = {
        {false, "wayland", true, Why::UserOff},
        {false, "x11", false, Why::UserOff},
        {true, nullptr, false, Why::NoWindowSystem},
        {true, "", false, Why::NoWindowSystem},
        {true, "dummy", false, Why::NoWindowSystem},
        {true, "offscreen", true, Why::NoWindowSystem},
        {true, "evdev", false, Why::NoWindowSystem},
        {true, "wayland", true, Why::Wayland},
        {true, "wayland", false, Why::Wayland},
        {true, "Wayland", false, Why::None},
        {true, "x11", false, Why::None},
        {true, "windows", false, Why::None},
        {true, "windows", true, Why::Fullscreen},
        {true, "x11", true, Why::Fullscreen},
        {true, "Dummy", false, Why::None},
    };
    for (const Case &c : cases) {
        const cx::viewports::Decision d = cx::viewports::decide(c.enabled, c.driver, c.fullscreen);
        // Builds a label such as "x11 on full" so that a failure names its case; a null driver is
        // printed as "(null)".
        const std::string what = std::string(c.driver ? c.driver : "(null)") + (c.enabled ? " on" : " off") +
                                 (c.fullscreen ? " full" : "");
        EXPECT_EQ(d.why, c.why) << what;
        // allowed must be true exactly when no reason applies, so the two fields of a Decision
        // never disagree.
        EXPECT_EQ(d.allowed, c.why == Why::None) << what;
    }
}

// driverIsDummy counts a null or empty name as dummy, while driverIsWayland rejects null; both
// compare case and trailing spaces exactly.
TEST(ViewportsDecision, DriverNamesCompareExactly)
{
    EXPECT_TRUE(cx::viewports::driverIsWayland("wayland"));
    EXPECT_FALSE(cx::viewports::driverIsWayland("Wayland"));
    EXPECT_FALSE(cx::viewports::driverIsWayland(nullptr));
    EXPECT_FALSE(cx::viewports::driverIsWayland("wayland "));
    EXPECT_TRUE(cx::viewports::driverIsDummy(nullptr));
    EXPECT_TRUE(cx::viewports::driverIsDummy(""));
    EXPECT_FALSE(cx::viewports::driverIsDummy("x11"));
    EXPECT_TRUE(cx::viewports::defaultEnabled());
}

// Only the three refusals the user did not choose carry a text.
TEST(ViewportsDecision, ExplanationsAreConstantTexts)
{
    EXPECT_STREQ(cx::viewports::explain(Why::Wayland),
                 "Not available on Wayland: a program cannot position its own extra windows there, so they stay "
                 "inside the main window. Starting with SDL_VIDEODRIVER=x11 (XWayland) turns this on.");
    EXPECT_STREQ(cx::viewports::explain(Why::Fullscreen), "Windows stay inside the main window while it is fullscreen.");
    EXPECT_STREQ(cx::viewports::explain(Why::NoWindowSystem), "There is no window system to make extra windows with.");
    EXPECT_STREQ(cx::viewports::explain(Why::None), "");
    EXPECT_STREQ(cx::viewports::explain(Why::UserOff), "");
    // A value outside the listed reasons still returns the empty text.
    EXPECT_STREQ(cx::viewports::explain((Why)99), "");
}

}  // namespace
