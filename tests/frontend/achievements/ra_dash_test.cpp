// The dashboard's readers of games-list and progress replies, the error
// text of a failed reply, the merge of progress, and the games cache file.
#include "achievements/ra_dash.h"

#include "tests/frontend/achievements/ach_mock_server.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using cx::ra::GameEntry;
using cx::ra::Progress;

namespace {

// Every game made here is on console 17, and tests that need a disc game set consoleId to 77
// afterwards. Only the id, title and achievement count vary.
GameEntry RaDashGame(uint32_t id, const std::string &title, uint32_t achievements)
{
    GameEntry game;
    game.id = id;
    game.consoleId = 17;
    game.title = title;
    game.numAchievements = achievements;
    return game;
}

// Every field the cache stores, compared one by one so a failure names it.
void RaDashExpectStored(const GameEntry &got, const GameEntry &want)
{
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.consoleId, want.consoleId);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.numAchievements, want.numAchievements);
    EXPECT_EQ(got.numLeaderboards, want.numLeaderboards);
    EXPECT_EQ(got.points, want.points);
    EXPECT_EQ(got.imageUrl, want.imageUrl);
    EXPECT_EQ(got.hashes, want.hashes);
    // These three are never written to the cache, so an entry read back must hold their fresh
    // values whatever the original had. That is why an entry written with progressKnown set,
    // libraryIndex 5 and hashMatch true still passes.
    EXPECT_FALSE(got.progressKnown);
    EXPECT_EQ(got.libraryIndex, -1);
    EXPECT_FALSE(got.hashMatch);
}

}  // namespace

TEST(RaDashReaders, GamesFixtureKeepsOrderConsoleAndSkipsNullHashes)
{
    const std::string body = AchFixture("systemgames_17.json");
    ASSERT_FALSE(body.empty()) << "fixture systemgames_17.json missing";
    // Three stale entries go in first, so the size of 4 below shows that the reader replaces the
    // list; had it appended, the size would be 7.
    std::vector<GameEntry> games(3);
    // Seeded so the check below shows that a successful read leaves the error text untouched.
    std::string error = "untouched";
    ASSERT_TRUE(cx::ra::parseGamesJson(body, 17, games, error));
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].id, 4000u);
    EXPECT_EQ(games[0].title, "Mock Game");
    EXPECT_EQ(games[0].numAchievements, 1u);
    EXPECT_EQ(games[0].points, 5u);
    EXPECT_EQ(games[0].imageUrl, "https://media.retroachievements.org/Images/000001.png");
    // Lower-cased; the unsupported hashes are not kept.
    EXPECT_EQ(games[0].hashes, std::vector<std::string>{"0123456789abcdef0123456789abcdef"});
    EXPECT_EQ(games[1].id, 4001u);
    EXPECT_EQ(games[1].numLeaderboards, 2u);
    EXPECT_EQ(games[1].hashes,
              (std::vector<std::string>{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}));
    EXPECT_EQ(games[2].id, 4002u) << "a game without achievements stays in the list";
    EXPECT_EQ(games[2].numAchievements, 0u);
    // Absent members take their defaults.
    EXPECT_EQ(games[3].id, 4003u);
    EXPECT_EQ(games[3].numLeaderboards, 0u);
    EXPECT_EQ(games[3].imageUrl, "");
    // Whatever the reply holds, each entry comes out with the passed console id and with no
    // progress or library match.
    for (const GameEntry &game : games) {
        EXPECT_EQ(game.consoleId, 17u);
        EXPECT_FALSE(game.progressKnown);
        EXPECT_EQ(game.libraryIndex, -1);
    }

    // The Jaguar CD list takes the console id of the argument.
    const std::string cd = AchFixture("systemgames_77.json");
    ASSERT_FALSE(cd.empty()) << "fixture systemgames_77.json missing";
    // The list still holds the four entries from the first read, and the size of 2 shows they were
    // dropped rather than kept alongside.
    ASSERT_TRUE(cx::ra::parseGamesJson(cd, 77, games, error));
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].consoleId, 77u);
    EXPECT_EQ(games[1].title, "Battlemorph");
    EXPECT_TRUE(games[1].hashes.empty());
}

TEST(RaDashReaders, ProgressFixturesKeyedByIdLastDuplicateWins)
{
    // Id 9 is not in either fixture, so a size of 2 after the first read shows that the map is
    // cleared before reading, not merged into.
    std::map<uint32_t, Progress> progress{{9, {1, 1, 1}}};
    std::string error;
    ASSERT_TRUE(cx::ra::parseProgressJson(AchFixture("allprogress_17.json"), progress, error));
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[4001].achievements, 42u);
    EXPECT_EQ(progress[4001].unlocked, 5u);
    EXPECT_EQ(progress[4001].unlockedHardcore, 7u);

    // The map still holds 4001 and one other id from the first read; a size of 2 again means only
    // the two ids of this reply remain.
    ASSERT_TRUE(cx::ra::parseProgressJson(AchFixture("allprogress_77.json"), progress, error));
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress[5000].unlocked, 12u) << "the later of two elements for one id wins";
    EXPECT_EQ(progress[5000].unlockedHardcore, 12u);
    EXPECT_EQ(progress[5001].unlocked, 1u);
    EXPECT_EQ(progress[5001].unlockedHardcore, 0u) << "an absent member reads 0";
}

TEST(RaDashReaders, FailedRepliesGiveTheirErrorText)
{
    struct Case {
        const char *body;
        const char *gamesError;
        const char *progressError;
    };
    // A null in a column means that reader succeeds on the body. Either way the list or map must
    // end up empty, because none of these bodies holds an element.
    const Case cases[] = {
        {R"({"Success":false,"Error":"bad \"key\""})", "bad \"key\"", "bad \"key\""},
        {"<html><head><title>502 Bad Gateway</title></head></html>", "the games list could not be read",
         "the progress list could not be read"},
        {"", "the games list could not be read", "the progress list could not be read"},
        {R"({"Success":false})", "the games list could not be read", "the progress list could not be read"},
        {R"({"Response":[]})", "the games list could not be read", "the progress list could not be read"},
        {R"({"Success":"true","Response":[]})", "the games list could not be read",
         "the progress list could not be read"},
        // A truncated reply still names the server's error when it got that far.
        {R"({"Success":false,"Error":"Unknown user)", "Unknown user", "Unknown user"},
        // Marked successful but without the list the reader needs (null:
        // the reply is read, as an empty list).
        {R"({"Success":true})", "the reply holds no games list", "the reply holds no progress list"},
        {R"({"Success":true,"Response":{}})", "the reply holds no games list", nullptr},
        {R"({"Success":true,"Response":[]})", nullptr, "the reply holds no progress list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        // One stale entry goes in each time, so a failed read and an empty read must both clear
        // it.
        std::vector<GameEntry> games{RaDashGame(1, "stale", 1)};
        std::string error;
        const bool gamesOk = cx::ra::parseGamesJson(c.body, 17, games, error);
        if (c.gamesError) {
            EXPECT_FALSE(gamesOk);
            EXPECT_EQ(error, c.gamesError);
        } else {
            EXPECT_TRUE(gamesOk);
        }
        EXPECT_TRUE(games.empty());
        // The same check for the progress map: the stale id 1 must be gone after every case.
        std::map<uint32_t, Progress> progress{{1, {}}};
        error.clear();
        const bool progressOk = cx::ra::parseProgressJson(c.body, progress, error);
        if (c.progressError) {
            EXPECT_FALSE(progressOk);
            EXPECT_EQ(error, c.progressError);
        } else {
            EXPECT_TRUE(progressOk);
        }
        EXPECT_TRUE(progress.empty());
    }
}

TEST(RaDashReaders, BadElementsAndNumbersAreSkippedOrZero)
{
    // Only two elements qualify. An id must be a whole JSON number from 1 to 4294967295, so zero,
    // negative, too large, text and fractional ids are skipped, as are elements that are not
    // objects. Counts that are out of range or not whole read as 0, a title or image URL of the
    // wrong type reads empty, and hash elements that are not strings are dropped while strings are
    // lower-cased ("AbC" gives "abc").
    const std::string body = R"({"Success":true,"Response":[
        {"ID":0,"Title":"zero id"},
        {"ID":-3,"Title":"negative id"},
        {"ID":4294967296,"Title":"id too large"},
        {"ID":"12","Title":"id as text"},
        {"ID":1.5,"Title":"fractional id"},
        7, null, "text", [],
        {"ID":4294967295,"Title":"largest id","NumAchievements":1e300,"Points":-1,"NumLeaderboards":2.5},
        {"ID":8,"Title":42,"ImageUrl":{},"SupportedHashes":["AbC",5,null,{"x":1},"d"]}
    ]})";
    std::vector<GameEntry> games;
    std::string error;
    ASSERT_TRUE(cx::ra::parseGamesJson(body, 77, games, error));
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].id, 4294967295u);
    EXPECT_EQ(games[0].numAchievements, 0u);
    EXPECT_EQ(games[0].points, 0u);
    EXPECT_EQ(games[0].numLeaderboards, 0u);
    EXPECT_EQ(games[1].id, 8u);
    EXPECT_EQ(games[1].title, "");
    EXPECT_EQ(games[1].imageUrl, "");
    EXPECT_EQ(games[1].hashes, (std::vector<std::string>{"abc", "d"}));

    // Progress keys must be plain decimal ids: "abc", "0", "017" with its leading zero,
    // "4294967296" and "-5" are skipped. "12" is kept even though its value is not an object, with
    // every count 0. In "13" the text "9" and the fraction 3.5 read 0, while the whole number 2 is
    // kept.
    const std::string progressBody = R"({"Success":true,"Response":{
        "abc":{"Achievements":1},"0":{"Achievements":1},"017":{"Achievements":1},"4294967296":{"Achievements":1},
        "-5":{"Achievements":1},"12":7,"13":{"Achievements":"9","Unlocked":3.5,"UnlockedHardcore":2}}})";
    std::map<uint32_t, Progress> progress;
    ASSERT_TRUE(cx::ra::parseProgressJson(progressBody, progress, error));
    ASSERT_EQ(progress.size(), 2u) << "only plain decimal ids are kept";
    EXPECT_EQ(progress[12].achievements, 0u);
    EXPECT_EQ(progress[13].achievements, 0u);
    EXPECT_EQ(progress[13].unlocked, 0u);
    EXPECT_EQ(progress[13].unlockedHardcore, 2u);
}

TEST(RaDashReaders, AnyTextIsReadWithoutThrowing)
{
    std::string good = AchFixture("systemgames_17.json");
    ASSERT_FALSE(good.empty());
    // Trailing whitespace is trimmed so that every prefix below is truly incomplete; otherwise a
    // prefix that stops just before that whitespace would be the whole reply and would parse.
    while (!good.empty() && (good.back() == '\n' || good.back() == ' '))
        good.pop_back();
    std::vector<GameEntry> games;
    std::map<uint32_t, Progress> progress;
    std::string error;
    // Every prefix of a good reply: a cut-off download.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::string cut = good.substr(0, n);
        error.clear();
        // This starts at n = 0, so the empty text is included; every cut must fail with some error
        // text and leave no partial list.
        EXPECT_FALSE(cx::ra::parseGamesJson(cut, 17, games, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
        EXPECT_TRUE(games.empty());
        EXPECT_FALSE(cx::ra::parseProgressJson(cut, progress, error)) << n;
    }
    // 8 MiB of junk and a deep nest.
    std::string junk(8u << 20, '\0');
    // A linear congruential generator with a fixed seed makes the junk the same on every run. Bits
    // 24 to 31 of each state become one byte.
    uint32_t x = 12345;
    for (char &c : junk) {
        x = x * 1103515245u + 12345u;
        c = (char)(x >> 24);
    }
    EXPECT_FALSE(cx::ra::parseGamesJson(junk, 17, games, error));
    EXPECT_FALSE(cx::ra::parseProgressJson(junk, progress, error));
    // The expected text is the one for an unreadable reply, not "holds no games list", so the
    // 100000-deep nest is refused while parsing rather than read as a list.
    const std::string deep = "{\"Success\":true,\"Response\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(cx::ra::parseGamesJson(deep, 17, games, error));
    EXPECT_EQ(error, "the games list could not be read");
}

TEST(RaDashReaders, ServerErrorScansTheRawBody)
{
    // serverError scans the raw text, not parsed JSON. It finds the first "Error" with exactly
    // that case and takes the quoted text after it. A backslash is dropped and the next character
    // is kept as is: a\nb\\c\"d gives anb\c"d. An unterminated string runs to the end of the body,
    // and a lone backslash at the end is kept. When no key is found the result is empty.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"Success":false,"Error":"Invalid API key"})", "Invalid API key"},
        {R"({"Error" : "spaced"})", "spaced"},
        {R"({"Error":"a\nb\\c\"d"})", "anb\\c\"d"},
        {"{\"Error\":\"ends in \\", "ends in \\"},
        {R"({"Error":"unterminated)", "unterminated"},
        {R"({"Error":"first","Error":"second"})", "first"},
        {R"({"Message":"no key"})", ""},
        {R"({"error":"lower case key"})", ""},
        {"", ""},
        // No colon after the key: the quote is looked for from the key
        // itself, so the key's own name is the text.
        {R"({"Error")", "Error"},
        {R"("Error"x)", "Error"},
    };
    for (const auto &[body, want] : cases)
        EXPECT_EQ(cx::ra::serverError(body), want) << body;
}

TEST(RaDashProgress, MergeRules)
{
    // Each game starts with 10 achievements; game 4 carries counts from an earlier merge so that
    // its reset can be seen.
    std::vector<GameEntry> games{RaDashGame(1, "Softcore and hardcore", 10), RaDashGame(2, "Grown set", 10),
                                 RaDashGame(3, "Count not given", 10), RaDashGame(4, "Not in the map", 10),
                                 RaDashGame(5, "Smaller set", 10)};
    games[3].unlocked = 9;  // from an earlier merge
    games[3].unlockedHardcore = 9;
    const std::map<uint32_t, Progress> progress{
        {1, {10, 5, 7}}, {2, {12, 12, 0}}, {3, {0, 4, 0}}, {5, {8, 3, 3}}, {99, {5, 5, 5}}};
    cx::ra::applyProgress(games, progress);
    for (const GameEntry &game : games)
        EXPECT_TRUE(game.progressKnown) << game.title;
    EXPECT_EQ(games[0].unlocked, 7u);
    EXPECT_EQ(games[0].unlockedHardcore, 7u);
    EXPECT_EQ(games[1].numAchievements, 12u);
    EXPECT_EQ(games[1].unlocked, 12u);
    EXPECT_EQ(games[2].numAchievements, 10u);
    EXPECT_EQ(games[2].unlocked, 4u);
    // Game 4 is not in the map, so its old 9 and 9 are reset to 0, yet it still counts as known.
    EXPECT_EQ(games[3].unlocked, 0u);
    EXPECT_EQ(games[3].unlockedHardcore, 0u);
    EXPECT_EQ(games[4].numAchievements, 10u) << "the count never shrinks";
    EXPECT_EQ(games.size(), 5u) << "progress for games not listed adds none";

    // Applied again with an empty map: every count is recomputed.
    cx::ra::applyProgress(games, {});
    // The counts of 7 from the first merge are gone, while progressKnown stays true.
    EXPECT_EQ(games[0].unlocked, 0u);
    EXPECT_TRUE(games[0].progressKnown);
}

TEST(RaDashCache, PathHeaderRowsAndSanitising)
{
    // The directory is given with its trailing slash, and "ra-cache/games-<console>.tsv" is
    // appended to it as is.
    EXPECT_EQ(cx::ra::gamesCachePath("D/", 17), "D/ra-cache/games-17.tsv");
    EXPECT_EQ(cx::ra::gamesCachePath("/data/", 77), "/data/ra-cache/games-77.tsv");

    GameEntry a = RaDashGame(4001, "Tab\there", 40);
    a.numLeaderboards = 2;
    a.points = 400;
    a.imageUrl = "http://x/a\r\nb.png";
    a.hashes = {"aa", "b\tb"};
    a.progressKnown = true;  // not stored
    a.unlocked = 3;
    a.libraryIndex = 5;
    a.hashMatch = true;
    GameEntry b = RaDashGame(9, "Héllo ünïcode", 0);
    b.consoleId = 77;
    // The header is CXRA1, a tab and the saved time, which may be negative. Each row then holds
    // id, console, achievements, leaderboards, points, image URL, title and comma-joined hashes,
    // separated by tabs. Tabs, CR and LF inside text become spaces, so "\r\n" turns into two
    // spaces. Non-ASCII text passes through unchanged, and the hashes field is written even when
    // it is empty.
    const std::string text = cx::ra::serializeGames({a, b}, -42);
    EXPECT_EQ(text, "CXRA1\t-42\n"
                    "4001\t17\t40\t2\t400\thttp://x/a  b.png\tTab here\taa,b b\n"
                    "9\t77\t0\t0\t0\t\tHéllo ünïcode\t\n");

    std::vector<GameEntry> games;
    int64_t savedAt = 0;
    ASSERT_TRUE(cx::ra::deserializeGames(text, games, savedAt));
    EXPECT_EQ(savedAt, -42);
    ASSERT_EQ(games.size(), 2u);
    GameEntry wantA = a;
    wantA.title = "Tab here";
    wantA.imageUrl = "http://x/a  b.png";
    wantA.hashes = {"aa", "b b"};
    RaDashExpectStored(games[0], wantA);
    RaDashExpectStored(games[1], b);
    // Unlocked counts are not stored, so game a's 3 reads back as 0.
    EXPECT_EQ(games[0].unlocked, 0u);

    // An empty list is the header alone and reads back with its time.
    const std::string empty = cx::ra::serializeGames({}, 1700000000);
    EXPECT_EQ(empty, "CXRA1\t1700000000\n");
    // A stale entry goes in first, so reading the header-only text must empty the list.
    games.push_back(a);
    ASSERT_TRUE(cx::ra::deserializeGames(empty, games, savedAt));
    EXPECT_TRUE(games.empty());
    EXPECT_EQ(savedAt, 1700000000);
}

TEST(RaDashCache, ReaderAcceptsLineEndingsBlankLinesAndHashGaps)
{
    std::vector<GameEntry> games;
    int64_t savedAt = 0;
    // The reader skips blank lines before and between rows, accepts CRLF endings and drops empty
    // pieces of the hash list ("aa,,bb," gives aa and bb). The second row's bad numbers do not
    // reject the file.
    ASSERT_TRUE(cx::ra::deserializeGames("\n\r\nCXRA1\t99\r\n\n1\t17\t3\t0\t30\t\tT\taa,,bb,\r\n"
                                         "2\t17\tx\t-1\t4294967296\tu\tU\t\n",
                                         games, savedAt));
    EXPECT_EQ(savedAt, 99);
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].hashes, (std::vector<std::string>{"aa", "bb"}));
    EXPECT_TRUE(games[1].hashes.empty());
    // Fields that are not numbers read as 0.
    EXPECT_EQ(games[1].numAchievements, 0u);
    EXPECT_EQ(games[1].numLeaderboards, 0u);
    EXPECT_EQ(games[1].points, 0u);
    // A header-only file with a non-numeric time is still accepted.
    ASSERT_TRUE(cx::ra::deserializeGames("CXRA1\tsoon\n", games, savedAt));
    EXPECT_EQ(savedAt, 0) << "a time that is not a number reads 0";
}

TEST(RaDashCache, DamagedFilesGiveNoList)
{
    // The cases are: empty or blank text; a wrong, lower-cased or padded tag; a missing time; an
    // extra header field; no header at all; a row with 7 or 9 fields; and an id that is zero, not
    // a number or too large. Several of these have a good first row, so one bad row discards the
    // whole list.
    const char *const bad[] = {
        "",
        "\n\n",
        "CXRA2\t5\n",
        "cxra1\t5\n",
        "CXRA1 \t5\n",
        "CXRA1\n",
        "CXRA1\t5\t6\n",
        "1\t17\t3\t0\t30\t\tT\t\n",
        "CXRA1\t5\n1\t17\t3\t0\t30\t\tT\n",
        "CXRA1\t5\n1\t17\t3\t0\t30\t\tT\t\t\n",
        "CXRA1\t5\n1\t17\t3\t0\t30\t\tT\t\n0\t17\t3\t0\t30\t\tT\t\n",
        "CXRA1\t5\n1\t17\t3\t0\t30\t\tT\t\nabc\t17\t3\t0\t30\t\tT\t\n",
        "CXRA1\t5\n1\t17\t3\t0\t30\t\tT\t\n4294967296\t17\t3\t0\t30\t\tT\t\n",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        // The list and time are seeded so the checks show that a failure clears both, rather than
        // leaving them alone or half filled.
        std::vector<GameEntry> games{RaDashGame(7, "old", 1)};
        int64_t savedAt = 123;
        EXPECT_FALSE(cx::ra::deserializeGames(text, games, savedAt));
        EXPECT_TRUE(games.empty()) << "never a partly read list";
        EXPECT_EQ(savedAt, 0);
    }
}

TEST(RaDashCache, LargeListRoundTripsExactly)
{
    std::vector<GameEntry> games;
    // The ids i*7919+1 are distinct and never zero. Consoles alternate, and hash counts cycle from
    // 0 to 3, so empty hash fields are included too.
    for (uint32_t i = 0; i < 2000; ++i) {
        GameEntry game = RaDashGame(i * 7919u + 1u, "Game " + std::to_string(i) + " (Rev " + std::to_string(i % 3) + ")",
                                    i % 50);
        game.consoleId = i % 2 ? 77 : 17;
        game.numLeaderboards = i % 4;
        game.points = i * 13u;
        game.imageUrl = "https://media.example/Images/" + std::to_string(100000 + i) + ".png";
        for (uint32_t h = 0; h < i % 4; ++h)
            game.hashes.push_back(std::to_string(i) + "f" + std::to_string(h) + "0a1b2c3d4e5f6a7b8c9d");
        games.push_back(game);
    }
    const std::string text = cx::ra::serializeGames(games, 1735689600);
    std::vector<GameEntry> back;
    int64_t savedAt = 0;
    ASSERT_TRUE(cx::ra::deserializeGames(text, back, savedAt));
    EXPECT_EQ(savedAt, 1735689600);
    ASSERT_EQ(back.size(), games.size());
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(i);
        RaDashExpectStored(back[i], games[i]);
        // Stops at the first entry that differs, so one systematic fault does not print 2000
        // traces.
        if (HasFailure())
            break;
    }
    // Writing the list that was read back must reproduce the text byte for byte, not just equal
    // fields.
    EXPECT_EQ(cx::ra::serializeGames(back, savedAt), text);
}

TEST(RaDashCache, Staleness)
{
    // The calls give the saved time, the current time and the maximum age. A saved time of zero or
    // below, or a clock earlier than the saved time, counts as stale. Otherwise the list goes
    // stale once the age reaches the limit: 1000 plus 86399 is still fresh, and 1000 plus 86400 is
    // stale.
    const int64_t day = 86400;
    EXPECT_TRUE(cx::ra::gamesStale(0, 1000, day));
    EXPECT_TRUE(cx::ra::gamesStale(-5, 1000, day));
    EXPECT_TRUE(cx::ra::gamesStale(1000, 999, day)) << "the clock went back";
    EXPECT_FALSE(cx::ra::gamesStale(1000, 1000, day));
    EXPECT_FALSE(cx::ra::gamesStale(1000, 1000 + day - 1, day));
    EXPECT_TRUE(cx::ra::gamesStale(1000, 1000 + day, day));
    EXPECT_TRUE(cx::ra::gamesStale(1, INT64_MAX, day));
}
