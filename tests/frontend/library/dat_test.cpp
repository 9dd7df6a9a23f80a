// The DAT reader from small DAT texts: the fields kept per game and rom, the
// syntax rules and what a syntax error keeps, the header, the lookups, and
// the name keys and string helpers the lookups rest on.
#include "library/dat.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A game block with one rom of the given size and CRC text.
std::string datTestGame(const std::string &name, const std::string &crc, const std::string &size = "1024")
{
    return "game (\n\tname \"" + name + "\"\n\trom ( name \"" + name + ".j64\" size " + size + " crc " + crc +
           " )\n)\n";
}

// The names of the kept games, in order.
std::vector<std::string> datTestNames(const cx::lib::Dat &dat)
{
    std::vector<std::string> names;
    for (const cx::lib::DatGame &game : dat.games)
        names.push_back(game.name);
    return names;
}

// A game whose block nests the given number of levels, itself counted.
std::string datTestNested(const std::string &name, int levels)
{
    std::string inner = "leaf x";
    for (int i = 1; i < levels; ++i)
        inner = "deeper ( " + inner + " )";
    return "game ( name \"" + name + "\" " + inner + " )\n";
}

using Names = std::vector<std::string>;

TEST(DatReader, AGameKeepsItsNameRegionAndRom)
{
    cx::lib::Dat dat;
    ASSERT_TRUE(dat.parse("clrmamepro ( name \"Atari - Jaguar\" version 20240101 )\n"
                          "game (\n\tname \"A\"\n\tregion \"Europe\"\n\tdescription \"ignored\"\n"
                          "\trom ( name \"A.j64\" size 1024 crc 1a2b3C4d md5 00 sha1 11 )\n)\n"));
    ASSERT_EQ(dat.games.size(), 1u);
    const cx::lib::DatGame &game = dat.games[0];
    EXPECT_EQ(game.name, "A");
    EXPECT_EQ(game.region, "Europe");
    EXPECT_EQ(game.serial, "");
    ASSERT_EQ(game.roms.size(), 1u);
    EXPECT_EQ(game.roms[0].name, "A.j64");
    EXPECT_EQ(game.roms[0].size, 1024u);
    EXPECT_EQ(game.roms[0].crc, 0x1A2B3C4Du);
    EXPECT_EQ(dat.byCrc(0x1A2B3C4D), &dat.games[0]);
    EXPECT_EQ(dat.byCrc(0x1A2B3C4E), nullptr);
    EXPECT_EQ(dat.header("name"), "Atari - Jaguar");
    EXPECT_EQ(dat.header("version"), "20240101");
}

TEST(DatReader, RomsAndGamesAreKeptByTheirFields)
{
    const struct {
        const char *text;
        Names games;
        size_t roms;      // of the first game
        uint64_t size;    // of its first rom
        uint32_t crc;     // of its first rom
        const char *serial;
    } cases[] = {
        // A rom without size and CRC, or with both 0, is dropped; the game stays.
        {"game ( name A rom ( name a.bin ) )", {"A"}, 0, 0, 0, ""},
        {"game ( name A rom ( name a.bin size 0 crc 00000000 ) )", {"A"}, 0, 0, 0, ""},
        {"game ( name A rom ( name a.bin size 7 ) )", {"A"}, 1, 7, 0, ""},
        {"game ( name A rom ( name a.bin crc ff ) )", {"A"}, 1, 0, 0xFF, ""},
        // Nameless games go, their roms too.
        {"game ( rom ( name a.bin size 1 crc 1 ) ) game ( name B )", {"B"}, 0, 0, 0, ""},
        {"game ( name \"\" rom ( name a.bin size 1 crc 1 ) )", {}, 0, 0, 0, ""},
        // Numbers as strtoull and strtoul read them, the CRC held to 32 bits.
        {"game ( name A rom ( size \" +12abc\" crc 0x1F ) )", {"A"}, 1, 12, 0x1F, ""},
        {"game ( name A rom ( size 5 crc 123456789 ) )", {"A"}, 1, 5, 0xFFFFFFFFu, ""},
        {"game ( name A rom ( size 5 crc zz ) )", {"A"}, 1, 5, 0, ""},
        // The serial: the game's own, else that of its first rom with one.
        {"game ( name A rom ( size 1 ) rom ( size 2 serial T-1 ) rom ( size 3 serial T-2 ) )", {"A"}, 3, 1, 0, "T-1"},
        {"game ( name A serial OWN rom ( size 1 serial T-1 ) )", {"A"}, 1, 1, 0, "OWN"},
        {"game ( name A rom ( name a.bin serial T-9 ) )", {"A"}, 0, 0, 0, "T-9"},
        // The first value wins; nested blocks other than rom are not read.
        {"game ( name A name B rom ( size 1 size 2 crc 3 crc 4 ) )", {"A"}, 1, 1, 3, ""},
        {"game ( disk ( name B ) name A )", {"A"}, 0, 0, 0, ""},
        // machine and resource blocks are games; the block words are exact.
        {"machine ( name M ) resource ( name R ) Game ( name G ) software ( name S )", {"M", "R"}, 0, 0, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cx::lib::Dat dat;
        EXPECT_EQ(dat.parse(c.text), !c.games.empty());
        EXPECT_EQ(datTestNames(dat), c.games);
        if (dat.games.empty())
            continue;
        const cx::lib::DatGame &game = dat.games[0];
        EXPECT_EQ(game.serial, c.serial);
        ASSERT_EQ(game.roms.size(), c.roms);
        if (c.roms > 0) {
            EXPECT_EQ(game.roms[0].size, c.size);
            EXPECT_EQ(game.roms[0].crc, c.crc);
        }
    }
}

TEST(DatReader, SyntaxRulesAndWhatAnErrorKeeps)
{
    const struct {
        std::string text;
        Names games;
    } cases[] = {
        // Nine levels are read, a tenth ends the parse with its block.
        {datTestNested("Nine", 9) + "game ( name After )", {"Nine", "After"}},
        {"game ( name Before ) " + datTestNested("Ten", 10) + "game ( name After )", {"Before"}},
        // Quoted strings hold parentheses and line breaks; no escapes.
        {"game ( name \"A ) (B\" )", {"A ) (B"}},
        {"game ( name \"Two\r\nLines\" )", {"Two\r\nLines"}},
        {"game ( name \"back\\\" )", {"back\\"}},
        // An unterminated quote runs to the end: its block is never closed.
        {"game ( name A ) game ( name \"B ) game ( name C )", {"A"}},
        // A quoted string or a word without "(" at the top ends the parse.
        {"game ( name A ) \"loose\" game ( name B )", {"A"}},
        {"game ( name A ) stray game ( name B )", {"A"}},
        // A key without value, a "(" in place of a key, an early end.
        {"game ( name A ) game ( name B rom ) game ( name C )", {"A"}},
        {"game ( name A ) game ( ( ) ) game ( name C )", {"A"}},
        {"game ( name A ) game ( name B", {"A"}},
        {"game ( name A ) )", {"A"}},
        // Blocks of other words are read and ignored, errors and all.
        {"emulator ( name x ) game ( name B )", {"B"}},
        {"emulator ( name ) game ( name B )", {}},
        // No comments: "#" and "//" are ordinary words.
        {"game ( # note name A // x )", {"A"}},
        {"# comment\ngame ( name A )", {}},
        // White space of every kind separates; a word ends at a parenthesis.
        {"game(name\tA\vrom(size\f1))\r\ngame(name B)", {"A", "B"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cx::lib::Dat dat;
        EXPECT_EQ(dat.parse(c.text), !c.games.empty());
        EXPECT_EQ(datTestNames(dat), c.games);
    }
}

TEST(DatReader, TheHeaderTakesLaterValuesAndOnlyItsOwnWords)
{
    const struct {
        std::string text;
        const char *version;
        const char *name;
    } cases[] = {
        {"clrmamepro ( name N version 1 ) clrmamepro ( version 2 )", "2", "N"},
        {"header ( version 3 ) clrmamepro ( name N )", "3", "N"},
        {"clrmamepro ( version 1 forcepacking ( x y ) version 4 )", "4", ""},
        // A byte-order mark glues onto the word, which is then no header.
        {"\xEF\xBB\xBF" "clrmamepro ( name N version 1 ) game ( name A )", "", ""},
        {"Clrmamepro ( version 1 )", "", ""},
        // Values read before an error stay.
        {"clrmamepro ( version 5 ) game ( name ", "5", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cx::lib::Dat dat;
        dat.parse(c.text);
        EXPECT_EQ(dat.header("version"), c.version);
        EXPECT_EQ(dat.header("name"), c.name);
        // Header keys are case-sensitive.
        EXPECT_EQ(dat.header("Version"), "");
    }
}

TEST(DatReader, EveryCutOfADatKeepsTheGamesBeforeTheCut)
{
    const std::string text = "clrmamepro ( version 7 )\n" + datTestGame("One", "11111111") +
                             datTestGame("Two (Europe)", "22222222") + datTestGame("Three", "33333333");
    size_t previous = 0;
    for (size_t length = 0; length <= text.size(); ++length) {
        cx::lib::Dat dat;
        dat.parse(std::string_view(text.data(), length));
        ASSERT_GE(dat.games.size(), previous) << length;
        ASSERT_LE(dat.games.size(), 3u) << length;
        previous = dat.games.size();
    }
    EXPECT_EQ(previous, 3u);
}

TEST(DatReader, AParseStartsFromNothing)
{
    cx::lib::Dat dat;
    ASSERT_TRUE(dat.parse("clrmamepro ( version 1 ) " + datTestGame("Old", "1234")));
    EXPECT_FALSE(dat.parse("game ( name \"\" )"));
    EXPECT_TRUE(dat.games.empty());
    EXPECT_TRUE(dat.crcIndex.empty());
    EXPECT_TRUE(dat.nameIndex.empty());
    EXPECT_TRUE(dat.looseIndex.empty());
    EXPECT_EQ(dat.header("version"), "");
    EXPECT_EQ(dat.byCrc(0x1234), nullptr);
    EXPECT_EQ(dat.byName("Old"), nullptr);
}

using DatLoad = TempDirTest;

TEST_F(DatLoad, AFileIsReadWholeAndAnUnreadableOneLeavesTheDat)
{
    WriteFile(Path("good.dat"), "clrmamepro ( version 9 )\n" + datTestGame("A", "abc"));
    WriteFile(Path("empty.dat"), "clrmamepro ( version 8 )\n");
    cx::lib::Dat dat;
    ASSERT_TRUE(dat.load(Path("good.dat")));
    EXPECT_EQ(datTestNames(dat), Names{"A"});

    EXPECT_FALSE(dat.load(Path("missing.dat")));
    EXPECT_FALSE(dat.load(dir));
    EXPECT_EQ(datTestNames(dat), Names{"A"});
    EXPECT_EQ(dat.header("version"), "9");

    // A readable file without games is read, and load says so.
    EXPECT_FALSE(dat.load(Path("empty.dat")));
    EXPECT_TRUE(dat.games.empty());
}

TEST(DatLookups, ByCrcGivesTheFirstGameAndNeverMatchesZero)
{
    cx::lib::Dat dat;
    ASSERT_TRUE(dat.parse(datTestGame("First", "00000000", "16") + datTestGame("Second", "CAFE") +
                          datTestGame("Third", "cafe") +
                          "game ( name Multi rom ( size 1 crc 1 ) rom ( size 1 crc BEEF ) )"));
    EXPECT_EQ(dat.byCrc(0), nullptr);
    ASSERT_NE(dat.byCrc(0xCAFE), nullptr);
    EXPECT_EQ(dat.byCrc(0xCAFE)->name, "Second");
    ASSERT_NE(dat.byCrc(0xBEEF), nullptr);
    EXPECT_EQ(dat.byCrc(0xBEEF)->name, "Multi");
    EXPECT_EQ(dat.byCrc(0xBEF0), nullptr);
    // The rom with CRC 0 is kept for its size, but never indexed.
    ASSERT_EQ(dat.games[0].roms.size(), 1u);
    EXPECT_EQ(dat.crcIndex.count(0), 0u);
    EXPECT_EQ(dat.crcIndex.count(0xCAFE), 2u);
}

TEST(DatLookups, ByNameComparesStrictKeysAndTheFirstGameWins)
{
    cx::lib::Dat dat;
    ASSERT_TRUE(dat.parse("game ( name \"Tempest 2000 (World)\" ) game ( name \"tempest-2000 (world)\" )"
                          "game ( name \"Baldies (Europe)\" ) game ( name \"[BIOS] Jaguar CD (World)\" )"));
    const struct {
        const char *name;
        const char *found; // null: none
    } cases[] = {
        {"Tempest 2000 (World)", "Tempest 2000 (World)"},
        {"  TEMPEST 2000 (WORLD) (Track 1)  ", "Tempest 2000 (World)"},
        {"Baldies (Europe) (Track 02)", "Baldies (Europe)"},
        {"Baldies (Europe) (Track 02) (Track 3)", "Baldies (Europe)"},
        {"Baldies", nullptr},
        {"bios jaguar cd world", "[BIOS] Jaguar CD (World)"},
        {"", nullptr},
        {" (Track 1) ", nullptr},
        {"!!!", nullptr},
    };
    for (const auto &c : cases) {
        const cx::lib::DatGame *game = dat.byName(c.name);
        if (!c.found) {
            EXPECT_EQ(game, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(game, nullptr) << c.name;
        EXPECT_EQ(game->name, c.found) << c.name;
    }
}

TEST(DatLookups, ByLooseNameStepsAndTheirLevels)
{
    const struct {
        std::vector<const char *> games;
        const char *name;
        const char *alt;
        const char *found; // null: none
        int level;         // -1: untouched
    } cases[] = {
        {{"Alien vs. Predator (USA) [!]"}, "alien vs predator", "", "Alien vs. Predator (USA) [!]", 1},
        {{"Alien vs. Predator (USA) [!]"}, "Track 01", "Alien_vs_Predator", "Alien vs. Predator (USA) [!]", 2},
        // Two games of one key: the exact step ends the search.
        {{"Myst (USA)", "Myst (Europe)", "Other"}, "Myst", "Other", nullptr, -1},
        {{"Myst (USA)", "Myst (Europe)"}, "Track 01", "Myst", nullptr, -1},
        // The start of a longer title, when only one key fits.
        {{"Iron Soldier 2 (World)"}, "Iron Soldier", "", "Iron Soldier 2 (World)", 3},
        {{"Iron Soldier 2 (World)", "Iron Soldier (Beta)"}, "Iron Soldier", "", "Iron Soldier (Beta)", 1},
        {{"Iron Soldier 2 (World)", "Iron Soldier Beta"}, "Iron Soldier", "", nullptr, -1},
        {{"Iron Soldier 2 (USA)", "Iron Soldier 2 (Europe)"}, "Iron Soldier", "", nullptr, -1},
        {{"Iron Soldiers"}, "Iron Soldier", "", nullptr, -1},
        // Keys shorter than 4 characters get no prefix search.
        {{"Zoo Keeper"}, "Zoo", "", nullptr, -1},
        {{"Zool 2"}, "Zool", "", "Zool 2", 3},
        {{"Zool 2"}, "", "", nullptr, -1},
    };
    for (const auto &c : cases) {
        std::string text;
        for (const char *game : c.games)
            text += "game ( name \"" + std::string(game) + "\" )\n";
        SCOPED_TRACE(text + c.name + " | " + c.alt);
        cx::lib::Dat dat;
        ASSERT_TRUE(dat.parse(text));
        int level = -1;
        const cx::lib::DatGame *game = dat.byLooseName(c.name, c.alt, &level);
        EXPECT_EQ(level, c.level);
        if (!c.found) {
            EXPECT_EQ(game, nullptr);
            continue;
        }
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->name, c.found);
        // The level pointer is optional.
        EXPECT_EQ(dat.byLooseName(c.name, c.alt), game);
    }
}

TEST(DatNames, NameKeyCutsTrailingTrackGroupsAndKeepsLettersAndDigits)
{
    const struct {
        const char *in;
        const char *key;
    } cases[] = {
        {"Baldies (Europe) (Track 02)", "baldieseurope"},
        {"Tempest 2000 (World)", "tempest2000world"},
        {"Game (Track 1) (Track 2)", "game"},
        {"Game (track)(TRACK 2)  ", "game"},
        {"Game ( Track 1 ) (Disc 1)", "gametrack1disc1"},
        {"Game (Tracks)", "game"},
        {"Game (Europe) (Track 1) extra", "gameeuropetrack1extra"},
        {"Game Track 1)", "gametrack1"},
        {"\xC3\xA9t\xC3\xA9 (Track 1)", "t"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::nameKey(c.in), c.key) << c.in;
}

TEST(DatNames, NormalizeDiscNameDropsGroupsAndJoinsWords)
{
    const struct {
        const char *in;
        const char *key;
    } cases[] = {
        {"Alien vs. Predator (USA) [!]", "alien vs predator"},
        {"Defender's `Quest`", "defenders quest"},
        {"Game (Europe (Rev 1)) Extra", "game extra"},
        {"Game (a [b) c", "game c"},
        {"Game [a (b] c", "game c"},
        {"Game (never closed", "game"},
        {"Game(Europe)Two", "game two"},
        {"  --Mixed__CASE 2000--  ", "mixed case 2000"},
        {"(Only a group)", ""},
        {"x)y]z", "x y z"},
        {"caf\xC3\xA9 au lait", "caf au lait"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::normalizeDiscName(c.in), c.key) << c.in;
}

TEST(DatNames, UrlEncodeKeepsUnreservedBytesOnly)
{
    const struct {
        std::string in;
        const char *out;
    } cases[] = {
        {"Atari - Jaguar CD.dat", "Atari%20-%20Jaguar%20CD.dat"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a/b?c=d&e+f%", "a%2Fb%3Fc%3Dd%26e%2Bf%25"},
        {"\xC3\xA9\x7F", "%C3%A9%7F"},
        {std::string("\0\n", 2), "%00%0A"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::urlEncode(c.in), c.out) << c.in;
}

TEST(DatNames, HasWordIsAPlainSubstringTest)
{
    const struct {
        const char *text;
        const char *word;
        bool has;
    } cases[] = {
        {"[BIOS] Atari Jaguar CD", "BIOS", true},
        {"[BIOS] Atari Jaguar CD", "bios", false},
        {"Jaguar", "guar", true},
        {"Jaguar", "Jaguars", false},
        {"anything", "", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::hasWord(c.text, c.word), c.has) << c.text << " | " << c.word;
}

}  // namespace
