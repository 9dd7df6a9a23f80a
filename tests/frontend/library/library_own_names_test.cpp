// A game's own name for its states and save RAM: the one rule, the same
// choice made from the disk and from a listing of it, the save-RAM stem, the
// three ways a record reads, and the last guard before a write.
#include "library/library_lists.h"
#include "tests/frontend/library/library_states_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds an identity from CRC, size and name; the defaults are 4096 bytes and an empty name.
cx::lib::StateIdentity Game(uint32_t crc, uint64_t size = 4096, const std::string &name = "")
{
    cx::lib::StateIdentity id;
    id.crc = crc;
    id.size = size;
    id.name = name;
    return id;
}

// kB and kBOtherSize share a CRC but differ in size, and the cases treat them as different games,
// so size is part of an identity.
const cx::lib::StateIdentity kA = Game(0xD9E76086, 1048576, "/roms/a/game.j64");
const cx::lib::StateIdentity kB = Game(0x0000BEEF, 1048576, "/roms/b/game.j64");
// The CRC of B with another size: another game.
const cx::lib::StateIdentity kBOtherSize = Game(0x0000BEEF, 7, "/roms/c/game.j64");

TEST(LibraryOwnNames, TheOwnNameIsThePlainOneWithTheCrc)
{
    // The own name appends "-" and eight upper-case hex digits: "game" becomes "game-D9E76086", 13
    // characters, so kOwnNameTail is 9.
    EXPECT_EQ(cx::lib::ownName("game", kA), "game-D9E76086");
    EXPECT_EQ(cx::lib::ownName("game", kB), "game-0000BEEF") << "eight digits, zero-padded";
    EXPECT_EQ(cx::lib::ownName("A: B/C?", kB), "A: B/C?-0000BEEF") << "only hex digits are added";
    EXPECT_EQ(cx::lib::ownName("game", kA).size(), std::string("game").size() + cx::lib::kOwnNameTail);
    // The own name reads back as a state name of that base.
    std::string base;
    int32_t slot = 0;
    // The own name, given to stateFileName with slot 0 and parsed back, returns the whole own name
    // as the base.
    ASSERT_TRUE(cx::lib::parseStateFileName(cx::lib::stateFileName(cx::lib::ownName("game", kA), 0), base, slot));
    EXPECT_EQ(base, "game-D9E76086");
}

TEST(LibraryOwnNames, OneRuleChoosesTheName)
{
    struct Case {
        const char *name;
        bool plainOther, plainOwn, ownUsed;
        cx::lib::StateIdentity game;
        const char *chosen;
    };
    // The own name is chosen when it is already in use, or when the plain name holds another
    // game's record and none of this game's. Otherwise the plain name stays. A default identity
    // always keeps the plain name, and an empty base stays empty.
    const Case cases[] = {
        {"nothing on disk", false, false, false, kB, "game"},
        {"the plain name is this game's", false, true, false, kB, "game"},
        {"the plain name is another game's", true, false, false, kB, "game-0000BEEF"},
        {"both games recorded under the plain name", true, true, false, kB, "game"},
        {"the own name is in use", false, false, true, kB, "game-0000BEEF"},
        {"the own name is in use, the plain name this game's too", false, true, true, kB, "game-0000BEEF"},
        {"a game not known keeps the plain name", true, false, true, cx::lib::StateIdentity(), "game"},
    };
    for (const Case &c : cases) {
        cx::lib::NameEvidence evidence;
        evidence.plainOther = c.plainOther;
        evidence.plainOwn = c.plainOwn;
        evidence.ownUsed = c.ownUsed;
        EXPECT_EQ(cx::lib::chooseName("game", c.game, evidence), c.chosen) << c.name;
    }
    cx::lib::NameEvidence other;
    other.plainOther = true;
    EXPECT_EQ(cx::lib::chooseName("", kB, other), "") << "no name, nothing to add to";
}

class LibraryOwnNamesOnDisk : public TempDirTest
{
protected:
    // Copy 2's automatic states sit in the instance-2 subfolder, so it is created with the states
    // folder.
    void SetUp() override
    {
        TempDirTest::SetUp();
        states = dir + "/states/";
        std::filesystem::create_directories(states + "instance-2");
    }

    // A state file, with a record of the game when one is given.
    void State(const std::string &file, const cx::lib::StateIdentity *owner)
    {
        StatesWriteAt(states + file, "state", 1700000000);
        if (owner)
            cx::lib::writeStateRecord(states + file, *owner);
    }

    std::string states;
};

// The choice from the disk and from the listing a running copy sees are the
// same, for copy 1 and copy 2.
TEST_F(LibraryOwnNamesOnDisk, TheDiskAndTheListingChooseAlike)
{
    struct Case {
        const char *name;
        std::function<void()> lay;
        const char *first, *second; // the choice of game B for copies 1 and 2
    };
    // Among the cases, a record under slot 12 is ignored, and so is a record whose state was
    // removed. A damaged record names no owner. An automatic state counts only for the copy whose
    // folder holds it. An own-name file recorded for a game of the same CRC but another size does
    // not count as the own name in use.
    const Case cases[] = {
        {"an empty folder", [] {}, "game", "game"},
        {"states of another game", [&] { State("game.slot0.state", &kA); }, "game-0000BEEF", "game-0000BEEF"},
        {"states of this game", [&] { State("game.slot3.state", &kB); }, "game", "game"},
        {"states without records (written before records)",
         [&] { State("game.slot0.state", nullptr), State("game.auto.state", nullptr); }, "game", "game"},
        {"a damaged record names nobody",
         [&] {
             State("game.slot0.state", nullptr);
             StatesWriteAt(states + "game.slot0.state.id", "CXSTATEID1\ncrc=zz", 1700000000);
         },
         "game", "game"},
        {"both games recorded under the plain name",
         [&] { State("game.slot0.state", &kA), State("game.slot1.state", &kB); }, "game", "game"},
        {"the own name in use", [&] { State("game-0000BEEF.slot4.state", &kB); }, "game-0000BEEF",
         "game-0000BEEF"},
        {"a file of the own name without a record", [&] { State("game-0000BEEF.slot4.state", nullptr); },
         "game-0000BEEF", "game-0000BEEF"},
        {"the own name in use by a game of the same CRC and another size",
         [&] { State("game-0000BEEF.slot4.state", &kBOtherSize); }, "game", "game"},
        {"another game's slot beyond the ten", [&] { State("game.slot12.state", &kA); }, "game", "game"},
        {"a record left without its state",
         [&] {
             State("game.slot0.state", &kA);
             std::filesystem::remove(states + "game.slot0.state");
         },
         "game", "game"},
        {"copy 1's automatic state of another game", [&] { State("game.auto.state", &kA); }, "game-0000BEEF",
         "game"},
        {"copy 2's automatic state of another game", [&] { State("instance-2/game.auto.state", &kA); }, "game",
         "game-0000BEEF"},
        {"copy 2's own automatic state under the own name",
         [&] { State("game.slot0.state", &kA), State("instance-2/game-0000BEEF.auto.state", &kB); },
         "game-0000BEEF", "game-0000BEEF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folders are rebuilt for each case so that no file carries over from the one before.
        std::filesystem::remove_all(states);
        std::filesystem::create_directories(states + "instance-2");
        c.lay();
        for (int32_t copy : {1, 2}) {
            const std::string expected = copy == 1 ? c.first : c.second;
            const std::string autoDir = cx::lib::autoStatesDir(states, copy);
            // stateBaseFor reads the folders directly, and stateBaseIn decides from
            // listStatesFor's listing for the same copy; both must give the same base.
            EXPECT_EQ(cx::lib::stateBaseFor("game", kB, states, autoDir), expected) << "copy " << copy;
            EXPECT_EQ(cx::lib::stateBaseIn(cx::lib::listStatesFor(states, copy), "game", kB), expected)
                << "copy " << copy << ", from the listing";
        }
        // A game that is not known keeps the plain name whatever lies there.
        EXPECT_EQ(cx::lib::stateBaseFor("game", cx::lib::StateIdentity(), states, states), "game");
    }
}

TEST_F(LibraryOwnNamesOnDisk, SaveRamStemsFollowTheSameRule)
{
    // The saves folder and the shared folder are both consulted, and the same rule as for states
    // picks the stem.
    const std::string saves = dir + "/saves/", shared = dir + "/shared/";
    const auto srm = [](const std::string &folder, const std::string &stem, const cx::lib::StateIdentity *owner) {
        // Each save is 128 bytes with a fixed mtime, and its optional record goes beside it as
        // "<stem>.srm.id".
        StatesWriteAt(folder + stem + ".srm", std::string(128, '\x11'), 1700000000);
        if (owner)
            cx::lib::writeStateRecord(folder + stem + ".srm", *owner);
    };
    struct Case {
        const char *name;
        std::function<void()> lay;
        const char *chosen;
    };
    const Case cases[] = {
        {"no save", [] {}, "game"},
        {"a save without a record (written before records)", [&] { srm(saves, "game", nullptr); }, "game"},
        {"this game's save", [&] { srm(saves, "game", &kB); }, "game"},
        {"another game's save", [&] { srm(saves, "game", &kA); }, "game-0000BEEF"},
        {"another game's save in the shared folder", [&] { srm(shared, "game", &kA); }, "game-0000BEEF"},
        {"the own name's save in the shared folder", [&] { srm(shared, "game-0000BEEF", &kB); }, "game-0000BEEF"},
        {"a damaged record", [&] {
             srm(saves, "game", nullptr);
             // A record holding only its header line is damaged and names no owner, so the plain
             // stem stays.
             StatesWriteAt(saves + "game.srm.id", "CXSTATEID1\n", 1700000000);
         }, "game"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &folder : {saves, shared}) {
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
        }
        c.lay();
        EXPECT_EQ(cx::lib::saveStemFor("game", kB, saves, shared), c.chosen);
        EXPECT_EQ(cx::lib::saveStemFor("game", cx::lib::StateIdentity(), saves, shared), "game");
    }
    // Without a fallback folder only the save folder counts.
    srm(shared, "game", &kA);
    // An empty shared path leaves only the saves folder in play, so another game's save in shared
    // no longer forces the own name.
    EXPECT_EQ(cx::lib::saveStemFor("game", kB, saves, ""), "game");
}

TEST_F(LibraryOwnNamesOnDisk, ARecordIsMissingReadableOrDamaged)
{
    const std::string file = states + "game.slot0.state";
    StatesWriteAt(file, "state", 1700000000);
    cx::lib::StateIdentity read;
    // A state without a record reads as None, not as Damaged.
    EXPECT_EQ(cx::lib::readRecordOf(file, read), cx::lib::RecordRead::None);

    cx::lib::writeStateRecord(file, kA);
    ASSERT_EQ(cx::lib::readRecordOf(file, read), cx::lib::RecordRead::Readable);
    EXPECT_EQ(read.crc, kA.crc);
    EXPECT_EQ(read.name, kA.name);

    const std::string whole = ReadFile(file + ".id");
    // "another format" replaces the first 11 bytes, the "CXSTATEID1\n" header line, with a new
    // header. Size 0 without a patch, a non-hex CRC and a record 2000 bytes too long are each
    // rejected.
    const struct {
        const char *name;
        std::string bytes;
    } damaged[] = {
        {"cut short", whole.substr(0, whole.size() - 4)},
        {"empty", ""},
        {"another format", "CXSTATEID2\n" + whole.substr(11)},
        {"not hex", "CXSTATEID1\ncrc=D9E7608G\nsize=1\nips=\nname=\nend\n"},
        {"size 0 and no patch", "CXSTATEID1\ncrc=D9E76086\nsize=0\nips=\nname=\nend\n"},
        {"too long", whole + std::string(2000, 'x')},
    };
    for (const auto &d : damaged) {
        std::filesystem::remove_all(file + ".id");
        StatesWriteAt(file + ".id", d.bytes, 1700000000);
        // A damaged read must leave the output identity unchanged, here still kB's CRC, and
        // readStateRecord must report failure.
        cx::lib::StateIdentity untouched = kB;
        EXPECT_EQ(cx::lib::readRecordOf(file, untouched), cx::lib::RecordRead::Damaged) << d.name;
        EXPECT_EQ(untouched.crc, kB.crc) << d.name;
        EXPECT_FALSE(cx::lib::readStateRecord(file, untouched)) << d.name;
    }
    // A folder where the record belongs reads as damaged too.
    std::filesystem::remove(file + ".id");
    // A directory at the record's path is reported as Damaged, not None.
    std::filesystem::create_directories(file + ".id");
    EXPECT_EQ(cx::lib::readRecordOf(file, read), cx::lib::RecordRead::Damaged);
}

TEST_F(LibraryOwnNamesOnDisk, TheLastGuardRefusesAnotherGamesFile)
{
    const std::string file = states + "game.slot0.state";
    struct Case {
        const char *name;
        bool state;
        std::string record; // "" none, "A", "B" or the bytes of a damaged one
        cx::lib::StateIdentity game;
        std::string refusal;
    };
    // An empty result means the write may go ahead. A file without a record may be overwritten. A
    // damaged record, or any record when the game is unknown, is refused with the reason text.
    const Case cases[] = {
        {"no file", false, "A", kB, ""},
        {"a file without a record", true, "", kB, ""},
        {"this game's file", true, "B", kB, ""},
        {"another game's file", true, "A", kB, "belongs to another game (/roms/a/game.j64, CRC D9E76086)"},
        {"a damaged record", true, "junk", kB, "has a record that cannot be read, so it may be another game's"},
        {"a game that is not known", true, "A", cx::lib::StateIdentity(),
         "is recorded for a game (/roms/a/game.j64, CRC D9E76086) that this one cannot be told apart from"},
        {"a game that is not known, no record", true, "", cx::lib::StateIdentity(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(states);
        std::filesystem::create_directories(states);
        if (c.state)
            StatesWriteAt(file, "state", 1700000000);
        if (c.record == "A")
            cx::lib::writeStateRecord(file, kA);
        else if (c.record == "B")
            cx::lib::writeStateRecord(file, kB);
        else if (!c.record.empty())
            StatesWriteAt(file + ".id", c.record, 1700000000);
        EXPECT_EQ(cx::lib::overwriteRefusal(file, c.game), c.refusal);
    }
    // Something that is not a file in the file's place is never written
    // over, whoever asks, and a link to a file counts as the file.
    std::filesystem::remove_all(states);
    std::filesystem::create_directories(file);
    for (const cx::lib::StateIdentity &game : {kB, cx::lib::StateIdentity()})
        EXPECT_EQ(cx::lib::overwriteRefusal(file, game), "is a folder");
    std::filesystem::remove_all(file);
    // mkfifo makes a named pipe, a POSIX file that is neither a folder nor a regular file.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(cx::lib::overwriteRefusal(file, kB), "is not a regular file");
    std::filesystem::remove(file);
    StatesWriteAt(states + "other.state", "state", 1700000000);
    // A symlink to a regular file with no record is treated like that file and allowed.
    std::filesystem::create_symlink(states + "other.state", file);
    EXPECT_EQ(cx::lib::overwriteRefusal(file, kB), "");
}

}  // namespace
