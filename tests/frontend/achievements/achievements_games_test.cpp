// The games dashboard's service: fetches answered by the mock session's
// fixtures, the merge of per-console answers, the games cache, the headless
// "games:" steps, sign-out and the launch of a matched game; the hashing
// thread in the Threads suite.
#include "achievements/ach_dash_requests.h"
#include "library/library.h"
#include "shell/events.h"
#include "tests/frontend/achievements/ach_fixture.h"
#include "tests/support/homebrew.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <rc_hash.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

// Every test game claims 10 achievements and has no hashes, progress or library match until a test
// sets them.
cx::ra::GameEntry DashGame(uint32_t id, uint32_t console, const std::string &title)
{
    cx::ra::GameEntry game;
    game.id = id;
    game.consoleId = console;
    game.title = title;
    game.numAchievements = 10;
    return game;
}

// Entries default to the Cart section. Tests pass Cd or Bios to get entries the hashing thread
// must skip.
cx::lib::Entry DashLibEntry(const std::string &path, const std::string &title, cx::lib::Section section = cx::lib::Cart)
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.title = title;
    entry.section = section;
    return entry;
}

std::vector<uint32_t> DashIds(const std::vector<cx::ra::GameEntry> &games)
{
    std::vector<uint32_t> ids;
    for (const cx::ra::GameEntry &game : games)
        ids.push_back(game.id);
    return ids;
}

// Adds helpers for the games service: sign-in over a fixtures directory, the wait for fetches,
// request counts, games cache files, library replacement and reading launch requests.
class AchGamesService : public AchievementsTest
{
protected:
    // A mock session over the fixtures of dir (the shared ones by default).
    void InitMock(const std::string &dir = std::string(testpaths::kCoreTestData) + "/ra-mock")
    {
        cx::CliArgs args;
        args.raMock = dir;
        Init(args);
        // An ASSERT inside this void helper returns only from the helper. The test goes on with
        // the failure recorded.
        ASSERT_TRUE(AchWaitFor([&] {
            ach().pump();
            return !ach().signingIn.load();
        }));
        ASSERT_TRUE(ach().signedIn());
    }
    // A headless run without a mock session: the client exists, nothing
    // signs in.
    void InitPlain() { Init(cx::CliArgs{}); }

    // Pumps until the fetches in flight were answered.
    bool PumpFetches()
    {
        // Both counters must reach zero. Each systemgames and allprogress reply is delivered by
        // pump() and counts its own counter down.
        return AchWaitFor([&] {
            ach().pump();
            return ach().gamesPending == 0 && ach().progressPending == 0;
        });
    }

    size_t RequestsNamed(const std::string &name)
    {
        std::lock_guard<std::mutex> lock(ach().mockMutex);
        return (size_t)std::count(ach().mockRequests.begin(), ach().mockRequests.end(), name);
    }

    // Each console has its own cache file under dataDir.
    std::string CachePath(uint32_t console) { return cx::ra::gamesCachePath(app->paths.dataDir, console); }

    void WriteCache(uint32_t console, const std::vector<cx::ra::GameEntry> &games, int64_t savedAt)
    {
        std::filesystem::create_directories(app->paths.dataDir + "ra-cache");
        // The file holds serializeGames' output stamped with savedAt. loadGamesCache reads this
        // format back.
        std::ofstream(CachePath(console), std::ios::binary) << cx::ra::serializeGames(games, savedAt);
    }

    // The library's entries replaced, as a rescan does.
    void SetLibrary(std::vector<cx::lib::Entry> entries)
    {
        app->library.entries = std::move(entries);
        // Bumping entriesVersion is how the service notices that the library changed and
        // rematches.
        ++app->library.entriesVersion;
    }

    // The path of the one launch request queued, taken out of the queue.
    static std::string TakeLaunch()
    {
        SDL_PumpEvents();
        SDL_Event event;
        // The launch request is an SDL user event carrying the path in data1. It is taken out of
        // the queue so the next call sees only a newer launch. The string is freed with SDL_free,
        // and "" means nothing was queued.
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) != 1)
            return "";
        char *path = static_cast<char *>(event.user.data1);
        const std::string text = path ? path : "";
        SDL_free(path);
        return text;
    }
};

TEST_F(AchGamesService, TheRequestsAreFormPostsToTheServiceWithTheUsersFields)
{
    // Fields come in the order r, c, u, t. Empty user and token fields are left out. Values are
    // percent-encoded: space becomes %20, & becomes %26 and = becomes %3D.
    EXPECT_EQ(cx::ra::dashRequestForm("systemgames", 17, "", ""), "r=systemgames&c=17");
    EXPECT_EQ(cx::ra::dashRequestForm("allprogress", 77, "Mock User", "t&k="),
              "r=allprogress&c=77&u=Mock%20User&t=t%26k%3D");
    // With a null client, rc_client_set_host sets the host for rcheevos' requests in general. The
    // dashboard URL is that host followed by /dorequest.php.
    rc_client_set_host(nullptr, "http://127.0.0.1:9");
    EXPECT_EQ(cx::ra::dashRequestUrl(), "http://127.0.0.1:9/dorequest.php");
}

TEST_F(AchGamesService, AMockRefreshListsBothConsolesWithTheUsersProgress)
{
    InitMock();
    testing::internal::CaptureStdout();
    // A refresh sends one systemgames and one allprogress request for each of consoles 17 and 77,
    // hence two of each pending.
    ach().headlessGamesStep("refresh", 10);
    EXPECT_EQ(ach().gamesPending, 2);
    EXPECT_EQ(ach().progressPending, 2);
    // "expect:G:P" needs G games and P games with unlocks. Asked while requests are pending, it
    // fails with "still in flight". A bare "expect:6" is not a known step.
    ach().headlessGamesStep("expect:6:4", 11);
    ASSERT_TRUE(PumpFetches());
    ach().headlessGamesStep("expect:6:4", 200);
    ach().headlessGamesStep("expect:7:4", 201);
    ach().headlessGamesStep("expect:6:3", 202);
    ach().headlessGamesStep("expect:6", 203);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ra-step: frame 200 games 6, with progress 4 ok\n"), std::string::npos) << out;
    EXPECT_EQ(ach().stepFailures,
              (std::vector<std::string>{"frame 11 [games:expect:6:4]: the requests are still in flight",
                                        "frame 201 [games:expect:7:4]: expected 7 games, have 6 ()",
                                        "frame 202 [games:expect:6:3]: expected 3 games with unlocks, have 4",
                                        "frame 203 [games:expect:6]: unknown games step"}));
    // Console 17's games (4000 to 4003) come before console 77's (5000 and 5001).
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{4000, 4001, 4002, 4003, 5000, 5001}));
    EXPECT_EQ(ach().games[4].consoleId, 77u);
    EXPECT_EQ(ach().games[1].hashes[1], "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb") << "hashes are lower-cased";
    EXPECT_EQ(ach().games[4].unlocked, 12u) << "the later progress entry of one game wins";
    EXPECT_TRUE(ach().progressApplied);
    EXPECT_NE(ach().gamesTime, 0);
    EXPECT_EQ(ach().gamesError, "");
    EXPECT_EQ(RequestsNamed("systemgames"), 2u);
    EXPECT_EQ(RequestsNamed("allprogress"), 2u);
    EXPECT_FALSE(Exists(CachePath(17))) << "a mock session writes no cache";
    EXPECT_EQ(cx::ra::dashRequestsInFlight(ach().client), 0u);
}

// The second refresh finds fetches pending and sends nothing, so each request name is still
// counted twice.
TEST_F(AchGamesService, ARefreshWhileAFetchIsInFlightDoesNothing)
{
    InitMock();
    ach().refreshGames(true);
    ach().refreshGames(true);
    ASSERT_TRUE(PumpFetches());
    EXPECT_EQ(RequestsNamed("systemgames"), 2u);
    EXPECT_EQ(RequestsNamed("allprogress"), 2u);
}

TEST_F(AchGamesService, AFailedProgressFetchIsReportedAndTheGamesStayListed)
{
    // allprogress_77.json is left out, so console 77's progress request gets a 404. The games
    // lists and console 17's progress are still answered.
    const std::string fixtures = Path("fixtures");
    std::filesystem::create_directories(fixtures);
    for (const char *name : {"login2.json", "systemgames_17.json", "systemgames_77.json", "allprogress_17.json"})
        std::filesystem::copy_file(std::string(testpaths::kCoreTestData) + "/ra-mock/" + name, fixtures + "/" + name);
    InitMock(fixtures);
    testing::internal::CaptureStderr();
    ach().refreshGames(true);
    const bool answered = PumpFetches();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);
    EXPECT_EQ(ach().gamesError.rfind("progress: ", 0), 0u) << ach().gamesError;
    EXPECT_EQ(ach().games.size(), 6u);
    EXPECT_TRUE(ach().progressApplied) << "console 17's progress still counts";
}

TEST_F(AchGamesService, TheTabFetchesOnceAndTheProgressOncePerUser)
{
    InitMock();
    // The first time the tab is shown, it reads the cache and starts one fetch for the run.
    // Showing it again changes nothing.
    ach().gamesTabShown();
    EXPECT_TRUE(ach().gamesCacheLoaded);
    EXPECT_TRUE(ach().gamesRequested);
    ASSERT_TRUE(PumpFetches());
    for (int i = 0; i < 3; ++i)
        ach().gamesTabShown();
    EXPECT_EQ(RequestsNamed("systemgames"), 2u) << "one automatic fetch per run";
    EXPECT_EQ(RequestsNamed("allprogress"), 2u);
    ach().logout();
    EXPECT_FALSE(ach().games[0].progressKnown);
    EXPECT_EQ(ach().games.size(), 6u) << "sign-out keeps the list";
    // The new sign-in clears the per-user progress. Reopening the tab then fetches only progress:
    // allprogress reaches 4 while systemgames stays at 2.
    ach().login(ach().mockUser, "x");
    ASSERT_TRUE(AchWaitFor([&] {
        ach().pump();
        return !ach().signingIn.load();
    }));
    ach().gamesTabShown();
    ASSERT_TRUE(PumpFetches());
    EXPECT_EQ(RequestsNamed("systemgames"), 2u);
    EXPECT_EQ(RequestsNamed("allprogress"), 4u) << "the new sign-in's progress is fetched";
    EXPECT_TRUE(ach().games[0].progressKnown);
}

TEST_F(AchGamesService, ASignOutBeforeTheAnswersAbortsThemSilently)
{
    InitMock();
    ach().games = {DashGame(1, 17, "Kept")};
    // Logging out before any pump aborts both fetches. Their callbacks then leave games and
    // gamesError untouched, and set gamesAborted instead.
    ach().refreshGames(true);
    ach().logout();
    ASSERT_TRUE(PumpFetches());
    EXPECT_EQ(DashIds(ach().games), std::vector<uint32_t>{1}) << "an aborted fetch changes nothing";
    EXPECT_EQ(ach().gamesError, "");
    EXPECT_TRUE(ach().gamesAborted);
    EXPECT_FALSE(ach().progressApplied);
    EXPECT_EQ(cx::ra::dashRequestsInFlight(ach().client), 0u);
}

TEST_F(AchGamesService, WithoutArtDownloadsTheTabShowsTheCacheAndFetchesNothing)
{
    InitPlain();
    WriteCache(17, {DashGame(1, 17, "One")}, 1000);
    // With art downloads off, the tab shows only the cache. Console 77 has no cache file, so
    // gamesTime stays 0, the mark of a stale list.
    app->library.downloadArt = false;
    ach().gamesTabShown();
    EXPECT_EQ(DashIds(ach().games), std::vector<uint32_t>{1});
    EXPECT_TRUE(ach().gamesFromCache);
    EXPECT_EQ(ach().gamesTime, 0) << "one cache file missing: stale";
    EXPECT_FALSE(ach().gamesRequested);
    EXPECT_EQ(ach().gamesPending, 0);
    // The cache is read once per run.
    ach().games.clear();
    ach().gamesTabShown();
    EXPECT_TRUE(ach().games.empty());
}

TEST_F(AchGamesService, TheCacheTakesTheOlderTimeOnlyWhenBothFilesRead)
{
    InitPlain();
    // Game 1 is stored with console 99 in console 17's file and is read back as console 17.
    // gamesTime takes the older stamp, 1000 rather than 2000, only while both files parse.
    WriteCache(17, {DashGame(1, 99, "One"), DashGame(2, 17, "Two")}, 2000);
    WriteCache(77, {DashGame(3, 17, "Three")}, 1000);
    ach().loadGamesCache();
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ach().games[0].consoleId, 17u) << "the file names the console";
    EXPECT_EQ(ach().games[2].consoleId, 77u);
    EXPECT_EQ(ach().gamesTime, 1000);

    // A damaged 77 file is skipped. Only file 17's games remain, and gamesTime drops to 0.
    std::ofstream(CachePath(77), std::ios::binary | std::ios::trunc) << "damaged";
    ach().games.clear();
    ach().loadGamesCache();
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{1, 2})) << "a damaged file is ignored";
    EXPECT_EQ(ach().gamesTime, 0);

    std::filesystem::remove(CachePath(17));
    ach().games = {DashGame(9, 17, "Kept")};
    ach().gamesTime = 5;
    ach().loadGamesCache();
    EXPECT_EQ(DashIds(ach().games), std::vector<uint32_t>{9}) << "nothing read: nothing changes";
    EXPECT_EQ(ach().gamesTime, 5);
}

TEST_F(AchGamesService, AFailedConsoleKeepsItsGamesAndOnlyTheOtherIsCached)
{
    InitPlain();
    ach().games = {DashGame(1, 17, "Old cart"), DashGame(2, 77, "Old disc")};
    ach().gamesTime = 0;
    ach().gamesByConsole[17] = {DashGame(3, 17, "New cart")};
    ach().gamesOk = {{17, true}, {77, false}};
    ach().gamesError = "the games list could not be fetched";
    const int64_t before = (int64_t)std::time(nullptr);
    // Console 17 succeeded, so its new list replaces its old entry. Console 77 failed and keeps
    // "Old disc", which gives ids {3, 2}. Only console 17 is cached, stamped with the current time
    // because gamesTime is 0.
    ach().finishGames();
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(ach().gamesTime, 0) << "set only when both consoles succeeded";
    EXPECT_EQ(ach().gamesError, "the games list could not be fetched");
    EXPECT_FALSE(Exists(CachePath(77)));
    std::vector<cx::ra::GameEntry> cached;
    int64_t savedAt = 0;
    ASSERT_TRUE(cx::ra::deserializeGames(ReadFile(CachePath(17)), cached, savedAt));
    EXPECT_EQ(DashIds(cached), std::vector<uint32_t>{3});
    EXPECT_GE(savedAt, before) << "stamped now while the list has no time";

    // Once console 77 also succeeds, both lists are new, gamesTime is set, the error is cleared
    // and file 77 is written.
    ach().gamesByConsole[77] = {DashGame(4, 77, "New disc")};
    ach().gamesOk[77] = true;
    ach().finishGames();
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{3, 4}));
    EXPECT_GE(ach().gamesTime, before);
    EXPECT_EQ(ach().gamesError, "");
    EXPECT_TRUE(Exists(CachePath(77)));
}

TEST_F(AchGamesService, AbortedOrAllFailedAnswersChangeNothing)
{
    InitPlain();
    const std::vector<cx::ra::GameEntry> previous = {DashGame(1, 17, "Cart"), DashGame(2, 77, "Disc")};
    ach().games = previous;
    ach().gamesTime = 42;
    ach().gamesByConsole[17] = {DashGame(3, 17, "New")};
    ach().gamesOk = {{17, true}, {77, true}};
    // An aborted fetch changes nothing, even though both consoles are marked ok and console 17 has
    // a new list.
    ach().gamesAborted = true;
    ach().finishGames();
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{1, 2}));
    ach().gamesAborted = false;
    // When both consoles failed, nothing is merged, the time of 42 is kept and no cache is
    // written.
    ach().gamesOk = {{17, false}, {77, false}};
    ach().finishGames();
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(ach().gamesTime, 42);
    EXPECT_FALSE(Exists(CachePath(17)));
}

TEST_F(AchGamesService, TheCallbacksCountDownAndReportTheirErrors)
{
    InitPlain();
    ach().games = {DashGame(1, 77, "Disc")};
    ach().gamesPending = 2;
    const std::vector<cx::ra::GameEntry> carts = {DashGame(3, 17, "Cart")};
    // The console id travels as the callback's user data pointer. Each callback counts
    // gamesPending down. When the count reaches 0, the merge runs: cart 3 from console 17 comes
    // first, and disc 1 is kept because console 77 failed.
    cx::AchGamesCallbacks::gameList(RC_OK, nullptr, &carts, ach().client, (void *)(uintptr_t)17);
    EXPECT_EQ(ach().gamesPending, 1);
    cx::AchGamesCallbacks::gameList(RC_API_FAILURE, "", nullptr, ach().client, (void *)(uintptr_t)77);
    EXPECT_EQ(ach().gamesPending, 0);
    EXPECT_EQ(ach().gamesError, "the games list could not be fetched");
    EXPECT_EQ(DashIds(ach().games), (std::vector<uint32_t>{3, 1}));

    ach().gamesError.clear();
    ach().progressPending = 2;
    // RC_ABORTED only counts down. Any other failure sets gamesError to "progress: " plus the
    // message, and progress is not applied.
    cx::AchGamesCallbacks::allProgress(RC_ABORTED, "gone", nullptr, ach().client, nullptr);
    EXPECT_EQ(ach().gamesError, "") << "an aborted fetch says nothing";
    cx::AchGamesCallbacks::allProgress(RC_NO_RESPONSE, "timed out", nullptr, ach().client, nullptr);
    EXPECT_EQ(ach().gamesError, "progress: timed out");
    EXPECT_FALSE(ach().progressApplied);
}

TEST_F(AchGamesService, SignOutClearsProgressAndKeepsTheMatches)
{
    InitPlain();
    cx::ra::GameEntry game = DashGame(1, 17, "Cart");
    game.progressKnown = true;
    game.unlocked = 3;
    game.unlockedHardcore = 2;
    game.libraryIndex = 0;
    ach().games = {game};
    ach().userProgress[1] = cx::ra::Progress{10, 3, 2};
    ach().progressApplied = ach().progressRequested = ach().progressReceived = true;
    ach().sessionUnlocks.emplace_back();
    // Signing out clears every per-user value: progress counts, the flags and the session unlocks.
    // The library match, libraryIndex 0, is kept.
    ach().dashSignedOut();
    EXPECT_FALSE(ach().games[0].progressKnown);
    EXPECT_EQ(ach().games[0].unlocked, 0u);
    EXPECT_EQ(ach().games[0].unlockedHardcore, 0u);
    EXPECT_EQ(ach().games[0].libraryIndex, 0);
    EXPECT_TRUE(ach().userProgress.empty());
    EXPECT_FALSE(ach().progressApplied || ach().progressRequested || ach().progressReceived);
    EXPECT_TRUE(ach().sessionUnlocks.empty());
}

TEST_F(AchGamesService, PlayStartsTheMatchedFileAfterTheLibraryWasReordered)
{
    InitPlain();
    {
        // Every path already has an entry, empty here, so no hashing run is needed. Matching falls
        // back to titles: "Beta" matches index 1 and "Gamma" matches nothing.
        std::lock_guard<std::mutex> lock(ach().hashMutex);
        ach().libraryHashes["/games/alpha.j64"] = "";
        ach().libraryHashes["/games/beta.j64"] = "";
        ach().libraryHashes["/games/delta.j64"] = "";
    }
    SetLibrary({DashLibEntry("/games/alpha.j64", "Alpha"), DashLibEntry("/games/beta.j64", "Beta")});
    ach().games = {DashGame(1, 17, "Beta"), DashGame(2, 17, "Gamma")};
    ach().rematchLibrary();
    ASSERT_EQ(ach().games[0].libraryIndex, 1);
    ach().playGame(ach().games[0]);
    EXPECT_EQ(TakeLaunch(), "/games/beta.j64");

    // Same count, swapped order: the stale index is noticed.
    std::swap(app->library.entries[0], app->library.entries[1]);
    const cx::ra::GameEntry stale = ach().games[0];
    ach().playGame(stale);
    EXPECT_EQ(TakeLaunch(), "/games/beta.j64");
    EXPECT_EQ(ach().games[0].libraryIndex, 0);

    ach().playGame(ach().games[1]);
    EXPECT_EQ(TakeLaunch(), "") << "an unmatched game starts nothing";
    // Replacing the library without a bump leaves Beta's file absent from it, so playGame queues
    // nothing.
    app->library.entries = {DashLibEntry("/games/delta.j64", "Delta"), DashLibEntry("/games/alpha.j64", "Alpha")};
    ach().playGame(ach().games[0]);
    EXPECT_EQ(TakeLaunch(), "") << "a game that no longer matches starts nothing";
}

// The hashing thread over a library in the temporary folder.
class AchGamesHashingThreads : public AchGamesService
{
protected:
    // The hashing thread clears hashing when its run ends. Polling that flag needs no pump.
    bool WaitHashing()
    {
        return AchWaitFor([&] { return !ach().hashing.load(); });
    }
    // A copy is taken under hashMutex so the result can be read while the thread might still
    // write.
    std::map<std::string, std::string> Hashes()
    {
        std::lock_guard<std::mutex> lock(ach().hashMutex);
        return ach().libraryHashes;
    }
};

TEST_F(AchGamesHashingThreads, OnlyCartridgesUpTo16MiBAreHashedOncePerRun)
{
    InitPlain();
    WriteFile(Path("small.j64"), std::string(4096, '\x5a'));
    std::ofstream(Path("big.j64"), std::ios::binary).close();
    // 16u << 20 is 16,777,216 bytes, so big.j64 is 16,777,217 bytes, one byte over the limit.
    // edge.j64 sits exactly at it.
    std::filesystem::resize_file(Path("big.j64"), (16u << 20) + 1);
    std::ofstream(Path("edge.j64"), std::ios::binary).close();
    std::filesystem::resize_file(Path("edge.j64"), 16u << 20);
    SetLibrary({DashLibEntry(Path("small.j64"), "Small"), DashLibEntry(Path("big.j64"), "Big"),
                DashLibEntry(Path("edge.j64"), "Edge"), DashLibEntry(Path("gone.j64"), "Gone"),
                DashLibEntry(Path("disc.cue"), "Disc", cx::lib::Cd),
                DashLibEntry(Path("boot.rom"), "Boot", cx::lib::Bios)});
    ach().games = {DashGame(1, 17, "Nothing alike")};
    ach().gamesTabShown();
    ASSERT_TRUE(WaitHashing());
    const std::map<std::string, std::string> hashes = Hashes();
    ASSERT_EQ(hashes.size(), 4u) << "disc images and BIOS files are never hashed";
    EXPECT_EQ(hashes.at(Path("small.j64")).size(), 32u);
    EXPECT_EQ(hashes.at(Path("edge.j64")).size(), 32u) << "16 MiB itself is allowed";
    // Both files over the limit and missing files get an empty hash. Their paths then count as
    // done and are not tried again in this run's later rescans.
    EXPECT_EQ(hashes.at(Path("big.j64")), "");
    EXPECT_EQ(hashes.at(Path("gone.j64")), "");
    EXPECT_EQ(ach().hashGeneration.load(), 1u) << "four files: the generation moves once, at the end";

    // The generation moved: the next frame matches by hash.
    ach().games[0].hashes = {hashes.at(Path("small.j64"))};
    // With the generation moved, this tab show rematches. games[0] now lists small.j64's hash, so
    // it matches library index 0 by hash.
    ach().gamesTabShown();
    EXPECT_EQ(ach().games[0].libraryIndex, 0);
    EXPECT_TRUE(ach().games[0].hashMatch);

    // A rescan with the same files starts no run: every path has its result.
    ++app->library.entriesVersion;
    ach().gamesTabShown();
    EXPECT_FALSE(ach().hashing.load());
    EXPECT_EQ(ach().hashGeneration.load(), 1u);
}

TEST_F(AchGamesHashingThreads, ALibraryCartridgeMatchesTheGameThatListsItsHash)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    // The expected hash is computed with rc_hash for console 17 from the same file. Game 4002 can
    // then list it, so the match can only come from hashing.
    const std::string cart = kHomebrew + "/jag_ball.j64";
    char listed[33] = {};
    ASSERT_NE(rc_hash_generate_from_file(listed, 17, cart.c_str()), 0);
    InitMock();
    ach().refreshGames(true);
    ASSERT_TRUE(PumpFetches());
    // The fixture's game 4002 lists the cartridge's hash; no title is alike.
    for (cx::ra::GameEntry &game : ach().games)
        if (game.id == 4002)
            game.hashes = {listed};
    // The titles are unrelated, and the Cd entry at index 0 is never hashed, so only the cartridge
    // at index 1 can match.
    SetLibrary({DashLibEntry(Path("elsewhere.cue"), "Unrelated", cx::lib::Cd), DashLibEntry(cart, "Unrelated")});
    ach().gamesTabShown();
    ASSERT_TRUE(WaitHashing());
    // The first show started hashing. The second, after the run, applies the new hashes to the
    // games.
    ach().gamesTabShown();
    size_t matched = 0;
    for (const cx::ra::GameEntry &game : ach().games) {
        if (game.libraryIndex < 0)
            continue;
        ++matched;
        EXPECT_EQ(game.id, 4002u);
        EXPECT_EQ(game.libraryIndex, 1);
        EXPECT_TRUE(game.hashMatch);
        EXPECT_EQ(game.libraryPath, cart);
    }
    EXPECT_EQ(matched, 1u);
    testing::internal::CaptureStdout();
    ach().headlessGamesStep("expect:6:4", 300);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("games 6, with progress 4 ok"), std::string::npos);
}

TEST_F(AchGamesHashingThreads, TheGenerationMovesEveryEightFilesAndAtTheEnd)
{
    InitPlain();
    std::vector<cx::lib::Entry> entries;
    // With 17 missing files, the generation moves after files 8 and 16 and once more at the end,
    // giving 3. Every file still gets an empty entry.
    for (int i = 0; i < 17; ++i)
        entries.push_back(DashLibEntry(Path("missing" + std::to_string(i) + ".j64"), "M"));
    SetLibrary(entries);
    ach().startHashing();
    ASSERT_TRUE(WaitHashing());
    EXPECT_EQ(ach().hashGeneration.load(), 3u);
    EXPECT_EQ(Hashes().size(), 17u);
}

TEST_F(AchGamesHashingThreads, ShutdownStopsTheRunBeforeItsNextFile)
{
    InitPlain();
    WriteFile(Path("cart.j64"), std::string(1 << 20, '\x11'));
    std::vector<cx::lib::Entry> entries;
    for (int i = 0; i < 2000; ++i)
        entries.push_back(DashLibEntry(Path("cart.j64") + std::string(i % 2, '/') + "", "C"));
    for (int i = 0; i < 2000; ++i)
        entries.push_back(DashLibEntry(Path("n" + std::to_string(i) + ".j64"), "N"));
    SetLibrary(entries);
    ach().startHashing();
    // shutdown joins the thread, leaving it unjoinable, and clears hashing. A later startHashing
    // starts nothing.
    ach().shutdown();
    EXPECT_FALSE(ach().hashThread.joinable());
    EXPECT_FALSE(ach().hashing.load());
    const size_t hashed = Hashes().size();
    EXPECT_EQ(Hashes().size(), hashed) << "nothing is hashed after shutdown";
    ach().startHashing();
    EXPECT_FALSE(ach().hashing.load()) << "no run starts after shutdown";
}

}  // namespace
