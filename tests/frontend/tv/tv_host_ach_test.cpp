// The TV host's achievement views over a client signed in to the fixture
// server: the status line, the header with its mode, the running game's
// trackers and achievements, the games list with its library matches, and
// the pictures.
#include "tests/frontend/achievements/ach_fixture.h"

#include "host/paths.h"
#include "library/library.h"
#include "shell/events.h"
#include "tv/app_host.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the TV host's achievement views. SetUp initialises the achievements client through
// the base fixture and stops the test if no client was created, so every test can lock the client
// and call it.
class TvHostAch : public AchievementsTest
{
protected:
    void SetUp() override
    {
        AchievementsTest::SetUp();
        Init(Interactive());
        ASSERT_NE(ach().client, nullptr);
    }
    // achPlay queues SDL user events whose data1 is memory freed with SDL_free. Any event a test
    // leaves behind is pumped and freed here, so it can neither leak nor reach the next test.
    void TearDown() override
    {
        SDL_Event event;
        SDL_PumpEvents();
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER) == 1)
            SDL_free(event.user.data1);
        AchievementsTest::TearDown();
    }

    cx::tv::AppHost &tvHost() { return *app->tvHost; }

    // Sets hardcore on the rc_client itself, under the client's recursive mutex, without touching
    // hardcoreWanted. This lets a test make the running mode differ from the wish.
    void SetRcHardcore(bool on)
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        rc_client_set_hardcore_enabled(ach().client, on ? 1 : 0);
    }

    static cx::ra::GameEntry Game(uint32_t id, const char *title, uint32_t count, int32_t index,
                                  const std::string &path)
    {
        cx::ra::GameEntry game;
        game.id = id;
        game.consoleId = 77;
        game.title = title;
        game.numAchievements = count;
        game.imageUrl = std::string("https://media.example/") + title + ".png";
        game.libraryIndex = index;
        game.libraryPath = path;
        return game;
    }
};

// Before anyone signs in, the header still reports the views as available. The status, items, game
// id and image are all empty or zero, and nothing is loading.
TEST_F(TvHostAch, NobodySignedInGivesEmptyAnswers)
{
    EXPECT_EQ(tvHost().raStatus(), "");
    const cx::tv::AchHeader header = tvHost().achHeader();
    EXPECT_TRUE(header.available);
    EXPECT_FALSE(header.signedIn);
    EXPECT_FALSE(header.hasGame);
    EXPECT_EQ(header.mode, "");
    EXPECT_TRUE(tvHost().achItems().empty());
    cx::tv::GameRef game;
    game.path = "/nowhere.cue";
    EXPECT_EQ(tvHost().achGameId(game), 0u);
    const cx::tv::Image none = tvHost().achImage("");
    EXPECT_EQ(none.texture, 0u);
    EXPECT_FALSE(none.loading);
}

// With no game loaded, the status line follows hardcoreWanted alone, and the suffix is appended
// only while hardcore is wanted.
TEST_F(TvHostAch, TheStatusLineShowsTheWishForHardcoreWithoutAGame)
{
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ach().hardcoreWanted = false;
    EXPECT_EQ(tvHost().raStatus(), "RetroAchievements: " + ach().userName());
    ach().hardcoreWanted = true;
    EXPECT_EQ(tvHost().raStatus(), "RetroAchievements: " + ach().userName() + " \xC2\xB7 Hardcore");
    const cx::tv::AchHeader header = tvHost().achHeader();
    EXPECT_TRUE(header.signedIn);
    EXPECT_FALSE(header.hasGame);
    EXPECT_EQ(header.title, "");
    EXPECT_TRUE(tvHost().achItems().empty()) << "no game";
}

TEST_F(TvHostAch, TheHeaderAndItemsOfTheRunningGame)
{
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    ASSERT_NO_FATAL_FAILURE(LoadGameInline());
    // The client runs softcore while hardcore is wanted and a setting blocks it. The mode then
    // names that setting. With the setting cleared the mode is plain "Softcore", and with the
    // client in hardcore it is "Hardcore".
    SetRcHardcore(false);
    ach().hardcoreWanted = true;
    ach().blockedSetting = "corvane_pal = enabled";
    cx::tv::AchHeader header = tvHost().achHeader();
    const cx::Achievements::Snapshot snapshot = ach().clientSnapshot();
    EXPECT_TRUE(header.hasGame);
    EXPECT_EQ(header.title, snapshot.gameTitle);
    EXPECT_FALSE(header.title.empty());
    EXPECT_EQ(header.iconUrl, ach().gameIconUrl());
    EXPECT_EQ(header.total, snapshot.summary.num_core_achievements);
    EXPECT_EQ(header.unlocked, snapshot.summary.num_unlocked_achievements);
    EXPECT_EQ(header.mode, "Softcore (hardcore is paused: corvane_pal = enabled)");
    ach().blockedSetting.clear();
    EXPECT_EQ(tvHost().achHeader().mode, "Softcore");
    SetRcHardcore(true);
    EXPECT_EQ(tvHost().achHeader().mode, "Hardcore");
    SetRcHardcore(false);

    // Trackers come before the achievements as kind 1 items, ordered by id, so 2 comes before 9.
    // Each carries only its text as the title, with no description and no image.
    ach().trackers = {{9, "0:42.10"}, {2, "1,500 pts"}};
    std::vector<cx::ra::AchRow> rows;
    ASSERT_TRUE(ach().achievementRows(rows));
    ASSERT_FALSE(rows.empty());
    const std::vector<cx::tv::AchItem> items = tvHost().achItems();
    ASSERT_EQ(items.size(), rows.size() + 2);
    EXPECT_EQ(items[0].kind, 1);
    EXPECT_EQ(items[0].id, 2u);
    EXPECT_EQ(items[0].title, "1,500 pts");
    EXPECT_EQ(items[1].kind, 1);
    EXPECT_EQ(items[1].id, 9u);
    EXPECT_EQ(items[1].description, "");
    EXPECT_EQ(items[1].imageUrl, "");
    for (size_t i = 0; i < rows.size(); i++) {
        const cx::tv::AchItem &item = items[i + 2];
        const cx::ra::AchRow &row = rows[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(item.kind, 0);
        EXPECT_EQ(item.id, row.id) << "the client's order";
        EXPECT_EQ(item.title, row.title);
        EXPECT_EQ(item.description, row.description);
        EXPECT_EQ(item.status, cx::ra::achStatusLine(row));
        EXPECT_EQ(item.points, (int32_t)row.points);
        const bool unlocked = row.unlockedSoftcore || row.unlockedHardcore;
        EXPECT_EQ(item.unlocked, unlocked);
        // The two badge URLs must differ, or the next check could not tell which one the host
        // picked.
        EXPECT_NE(row.badgeUrl, row.badgeLockedUrl);
        EXPECT_EQ(item.imageUrl, unlocked ? row.badgeUrl : row.badgeLockedUrl);
    }
}

TEST_F(TvHostAch, TheGamesListItsIdsAndPlay)
{
    ASSERT_NO_FATAL_FAILURE(SignInInline());
    // Disc images only: nothing is hashed behind the test's back.
    app->library.downloadArt = false;
    for (const char *path : {"/g/Saga.cue", "/g/Quest.cue"}) {
        cx::lib::Entry entry;
        entry.file.path = path;
        entry.section = cx::lib::Cd;
        entry.title = cx::pathStem(path);
        app->library.entries.push_back(entry);
    }
    // Bumping entriesVersion tells the host that the library's entries changed.
    app->library.entriesVersion++;
    // The first call loads the cache and matches the library. The games assigned below are then
    // read as they stand, without being matched again.
    tvHost().achGames(); // loads the (missing) cache and matches the library once
    // Alpha has zero achievements, so it is left out. The three other games come back sorted by
    // title: Beta, Stale, Zeta.
    ach().games = {Game(30, "Zeta", 10, 1, "/g/Quest.cue"), Game(10, "Alpha", 0, 0, "/g/Saga.cue"),
                   Game(20, "Beta", 4, -1, ""), Game(40, "Stale", 6, 0, "/g/Moved.cue")};
    ach().games[0].unlocked = 2;
    ach().games[0].unlockedHardcore = 5;
    ach().games[0].progressKnown = true;

    const std::vector<cx::tv::AchGame> games = tvHost().achGames();
    ASSERT_EQ(games.size(), 3u) << "a game without achievements is not shown";
    EXPECT_EQ(games[0].title, "Beta");
    EXPECT_EQ(games[1].title, "Stale");
    EXPECT_EQ(games[2].title, "Zeta");
    EXPECT_EQ(games[2].id, 30u);
    EXPECT_EQ(games[2].iconUrl, "https://media.example/Zeta.png");
    EXPECT_EQ(games[2].total, 10);
    // Zeta has 2 softcore and 5 hardcore unlocks, and the larger count, 5, is shown.
    EXPECT_EQ(games[2].unlocked, 5) << "the larger count";
    EXPECT_TRUE(games[2].progressKnown);
    EXPECT_TRUE(games[2].inLibrary);
    EXPECT_FALSE(games[0].inLibrary);
    EXPECT_FALSE(games[0].progressKnown);

    cx::tv::GameRef quest;
    quest.path = "/g/Quest.cue";
    quest.index = 1;
    // The id is found through the library index. Index 0 is claimed by both Alpha and Stale, and
    // Alpha has no achievements, so Saga maps to 40.
    EXPECT_EQ(tvHost().achGameId(quest), 30u);
    cx::tv::GameRef saga;
    saga.path = "/g/Saga.cue";
    saga.index = 0;
    EXPECT_EQ(tvHost().achGameId(saga), 40u) << "the first game matched with achievements";

    SDL_Event event;
    SDL_PumpEvents();
    // Old user events are flushed so the next read can only find the one achPlay queues.
    SDL_FlushEvent(SDL_EVENT_USER);
    tvHost().achPlay(30);
    SDL_PumpEvents();
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 1);
    EXPECT_EQ((uint32_t)event.user.code, cx::kEventOpenFile);
    EXPECT_STREQ(static_cast<char *>(event.user.data1), "/g/Quest.cue");
    SDL_free(event.user.data1);
    // Game 20 has no library index. Game 40's path does not match entry 0's file, and 99 is
    // unknown. None of the three queues an event.
    for (const unsigned id : {20u, 40u, 99u}) {
        tvHost().achPlay(id); // not in the library, matched to a file that moved, unknown
        SDL_PumpEvents();
        EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 0) << id;
    }
}

}  // namespace
