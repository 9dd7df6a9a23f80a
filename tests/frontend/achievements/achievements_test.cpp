// The achievements client on the UI thread alone: what init reads and starts,
// the windows --show-window opens, the stores of headless and mock runs, the
// frame hooks and pump without an emulation thread, rcheevos' log lines,
// requests of a mock session kept off the network, and the client after
// shutdown.
#include "tests/frontend/achievements/ach_fixture.h"
#include "tests/frontend/achievements/ach_hardcore_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using AchievementsClient = AchievementsTest;

// Init reads ra.enabled, ra.hardcore, ra.unofficial and ra.images and passes hardcore and
// unofficial on to rcheevos. The second case flips each from its default, written as "0", "1" and
// "true".
TEST_F(AchievementsClient, InitReadsItsSettings)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> settings;
        bool enabled, hardcore, unofficial, images;
    };
    const Case cases[] = {
        {"defaults", {}, true, false, false, true},
        {"all switched",
         {{"ra.enabled", "0"}, {"ra.hardcore", "1"}, {"ra.unofficial", "true"}, {"ra.images", "0"}},
         false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new App so the settings of the last case do not leak into it.
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        for (const auto &[key, value] : c.settings)
            app->config.set(key, value);
        Init(Interactive());
        ASSERT_NE(ach().client, nullptr);
        EXPECT_EQ(ach().app, app.get());
        EXPECT_EQ(ach().enabled.load(), c.enabled);
        EXPECT_EQ(ach().hardcoreWanted.load(), c.hardcore);
        EXPECT_EQ(ach().unofficialWanted, c.unofficial);
        EXPECT_EQ(ach().imagesWanted, c.images);
        EXPECT_EQ(rc_client_get_hardcore_enabled(ach().client), c.hardcore ? 1 : 0);
        EXPECT_EQ(rc_client_get_unofficial_enabled(ach().client), c.unofficial ? 1 : 0);
        // The client's userdata points back at the Achievements object. This is how the static
        // callbacks find their owner from a bare rc_client_t.
        EXPECT_EQ(rc_client_get_userdata(ach().client), &ach());
        EXPECT_FALSE(ach().signingIn.load()) << "nobody to sign in";
    }
}

TEST_F(AchievementsClient, TheUserNameFillsTheSignInField)
{
    // An 80-character name is longer than the field. raUser keeps it whole, while the field holds
    // its first 63 characters and a terminator.
    const std::string longName(80, 'n');
    for (const std::string &name : {std::string("MockUser"), longName}) {
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        app->config.set("ra.user", name);
        Init(Interactive());
        EXPECT_EQ(ach().raUser, name);
        EXPECT_EQ(std::string(ach().userField), name.substr(0, 63)) << "63 characters and the terminator";
    }
}

// --show-window names a window. Each case gives which of the list and sign-in windows open and
// which tab and game filter are chosen.
TEST_F(AchievementsClient, ShowWindowOpensTheAchievementsWindowsAtStartUp)
{
    struct Case {
        bool headless;
        const char *window;
        bool listOpen, signInOpen;
        int tab, gameFilter;
    };
    const Case cases[] = {
        {true, "ra-list", true, false, 0, 0},      {true, "ra-games", true, false, 1, 0},
        {true, "ra-games-owned", true, false, 1, 1}, {true, "ra-profile", true, false, 2, 0},
        {true, "ra-login", false, true, 0, 0},     {true, "settings", false, false, 0, 0},
        {false, "ra-login", false, true, 0, 0},    {false, "ra-games", true, false, 1, 0},
        // Only those two outside headless and mock runs.
        {false, "ra-list", false, false, 0, 0},    {false, "ra-profile", false, false, 0, 0},
        {false, "ra-games-owned", false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.window) + (c.headless ? " headless" : " windowed"));
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        cx::CliArgs args;
        args.headless = c.headless;
        args.showWindow = c.window;
        // Init reads showWindow together with headless. The "settings" case opens neither
        // achievements window.
        Init(args);
        EXPECT_EQ(ach().listWindowOpen, c.listOpen);
        EXPECT_EQ(ach().signInWindowOpen, c.signInOpen);
        EXPECT_EQ(ach().windowTab, c.tab);
        EXPECT_EQ(ach().gameFilter, c.gameFilter);
    }
}

// Only the mock session signs in. The other cases each lack something: the switch, the name or the
// token, or they run headless.
TEST_F(AchievementsClient, StoredTokensSignInOnlyWhenEverythingIsThere)
{
    struct Case {
        const char *name;
        bool headless;
        std::string mock;
        std::string enabled;
        std::string user;
        bool token;
    };
    const Case cases[] = {
        {"switched off", false, "", "0", "MockUser", true},
        {"no user", false, "", "1", "", true},
        {"no token", false, "", "1", "MockUser", false},
        {"headless", true, "", "1", "MockUser", true},
        {"mock session", false, "fixtures", "1", "MockUser", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->shutdown();
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
        // The fixture's store is made active again in each case, because a headless or mock case
        // puts a memory store in its place.
        cx::secret::useBackend(store.get());
        // Erased first, so the "no token" case finds nothing left by an earlier case.
        store->erase(cx::secret::kService, "MockUser");
        if (c.token) {
            ASSERT_EQ(store->set(cx::secret::kService, "MockUser", "stored-token"), cx::secret::Done);
        }
        app->config.set("ra.enabled", c.enabled);
        app->config.set("ra.user", c.user);
        cx::CliArgs args;
        args.headless = c.headless;
        args.raMock = c.mock;
        Init(args);
        EXPECT_EQ(ach().signingIn.load(), !c.mock.empty()) << "only the mock account signs in";
        // No case reaches the network: the mock session answers from its fixtures, and the others
        // send nothing.
        EXPECT_FALSE(ach().http.workerStarted()) << "no request reached the network";
        if (c.headless || !c.mock.empty()) {
            EXPECT_STREQ(cx::secret::active().name(), "memory") << "never the user's real credentials";
            EXPECT_NE(&cx::secret::active(), store.get());
            EXPECT_EQ(ach().enabled.load(), !c.mock.empty()) << "a headless run without a mock session has none";
        }
    }
}

// Before Init there is no client, so each query gives its empty value and the frame hooks return
// at once. Shutdown destroys the client, resets every flag and may be called again.
TEST_F(AchievementsClient, TheQueriesAnswerNothingBeforeInitAndAfterShutdown)
{
    cx::Achievements fresh;
    EXPECT_FALSE(fresh.signedIn());
    EXPECT_EQ(fresh.userName(), "");
    EXPECT_FALSE(fresh.clientSnapshot().signedIn);
    fresh.pump();  // no client: nothing
    fresh.emuFrame();
    fresh.afterFrame();
    EXPECT_FALSE(fresh.softcoreSinceBoot.load()) << "afterFrame does nothing without a client";

    cx::CliArgs args;
    args.headless = true;
    Init(args);
    ASSERT_NE(ach().client, nullptr);
    // The flags are set by hand so the test can see shutdown clear each of them.
    ach().signingIn = true;
    ach().gameLoading = true;
    ach().gameLoaded = true;
    ach().memoryReady = true;
    ach().shutdown();
    EXPECT_EQ(ach().client, nullptr);
    EXPECT_FALSE(ach().signingIn.load()) << "no reply can end it any more";
    EXPECT_FALSE(ach().gameLoading.load());
    EXPECT_FALSE(ach().gameLoaded.load());
    EXPECT_FALSE(ach().memoryReady.load());
    EXPECT_TRUE(ach().shuttingDown.load());
    EXPECT_FALSE(ach().signedIn());
    EXPECT_EQ(ach().userName(), "");
    const cx::Achievements::Snapshot s = ach().clientSnapshot();
    EXPECT_FALSE(s.signedIn);
    EXPECT_EQ(s.gameId, 0u);
    EXPECT_EQ(s.userName, "");
    EXPECT_EQ(ach().richPresence(), "");

    // lastSettingsCheck changes only when pump gets past its early return, so an unchanged value
    // shows that pump stopped at once.
    const double checked = ach().lastSettingsCheck;
    ach().pump();
    EXPECT_EQ(ach().lastSettingsCheck, checked) << "pump returns before its steps";
    ach().shutdown();  // again: harmless
    EXPECT_EQ(ach().client, nullptr);
}

// With no emulation thread, pump runs the idle step itself on the calling thread and posts
// nothing, so idlePending stays false and lastIdlePost stays 0.
TEST_F(AchievementsClient, WithoutAnEmulationThreadThePumpIdlesOnTheUiThread)
{
    Init(Interactive());
    // The probe records whether the idle step ran and on which thread.
    IdleProbe &probe = Probe();
    ach().pump();
    EXPECT_TRUE(probe.ran.load());
    EXPECT_EQ(probe.thread.load(), std::this_thread::get_id());
    EXPECT_FALSE(ach().idlePending.load()) << "nothing was posted";
    EXPECT_EQ(ach().lastIdlePost, 0.0);
}

// Without a loaded game, emuFrame runs the idle step in place of a frame. afterFrame also idles,
// and it sets softcoreSinceBoot only after a frame with hardcore off.
TEST_F(AchievementsClient, FramesWithoutAGameIdleAndCountAsSoftcore)
{
    Init(Interactive());
    IdleProbe &first = Probe();
    ach().emuFrame();
    EXPECT_TRUE(first.ran.load()) << "no game: the idle step";
    EXPECT_EQ(ach().richPresence(), "");

    // Sets the hardcore state that afterFrame reads after each frame.
    AchSetHardcoreState(*app, true);
    IdleProbe &second = Probe();
    ach().afterFrame();
    EXPECT_TRUE(second.ran.load());
    EXPECT_FALSE(ach().softcoreSinceBoot.load()) << "a hardcore frame";
    AchSetHardcoreState(*app, false);
    ach().afterFrame();
    EXPECT_TRUE(ach().softcoreSinceBoot.load());
}

// With mockDir set, serverCall routes the request to the mock session. The callback is never
// called inside serverCall but on the next pump, and the HTTP worker never starts.
TEST_F(AchievementsClient, AMockSessionKeepsRequestsOffTheNetwork)
{
    cx::CliArgs args;
    args.headless = true;
    Init(args);
    ach().mockDir = Path("fixtures");
    // The request is filled in as rcheevos fills a password sign-in.
    rc_api_request_t request{};
    request.url = "http://127.0.0.1:1/dorequest.php";
    request.post_data = "r=login2&u=MockUser&p=mock-password";
    request.content_type = "application/x-www-form-urlencoded";
    bool answered = false;
    auto callback = [](const rc_api_server_response_t *, void *data) { *static_cast<bool *>(data) = true; };
    testing::internal::CaptureStderr();
    cx::AchCallbacks::serverCall(&request, callback, &answered, ach().client);
    EXPECT_FALSE(answered) << "never answered from inside the request";
    ach().pump();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ach().http.workerStarted()) << "the request went to the mock session";
    EXPECT_TRUE(answered) << "the mock session answered on the next pump";
    answered = false;

    // A client that is not ours is ignored.
    rc_client_t *stranger = rc_client_create(cx::AchCallbacks::readMemory, cx::AchCallbacks::serverCall);
    // mockDir is cleared, so a call taken for this client would have to go to the network. The
    // worker staying off shows the stranger's call was ignored.
    ach().mockDir.clear();
    cx::AchCallbacks::serverCall(&request, callback, &answered, stranger);
    rc_client_destroy(stranger);
    EXPECT_FALSE(ach().http.workerStarted());
}

// The log callback prefixes rcheevos' lines with "[ra] " and ends them with a newline. It drops
// lines from any client other than the one Init created.
TEST_F(AchievementsClient, RcheevosLogLinesCarryTheTag)
{
    Init(Interactive());
    testing::internal::CaptureStderr();
    cx::AchCallbacks::log("a warning", ach().client);
    rc_client_t *stranger = rc_client_create(cx::AchCallbacks::readMemory, cx::AchCallbacks::serverCall);
    cx::AchCallbacks::log("not ours", stranger);
    rc_client_destroy(stranger);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ra] a warning\n");
}

// setImagesWanted writes ra.images to the config file and sets whether the image loader may use
// the network. A mock session keeps that off even when pictures are wanted.
TEST_F(AchievementsClient, ThePictureSettingIsSavedAndGovernsDownloads)
{
    Init(Interactive());
    // Art downloads are on in the library, so the picture setting and the mock session are what
    // the test varies.
    app->library.downloadArt = true;
    ach().setImagesWanted(false);
    EXPECT_FALSE(ach().imagesWanted);
    EXPECT_FALSE(ach().images.networkAllowed.load());
    EXPECT_NE(ReadFile(app->config.path).find("ra.images=0"), std::string::npos);
    ach().setImagesWanted(true);
    EXPECT_TRUE(ach().images.networkAllowed.load());
    EXPECT_NE(ReadFile(app->config.path).find("ra.images=1"), std::string::npos);
    ach().mockDir = "fixtures";
    ach().setImagesWanted(true);
    EXPECT_FALSE(ach().images.networkAllowed.load()) << "a mock session downloads nothing";
}

}  // namespace
