// The save-state catalogue: names read back, one folder listed, what one
// running copy sees, deletion with companions and the entry of a group.
#include "library/library_lists.h"
#include "tests/frontend/library/library_states_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A name is the base, then .slotN or .auto, then .state. Only the last such part counts, so dots
// and earlier .slot or .auto pieces stay in the base. Leading zeros are read away (slot007 is 7),
// and the auto-save reads as slot -1.
TEST(LibraryStateNames, ParseAcceptsSlotAndAutoNames)
{
    const struct { const char *name, *base; int32_t slot; } cases[] = {
        {"Game.slot7.state", "Game", 7},
        {"Game.slot007.state", "Game", 7},
        {"Game.slot999.state", "Game", 999},
        {"Game.slot0.state", "Game", 0},
        {"Game.auto.state", "Game", -1},
        {"x.auto.state", "x", -1},
        {"My.Game.Deluxe.slot1.state", "My.Game.Deluxe", 1},
        {"A.slot2.auto.state", "A.slot2", -1},
        {"A.auto.slot2.state", "A.auto", 2},
        {"A.slot1.slot2.state", "A.slot1", 2},
        {"Doom (World) [!].slot3.state", "Doom (World) [!]", 3},
    };
    for (const auto &c : cases) {
        // Sentinel outputs make a case fail visibly if parsing reports success but leaves an
        // output unset.
        std::string base = "untouched";
        int32_t slot = 12345;
        ASSERT_TRUE(cx::lib::parseStateFileName(c.name, base, slot)) << c.name;
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(slot, c.slot) << c.name;
    }
}

// Rejected names include an empty base, no digits, a non-digit, a sign or space in the number, and
// slot 1000 (999 is the highest accepted). Any case but lower-case .state and anything after
// .state are refused too. Every rejection leaves both outputs as they were.
TEST(LibraryStateNames, ParseRejectsOtherNamesAndLeavesOutputs)
{
    const char *const cases[] = {
        ".state",           "Game.state",       "Game.STATE",        ".slot1.state",         ".auto.state",
        "Game.slot.state",  "Game.slot1000.state", "Game.slotx.state", "Game.slot-1.state",  "Game.slot 1.state",
        "Game.slot1.State", "Game.slot1.state.bak", "",
    };
    for (const char *name : cases) {
        std::string base = "untouched";
        int32_t slot = 12345;
        EXPECT_FALSE(cx::lib::parseStateFileName(name, base, slot)) << name;
        EXPECT_EQ(base, "untouched") << name;
        EXPECT_EQ(slot, 12345) << name;
    }
}

// Slot -1 is written as the auto name and reads back; -2 has no name of its own, so it is written
// as slot-2, which parsing refuses.
TEST(LibraryStateNames, WrittenNamesReadBackExceptNegativeSlots)
{
    for (int32_t slot : {-1, 0, 3, 999}) {
        std::string base;
        int32_t read = 0;
        ASSERT_TRUE(cx::lib::parseStateFileName(cx::lib::stateFileName("Game", slot), base, read)) << slot;
        EXPECT_EQ(base, "Game");
        EXPECT_EQ(read, slot);
    }
    std::string base;
    int32_t read = 0;
    EXPECT_EQ(cx::lib::stateFileName("Game", -2), "Game.slot-2.state");
    EXPECT_FALSE(cx::lib::parseStateFileName(cx::lib::stateFileName("Game", -2), base, read));
}

// Copy 1 and every number below it use the shared folder; copy 2 and up get an instance-N folder
// inside it, appended to the given path as it stands.
TEST(LibraryStateNames, AutoStatesDirPerCopy)
{
    const struct { int32_t copy; const char *out; } cases[] = {
        {1, "states/"}, {0, "states/"}, {-3, "states/"}, {2, "states/instance-2/"}, {12, "states/instance-12/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::autoStatesDir("states/", c.copy), c.out) << c.copy;
}

// Each test gets an empty states folder inside its own temporary directory.
class LibraryStateListing : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        states = dir + "/states/";
        std::filesystem::create_directories(states);
    }

    std::string states;
};

// A folder that does not exist is no error: both listings come back empty.
TEST_F(LibraryStateListing, MissingFolderListsNothing)
{
    EXPECT_TRUE(cx::lib::listStates(dir + "/nowhere/").empty());
    EXPECT_TRUE(cx::lib::listStatesFor(dir + "/nowhere/", 2).empty());
}

// Two states of one base form one group, with the newer slot 3 first. timeNs keeps the nanoseconds
// (1700000000 s and 250000000 ns give 1700000000250000000), while time and the group's newest keep
// whole seconds. The thumbnail is the .png of the same name, left empty when there is none.
TEST_F(LibraryStateListing, ReadsTimesSizesAndThumbnails)
{
    StatesWriteAt(states + "Game.slot3.state", "12345", 1700000000, 250000000);
    StatesWriteAt(states + "Game.slot3.png", "png", 1700000000);
    StatesWriteAt(states + "Game.slot4.state", "1", 1600000000);

    const auto games = cx::lib::listStates(states);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].base, "Game");
    EXPECT_EQ(games[0].newest, 1700000000);
    ASSERT_EQ(games[0].states.size(), 2u);
    const cx::lib::StateInfo &newest = games[0].states[0];
    EXPECT_EQ(newest.slot, 3);
    EXPECT_EQ(newest.path, states + "Game.slot3.state");
    EXPECT_EQ(newest.thumb, states + "Game.slot3.png");
    EXPECT_EQ(newest.timeNs, 1700000000250000000LL);
    EXPECT_EQ(newest.time, 1700000000);
    EXPECT_EQ(newest.size, 5u);
    // Nothing here gives the state a game, so that field stays empty.
    EXPECT_TRUE(newest.game.empty());
    EXPECT_EQ(games[0].states[1].slot, 4);
    EXPECT_TRUE(games[0].states[1].thumb.empty());
}

// Only regular files whose whole name parses count: a folder with a state's name, a thumbnail
// without its state, other files and a .state.bak are all left out, so only Real's auto-save is
// listed.
TEST_F(LibraryStateListing, SkipsDirectoriesLoneThumbnailsAndOtherFiles)
{
    std::filesystem::create_directories(states + "Dir.slot1.state");
    StatesWriteAt(states + "Lone.slot1.png", "png", 1700000000);
    StatesWriteAt(states + "Notes.txt", "x", 1700000000);
    StatesWriteAt(states + "Game.slot1.state.bak", "x", 1700000000);
    StatesWriteAt(states + "Real.auto.state", "x", 1700000000);

    const auto games = cx::lib::listStates(states);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].base, "Real");
    ASSERT_EQ(games[0].states.size(), 1u);
    EXPECT_EQ(games[0].states[0].slot, -1);
}

// The thumbnail name is built from the parsed number, so slot007 pairs with Game.slot7.png and
// Game.slot007.png is ignored.
TEST_F(LibraryStateListing, LeadingZerosPairWithTheNumberedThumbnail)
{
    StatesWriteAt(states + "Game.slot007.state", "x", 1700000000);
    StatesWriteAt(states + "Game.slot7.png", "png", 1700000000);
    StatesWriteAt(states + "Game.slot007.png", "png", 1700000000);

    const auto games = cx::lib::listStates(states);
    ASSERT_EQ(games.size(), 1u);
    ASSERT_EQ(games[0].states.size(), 1u);
    EXPECT_EQ(games[0].states[0].slot, 7);
    EXPECT_EQ(games[0].states[0].thumb, states + "Game.slot7.png");
}

// Groups go newest first and, at equal seconds, by base bytes, so Alph precedes Alpha and
// upper-case Zeta precedes beta. Within beta the order ignores nanoseconds: slot 2 is 0.8 s newer
// than slot 1 yet comes last, since all three share one second and then sort by slot.
TEST_F(LibraryStateListing, OrdersTiesBySlotAndByBaseBytes)
{
    // Same second for all of them: the games go by base name bytes (upper
    // case first), the states by slot with the auto-save first.
    StatesWriteAt(states + "beta.slot2.state", "x", 1700000000, 900000000);
    StatesWriteAt(states + "beta.slot1.state", "x", 1700000000, 100000000);
    StatesWriteAt(states + "beta.auto.state", "x", 1700000000, 500000000);
    StatesWriteAt(states + "Zeta.slot5.state", "x", 1700000000);
    StatesWriteAt(states + "Alpha.slot9.state", "x", 1700000000);
    StatesWriteAt(states + "Alph.slot9.state", "x", 1700000000);
    StatesWriteAt(states + "Old.slot1.state", "x", 1500000000);
    StatesWriteAt(states + "New.slot1.state", "x", 1800000000);

    const auto games = cx::lib::listStates(states);
    std::vector<std::string> bases;
    for (const auto &game : games)
        bases.push_back(game.base);
    EXPECT_EQ(bases, (std::vector<std::string>{"New", "Alph", "Alpha", "Zeta", "beta", "Old"}));
    const auto &beta = games[4];
    ASSERT_EQ(beta.states.size(), 3u);
    EXPECT_EQ(beta.states[0].slot, -1);
    EXPECT_EQ(beta.states[1].slot, 1);
    EXPECT_EQ(beta.states[2].slot, 2);
}

// Copy 2 reads numbered slots from the shared folder but auto-saves only from instance-2. Game's
// newest becomes 1700000000 because copy 1's newer auto-save is hidden, and OnlyOne disappears.
// Mine keeps its own auto-save, while the slot 4 file in instance-2 is not listed.
TEST_F(LibraryStateListing, CopyTwoSeesSharedSlotsAndOnlyItsOwnAutoSaves)
{
    const std::string own = states + "instance-2/";
    // Game: copy 1's auto-save is the newest and is hidden from copy 2.
    StatesWriteAt(states + "Game.auto.state", "x", 1900000000);
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    StatesWriteAt(own + "Game.auto.state", "x", 1600000000);
    // OnlyOne: nothing but copy 1's auto-save.
    StatesWriteAt(states + "OnlyOne.auto.state", "x", 1950000000);
    // Mine: nothing but copy 2's auto-save, plus a numbered slot in its folder.
    StatesWriteAt(own + "Mine.auto.state", "x", 1650000000);
    StatesWriteAt(own + "Mine.slot4.state", "x", 1660000000);

    const auto seen = cx::lib::listStatesFor(states, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].base, "Game");
    EXPECT_EQ(seen[0].newest, 1700000000);
    ASSERT_EQ(seen[0].states.size(), 2u);
    EXPECT_EQ(seen[0].states[0].slot, 1);
    EXPECT_EQ(seen[0].states[1].slot, -1);
    EXPECT_EQ(seen[0].states[1].path, own + "Game.auto.state");
    EXPECT_EQ(seen[1].base, "Mine");
    ASSERT_EQ(seen[1].states.size(), 1u);
    EXPECT_EQ(seen[1].states[0].slot, -1);

    // Copy 1 sees the states folder as it is, instance folders not at all.
    const auto first = cx::lib::listStatesFor(states, 1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].base, "OnlyOne");
    EXPECT_EQ(first[1].base, "Game");
    EXPECT_EQ(first[1].states[0].path, states + "Game.auto.state");
}

// Deleting removes the thumbnail and the .rcp progress file along with the state.
TEST_F(LibraryStateListing, DeleteRemovesTheStateAndItsCompanions)
{
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    StatesWriteAt(states + "Game.slot1.png", "png", 1700000000);
    StatesWriteAt(states + "Game.slot1.state.rcp", "rcp", 1700000000);
    const auto games = cx::lib::listStates(states);
    ASSERT_EQ(games.size(), 1u);

    EXPECT_TRUE(cx::lib::deleteState(games[0].states[0]));
    EXPECT_FALSE(StatesFileExists(states + "Game.slot1.state"));
    EXPECT_FALSE(StatesFileExists(states + "Game.slot1.png"));
    EXPECT_FALSE(StatesFileExists(states + "Game.slot1.state.rcp"));
}

// When the state file has gone, deletion reports false and the thumbnail stays, so companions go
// only with a state that is really there.
TEST_F(LibraryStateListing, DeleteOfAVanishedOrNonFileStateTouchesNothing)
{
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000000);
    StatesWriteAt(states + "Game.slot1.png", "png", 1700000000);
    const auto games = cx::lib::listStates(states);
    ASSERT_EQ(games.size(), 1u);
    std::filesystem::remove(states + "Game.slot1.state");

    EXPECT_FALSE(cx::lib::deleteState(games[0].states[0]));
    EXPECT_TRUE(StatesFileExists(states + "Game.slot1.png"));

    // A directory in the state's place is not removed either.
    std::filesystem::create_directories(states + "Game.slot1.state/inner");
    EXPECT_FALSE(cx::lib::deleteState(games[0].states[0]));
    EXPECT_TRUE(StatesFileExists(states + "Game.slot1.state/inner"));
    EXPECT_TRUE(StatesFileExists(states + "Game.slot1.png"));

    // A default StateInfo, with no path, is refused too.
    cx::lib::StateInfo empty;
    EXPECT_FALSE(cx::lib::deleteState(empty));
}

// Builds a catalogue entry with only a file path and a section set.
cx::lib::Entry StatesEntryAt(const std::string &path, cx::lib::Section section)
{
    cx::lib::Entry entry;
    entry.file.path = path;
    entry.section = section;
    return entry;
}

// The stem must match the file name without folder or extension exactly, case included. Bios
// entries never match, and of two matches the first in the list wins, so the cartridge at index 2
// beats the CD at index 3.
TEST(LibraryStateEntries, EntryForStemSkipsBiosAndTakesTheEarliest)
{
    std::vector<cx::lib::Entry> entries;
    entries.push_back(StatesEntryAt("/sys/Game.bin", cx::lib::Bios));
    entries.push_back(StatesEntryAt("/a/Other.j64", cx::lib::Cart));
    entries.push_back(StatesEntryAt("/a/Game.j64", cx::lib::Cart));
    entries.push_back(StatesEntryAt("/b/Game.cue", cx::lib::Cd));

    EXPECT_EQ(cx::lib::entryForStem(entries, "Game"), &entries[2]);
    EXPECT_EQ(cx::lib::entryForStem(entries, "game"), nullptr);
    EXPECT_EQ(cx::lib::entryForStem(entries, "Missing"), nullptr);
    EXPECT_EQ(cx::lib::entryForStem({}, "Game"), nullptr);
    std::vector<cx::lib::Entry> onlyBios = {StatesEntryAt("/sys/Game.bin", cx::lib::Bios)};
    EXPECT_EQ(cx::lib::entryForStem(onlyBios, "Game"), nullptr);
}

}  // namespace

// ---- The record of a state's game ------------------------------------------

namespace {

// Builds an identity from a CRC, a size and an optional patch and path.
cx::lib::StateIdentity Identity(uint32_t crc, uint64_t size, const std::string &ips = "",
                                const std::string &name = "")
{
    cx::lib::StateIdentity id;
    id.crc = crc;
    id.size = size;
    id.ips = ips;
    id.name = name;
    return id;
}

}  // namespace

// A state belongs when CRC and size both match, or when either side is not known. A recorded patch
// overrides the CRC: the same patch string matches across CRCs, while another patch or none does
// not. A plain record still matches a patched game whose CRC and size are the same.
TEST(LibraryStateOwner, OneRuleDecidesWhoseAStateIs)
{
    const std::string ipsA = "IPS-" + std::string(64, 'a'), ipsB = "IPS-" + std::string(64, 'b');
    struct Case {
        const char *name;
        cx::lib::StateIdentity recorded, game;
        bool belongs;
    };
    const Case cases[] = {
        {"same CRC and size", Identity(0x1234ABCD, 4096), Identity(0x1234ABCD, 4096), true},
        {"other CRC", Identity(0x1234ABCD, 4096), Identity(0x1234ABCE, 4096), false},
        {"other size", Identity(0x1234ABCD, 4096), Identity(0x1234ABCD, 8192), false},
        {"no record", cx::lib::StateIdentity(), Identity(0x1234ABCD, 4096), true},
        {"game not known", Identity(0x1234ABCD, 4096), cx::lib::StateIdentity(), true},
        {"same patch", Identity(1, 4096, ipsA), Identity(2, 4096, ipsA), true},
        {"other patch", Identity(1, 4096, ipsA), Identity(1, 4096, ipsB), false},
        {"patched state, plain game", Identity(1, 4096, ipsA), Identity(2, 4096), false},
        {"plain state, the same bytes patched in place", Identity(7, 4096), Identity(7, 4096, ipsA), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cx::lib::stateBelongs(c.recorded, c.game), c.belongs) << c.name;
}

// The record is a text file beside the state with .id appended: a tag line, four key=value lines
// and end. Reading it back gives the same identity. A mismatching game is refused with the
// recorded path and CRC, which stateFileBelongs also hands back.
TEST_F(LibraryStateListing, ARecordReadsBackBesideItsState)
{
    const std::string state = states + "Game.slot1.state";
    StatesWriteAt(state, "x", 1700000000);
    EXPECT_EQ(cx::lib::stateRecordPath(state), state + ".id");
    cx::lib::writeStateRecord(state, Identity(0x0000ABCD, 1048576, "", "/roms/b/Game.j64"));
    EXPECT_EQ(ReadFile(state + ".id"),
              "CXSTATEID1\ncrc=0000ABCD\nsize=1048576\nips=\nname=/roms/b/Game.j64\nend\n");

    cx::lib::StateIdentity read;
    ASSERT_TRUE(cx::lib::readStateRecord(state, read));
    EXPECT_EQ(read.crc, 0x0000ABCDu);
    EXPECT_EQ(read.size, 1048576u);
    EXPECT_EQ(read.ips, "");
    EXPECT_EQ(read.name, "/roms/b/Game.j64");
    EXPECT_EQ(cx::lib::stateRefusal(read), "This state belongs to another game (/roms/b/Game.j64, CRC 0000ABCD)");

    cx::lib::StateIdentity recorded;
    EXPECT_FALSE(cx::lib::stateFileBelongs(state, Identity(0x0000ABCE, 1048576), &recorded));
    EXPECT_EQ(recorded.name, "/roms/b/Game.j64");
    EXPECT_TRUE(cx::lib::stateFileBelongs(state, Identity(0x0000ABCD, 1048576)));

    // A line break in the name stays inside its line; a long name is cut at
    // a character's start.
    const std::string odd = "/roms/a\nb/" + std::string(700, 'x') + "\xC3\xA9.j64";
    cx::lib::writeStateRecord(state, Identity(5, 6, "", odd));
    ASSERT_TRUE(cx::lib::readStateRecord(state, read));
    EXPECT_EQ(read.name.substr(0, 10), "/roms/a?b/");
    EXPECT_LE(read.name.size(), 640u);
    EXPECT_EQ(read.crc, 5u);

    // A game that is not known leaves no record, and takes an older one away.
    cx::lib::writeStateRecord(state, cx::lib::StateIdentity());
    EXPECT_FALSE(StatesFileExists(state + ".id"));
    // With the record gone, a game of any CRC may use the state.
    EXPECT_TRUE(cx::lib::stateFileBelongs(state, Identity(0x0000ABCE, 1048576)));
}

// A record that is missing, cut short, of another tag, with a bad field, an extra line, an
// oversized name or binary bytes fails to read. The identity stays unknown and any game may load
// the state.
TEST_F(LibraryStateListing, AMissingTruncatedOrUnreadableRecordNeverRefuses)
{
    const std::string state = states + "Game.slot1.state";
    StatesWriteAt(state, "x", 1700000000);
    const std::string whole = "CXSTATEID1\ncrc=0000ABCD\nsize=1048576\nips=\nname=/roms/b/Game.j64\nend\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut before the end line", whole.substr(0, whole.size() - 4)},
        {"cut inside the end line", whole.substr(0, whole.size() - 1)},
        {"cut after the CRC", whole.substr(0, whole.find("size="))},
        {"other tag", "CXSTATEID2" + whole.substr(10)},
        {"CRC not hex", "CXSTATEID1\ncrc=0000ABCG\nsize=1048576\nips=\nname=x\nend\n"},
        {"size not a number", "CXSTATEID1\ncrc=0000ABCD\nsize=-1\nips=\nname=x\nend\n"},
        {"size 0", "CXSTATEID1\ncrc=0000ABCD\nsize=0\nips=\nname=x\nend\n"},
        {"a line too many", "CXSTATEID1\ncrc=0000ABCD\nsize=1\nips=\nname=x\nmore=1\nend\n"},
        {"too long", "CXSTATEID1\ncrc=0000ABCD\nsize=1\nips=\nname=" + std::string(2000, 'n') + "\nend\n"},
        {"binary", std::string("\0\x01\xFF\n", 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same record file, so one state serves all of them.
        WriteFile(state + ".id", c.text);
        cx::lib::StateIdentity read;
        EXPECT_FALSE(cx::lib::readStateRecord(state, read));
        EXPECT_FALSE(read.known());
        EXPECT_TRUE(cx::lib::stateFileBelongs(state, Identity(0x12345678, 99)));
    }
    // A folder where the record would be.
    std::filesystem::remove(state + ".id");
    // A directory at the record's path counts as no record.
    std::filesystem::create_directories(state + ".id");
    EXPECT_TRUE(cx::lib::stateFileBelongs(state, Identity(0x12345678, 99)));
}

// Four states of base Game split by recorded owner into three groups ordered by newest time.
// BBBB's slot 1 is at ...300, AAAA's slots 2 and 4 at ...200 and ...050, and the unrecorded slot 3
// at ...100. Each state carries its owner and each group keeps the base.
TEST_F(LibraryStateListing, StatesOfTwoGamesOfOneNameAreListedApart)
{
    StatesWriteAt(states + "Game.slot1.state", "x", 1700000300);
    StatesWriteAt(states + "Game.slot2.state", "x", 1700000200);
    StatesWriteAt(states + "Game.slot3.state", "x", 1700000100);
    StatesWriteAt(states + "Game.slot4.state", "x", 1700000050);
    cx::lib::writeStateRecord(states + "Game.slot1.state", Identity(0xBBBB, 10, "", "/b/Game.j64"));
    cx::lib::writeStateRecord(states + "Game.slot2.state", Identity(0xAAAA, 10, "", "/a/Game.j64"));
    cx::lib::writeStateRecord(states + "Game.slot4.state", Identity(0xAAAA, 10, "", "/a/Game.j64"));

    const auto games = cx::lib::listStates(states);
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].owner.crc, 0xBBBBu);
    ASSERT_EQ(games[0].states.size(), 1u);
    EXPECT_EQ(games[0].states[0].slot, 1);
    EXPECT_EQ(games[1].owner.crc, 0xAAAAu);
    ASSERT_EQ(games[1].states.size(), 2u);
    EXPECT_EQ(games[1].states[0].slot, 2);
    EXPECT_EQ(games[1].states[1].slot, 4);
    EXPECT_EQ(games[1].states[1].owner.name, "/a/Game.j64");
    EXPECT_FALSE(games[2].owner.known()) << "the state without a record";
    ASSERT_EQ(games[2].states.size(), 1u);
    EXPECT_EQ(games[2].states[0].slot, 3);
    for (const auto &game : games)
        EXPECT_EQ(game.base, "Game");

    // Deleting a state takes its record too.
    EXPECT_TRUE(cx::lib::deleteState(games[0].states[0]));
    EXPECT_FALSE(StatesFileExists(states + "Game.slot1.state.id"));
}
