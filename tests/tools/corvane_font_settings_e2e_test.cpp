// The Font section of the Settings window in the program's own screenshots on
// a real X display (Xvfb with Mesa's software OpenGL): the Interface tab
// opened by --show-window, drawn with the pixel font and with the system face,
// and the orange warning line of a custom font file that is missing.
#include "tests/support/sanitizer_pass.h"
#include "tests/support/screenshot.h"
#include "tests/tools/font_run_test.h"
#include "tests/tools/tool_run.h"

#include "fonts/fonts.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// The Settings window's place: the layout file puts it there, in a main
// window large enough for the Interface tab down to the Font section's
// preview box (and small enough for the screenshot reader's 1M pixels).
constexpr uint32_t kFontSettingsLeft = 10, kFontSettingsTop = 30;
constexpr uint32_t kFontSettingsWidth = 1060, kFontSettingsHeight = 860;

class CorvaneFontSettings : public FontDisplayRunTest
{
protected:
    // The Interface tab of the Settings window at frame 120, with the font
    // settings lines and options given.
    void Shoot(const std::string &name, const std::string &fontLines, std::vector<std::string> extra,
               Screenshot &shot)
    {
        const std::string data = Path(name);
        std::filesystem::create_directories(data);
        WriteFile(data + "/config.ini", "ui.home_library=0\nwindow.w=1100\nwindow.h=940\n" + fontLines);
        WriteFile(data + "/imgui.ini", "[Window][Settings]\nPos=" + std::to_string(kFontSettingsLeft) + "," +
                                           std::to_string(kFontSettingsTop) + "\nSize=" +
                                           std::to_string(kFontSettingsWidth) + "," +
                                           std::to_string(kFontSettingsHeight) + "\nCollapsed=0\n\n");
        const std::string png = Path(name + ".png");
        std::vector<std::string> args = {"--data-dir",    data,
                                         "--screenshot",  png,
                                         "--show-window", "settings-interface",
                                         "--screenshot-frame", "120"};
        args.insert(args.end(), extra.begin(), extra.end());
        const toolrun::Output run = toolrun::Run(testpaths::kCorvaneExe, args);
        ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.ErrText();
        ASSERT_TRUE(ReadScreenshot(png, shot)) << name << "\n" << run.ErrText();
        ASSERT_GE(shot.width, kFontSettingsLeft + kFontSettingsWidth) << name;
        ASSERT_GE(shot.height, kFontSettingsTop + kFontSettingsHeight) << name;
    }
};

// Pixels of the Settings window's area that differ between two screenshots.
size_t FontSettingsDiffer(const Screenshot &a, const Screenshot &b)
{
    return DifferingPixels(a, b,
                           {kFontSettingsLeft, kFontSettingsTop, kFontSettingsLeft + kFontSettingsWidth,
                            kFontSettingsTop + kFontSettingsHeight});
}

// Pixels of the window's area in the warning line's orange.
size_t FontSettingsOrange(const Screenshot &shot)
{
    size_t n = 0;
    for (uint32_t y = kFontSettingsTop; y < kFontSettingsTop + kFontSettingsHeight; ++y)
        for (uint32_t x = kFontSettingsLeft; x < kFontSettingsLeft + kFontSettingsWidth; ++x)
            n += NearRgb(shot.At(x, y), 255, 140, 89, 3);
    return n;
}

// The sanitizer pass draws the tab with the unreadable file only (see
// tests/support/sanitizer_pass.h): the pixel font's tab is drawn there too,
// and the system face's only changes the data the same code draws with
// (CorvaneFont's runs load that face).
TEST_F(CorvaneFontSettings, TheInterfaceTabDrawsTheFontSectionInTheChosenFace)
{
    Screenshot retro, system, missing;
    Shoot("missing", "", {"--font", "custom:missing.ttf"}, missing);
    ASSERT_FALSE(HasFailure());
    // The missing file's warning in orange.
    EXPECT_GT(FontSettingsOrange(missing), 30u);
    if (!sanpass::RunsRepeats())
        return;
    Shoot("retro", "ui.font.family=retro\n", {}, retro);
    Shoot("system", "ui.font.family=system\n", {}, system);
    ASSERT_FALSE(HasFailure());

    // The window is drawn: its lower half, where the Font section stands,
    // is not one colour.
    const size_t lowerColours = retro.Colours(kFontSettingsTop + kFontSettingsHeight / 2,
                                              kFontSettingsTop + kFontSettingsHeight);
    EXPECT_GE(lowerColours, 3u);
    // Another face draws the whole tab, the preview box included, otherwise.
    EXPECT_GT(FontSettingsDiffer(retro, system), 2000u);
    // No orange without the warning.
    EXPECT_EQ(FontSettingsOrange(retro), 0u);
    EXPECT_EQ(FontSettingsOrange(system), 0u);
}

}  // namespace
