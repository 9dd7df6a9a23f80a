// The cheat manager with a game: revision guards of sets and packs, stale
// pack toggles, the batches it sends, adjustable values, manual codes and the
// command line's way of naming cheats.
#include "cheat_manager_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cheat_test::ByteCheats;
using cheat_test::ByteCode;
using cheat_test::ChtText;
using cheat_test::kPack;
using cheat_test::kSet;
using cheat_test::ManagerTest;

// Most tests load the game with this CRC. Pack(kCrc, ...) names the community file after it, and
// the guard strings in the cases are written to match it.
const uint32_t kCrc = 0xDEADBEEF;

using CheatGuard = ManagerTest;

// A library set's guard decides whether its cheats can be used. A guard that fails to match the
// loaded CRC, or any guard while the CRC is 0, keeps the set loaded and listed. Each cheat is then
// marked unsupported with a reason, and only "reset" is sent. An unguarded set stays usable even
// with the CRC unknown.
TEST_F(CheatGuard, ASetForAnotherRevisionListsItsCheatsAndSendsNone)
{
    // The first case writes its guard in lower case and still matches kCrc, so the comparison
    // ignores case.
    const struct {
        const char *name, *guard;
        uint32_t crc;
        bool usable;
    } cases[] = {
        {"guard names the cartridge", "deadbeef", kCrc, true},
        {"no guard, CRC unknown", "", 0, true},
        {"guard names another revision", "0A1B2C3D", kCrc, false},
        {"guarded while the CRC is unknown", "DEADBEEF", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the games folder drops the state file of the previous case, so its stored
        // toggles cannot leak into the next load.
        fs::remove_all(Path("games"));
        Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}, {"Time", "00001002:09"}}, c.guard));
        // A fresh load with nothing enabled sends a batch holding only the reset step.
        Load("Zoop", c.crc);
        EXPECT_EQ(LastBatch(), "reset\n");
        ASSERT_TRUE(mgr.setLoaded);
        ASSERT_EQ(mgr.set.cheats.size(), 2u);
        // For an unusable set this call leaves the cheat off. The loop below then writes toggles
        // straight into mgr.enabled to show that even stored toggles are never sent.
        mgr.setEnabled(mgr.set.cheats[0], true, kSet);  // refused when unusable
        // Toggles stored while the set was usable.
        for (const cx::ChtCheat &cheat : mgr.set.cheats)
            mgr.enabled["on." + cheat.key] = true;
        // apply() rebuilds the batch from the toggles. For a usable set, the two cheats go out
        // with indexes 0 and 1 in file order, and enabledCount counts only cheats that can be
        // sent.
        mgr.apply();
        for (const cx::ChtCheat &cheat : mgr.set.cheats) {
            EXPECT_EQ(cheat.supported, c.usable);
            EXPECT_EQ(cheat.reason, c.usable ? "" : "Cheat set requires a different cartridge revision (CRC32).");
        }
        EXPECT_EQ(mgr.setStatus(), c.usable ? "" : "Cheat set requires a different cartridge revision (CRC32).");
        EXPECT_EQ(LastBatch(), c.usable ? "reset\n0 00001000:05\n1 00001002:09\n" : "reset\n");
        EXPECT_EQ(mgr.enabledCount(), c.usable ? 2u : 0u);
        mgr.gameClosed();
    }
    // A revision mismatch is reported through reason and setStatus, never through the message
    // sink.
    EXPECT_TRUE(messages.empty());
}

// A library file that yields no cheats counts as unread. The set is still chosen by title, but
// setLoaded stays false, one "could not read" message names the path, and setStatus says the set
// is not in the library. The not-UTF-8 case passes an explicit length of 10 so its embedded zero
// bytes stay in the string. The junk case (2 << 20 = 2,097,152 bytes) stays under the size limit,
// so it is read and refused for its content.
TEST_F(CheatGuard, AnUnreadableOrEmptySetIsReportedAndNotLoaded)
{
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no cheat entries", "cheats = 3\n# nothing else\n"},
        {"not UTF-8", std::string("\xFF\xFE\x00\x80 cheat0_desc\x00\xC3", 10)},
        {"only a guard", "cx_rom_crc32 = DEADBEEF\n"},
        {"two megabytes of junk", std::string(2 << 20, '\x81') + "\n= =\ncheat_desc=x\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so the single-message expectation sees only this case's report.
        messages.clear();
        Lib("Zoop.cht", c.text);
        Load("Zoop", kCrc);
        EXPECT_EQ(mgr.chosenSet, "Zoop");
        EXPECT_FALSE(mgr.setLoaded);
        EXPECT_TRUE(mgr.set.cheats.empty());
        EXPECT_EQ(messages, std::vector<std::string>{"cheats: could not read " + Path("lib/Zoop.cht")});
        EXPECT_EQ(mgr.setStatus(), "The cheat set 'Zoop' is not in the library.");
        EXPECT_EQ(LastBatch(), "reset\n");
        mgr.gameClosed();
    }
}

TEST_F(CheatGuard, ACheatFileOverSixteenMebibytesIsRefusedUnread)
{
    // Two sizes: exactly kMaxChtFile, which is read, and one byte more, which is refused by size
    // alone.
    for (const uint64_t size : {(uint64_t)cx::kMaxChtFile, (uint64_t)cx::kMaxChtFile + 1}) {
        SCOPED_TRACE(size);
        messages.clear();
        const std::string head = ChtText({{"Lives", "00001000:05"}}, "");
        Lib("Zoop.cht", head);
        // Blank lines up to the limit; one byte more is left unwritten (the
        // file only says its size), since it is never read.
        {
            // The inner block closes the stream, so the appended bytes are on disk before
            // resize_file and Load use the file.
            std::ofstream out(Path("lib/Zoop.cht"), std::ios::binary | std::ios::app);
            out << std::string((size_t)cx::kMaxChtFile - head.size(), '\n');
        }
        // At the limit this changes nothing. For limit + 1, std::filesystem::resize_file grows the
        // file by one zero-filled byte.
        fs::resize_file(Path("lib/Zoop.cht"), size);
        Load("Zoop", kCrc);
        const bool fits = size <= cx::kMaxChtFile;
        EXPECT_EQ(mgr.setLoaded, fits);
        EXPECT_EQ(mgr.set.cheats.size(), fits ? 1u : 0u);
        EXPECT_EQ(messages, fits ? std::vector<std::string>{}
                                 : std::vector<std::string>{"cheats: could not read " + Path("lib/Zoop.cht") +
                                                            ": the cheat file is over 16 MiB"});
        mgr.gameClosed();
    }

    // The same refusal for a community pack.
    messages.clear();
    // ChtText is given no guard, so this line supplies the pack's only guard.
    const std::string pack = "cx_rom_crc32 = DEADBEEF\n" + ChtText({{"Pack lives", "00002000:07"}}, "");
    Pack(kCrc, pack);
    fs::resize_file(Path("community/DEADBEEF.cht"), cx::kMaxChtFile + 1);
    // The library file is still oversized from the loop's last round. This load therefore reports
    // the set first and the pack second.
    Load("Zoop", kCrc);
    EXPECT_FALSE(mgr.communityLoaded);
    // The set left past the limit above is refused again, then the pack.
    ASSERT_EQ(messages.size(), 2u) << testing::PrintToString(messages);
    EXPECT_EQ(messages[0], "cheats: could not read " + Path("lib/Zoop.cht") + ": the cheat file is over 16 MiB");
    EXPECT_EQ(messages[1],
              "cheats: could not read community pack " + Path("community/DEADBEEF.cht") + ": the cheat file is over 16 MiB");
}

// Batch indexes give set cheats 0 to 4999, and pack cheats start at 5000 (as the other tests'
// batches show). So the 5001st cheat of a set is listed with an empty code and a reason, but can
// never be enabled or sent.
TEST_F(CheatGuard, OnlyTheFirstFiveThousandCheatsOfASetCanBeUsed)
{
    Lib("Big.cht", ChtText(ByteCheats(5001, "Cheat number ")));
    Load("Big", kCrc);
    ASSERT_EQ(mgr.set.cheats.size(), 5001u);
    EXPECT_TRUE(mgr.set.cheats[4999].supported);
    const cx::ChtCheat &last = mgr.set.cheats[5000];
    EXPECT_FALSE(last.supported);
    EXPECT_EQ(last.reason, "the cheat set has more than 5000 cheats; only the first 5000 can be used");
    EXPECT_TRUE(last.code.empty());
    EXPECT_EQ(last.desc, "Cheat number 5000");  // still listed

    // setEnabled refuses it, so isEnabled stays false.
    mgr.setEnabled(last, true, kSet);
    EXPECT_FALSE(mgr.isEnabled(last, kSet));
    // Even a stored toggle never sends it, so pack cheat 0 keeps its place.
    mgr.enabled["on." + last.key] = true;
    // Enabling cheat 4999 sends a new batch. Only 4999 appears in it, although the last cheat's
    // toggle is stored.
    mgr.setEnabled(mgr.set.cheats[4999], true, kSet);
    EXPECT_EQ(LastBatch(), "reset\n4999 " + ByteCode(0x1000 + 4999, 4999) + "\n");
}

using CheatCommunity = ManagerTest;

TEST_F(CheatCommunity, PacksMustNameTheCartridgeRevision)
{
    const std::string cheats = ChtText({{"Pack lives", "00002000:07"}}, "");
    const struct {
        const char *name;
        std::string text, error, message;
    } cases[] = {
        {"guard fits", "cx_rom_crc32 = DEADBEEF\n" + cheats, "", ""},
        {"no guard", cheats, "Community pack has no cartridge revision guard.", ""},
        {"another revision", "cx_rom_crc32 = DEADBEEE\n" + cheats,
         "Community pack is for a different cartridge revision (CRC32).", ""},
        {"two guards", "cx_rom_crc32 = DEADBEEF\ncx_rom_crc32 = DEADBEEF\n" + cheats,
         "Invalid or duplicate cartridge revision guard.", ""},
        {"no cheats", "cx_rom_crc32 = DEADBEEF\n", "", "cheats: could not read community pack "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Each case overwrites the same pack file, named after kCrc.
        Pack(kCrc, c.text);
        Load("Zoop", kCrc);
        const bool read = c.message.empty();
        EXPECT_EQ(mgr.communityLoaded, read);
        EXPECT_EQ(mgr.community.error, c.error);
        if (read) {
            ASSERT_EQ(mgr.community.cheats.size(), 1u);
            mgr.setEnabled(mgr.community.cheats[0], true, kPack);
            EXPECT_EQ(mgr.community.cheats[0].supported, c.error.empty());
            EXPECT_EQ(mgr.community.cheats[0].reason, c.error);
            EXPECT_EQ(LastBatch(), c.error.empty() ? "reset\n5000 00002000:07\n" : "reset\n");
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_TRUE(mgr.community.cheats.empty());
            EXPECT_EQ(messages, std::vector<std::string>{c.message + Path("community/DEADBEEF.cht")});
        }
        mgr.gameClosed();
        // Dropping the state folder keeps the first case's stored toggle from enabling the next
        // case's pack cheat.
        fs::remove_all(Path("games"));
    }

    // Without a CRC or a pack file there is nothing to read, and nothing to say.
    messages.clear();
    // A CRC of 0 looks for no pack, and 0xDEADBEE0 has no file. Neither case produces a message.
    Load("Zoop", 0);
    EXPECT_FALSE(mgr.communityLoaded);
    Load("Zoop", 0xDEADBEE0);
    EXPECT_FALSE(mgr.communityLoaded);
    fs::remove(Path("community/DEADBEEF.cht"));
    // A directory where the pack file should be is not read as a pack.
    fs::create_directories(Path("community/DEADBEEF.cht"));
    Load("Zoop", kCrc);
    EXPECT_FALSE(mgr.communityLoaded);
    // With communityDir empty, no pack is looked for, even though Pack() still writes the file
    // under the temporary folder.
    mgr.communityDir.clear();
    Pack(0x0BADF00D, ChtText({{"Pack", "00002000:07"}}, "0BADF00D"));
    Load("Zoop", 0x0BADF00D);
    EXPECT_FALSE(mgr.communityLoaded);
    EXPECT_TRUE(messages.empty());
}

// reloadCommunity erases the "cp." toggles of cheats an update removed, from both the state file
// and mgr.enabled, whether they were on or off. droppedToggles counts only those that were on.
// Stored values ("value.cp.") are kept.
TEST_F(CheatCommunity, AnUpdateThatDropsCheatsForgetsTheirToggles)
{
    const std::string guard = "DEADBEEF";
    Pack(kCrc, ChtText({{"Kept", "00002000:01"}, {"Dropped on", "00002001:02"}, {"Dropped off", "00002002:03"}},
                       guard));
    Load("Zoop", kCrc);
    ASSERT_EQ(mgr.community.cheats.size(), 3u);
    // The keys are copied as strings because they are checked after the pack is reloaded.
    const std::string kept = mgr.community.cheats[0].key, on = mgr.community.cheats[1].key,
                      off = mgr.community.cheats[2].key;
    mgr.setEnabled(mgr.community.cheats[0], true, kPack);
    mgr.setEnabled(mgr.community.cheats[1], true, kPack);
    ASSERT_TRUE(mgr.setValue(mgr.community.cheats[1], 9, kPack));
    // A dropped cheat that is off can still have a key (not "1": not on).
    mgr.state.set("cp." + off, "0");
    // touch() after a direct state.set, as elsewhere in these tests, so the hand-written entry
    // counts as a change.
    mgr.touch();
    // The count is 2, Kept and "Dropped on"; the stored "0" is not on.
    EXPECT_EQ(mgr.enabledCount(), 2u);

    // The update keeps "Kept", drops the other two, and adds "New", which starts off.
    Pack(kCrc, ChtText({{"Kept", "00002000:01"}, {"New", "00002003:04"}}, guard));
    mgr.reloadCommunity();
    // Both dropped keys are erased, but only "Dropped on" was on, so the count is 1.
    EXPECT_EQ(mgr.droppedToggles, 1u);
    EXPECT_EQ(LastBatch(), "reset\n5000 00002000:01\n");
    const cx::Config file = StateFile();
    EXPECT_EQ(file.get("cp." + kept), "1");
    EXPECT_FALSE(file.has("cp." + on));
    EXPECT_FALSE(file.has("cp." + off));
    EXPECT_EQ(file.get("value.cp." + on), "9");  // values stay
    EXPECT_EQ(mgr.enabled.count("cp." + on), 0u);

    // The next load finds nothing stale.
    mgr.reloadCommunity();
    // The first reload already removed the stale keys, so a second one finds none.
    EXPECT_EQ(mgr.droppedToggles, 0u);
}

// removeCommunityToggles erases only the "cp." toggles. Set toggles ("on.") and pack values
// ("value.cp.") survive a pack that is gone.
TEST_F(CheatCommunity, RemovingThePacksTogglesKeepsValuesAndSetToggles)
{
    Lib("Zoop.cht", ChtText({{"Set lives", "00001000:05"}}));
    Pack(kCrc, ChtText({{"Pack lives", "00002000:07"}}, "DEADBEEF"));
    Load("Zoop", kCrc);
    mgr.setEnabled(mgr.set.cheats[0], true, kSet);
    mgr.setEnabled(mgr.community.cheats[0], true, kPack);
    ASSERT_TRUE(mgr.setValue(mgr.community.cheats[0], 8, kPack));
    // The stored value 8 replaces the 07 byte of the pack code, giving 00002000:08 at index 5000.
    EXPECT_EQ(LastBatch(), "reset\n0 00001000:05\n5000 00002000:08\n");

    mgr.removeCommunityToggles();
    fs::remove(Path("community/DEADBEEF.cht"));
    mgr.reloadCommunity();
    EXPECT_FALSE(mgr.communityLoaded);
    EXPECT_EQ(LastBatch(), "reset\n0 00001000:05\n");
    const cx::Config file = StateFile();
    EXPECT_EQ(file.withPrefix("cp.").size(), 0u);
    EXPECT_EQ(file.withPrefix("on.").size(), 1u);
    EXPECT_EQ(file.withPrefix("value.cp.").size(), 1u);
}

using CheatBatch = ManagerTest;

// Steps are sent in this order: set cheats at their index, pack cheats from 5000, then manual
// codes at 10000 plus their position. A one-off step is appended after the steps that are kept.
TEST_F(CheatBatch, SetPackManualCodesThenTheOnceStep)
{
    Lib("Zoop.cht", ChtText({{"Set A", "00001000:01"}, {"Set B", "00001001:02"}}));
    Pack(kCrc, ChtText({{"Pack A", "00002000:03"}, {"Pack B", "00002001:04"}}, "DEADBEEF"));
    Load("Zoop", kCrc);
    std::string error;
    mgr.setEnabled(mgr.community.cheats[0], true, kPack);
    mgr.setEnabled(mgr.set.cheats[1], true, kSet);
    ASSERT_TRUE(mgr.addUser("First", "00003000:05", error)) << error;
    ASSERT_TRUE(mgr.addUser("Second", "00003001:06", error)) << error;
    ASSERT_TRUE(mgr.addUser("Third", "00003002:07", error)) << error;
    // Turning off the second manual code removes 10001, while the third keeps 10002. Manual
    // indexes follow the position in users, not the count of enabled codes.
    mgr.setUserEnabled(1, false);
    const std::string active = "reset\n1 00001001:02\n5000 00002000:03\n10000 00003000:05\n10002 00003002:07\n";
    EXPECT_EQ(LastBatch(), active);
    // lastWrites counts the writes of the kept steps: four one-byte codes.
    EXPECT_EQ(mgr.lastWrites, 4u);
    EXPECT_EQ(mgr.enabledCount(), 4u);

    // A value that is not hex is refused before anything is sent.
    EXPECT_FALSE(mgr.applyCodeOnce("00003000:zz"));
    EXPECT_FALSE(mgr.applyCodeOnce("001FFFFE:01020304"));  // past the end of RAM
    ASSERT_TRUE(mgr.applyCodeOnce("00004000:09"));
    // The once step follows the full active list and is marked "once" instead of an index.
    EXPECT_EQ(LastBatch(), active + "once 00004000:09\n");
    EXPECT_EQ(mgr.lastWrites, 4u);  // the once step is not kept

    // A plain apply() rebuilds the kept steps only, so the once step does not come back.
    mgr.apply();
    EXPECT_EQ(LastBatch(), active);
    // disableAll clears every toggle, including manual codes, and saves the manual code's switch
    // as "0".
    mgr.disableAll();
    EXPECT_EQ(LastBatch(), "reset\n");
    EXPECT_EQ(mgr.enabledCount(), 0u);
    EXPECT_EQ(StateFile().get("user.0.on"), "0");
}

// While blocked returns true, toggles are still recorded and saved, but batches hold only "reset"
// and lastWrites is 0. Changing a value and every immediate write return false without touching
// the toggles.
TEST_F(CheatBatch, HardcoreSendsOnlyTheResetAndRefusesWrites)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}}));
    Load("Zoop", kCrc);
    std::string error;
    ASSERT_TRUE(mgr.addUser("Mine", "00003000:05", error));
    // The fixture's blocked callback reads this field on each call, so the change takes effect at
    // once.
    hardcore = true;
    const cx::ChtCheat &lives = mgr.set.cheats[0];
    mgr.setEnabled(lives, true, kSet);  // still recorded
    EXPECT_EQ(LastBatch(), "reset\n");
    EXPECT_EQ(mgr.lastWrites, 0u);
    EXPECT_TRUE(mgr.isEnabled(lives, kSet));
    EXPECT_EQ(StateFile().get("on." + lives.key), "1");
    EXPECT_FALSE(mgr.setValue(lives, 6, kSet));
    EXPECT_FALSE(mgr.applyOnce(lives, kSet));
    EXPECT_FALSE(mgr.applyUserOnce(0));
    EXPECT_FALSE(mgr.applyCodeOnce("00004000:09"));
    EXPECT_TRUE(mgr.isEnabled(lives, kSet));
    EXPECT_TRUE(mgr.users[0].on);

    hardcore = false;
    // Once unblocked, apply() sends everything recorded meanwhile, including the set toggle made
    // while blocked.
    mgr.apply();
    EXPECT_EQ(LastBatch(), "reset\n0 00001000:05\n10000 00003000:05\n");
    EXPECT_EQ(mgr.lastWrites, 2u);
}

// applyOnce sends the cheat's current code once and switches it off. For a set cheat, its "on."
// key is removed from the state file. For a manual code, applyUserOnce instead stores "0" in
// "user.N.on".
TEST_F(CheatBatch, ApplyingOnceSwitchesTheCheatOff)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}, {"Time", "00001002:09"}}));
    Load("Zoop", kCrc);
    const cx::ChtCheat &lives = mgr.set.cheats[0];
    mgr.setEnabled(lives, true, kSet);
    mgr.setEnabled(mgr.set.cheats[1], true, kSet);
    ASSERT_TRUE(mgr.setValue(lives, 7, kSet));
    ASSERT_TRUE(mgr.applyOnce(lives, kSet));
    EXPECT_FALSE(mgr.isEnabled(lives, kSet));
    EXPECT_FALSE(StateFile().has("on." + lives.key));
    // The stored value 7 replaces the 05 of Lives, so the once step is 00001000:07 while Time
    // stays on at index 1.
    EXPECT_EQ(LastBatch(), "reset\n1 00001002:09\nonce 00001000:07\n");

    std::string error;
    ASSERT_TRUE(mgr.addUser("Mine", "00003000:05", error));
    // With one manual code, index 1 is out of range and refused.
    EXPECT_FALSE(mgr.applyUserOnce(1));
    ASSERT_TRUE(mgr.applyUserOnce(0));
    EXPECT_FALSE(mgr.users[0].on);
    EXPECT_EQ(StateFile().get("user.0.on"), "0");
    // The earlier once step is not repeated; each batch carries at most the newest one.
    EXPECT_EQ(LastBatch(), "reset\n1 00001002:09\nonce 00003000:05\n");

    mgr.gameClosed();
    // After closing, immediate writes are refused, and the last batch stays the reset sent by
    // gameClosed.
    EXPECT_FALSE(mgr.applyCodeOnce("00004000:09"));
    EXPECT_EQ(LastBatch(), "reset\n");
}

// 200 one-byte set cheats plus a 100-write manual code make 300 writes, past the core's limit of
// 256. One warning is sent, but the batch still carries every step: reset, 200 set steps and one
// manual step, 202 in all.
TEST_F(CheatBatch, MoreWritesThanTheCoreKeepsAreSentWholeWithAWarning)
{
    Lib("Zoop.cht", ChtText(ByteCheats(200, "Byte ")));
    Load("Zoop", kCrc);
    for (const cx::ChtCheat &cheat : mgr.set.cheats)
        mgr.enabled["on." + cheat.key] = true;
    std::string manual;
    for (uint32_t i = 0; i < 100; i++)
        manual += (i ? "+" : "") + ByteCode(0x8000 + i, 1);
    std::string error;
    messages.clear();
    ASSERT_TRUE(mgr.addUser("Hundred", manual, error)) << error;
    EXPECT_EQ(mgr.lastWrites, 300u);
    EXPECT_EQ(messages, std::vector<std::string>{"cheats: 300 writes exceed the core's limit of 256; the excess is ignored"});
    ASSERT_EQ(batches.back().size(), 202u);
    // Entry 200 is set cheat 199 because entry 0 is the reset step.
    EXPECT_EQ(batches.back()[200].index, 199u);
    EXPECT_EQ(batches.back()[201].code, manual);
}

TEST_F(CheatBatch, WritesAreCountedOnTheCodeSent)
{
    // One write in the file; at its odd address the value's code needs two.
    Lib("Zoop.cht", ChtText({{"Word", "00000101:1234"}}));
    // word.writes counts the file's single write. The code actually sent splits the two-byte value
    // at the odd address 0x101 into two one-byte writes, and lastWrites counts those: 2.
    Load("Zoop", kCrc);
    const cx::ChtCheat &word = mgr.set.cheats[0];
    ASSERT_EQ(word.writes, 1u);
    // The width of 2 comes from the value's four hex digits, 1234.
    ASSERT_EQ(word.value.width, 2u);
    mgr.setEnabled(word, true, kSet);
    EXPECT_EQ(LastBatch(), "reset\n0 00000101:12+00000102:34\n");
    EXPECT_EQ(mgr.lastWrites, 2u);
}

using CheatValues = ManagerTest;

// Cheat 0 declares min 1, max 9 and step 2, so it accepts only 1, 3, 5, 7 and 9. A refused value
// leaves the stored value, the effective code and the last batch as they were. The cases cover the
// middle (5), off the step (4), below (0), above (11), and both ends (9, 1).
TEST_F(CheatValues, OnlyAcceptedValuesAreStoredAndSent)
{
    const std::string text = ChtText({{"Lives", "00001000:03"}, {"Broken", "00001000:zz"}}) +
                             "cheat0_cx_value_min = 1\ncheat0_cx_value_max = 9\ncheat0_cx_value_step = 2\n";
    Lib("Zoop.cht", text);
    // Before Load, mgr.set is empty, so a default ChtCheat is tried; with no game it is refused
    // anyway.
    cx::ChtCheat lives = mgr.set.cheats.empty() ? cx::ChtCheat() : mgr.set.cheats[0];
    EXPECT_FALSE(mgr.setValue(lives, 5, kSet));  // no game
    Load("Zoop", kCrc);
    ASSERT_EQ(mgr.set.cheats.size(), 2u);
    lives = mgr.set.cheats[0];
    const cx::ChtCheat broken = mgr.set.cheats[1];
    ASSERT_TRUE(lives.value.explicitRange);
    // With nothing stored, the value is the code's own byte: 03 gives 3.
    EXPECT_EQ(mgr.valueOf(lives, kSet), 3u);
    mgr.setEnabled(lives, true, kSet);

    const struct {
        uint32_t value;
        bool accepted;
    } cases[] = {{5, true}, {4, false}, {0, false}, {11, false}, {9, true}, {1, true}};
    uint32_t current = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(mgr.setValue(lives, c.value, kSet), c.accepted);
        if (c.accepted)
            current = c.value;
        EXPECT_EQ(mgr.valueOf(lives, kSet), current);
        // Each accepted value is saved at once under "value.on." plus the cheat's key.
        EXPECT_EQ(StateFile().get("value.on." + lives.key), std::to_string(current));
        const uint8_t byte = (uint8_t)current;
        EXPECT_EQ(mgr.effectiveCode(lives, kSet), cx::memoryCheatToCode(0x1000, &byte, 1));
        EXPECT_EQ(LastBatch(), "reset\n0 " + cx::memoryCheatToCode(0x1000, &byte, 1) + "\n");
    }
    // A cheat whose code cannot be read takes no value.
    EXPECT_FALSE(mgr.setValue(broken, 1, kSet));

    // Stored values the cheat does not accept fall back to its default.
    for (const char *stored : {"4", "10", "abc", "0x5", "4294967297", ""}) {
        SCOPED_TRACE(stored);
        mgr.state.set("value.on." + lives.key, stored);
        EXPECT_EQ(mgr.valueOf(lives, kSet), std::string(stored) == "0x5" ? 5u : 3u);
    }
    // A cheat whose code cannot be read has no effective code.
    EXPECT_EQ(mgr.effectiveCode(broken, kSet), "");
}

using CheatManual = ManagerTest;

// addUser turns line breaks and runs of "+" into single "+" separators and trims spaces around the
// code. An empty description becomes "Manual code". In a description, outer whitespace is trimmed
// and a control character inside becomes a space. A refused code returns an error text and adds
// nothing.
TEST_F(CheatManual, CodesAreCleanedCheckedAndNotDoubled)
{
    std::string error;
    EXPECT_FALSE(mgr.addUser("Mine", "0000A000:01", error));
    EXPECT_EQ(error, "no game loaded");
    Load("Zoop", kCrc);

    const struct {
        const char *desc;
        std::string code;
        const char *error, *stored, *storedDesc;
    } cases[] = {
        {"Two lines", "0000A000:01\r\n0000A001:02", "", "0000A000:01+0000A001:02", "Two lines"},
        {"", "\n\n+0000B000:01++\r\n", "", "0000B000:01", "Manual code"},
        {"\tTabs\x01inside ", " 0000C000:01 ", "", "0000C000:01", "Tabs inside"},
        {"Bad", "0000A000:zz", "the core cannot read '0000A000:zz' (expected hex ADDRESS:VALUE, e.g. 00007D3D:05)", "",
         ""},
        {"Empty", "\r\n+", "empty code", "", ""},
    };
    size_t count = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desc);
        error.clear();
        // A non-empty expected error means the call must fail.
        EXPECT_EQ(mgr.addUser(c.desc, c.code, error), !*c.error);
        if (*c.error) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(mgr.users.size(), count);
            continue;
        }
        ASSERT_EQ(mgr.users.size(), ++count);
        EXPECT_EQ(mgr.users.back().code, c.stored);
        EXPECT_EQ(mgr.users.back().desc, c.storedDesc);
        EXPECT_TRUE(mgr.users.back().on);
    }

    // The same code again switches the existing entry on.
    mgr.setUserEnabled(0, false);
    // Once cleaned, this code equals the first entry's. No fourth entry is added, the first
    // switches back on, and its description "Two lines" stays.
    ASSERT_TRUE(mgr.addUser("Again", "0000A000:01\n0000A001:02", error));
    ASSERT_EQ(mgr.users.size(), 3u);
    EXPECT_TRUE(mgr.users[0].on);
    EXPECT_EQ(mgr.users[0].desc, "Two lines");
    const cx::Config file = StateFile();
    // Manual codes are saved as "user.count" plus "user.N.code", "user.N.desc" and "user.N.on", in
    // list order.
    EXPECT_EQ(file.get("user.count"), "3");
    EXPECT_EQ(file.get("user.0.code"), "0000A000:01+0000A001:02");
    EXPECT_EQ(file.get("user.0.on"), "1");
    EXPECT_EQ(file.get("user.2.desc"), "Tabs inside");
}

// setEnabledByName matches a description (ignoring case and outer spaces), a cheat key, or a set
// index in decimal or hex. For "shared", the set's first match has an unreadable code, so the
// pack's cheat at 5000 is switched instead. Index 4 is past the four set cheats, so like an
// unknown or empty name it returns false and sends no batch.
TEST_F(CheatManual, CheatsAreFoundByDescriptionKeyOrIndex)
{
    EXPECT_FALSE(mgr.setEnabledByName("lives", true));  // no game
    Lib("Zoop.cht", ChtText({{"Infinite Lives", "00001000:05"},
                             {"Shared", "00001001:zz"},
                             {"Time", "00001002:09"},
                             {"Shared", "00001003:01"}}));
    Pack(kCrc, ChtText({{"Shared", "00002000:07"}, {"Pack only", "00002001:08"}}, "DEADBEEF"));
    Load("Zoop", kCrc);
    std::string error;
    ASSERT_TRUE(mgr.addUser("My Code", "00003000:01", error));
    // The manual code starts off, so the "my code" case is what adds index 10000.
    mgr.setUserEnabled(0, false);
    ASSERT_EQ(mgr.set.cheats.size(), 4u);
    const std::string timeKey = mgr.set.cheats[2].key;

    const struct {
        std::string name;
        bool on, found;
        const char *batch;
    } cases[] = {
        {"  INFINITE lives ", true, true, "reset\n0 00001000:05\n"},
        {timeKey, true, true, "reset\n0 00001000:05\n2 00001002:09\n"},
        {"0", false, true, "reset\n2 00001002:09\n"},
        {"0x3", true, true, "reset\n2 00001002:09\n3 00001003:01\n"},
        // The first "Shared" of the set cannot be switched on: the pack's is.
        {"shared", true, true, "reset\n2 00001002:09\n3 00001003:01\n5000 00002000:07\n"},
        {"PACK ONLY", true, true, "reset\n2 00001002:09\n3 00001003:01\n5000 00002000:07\n5001 00002001:08\n"},
        {"my code", true, true,
         "reset\n2 00001002:09\n3 00001003:01\n5000 00002000:07\n5001 00002001:08\n10000 00003000:01\n"},
        {"shared", false, true,
         "reset\n2 00001002:09\n3 00001003:01\n5000 00002000:07\n5001 00002001:08\n10000 00003000:01\n"},
        {"4", true, false, ""},
        {"no such cheat", true, false, ""},
        {"", true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + (c.on ? " on" : " off"));
        // Remembered so a refused name can be shown to send no batch.
        const size_t sent = batches.size();
        EXPECT_EQ(mgr.setEnabledByName(c.name, c.on), c.found);
        if (c.found)
            EXPECT_EQ(LastBatch(), c.batch);
        else
            EXPECT_EQ(batches.size(), sent);
    }
}

// gameClosed drops everything tied to the game and sends "reset", but the library survives: refs
// keeps its one entry and libraryDirs is unchanged. Afterwards no call can switch a cheat or
// change the saved state file.
TEST_F(CheatManual, ClosingTheGameForgetsItButNotTheLibrary)
{
    Lib("Zoop.cht", ChtText({{"Lives", "00001000:05"}}));
    Pack(kCrc, ChtText({{"Pack", "00002000:07"}}, "DEADBEEF"));
    Load("Zoop", kCrc);
    mgr.setEnabled(mgr.set.cheats[0], true, kSet);
    std::string error;
    ASSERT_TRUE(mgr.addUser("Mine", "00003000:05", error));
    // The state file's text and path are kept to show, at the end, that nothing after closing
    // rewrote it.
    const std::string before = mgr.state.serialize();
    const std::string path = mgr.statePath();

    mgr.gameClosed();
    EXPECT_EQ(LastBatch(), "reset\n");
    EXPECT_TRUE(mgr.game.key.empty());
    EXPECT_EQ(mgr.game.crc, 0u);
    EXPECT_TRUE(mgr.state.entries.empty());
    EXPECT_TRUE(mgr.state.path.empty());
    EXPECT_TRUE(mgr.exactMatches.empty());
    EXPECT_TRUE(mgr.chosenSet.empty());
    EXPECT_FALSE(mgr.setPinned || mgr.setLoaded || mgr.communityLoaded);
    EXPECT_TRUE(mgr.set.cheats.empty() && mgr.community.cheats.empty());
    EXPECT_TRUE(mgr.enabled.empty() && mgr.users.empty());
    EXPECT_EQ(mgr.refs.size(), 1u);
    EXPECT_EQ(mgr.libraryDirs, std::vector<std::string>{Path("lib")});

    // Nothing can be written or switched for a closed game.
    mgr.state.set("on.12345678", "1");
    mgr.touch();
    // With no game, statePath gives nothing to write, so touch() creates no file.
    EXPECT_FALSE(fs::exists(mgr.statePath()));
    EXPECT_FALSE(mgr.setEnabledByName("lives", true));
    EXPECT_FALSE(mgr.addUser("Mine", "00003000:05", error));
    mgr.setUserEnabled(0, true);
    mgr.disableAll();
    EXPECT_EQ(LastBatch(), "reset\n");
    // The file still holds exactly what the open game saved.
    EXPECT_EQ(TempDirTest::ReadFile(path), before);

    // An identity without a key closes too.
    Load("Zoop", kCrc);
    // Loading again restores the set toggle and the manual code from the saved state file.
    EXPECT_EQ(LastBatch(), "reset\n0 00001000:05\n10000 00003000:05\n");
    // A default identity has an empty key and closes the game as gameClosed does.
    mgr.gameLoaded(cx::GameIdentity());
    EXPECT_EQ(LastBatch(), "reset\n");
    EXPECT_TRUE(mgr.users.empty());
}

}  // namespace
