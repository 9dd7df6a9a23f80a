// The theme editor in the windowed application on a real X display (Xvfb
// with Mesa's software OpenGL): "--show-window theme-editor" opens it in the
// first frame, the program's own --screenshot shows it, and with
// "--theme light" its working copy starts from the light base.
#include "desktop/theme.h"
#include "desktop/theme_ui.h"
#include "shell/app.h"

#include "tests/frontend/shell/windowed_app_fixture.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// The colour of a pixel as one number.
uint32_t ThemeShotRgb(const Screenshot &shot, uint32_t x, uint32_t y)
{
    const uint8_t *p = shot.At(x, y);
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

class ThemeEditorWindow : public WindowedAppTest
{
protected:
    void SetUp() override
    {
        WindowedAppTest::SetUp();
        cx::theme_ui::resetForTests();
    }
    void TearDown() override
    {
        cx::theme_ui::resetForTests();
        cx::theme::setMode(cx::theme::System);
        WindowedAppTest::TearDown();
    }

    // A windowed run without content on its own data folder that ends with
    // a screenshot after a few turns; false when the run or the picture
    // failed.
    bool Shot(const std::string &name, const std::string &showWindow, const std::string &themeChoice,
              Screenshot &shot, cx::App &app)
    {
        cx::CliArgs args;
        args.dataDir = Path("data-" + name);
        args.screenshot = Path(name + ".png");
        args.screenshotFrame = 5;
        args.showWindow = showWindow;
        args.theme = themeChoice;
        testing::internal::CaptureStderr();
        const int code = app.run(args);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0) << err;
        return code == 0 && ReadScreenshot(args.screenshot, shot);
    }
};

TEST_F(ThemeEditorWindow, ShowWindowOpensTheEditorOverTheEmptyWindow)
{
    Screenshot plain;
    Screenshot edited;
    {
        cx::App app;
        ASSERT_TRUE(Shot("plain", "", "", plain, app));
        EXPECT_FALSE(app.showThemeEditor);
    }
    resetHost();
    {
        cx::App app;
        ASSERT_TRUE(Shot("editor", "theme-editor", "", edited, app));
        EXPECT_TRUE(app.showThemeEditor);
    }
    ASSERT_EQ(plain.width, edited.width);
    ASSERT_EQ(plain.height, edited.height);
    // The middle of the window, where the editor is centred.
    const uint32_t x0 = edited.width / 2 - edited.width / 6, x1 = edited.width / 2 + edited.width / 6;
    const uint32_t y0 = edited.height / 2 - edited.height / 4, y1 = edited.height / 2 + edited.height / 4;
    std::set<uint32_t> colours;
    size_t differing = 0, total = 0;
    for (uint32_t y = y0; y < y1; y += 2)
        for (uint32_t x = x0; x < x1; x += 2) {
            colours.insert(ThemeShotRgb(edited, x, y));
            differing += ThemeShotRgb(edited, x, y) != ThemeShotRgb(plain, x, y);
            ++total;
        }
    EXPECT_GT(colours.size(), 8u) << "the editor's controls and texts";
    EXPECT_GT(differing, total / 4) << differing << " of " << total;
}

TEST_F(ThemeEditorWindow, WithTheLightThemeTheEditorStartsFromTheLightBase)
{
    for (const char *choice : {"light", "dark"}) {
        SCOPED_TRACE(choice);
        cx::theme_ui::resetForTests();
        resetHost();
        cx::App app;
        Screenshot shot;
        ASSERT_TRUE(Shot(choice, "theme-editor", choice, shot, app));
        const cx::theme::Scheme expected =
            std::string(choice) == "light" ? cx::theme::Scheme::Light : cx::theme::Scheme::Dark;
        EXPECT_EQ(cx::theme_ui::work(), cx::theme::Custom::fromBase(expected, "My theme"));
    }
}

}  // namespace
