// The per-game cheat state file: when it is written and what it holds, the
// manual codes kept densely, values that outlive their toggles, failed
// writes, and files that are damaged or hostile.
#include "cheat_manager_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cheat_test::ChtText;
using cheat_test::kSet;
using cheat_test::ManagerTest;

// The CRC most tests load the game under; StatePathFor turns it into the file name the manager is
// expected to use.
const uint32_t kStateCrc = 0x00ABCDEF;

class CheatState : public ManagerTest
{
protected:
    // Builds games/crc-XXXXXXXX.ini under the temporary folder, with the CRC as eight lowercase
    // hex digits padded with zeros: 0x00ABCDEF gives games/crc-00abcdef.ini, 22 characters, so 32
    // bytes hold it with its terminator.
    std::string StatePathFor(uint32_t crc) const
    {
        char name[32];
        snprintf(name, sizeof name, "games/crc-%08x.ini", crc);
        return Path(name);
    }

    // The file's key=value lines without the header.
    std::string Lines() const
    {
        const std::string text = ReadFile(mgr.statePath());
        // Everything up to the first newline counts as the header; a text with no newline comes
        // back whole.
        const size_t header = text.find('\n');
        return header == std::string::npos ? text : text.substr(header + 1);
    }
};

// The state path is already fixed from the CRC after loading, yet loading and closing with no
// change leave no games folder on disk.
TEST_F(CheatState, LoadingAndClosingWriteNothing)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}}));
    Load("Zoop", kStateCrc);
    EXPECT_EQ(mgr.statePath(), StatePathFor(kStateCrc));
    mgr.gameClosed();
    EXPECT_FALSE(fs::exists(Path("games")));
}

// Without a games folder there is nowhere to keep the state: a toggle
// writes nothing (above all not a file named after the game in the working
// folder).
TEST_F(CheatState, WithoutAGamesFolderNothingIsWritten)
{
    // This CRC gives crc-00c0ffee.ini, the stray name checked in the working folder; it is removed
    // first so that a leftover from another run cannot fail the test.
    const uint32_t crc = 0x00C0FFEE;
    const std::string stray = "crc-00c0ffee.ini";
    fs::remove(stray);
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}}));
    // Clearing gamesDir before Load leaves the manager with no folder for its state.
    mgr.gamesDir.clear();
    Load("Zoop", crc);
    mgr.setEnabled(mgr.set.cheats[0], true, kSet);
    // The toggle must show either in the enabled set or as a batch, so the test cannot pass just
    // because the toggle was ignored.
    EXPECT_TRUE(mgr.enabled.count(mgr.set.cheats[0].key) != 0 || !batches.empty()) << "the toggle took effect";
    // The result is read before the removal, so the stray file is gone even when the check fails.
    const bool written = fs::exists(stray);
    fs::remove(stray);
    EXPECT_FALSE(written) << "a state file in the working folder";
    EXPECT_FALSE(fs::exists(Path("games")));
    mgr.gameClosed();
    EXPECT_FALSE(fs::exists(stray));
}

TEST_F(CheatState, TheFirstToggleCreatesTheFile)
{
    // Two cheats; the second is toggled, so its key is the one the expected lines must hold.
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}, {"Time", "00001002:09"}}));
    const struct {
        const char *name, *title, *file;
        bool chosenByUser;
        std::string lines;
    } cases[] = {
        {"automatic choice", "Zoop", "/roms/Zoop.j64", false, "file=/roms/Zoop.j64\non.K=1\nset=Zoop\ntitle=Zoop\n"},
        {"chosen by the user", "Zoop", "", true, "on.K=1\nset=Zoop\ntitle=Zoop\n"},
        {"no title", "", "/roms/Zoop.j64", false, "file=/roms/Zoop.j64\non.K=1\nset=Zoop\ntitle=/roms/Zoop.j64\n"},
    };
    // Each case starts from an empty games folder; the expected lines list keys in byte order, and
    // with no title the title key holds the file path.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("games"));
        Load(c.title, kStateCrc, c.file);
        ASSERT_EQ(mgr.chosenSet, "Zoop");
        if (c.chosenByUser) {
            // This case also loads with an empty file path, and its lines have no file key, yet
            // set is still written.
            ASSERT_TRUE(mgr.selectSet("Zoop"));
        }
        mgr.setEnabled(mgr.set.cheats[1], true, kSet);
        std::string expected = c.lines;
        // The second cheat's key goes where the first K is, so on.K=1 becomes on.<key>=1.
        expected.replace(expected.find('K'), 1, mgr.set.cheats[1].key);
        EXPECT_EQ(Lines(), expected);
        EXPECT_EQ(ReadFile(mgr.statePath()).compare(0, 2, "# "), 0);  // the store's header
        mgr.gameClosed();
    }
}

// Only the value 1, after trimming, turns a cheat on; true does not, and keys outside the set,
// like cp.0a1b2c3d, never reach enabled.
TEST_F(CheatState, OnlyOneCountsAsOn)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}, {"Time", "00001002:09"}, {"Ammo", "00001004:01"}}));
    Load("Zoop", kStateCrc);
    // The cheats are copied before gameClosed because their keys are needed both to write the file
    // by hand and to query after the reload.
    const std::vector<cx::ChtCheat> cheats = mgr.set.cheats;
    mgr.gameClosed();
    fs::create_directories(Path("games"));
    WriteFile(StatePathFor(kStateCrc), "on." + cheats[0].key + "=true\non." + cheats[1].key + "=1\non." + cheats[2].key +
                                      "= 1 \ncp.0a1b2c3d=yes\n");
    Load("Zoop", kStateCrc);
    EXPECT_FALSE(mgr.isEnabled(cheats[0], kSet));
    EXPECT_TRUE(mgr.isEnabled(cheats[1], kSet));
    EXPECT_TRUE(mgr.isEnabled(cheats[2], kSet));  // the store trims values
    EXPECT_EQ(mgr.enabled.count("cp.0a1b2c3d"), 0u);
    // The batch opens with reset and lists just the two cheats on, numbered as in the set: Time is
    // 1, Ammo is 2.
    EXPECT_EQ(LastBatch(), "reset\n1 00001002:09\n2 00001004:01\n");
    EXPECT_FALSE(mgr.setPinned);  // no "set" key: automatic
}

TEST_F(CheatState, ManualCodesAreStoredDenselyFromZero)
{
    fs::create_directories(Path("games"));
    // The count claims 3, but only indices 0 and 2 exist; the load keeps the two codes and packs
    // them to positions 0 and 1.
    WriteFile(StatePathFor(kStateCrc), "user.count=3\n"
                                  "user.0.desc=First\nuser.0.code=00001000:01\nuser.0.on=1\n"
                                  "user.2.desc=Third\nuser.2.code=00001002:03\nuser.2.on=true\n");
    Load("Zoop", kStateCrc);
    ASSERT_EQ(mgr.users.size(), 2u);
    EXPECT_EQ(mgr.users[1].desc, "Third");
    EXPECT_TRUE(mgr.users[1].on);
    // Manual codes are numbered from 10000 in the batch, in their packed order.
    EXPECT_EQ(LastBatch(), "reset\n10000 00001000:01\n10001 00001002:03\n");

    // A change by position lands on the code shown there.
    mgr.setUserEnabled(1, false);
    // The write stores the packed list: Third moves to index 1 with on=0, and user.count drops
    // from 3 to 2.
    EXPECT_EQ(Lines(), "title=Zoop\nuser.0.code=00001000:01\nuser.0.desc=First\nuser.0.on=1\nuser.1.code=00001002:03\n"
                       "user.1.desc=Third\nuser.1.on=0\nuser.count=2\n");
    mgr.gameClosed();
    Load("Zoop", kStateCrc);
    ASSERT_EQ(mgr.users.size(), 2u);
    EXPECT_FALSE(mgr.users[1].on);

    // Removing the last of three codes leaves no keys of index 2.
    std::string error;
    ASSERT_TRUE(mgr.addUser("Fourth", "00001004:04", error));
    // addUser appends Fourth at index 2, so the count reads 3 before the removals.
    ASSERT_EQ(mgr.state.get("user.count"), "3");
    mgr.removeUser(5);  // past the end: ignored
    // Removing index 2 gives the same two-code text as before, with no user.2 keys left.
    mgr.removeUser(2);
    EXPECT_EQ(Lines(), "title=Zoop\nuser.0.code=00001000:01\nuser.0.desc=First\nuser.0.on=1\nuser.1.code=00001002:03\n"
                       "user.1.desc=Third\nuser.1.on=0\nuser.count=2\n");
    mgr.removeUser(0);
    // Removing index 0 moves Third down to index 0 and the count to 1.
    EXPECT_EQ(Lines(), "title=Zoop\nuser.0.code=00001002:03\nuser.0.desc=Third\nuser.0.on=0\nuser.count=1\n");
}

TEST_F(CheatState, DamagedFilesGiveDefaults)
{
    // 600 codes under a claimed count of 100000; the first case expects 500 of them kept.
    std::string many = "user.count=100000\n";
    for (int i = 0; i < 600; i++)
        many += "user." + std::to_string(i) + ".code=" + cheat_test::ByteCode(0x1000 + (uint32_t)i, 1) + "\n";
    const struct {
        const char *name;
        std::string text;
        size_t users;
    } cases[] = {
        {"counts past 500 read 500", many, 500},
        {"junk lines", "\x01\x02garbage\n=\n==\n#user.count=2\nuser.count\n\xFF\xFE\n", 0},
        {"count not a number", "user.count=lots\nuser.0.code=00001000:01\n", 0},
        {"negative count", "user.count=-5\nuser.0.code=00001000:01\n", 0},
        {"huge count", "user.count=99999999999999999999\nuser.0.code=00001000:01\n", 1},
        {"indices not numbers", "user.count=2\nuser.x.code=00001000:01\nuser.00.code=00001000:01\n", 0},
        {"empty codes dropped", "user.count=2\nuser.0.desc=Empty\nuser.0.code=\nuser.1.desc=Missing\n", 0},
        {"not UTF-8", "user.count=1\nuser.0.desc=\xC3\x28\xFF\nuser.0.code=00001000:01\nuser.0.on=1\n", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(Path("games"));
        WriteFile(StatePathFor(kStateCrc), c.text);
        Load("Zoop", kStateCrc);
        EXPECT_EQ(mgr.users.size(), c.users);
        EXPECT_FALSE(mgr.setPinned);
        // Only the not UTF-8 case has a code with on=1, so only it ends with one code enabled.
        EXPECT_EQ(mgr.enabledCount(), c.name == std::string("not UTF-8") ? 1u : 0u);
        // The next change stores the codes that were read, and they read back.
        mgr.disableAll();
        EXPECT_EQ(StateFile().getInt("user.count", 0), (int)c.users);
        mgr.gameClosed();
        Load("Zoop", kStateCrc);
        EXPECT_EQ(mgr.users.size(), c.users);
        mgr.gameClosed();
        fs::remove_all(Path("games"));
    }
    // None of the damaged files produced a message.
    EXPECT_TRUE(messages.empty());
}

// A value set with setValue stays stored under value.on.<key> through disabling, applyOnce,
// disableAll and removeCommunityToggles, while the on key itself is removed.
TEST_F(CheatState, ValuesOutliveTheirToggles)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}}));
    Load("Zoop", kStateCrc);
    const cx::ChtCheat lives = mgr.set.cheats[0];
    mgr.setEnabled(lives, true, kSet);
    ASSERT_TRUE(mgr.setValue(lives, 42, kSet));
    mgr.setEnabled(lives, false, kSet);
    mgr.setEnabled(lives, true, kSet);
    ASSERT_TRUE(mgr.applyOnce(lives, kSet));
    mgr.setEnabled(lives, true, kSet);
    mgr.disableAll();
    mgr.removeCommunityToggles();
    EXPECT_EQ(StateFile().get("value.on." + lives.key), "42");
    EXPECT_FALSE(StateFile().has("on." + lives.key));
    mgr.gameClosed();
    Load("Zoop", kStateCrc);
    mgr.setEnabled(lives, true, kSet);
    // After the reload the stored 42, hex 2A, replaces the 05 of the cheat's code.
    EXPECT_EQ(LastBatch(), "reset\n0 00001000:2A\n");
}

TEST_F(CheatState, AFailedWriteIsReportedAndRetried)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}, {"Time", "00001002:09"}}));
    // The state folder cannot be made: a file stands where it belongs.
    WriteFile(Path("games"), "in the way");
    Load("Zoop", kStateCrc);
    mgr.setEnabled(mgr.set.cheats[0], true, kSet);
    // A single message names the path that failed.
    EXPECT_EQ(messages, std::vector<std::string>{"cheats: could not write " + StatePathFor(kStateCrc)});
    EXPECT_TRUE(mgr.isEnabled(mgr.set.cheats[0], kSet));  // kept in memory
    EXPECT_EQ(LastBatch(), "reset\n0 00001000:05\n");

    fs::remove(Path("games"));
    messages.clear();
    // With the file gone, the next toggle writes the file and reports nothing.
    mgr.setEnabled(mgr.set.cheats[1], true, kSet);
    EXPECT_TRUE(messages.empty());
    const cx::Config file = StateFile();
    // The first toggle, whose write failed, is stored now as well.
    EXPECT_EQ(file.get("on." + mgr.set.cheats[0].key), "1");
    EXPECT_EQ(file.get("on." + mgr.set.cheats[1].key), "1");
}

}  // namespace
