// Tracking the running game against the scripted core and the canned
// replies: console ids, the achievement rows and picture URLs, content the
// client does not track (no memory map, .chd and .cdi discs), the content
// hooks, disc changes and the progress file beside a state.
#include "tests/frontend/achievements/ach_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The requests the tracking server answered ("r" fields, in order), and the
// replies that replace a fixture for one "r".
std::vector<std::string> g_trkRequests;
// Replies are keyed by the "r" field and stay in force for every later request with that "r" until
// SetUp or TearDown clears the map.
std::map<std::string, std::string> g_trkReplies;

// Logs the "r" field of each request, in order. A request with no entry in g_trkReplies goes to
// the fixture server. Otherwise it is answered at once with the stored body, inside this call. The
// body points into the map's string, so that string must not change while the callback runs.
void RC_CCONV TrkServer(const rc_api_request_t *request, rc_client_server_callback_t callback, void *callbackData,
                        rc_client_t *client)
{
    // A request without post data is read as an empty form rather than dereferencing null.
    const std::string form = request->post_data ? request->post_data : "";
    const std::string r = AchFormField(form, "r");
    g_trkRequests.push_back(r);
    const auto replaced = g_trkReplies.find(r);
    if (replaced == g_trkReplies.end()) {
        AchInlineServer(request, callback, callbackData, client);
        return;
    }
    // Zero-initialised, so every field not set below stays at its default.
    rc_api_server_response_t response{};
    response.body = replaced->second.c_str();
    response.body_length = replaced->second.size();
    // The status is 200 whatever the body holds, so a failed identification can only come from the
    // body's contents, as with the HTML page in the disc-change test.
    response.http_status_code = 200;
    callback(&response, callbackData);
}

class AchTracking : public AchievementsTest
{
protected:
    // Both logs are cleared before Init, so nothing recorded by an earlier test in this binary can
    // satisfy or break this one's expectations.
    void SetUp() override
    {
        AchievementsTest::SetUp();
        g_trkRequests.clear();
        g_trkReplies.clear();
        Init(Interactive());
        ASSERT_NE(ach().client, nullptr);
    }
    void TearDown() override
    {
        // A leftover reply would otherwise reach the next fixture that installs TrkServer.
        g_trkReplies.clear();
        AchievementsTest::TearDown();
    }
    // Signed in with every later request answered by TrkServer.
    void SignInTracked()
    {
        // Sign-in goes through the fixture server first. Only then is the callback swapped, under
        // the client mutex, and the log emptied, so the sign-in requests never appear in
        // g_trkRequests.
        ASSERT_NO_FATAL_FAILURE(SignInInline());
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        ach().client->callbacks.server_call = TrkServer;
        g_trkRequests.clear();
    }
    // Runs fn with stderr captured and returns what it wrote, so expected log noise from loads,
    // closes and disc changes stays out of the test output.
    std::string Quiet(const std::function<void()> &fn)
    {
        testing::internal::CaptureStderr();
        fn();
        return testing::internal::GetCapturedStderr();
    }
    // Reads the whole file as bytes. A missing or unreadable file gives an empty vector.
    static std::vector<uint8_t> Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Only the last path component's extension counts, and it matches in any letter case. A directory
// named set.cue or my.cue, a dotted directory, a ".cue.bak" suffix, a bare name and an empty path
// all fall to console 17. Every .cue, .chd and .cdi name gives 77.
TEST_F(AchTracking, DiscImagesAreJaguarCdAndEverythingElseIsJaguar)
{
    const struct {
        const char *path;
        uint32_t console;
    } cases[] = {
        {"/games/Disc.cue", 77},         {"/games/Disc.CUE", 77},   {"/games/Disc.chd", 77},
        {"/games/Disc.Cdi", 77},         {"/games/Game.j64", 17},   {"/games/Game.rom", 17},
        {"/games/set.cue/Game", 17},     {"/my.games/Game", 17},    {"C:\\my.cue\\Game", 17},
        {"Game", 17},                    {"", 17},                  {"/games/Disc.cue.bak", 17},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ach().consoleId(c.path), c.console) << c.path;
}

// With no game, achievementRows returns false and also clears a vector that already held three
// rows. avatarUrl overwrites the version string with an empty one.
TEST_F(AchTracking, RowsAreEmptyWithoutAnIdentifiedGame)
{
    std::vector<cx::ra::AchRow> rows(3);
    EXPECT_FALSE(ach().achievementRows(rows));
    EXPECT_TRUE(rows.empty()) << "emptied also when there is nothing";
    EXPECT_EQ(ach().gameIconUrl(), "");
    std::string version = "stale";
    EXPECT_EQ(ach().avatarUrl(version), "");
    EXPECT_EQ(version, "");

    // A game the server does not know stays loaded in rcheevos with id 0.
    ASSERT_NO_FATAL_FAILURE(SignInTracked());
    // A GameID of 0 is the server's answer for an unknown hash.
    g_trkReplies["gameid"] = "{\"Success\":true,\"GameID\":0}";
    int result = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        // TrkServer answers inside this call, so the game info is already present, with id 0,
        // before the lock is released.
        rc_client_begin_load_game(
            ach().client, "0123456789abcdef0123456789abcdef",
            [](int r, const char *, rc_client_t *, void *data) { *static_cast<int *>(data) = r; }, &result);
        ASSERT_NE(rc_client_get_game_info(ach().client), nullptr);
        EXPECT_EQ(rc_client_get_game_info(ach().client)->id, 0u);
    }
    // rcheevos reports the unknown game as RC_NO_GAME_LOADED even though game info exists.
    EXPECT_EQ(result, RC_NO_GAME_LOADED);
    // Refilled to two rows to show that an id-0 game empties the vector just as having no game
    // does.
    rows.resize(2);
    EXPECT_FALSE(ach().achievementRows(rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(ach().gameIconUrl(), "");
}

// Every field of the single fixture achievement is checked against the fixture's values, including
// rarity 12.5 and an empty progress string.
TEST_F(AchTracking, TheFixtureGameGivesOneRowWithItsBadgesAndTheUsersPicture)
{
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    std::vector<cx::ra::AchRow> rows(4);
    ASSERT_TRUE(ach().achievementRows(rows));
    ASSERT_EQ(rows.size(), 1u);
    const cx::ra::AchRow &row = rows[0];
    EXPECT_EQ(row.id, 101u);
    EXPECT_EQ(row.title, "Ball Byte");
    EXPECT_EQ(row.description, "The watched RAM byte reads 0xAB");
    EXPECT_EQ(row.points, 5u);
    EXPECT_FALSE(row.unlockedSoftcore);
    EXPECT_FALSE(row.unlockedHardcore);
    EXPECT_EQ(row.unlockTime, 0);
    EXPECT_FALSE(row.unofficial);
    EXPECT_FLOAT_EQ(row.rarity, 12.5f);
    EXPECT_EQ(row.type, 0);
    EXPECT_EQ(row.progress, "");
    EXPECT_EQ(row.order, 0u);
    // Without a memory map rcheevos cannot read the address the achievement
    // watches, and disables it.
    EXPECT_TRUE(row.unsupported);
    EXPECT_EQ(row.bucket, RC_CLIENT_ACHIEVEMENT_BUCKET_UNSUPPORTED);

    // The URLs are rcheevos' own, for each lock state.
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        const rc_client_achievement_t *a = rc_client_get_achievement_info(ach().client, 101);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->state, RC_CLIENT_ACHIEVEMENT_STATE_DISABLED);
        // 256-byte buffers; RC_OK below shows each URL fitted.
        char unlocked[256] = {}, locked[256] = {};
        ASSERT_EQ(rc_client_achievement_get_image_url(a, RC_CLIENT_ACHIEVEMENT_STATE_UNLOCKED, unlocked, 256), RC_OK);
        ASSERT_EQ(rc_client_achievement_get_image_url(a, RC_CLIENT_ACHIEVEMENT_STATE_ACTIVE, locked, 256), RC_OK);
        EXPECT_EQ(row.badgeUrl, unlocked);
        EXPECT_EQ(row.badgeLockedUrl, locked);
    }
    // The fixture's badge and game image names appear inside the URLs, and the unlocked and locked
    // badges give different URLs.
    EXPECT_NE(row.badgeUrl.find("00101"), std::string::npos) << row.badgeUrl;
    EXPECT_NE(row.badgeUrl, row.badgeLockedUrl);
    EXPECT_NE(ach().gameIconUrl().find("000001"), std::string::npos) << ach().gameIconUrl();
    std::string version = "stale";
    EXPECT_NE(ach().avatarUrl(version).find("MockUser"), std::string::npos);
    EXPECT_EQ(version, "") << "the client keeps no avatar change time";
}

// The scripted core exposes no memory map. Opening content therefore stops before any hash
// request: no loading or loaded flag is set, and a kind-2 toast lasting 6 s explains why.
TEST_F(AchTracking, ACoreWithoutAMemoryMapIsNotTracked)
{
    ASSERT_NO_FATAL_FAILURE(SignInTracked());
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*app, cartridge("Game.j64")));
    EXPECT_FALSE(ach().memoryReady.load());
    EXPECT_FALSE(ach().gameLoading.load());
    EXPECT_FALSE(ach().gameLoaded.load());
    EXPECT_TRUE(g_trkRequests.empty()) << "nothing is identified";
    ASSERT_FALSE(ach().toasts.empty());
    EXPECT_EQ(ach().toasts.back().title, "RetroAchievements");
    EXPECT_EQ(ach().toasts.back().text, "The core did not publish a usable memory map.");
    EXPECT_EQ(ach().toasts.back().kind, 2);
    EXPECT_EQ(ach().toasts.back().seconds, 6.0);
}

TEST_F(AchTracking, ChdAndCdiDiscsAreNotTracked)
{
    ASSERT_NO_FATAL_FAILURE(SignInTracked());
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*app, cartridge("Game.j64")));
    // A cartridge is open first. Each disc name is then mounted and beginLoad is called directly.
    // The status line and the kind-1 toast (7 s) both build the extension from cx::pathExt, so
    // "Disc.CHD" yields whatever letter case pathExt returns.
    for (const char *name : {"Disc.CHD", "Disc.cdi"}) {
        SCOPED_TRACE(name);
        const std::string ext = cx::pathExt(name);
        app->host.mountedPath = Path(name);
        Quiet([&] { ach().beginLoad(); });
        EXPECT_TRUE(ach().notTracking);
        EXPECT_FALSE(ach().gameLoading.load());
        EXPECT_EQ(ach().statusText, "Not tracking this game: ." + ext + " discs cannot be identified (use .cue/.bin)");
        ASSERT_FALSE(ach().toasts.empty());
        EXPECT_EQ(ach().toasts.back().text,
                  "Disc images in ." + ext + " format cannot be identified yet; use a .cue/.bin image.");
        EXPECT_EQ(ach().toasts.back().kind, 1);
        EXPECT_EQ(ach().toasts.back().seconds, 7.0);
    }
    EXPECT_TRUE(g_trkRequests.empty());
}

// Each open and each close raises generation by one. The hardcore hook gets a true edge when
// hardcore is applied and a false edge when the game closes. Closing clears presence, trackers,
// challenges and progress text and unloads the rcheevos game, but keeps the user signed in.
TEST_F(AchTracking, LoadsAndClosesRaiseTheGenerationAndACloseForgetsTheGame)
{
    std::vector<bool> edges;
    ach().hardcoreHook = [&](bool on) { edges.push_back(on); };
    const int before = ach().generation.load();
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*app, cartridge("Game.j64")));
    EXPECT_EQ(ach().generation.load(), before + 1);
    EXPECT_EQ(ach().contentPath, Path("Game.j64"));

    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    ach().hardcoreWanted = true;
    // applyHardcore alone records no edge; the edge is reported by checkHardcoreTransition.
    ach().applyHardcore();
    ach().checkHardcoreTransition();
    ASSERT_EQ(edges, std::vector<bool>{true});
    {
        // presenceText is guarded by presenceMutex, not clientMutex.
        std::lock_guard<std::mutex> lock(ach().presenceMutex);
        ach().presenceText = "Bouncing";
    }
    ach().trackers[1] = "1/3";
    ach().challenges[2] = "challenge";
    ach().progressText = "2/5";

    Quiet([&] { app->closeContent(); });
    EXPECT_EQ(ach().generation.load(), before + 2);
    EXPECT_FALSE(ach().gameLoaded.load());
    EXPECT_EQ(ach().richPresence(), "");
    EXPECT_TRUE(ach().trackers.empty());
    EXPECT_TRUE(ach().challenges.empty());
    EXPECT_EQ(ach().progressText, "");
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        EXPECT_EQ(rc_client_get_game_info(ach().client), nullptr);
    }
    EXPECT_EQ(edges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ach().signedIn());
}

// A loaded game and a contentPath of Disc1.cue are set up first. Remounting the same path sends
// nothing. A new path sends exactly one gameid request, updates contentPath and adds no toast. A
// reply that cannot be parsed adds one kind-2 toast (6 s), and the status line repeats its text
// after "Disc change: ".
TEST_F(AchTracking, ADiscChangeIdentifiesTheNewDiscOnce)
{
    ASSERT_NO_FATAL_FAILURE(SignInTracked());
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        int result = -1;
        rc_client_begin_load_game(
            ach().client, "0123456789abcdef0123456789abcdef",
            [](int r, const char *, rc_client_t *, void *data) { *static_cast<int *>(data) = r; }, &result);
        // The fixture server answers inside the call, so the result is already RC_OK here.
        ASSERT_EQ(result, RC_OK);
    }
    ach().contentPath = Path("Disc1.cue");
    // A real cue sheet on disk, so the new disc can be read when it is mounted.
    WriteFile(Path("Disc2.cue"), "FILE \"Disc2.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    // Clears the gameid request made by the initial load, so only disc-change requests are
    // counted.
    g_trkRequests.clear();

    app->host.mountedPath = Path("Disc1.cue");
    Quiet([&] { ach().onDiscChanged(); });
    EXPECT_TRUE(g_trkRequests.empty()) << "the same disc: nothing";

    app->host.mountedPath = Path("Disc2.cue");
    const size_t toasts = ach().toasts.size();
    Quiet([&] { ach().onDiscChanged(); });
    EXPECT_EQ(ach().contentPath, Path("Disc2.cue"));
    EXPECT_EQ(g_trkRequests, std::vector<std::string>{"gameid"});
    EXPECT_EQ(ach().toasts.size(), toasts) << "identified: nothing to say";

    // A reply that identifies nothing: rcheevos' message is passed on.
    g_trkReplies["gameid"] = "<html><body>Service Unavailable</body></html>";
    WriteFile(Path("Disc3.cue"), "FILE \"Disc3.bin\" BINARY\n");
    app->host.mountedPath = Path("Disc3.cue");
    Quiet([&] { ach().onDiscChanged(); });
    ASSERT_EQ(ach().toasts.size(), toasts + 1);
    EXPECT_EQ(ach().toasts.back().title, "RetroAchievements");
    EXPECT_FALSE(ach().toasts.back().text.empty());
    EXPECT_EQ(ach().statusText, "Disc change: " + ach().toasts.back().text);
    EXPECT_EQ(ach().toasts.back().kind, 2);
    EXPECT_EQ(ach().toasts.back().seconds, 6.0);
}

// The progress file is the state path plus ".rcp". With no game loaded, onStateSaved deletes any
// older one, and a second call with nothing to delete must not fail. With a game loaded, the file
// holds exactly rcheevos' serialized progress.
TEST_F(AchTracking, AStateKeepsTheProgressBesideItOnlyWhileAGameIsTracked)
{
    const std::string state = Path("slot1.state");
    const std::string rcp = state + ".rcp";
    WriteFile(state, "state");
    WriteFile(rcp, "an older companion");
    ach().onStateSaved(state);
    EXPECT_FALSE(std::filesystem::exists(rcp)) << "no game: the companion goes";
    ach().onStateSaved(state);  // and a missing one is no error
    EXPECT_FALSE(std::filesystem::exists(rcp));

    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    ach().onStateSaved(state);
    std::vector<uint8_t> expected;
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        expected.resize(rc_client_progress_size(ach().client));
        ASSERT_FALSE(expected.empty());
        ASSERT_EQ(rc_client_serialize_progress_sized(ach().client, expected.data(), expected.size()), RC_OK);
    }
    EXPECT_EQ(Read(rcp), expected);
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(Path("")))
        files += entry.path().filename().string().rfind("slot1.state", 0) == 0;
    EXPECT_EQ(files, 2u) << "no temporary file is left beside them";
}

// The full save path through the App, with an untracked game (no memory map), must also delete a
// stale progress file while still writing the state.
TEST_F(AchTracking, AStateOfAnUntrackedGameLeavesNoProgressFile)
{
    // A non-zero state size lets the scripted core produce a state, so saveState can succeed.
    scripted::script().stateSize = 64;
    ASSERT_NO_FATAL_FAILURE(OpenQuietly(*app, cartridge("Game.j64")));
    const std::string rcp = app->statePath(1) + ".rcp";
    // The state directory may not exist yet, so it is created before the stale companion is
    // written.
    std::filesystem::create_directories(std::filesystem::path(rcp).parent_path());
    WriteFile(rcp, "left by an earlier tracked save");
    bool saved = false;
    Quiet([&] { saved = app->saveState(1, true, cx::EmuThread::GiveUp()); });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::exists(app->statePath(1)));
    EXPECT_FALSE(std::filesystem::exists(rcp));
}

}  // namespace
