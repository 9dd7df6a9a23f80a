// The title key, the match of the games list against the library, and the
// count of games with achievement sets.
#include "achievements/ra_dash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cx::ra::GameEntry;
using cx::ra::LibItem;

namespace {

GameEntry RaMatchGame(uint32_t id, uint32_t console, const std::string &title, std::vector<std::string> hashes = {})
{
    GameEntry game;
    game.id = id;
    game.consoleId = console;
    game.title = title;
    game.numAchievements = 10;
    game.hashes = std::move(hashes);
    return game;
}

LibItem RaMatchItem(uint32_t index, bool disc, const std::string &title, const std::string &hash = "",
                    const std::string &datName = "")
{
    LibItem item;
    item.index = index;
    item.disc = disc;
    item.title = title;
    item.hash = hash;
    item.datName = datName;
    return item;
}

}  // namespace

TEST(RaDashMatch, TitleKeys)
{
    const std::pair<const char *, const char *> cases[] = {
        {"~Hack~ Space War & Peace (USA), The", "space war and peace"},
        {"Space War and Peace", "space war and peace"},
        {"Doom ~Unclosed tag", "doom"},
        {"~Prototype~", ""},
        {"The", "the"},
        {"The Game", "game"},
        {"Game, The", "game"},
        {"THE GAME", "game"},
        {"The Theme", "theme"},
        {"Breathe", "breathe"},
        {"Alien vs. Predator (USA) [!]", "alien vs predator"},
        {"Kasumi Ninja (Europe) (Rev 1)", "kasumi ninja"},
        {"Brett Hull's Hockey", "brett hulls hockey"},
        {"", ""},
        {"&", "and"},
    };
    for (const auto &[title, key] : cases)
        EXPECT_EQ(cx::ra::normalizeTitle(title), key) << title;
}

TEST(RaDashMatch, HashFirstWithTheRightKindThenTitle)
{
    std::vector<LibItem> items{
        RaMatchItem(10, false, "Cart With Hash", "AAAA"),
        RaMatchItem(11, true, "Disc Image", "bbbb"),
        RaMatchItem(12, true, "Tempest 2000", "cccc"),
        RaMatchItem(13, false, "Tempest 2000", ""),
    };
    std::vector<GameEntry> games{
        RaMatchGame(1, 17, "Something Else", {"aaaa"}),
        // A disc game whose first hash is a cartridge's: its next hash is a
        // disc of the library.
        RaMatchGame(2, 77, "Other Title", {"aaaa", "bbbb"}),
        // A disc game whose only hash is a cartridge's: matched by title.
        RaMatchGame(3, 77, "Tempest 2000", {"aaaa"}),
        // A cartridge game found by title among a disc and a cartridge of
        // that title: the cartridge, though the disc comes first.
        RaMatchGame(4, 17, "Tempest 2000", {"ffff"}),
        RaMatchGame(5, 17, "Not There", {"cccc"}),
        // Game hashes are looked up as they stand: the reader lower-cases them.
        RaMatchGame(6, 17, "Upper Case Hash", {"AAAA"}),
    };
    games[4].libraryIndex = 3;  // from an earlier match: recomputed
    games[4].hashMatch = true;
    EXPECT_EQ(cx::ra::matchLibrary(games, items), 4u);
    EXPECT_EQ(games[0].libraryIndex, 10);
    EXPECT_TRUE(games[0].hashMatch);
    EXPECT_EQ(games[1].libraryIndex, 11);
    EXPECT_TRUE(games[1].hashMatch);
    EXPECT_EQ(games[2].libraryIndex, 12);
    EXPECT_FALSE(games[2].hashMatch);
    EXPECT_EQ(games[3].libraryIndex, 13);
    EXPECT_FALSE(games[3].hashMatch);
    EXPECT_EQ(games[4].libraryIndex, -1);
    EXPECT_FALSE(games[4].hashMatch);
    EXPECT_EQ(games[5].libraryIndex, -1);

    // With the library gone, every earlier match is cleared.
    EXPECT_EQ(cx::ra::matchLibrary(games, {}), 0u);
    for (const GameEntry &game : games)
        EXPECT_EQ(game.libraryIndex, -1);
}

TEST(RaDashMatch, TitleKeysAndTheirOrder)
{
    std::vector<LibItem> items{
        RaMatchItem(20, false, "Cybermorph (Rev 1)"),
        RaMatchItem(21, false, "cybermorph"),
        // Filed under its DAT name's key and its own title's key.
        RaMatchItem(22, false, "my dump of iron soldier", "", "Iron Soldier (World)"),
        // DAT name and title with one key: filed once.
        RaMatchItem(23, false, "Doom", "", "Doom (USA)"),
        // Nothing to file it under.
        RaMatchItem(24, false, "", "", ""),
        RaMatchItem(25, false, "(Beta)", "", "[!]"),
        // The first item of a hash keeps it.
        RaMatchItem(26, false, "First", "DDDD"),
        RaMatchItem(27, false, "Second", "dddd"),
    };
    std::vector<GameEntry> games{
        RaMatchGame(1, 17, "Cybermorph"),
        RaMatchGame(2, 17, "Iron Soldier"),
        RaMatchGame(3, 17, "My Dump of Iron Soldier"),
        RaMatchGame(4, 17, "The Doom"),
        RaMatchGame(5, 17, ""),
        RaMatchGame(6, 17, "(Beta)"),
        RaMatchGame(7, 17, "Hashed", {"dddd"}),
        RaMatchGame(8, 77, "Cybermorph"),
    };
    EXPECT_EQ(cx::ra::matchLibrary(games, items), 5u);
    EXPECT_EQ(games[0].libraryIndex, 20) << "the lowest position of the key wins";
    EXPECT_EQ(games[1].libraryIndex, 22);
    EXPECT_EQ(games[2].libraryIndex, 22);
    EXPECT_EQ(games[3].libraryIndex, 23);
    EXPECT_EQ(games[4].libraryIndex, -1) << "an empty title never matches";
    EXPECT_EQ(games[5].libraryIndex, -1) << "a title with an empty key never matches";
    EXPECT_EQ(games[6].libraryIndex, 26);
    EXPECT_EQ(games[7].libraryIndex, -1) << "a disc game matches no cartridge";
}

TEST(RaDashMatch, CountWithSets)
{
    std::vector<GameEntry> games{RaMatchGame(1, 17, "a"), RaMatchGame(2, 17, "b"), RaMatchGame(3, 17, "c"),
                                 RaMatchGame(4, 17, "d")};
    games[0].libraryIndex = 0;
    games[1].libraryIndex = 4;
    games[1].numAchievements = 0;  // in the library, but no set
    games[2].libraryIndex = -1;
    uint64_t inLibrary = 99;
    EXPECT_EQ(cx::ra::countWithSets(games, inLibrary), 3u);
    EXPECT_EQ(inLibrary, 1u);
    EXPECT_EQ(cx::ra::countWithSets({}, inLibrary), 0u);
    EXPECT_EQ(inLibrary, 0u);
}
