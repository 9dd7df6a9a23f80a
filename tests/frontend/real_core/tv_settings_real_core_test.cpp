// The TV settings catalogue over the real core's option table: every shown
// option becomes a row in its category's group (the core gives every option
// a category, so there is no "General" group), and a TV script steps the
// first Video row, the blitter, from the pad.
#include "shell/app.h"
#include "tv/app_host.h"

#include "tests/frontend/real_core/real_core_app_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the TV host's settings rows against the real core's probed options. The first test keeps
// only rows keyed "core:...". It checks their count against the core host's visible option count,
// checks that each row has a non-empty category group, and checks that the blitter is the first
// core:video row. It then sets the blitter by choice index and reads it back both as a row and as
// the core's option value. The second test throws away the fixture's app and starts a fresh one
// with a script file. It re-probes the core's options with stderr muted and expects the script run
// to exit with 0, showing stderr on failure.
class TvSettingsRealCore : public ProbedRealCoreAppTest
{
};

TEST_F(TvSettingsRealCore, CoreOptionsArriveInTheirCategoryGroups)
{
    const std::vector<cx::tv::SettingRow> rows = owned->tvHost->settingRows();
    size_t coreRows = 0;
    const cx::tv::SettingRow *blitter = nullptr;
    const cx::tv::SettingRow *firstVideo = nullptr;
    for (const cx::tv::SettingRow &r : rows) {
        // rfind with position 0 is a prefix test, so rows whose key does not start with "core:"
        // are skipped.
        if (r.key.rfind("core:", 0) != 0)
            continue;
        coreRows++;
        EXPECT_EQ(r.groupKey.rfind("core:", 0), 0u) << r.key;
        // A group key of exactly "core:" would mean the option came with an empty category.
        EXPECT_NE(r.groupKey, "core:") << r.key << " has no category";
        // Keeps the first core:video row in the order settingRows returns them.
        if (r.groupKey == "core:video" && !firstVideo)
            firstVideo = &r;
        if (r.key == "core:corvane_usefastblitter")
            blitter = &r;
    }
    EXPECT_EQ(coreRows, (size_t)cx::CoreHost::instance().visibleOptionCount());
    ASSERT_NE(blitter, nullptr);
    // Compares pointers, so the blitter must be that very row and not just an equal one.
    EXPECT_EQ(firstVideo, blitter);
    EXPECT_EQ(blitter->label, "Blitter");
    EXPECT_EQ(blitter->choices, (std::vector<std::string>{"Accurate", "Fast"}));
    // Index 0 is the first choice, "Accurate".
    EXPECT_EQ(blitter->index, 0);

    // Index 1 picks "Fast", which the core's option must then hold as "enabled".
    owned->tvHost->setSetting("core:corvane_usefastblitter", 1);
    const std::vector<cx::tv::SettingRow> after = owned->tvHost->settingRows();
    for (const cx::tv::SettingRow &r : after)
        if (r.key == "core:corvane_usefastblitter") {
            EXPECT_EQ(r.index, 1);
        }
    EXPECT_EQ(cx::CoreHost::instance().optionValueFor("corvane_usefastblitter", ""), "enabled");
}

TEST_F(TvSettingsRealCore, AScriptStepsTheBlitterFromThePad)
{
    // The fixture's app is shut down and the host unwired so that a new app can start with the
    // script.
    owned->shutdown();
    owned.reset();
    unwireRealCoreHost();

    std::filesystem::create_directories(Path("run"));
    // Each line is a frame number and a command. The expect lines require the core:video group by
    // frame 200, focus on Blitter by 250 after one dpright tap, and the option enabled by 300
    // after a second tap.
    WriteFile(Path("script.txt"), "0 settings-group core:video\n"
                                  "0 key tap ctrl+shift+t\n"
                                  "50 pad tap rightshoulder\n"
                                  "100 pad tap rightshoulder\n"
                                  "150 pad tap rightshoulder\n"
                                  "200 expect tv-group=core:video\n"
                                  "200 pad tap dpright\n"
                                  "250 expect tv-focus=Blitter\n"
                                  "250 pad tap dpright\n"
                                  "300 expect core-option=corvane_usefastblitter:enabled\n");
    owned = std::make_unique<cx::App>();
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(*owned, Path("run"), Path("script.txt")));
    // Clears the option definitions and probes again so the table is built afresh for the new app,
    // and throws away what the probe prints.
    testing::internal::CaptureStderr();
    cx::CoreHost::instance().defs.clear();
    cx::CoreHost::instance().probeOptions();
    testing::internal::GetCapturedStderr();
    cx::CliArgs args;
    args.tvTestScript = Path("script.txt");
    args.frames = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Output from the run is captured, and stderr is kept only for the failure message.
    const int code = owned->runTvScript(args);
    const std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << err;
}

}  // namespace
