// The TV Settings screen driven the way a user at the sofa drives it: TV
// scripts run headless over the scripted core press the virtual pad's
// shoulder buttons to reach the section and its d-pad and A button to step
// rows, and check the focus and the settings file's values.
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class TvSettingsScript : public CoreHostTest
{
protected:
    void TearDown() override
    {
        cx::g_signalQuit = false;
        CoreHostTest::TearDown();
    }

    // Runs the script headless in a fresh App; 0 when every line passed.
    int Run(const std::string &script, std::string &err)
    {
        std::filesystem::create_directories(Path("data"));
        WriteFile(Path("data") + "/config.ini", "");
        WriteFile(Path("script.txt"), script);
        cx::App app;
        StartHeadlessApp(app, Path("data"), Path("script.txt"));
        cx::CliArgs args;
        args.tvTestScript = Path("script.txt");
        args.frames = 1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = app.runTvScript(args);
        err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        return code;
    }
};

// TV mode on and three shoulder presses from Home: the Settings section.
const char kOpenSettings[] = "0 key tap ctrl+shift+t\n"
                             "50 pad tap rightshoulder\n"
                             "100 pad tap rightshoulder\n"
                             "150 pad tap rightshoulder\n";

TEST_F(TvSettingsScript, ThePictureGroupStepsIntegerScaling)
{
    std::string err;
    const int code = Run(std::string(kOpenSettings) +
                             "200 expect tv-screen=settings\n"
                             "200 expect tv-group=picture\n"
                             "200 expect tv-focus=Picture\n"
                             "250 pad tap dpright\n"
                             "300 expect tv-focus=Integer scaling\n"
                             "300 pad tap dpright\n"
                             "350 expect cfg=video.integer:1\n"
                             "350 pad tap a\n"
                             "400 expect cfg=video.integer:0\n",
                         err);
    EXPECT_EQ(code, 0) << err;
}

TEST_F(TvSettingsScript, ARememberedGroupOpensFirst)
{
    std::string err;
    const int code = Run("0 settings-group neuro\n" + std::string(kOpenSettings) +
                             "200 expect tv-group=neuro\n"
                             "250 pad tap dpright\n"
                             "300 pad tap dpdown\n"
                             "350 pad tap dpdown\n"
                             "400 expect tv-focus=Pause between moves\n"
                             "400 pad tap dpright\n"
                             "450 expect cfg=neuro.force_interval:1.5\n",
                         err);
    EXPECT_EQ(code, 0) << err;
}

TEST_F(TvSettingsScript, AutoShowsItsTwoRowsAfterTheTvModeRow)
{
    std::string err;
    const int code = Run("0 tvsetting auto\n0 settings-group interface\n" + std::string(kOpenSettings) +
                             "200 expect tv-group=interface\n"
                             "250 pad tap dpright\n"
                             "300 pad tap dpdown\n"
                             "350 pad tap dpdown\n"
                             "400 pad tap dpdown\n"
                             "450 expect tv-focus=TV mode\n"
                             "450 pad tap dpdown\n"
                             "500 expect tv-focus=Auto: in fullscreen\n"
                             "500 pad tap dpdown\n"
                             "550 expect tv-focus=Auto: when a controller is used\n",
                         err);
    EXPECT_EQ(code, 0) << err;
}

}  // namespace
