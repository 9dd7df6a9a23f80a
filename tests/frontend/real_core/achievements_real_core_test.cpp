// Hardcore mode against the real core's options: PAL timing blocks hardcore
// when it is switched on, and the periodic check pauses hardcore while the
// option is set and resumes it silently once it is set back.
#include "achievements/achievements.h"
#include "shell/app.h"

#include "tests/frontend/achievements/ach_hardcore_state.h"
#include "tests/frontend/real_core/real_core_app_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Checked in SetUp before anything else, so a checkout without the shared test data reports a skip
// instead of failing to open the cartridge.
const std::string kHardcoreGame = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";

class AchievementsRealCore : public ProbedRealCoreAppTest
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kHardcoreGame))
            GTEST_SKIP() << "test data missing: " << kHardcoreGame << " (../shared/testdata)";
        ProbedRealCoreAppTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenQuietly(*owned, kHardcoreGame));
        // Signing in while the game loads, hardcore not wanted yet.
        AchSetHardcoreState(*owned, false);
        ach().signingIn = true;
        ach().gameLoading = true;
        // Each hardcore on or off edge is appended in order, so the tests can compare whole
        // sequences such as {true, false, true} and notice any extra or missing edge.
        ach().hardcoreHook = [this](bool on) { edges.push_back(on); };
    }

    cx::Achievements &ach() { return owned->achievements; }
    // Reads rcheevos's own hardcore flag under clientMutex, apart from the app's hardcoreActive(),
    // so the tests can check that the two agree.
    bool RcHardcore()
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        return rc_client_get_hardcore_enabled(ach().client) != 0;
    }
    void SetPal(const char *value) { owned->host.setOptionValue("corvane_pal", value); }
    // One pump that is due for the option check.
    void PumpWithCheck()
    {
        // Moving the last check back one second before now makes this pump treat the option check
        // as due; without it the pump could skip the check and the tests would see nothing change.
        ach().lastSettingsCheck = owned->now() - 1.0;
        testing::internal::CaptureStderr();
        ach().pump();
        testing::internal::GetCapturedStderr();
    }

    std::vector<bool> edges;
};

// The block is a refusal at the moment hardcore is asked for. No edge fires, and the blocked toast
// (kind 2, 8 seconds) is mirrored on stderr.
TEST_F(AchievementsRealCore, PalTimingBlocksHardcore)
{
    SetPal("enabled");
    testing::internal::CaptureStderr();
    ach().setHardcoreWanted(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ach().settingsOk.load());
    EXPECT_EQ(ach().blockedSetting, "corvane_pal = enabled");
    EXPECT_FALSE(ach().hardcoreActive());
    EXPECT_FALSE(RcHardcore());
    // Hardcore never came on, so the hook was never called.
    EXPECT_TRUE(edges.empty());
    ASSERT_FALSE(ach().toasts.empty());
    const cx::AchToast &t = ach().toasts.back();
    EXPECT_EQ(t.title, "Hardcore blocked");
    EXPECT_EQ(t.text, "corvane_pal = enabled is not allowed in hardcore mode. Change it, then restart the game.");
    EXPECT_EQ(t.kind, 2);
    EXPECT_EQ(t.seconds, 8.0);
    EXPECT_NE(err.find("[ra] Hardcore blocked: corvane_pal = enabled is not allowed"), std::string::npos) << err;

    // The block does not lift by itself: after the option is set back, hardcore has to be asked
    // for again, and only then does the single true edge arrive.
    SetPal("disabled");
    testing::internal::CaptureStderr();
    ach().setHardcoreWanted(true);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ach().hardcoreActive());
    EXPECT_TRUE(RcHardcore());
    EXPECT_EQ(ach().toasts.back().title, "Hardcore mode");
    EXPECT_EQ(edges, std::vector<bool>{true});
}

TEST_F(AchievementsRealCore, ThePeriodicCheckPausesHardcoreWhileAnOptionIsDisallowed)
{
    testing::internal::CaptureStderr();
    ach().setHardcoreWanted(true);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(RcHardcore());
    ASSERT_EQ(edges, std::vector<bool>{true});

    SetPal("enabled");
    // The pause notice differs from the blocked one: it has no "restart the game" advice, but it
    // keeps kind 2 and 8 seconds.
    PumpWithCheck();
    EXPECT_FALSE(RcHardcore()) << "rcheevos back in softcore";
    EXPECT_FALSE(ach().hardcoreActive());
    ASSERT_FALSE(ach().toasts.empty());
    EXPECT_EQ(ach().toasts.back().title, "Hardcore paused");
    EXPECT_EQ(ach().toasts.back().text, "corvane_pal = enabled is not allowed in hardcore mode.");
    EXPECT_EQ(ach().toasts.back().kind, 2);
    EXPECT_EQ(ach().toasts.back().seconds, 8.0);
    // The count is kept so the later pumps can be shown to add no toast, neither for the false
    // edge nor for the silent resume.
    const size_t toasts = ach().toasts.size();

    // The edge follows at the next pump, which says nothing more.
    PumpWithCheck();
    // The false edge comes one pump after the pause rather than on the pump that paused.
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    EXPECT_EQ(ach().toasts.size(), toasts);

    SetPal("disabled");
    PumpWithCheck();
    // Resuming needs no new setHardcoreWanted call; the periodic check turns hardcore back on once
    // the option is allowed again.
    EXPECT_TRUE(RcHardcore());
    EXPECT_TRUE(ach().hardcoreActive());
    PumpWithCheck();
    // As with the pause, the true edge comes on the pump after the resume.
    EXPECT_EQ(edges, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(ach().toasts.size(), toasts) << "resumed without a notice";
}

}  // namespace
