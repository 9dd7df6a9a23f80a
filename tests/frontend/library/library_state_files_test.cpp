// Where a game's states and save RAM are read and written: each slot's
// newest file of the game under either of its names, from the disk and from
// a listing alike; free names that never take an existing file's; keeping a
// file without a record byte for byte with its date; save RAM that follows
// its cartridge's file path; and kept saves retired once their save is home.
#include "library/library_lists.h"
#include "tests/frontend/library/library_states_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

cx::lib::StateIdentity Game(uint32_t crc, const std::string &name, uint64_t size = 1048576)
{
    cx::lib::StateIdentity id;
    id.crc = crc;
    id.size = size;
    id.name = name;
    return id;
}

const cx::lib::StateIdentity kGameA = Game(0xD9E76086, "/roms/a/game.j64");
const cx::lib::StateIdentity kGameB = Game(0x0000BEEF, "/roms/b/game.j64");

int64_t ModifiedNs(const std::string &file)
{
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return 0;
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

class LibraryStateFiles : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        states = dir + "/states/";
        std::filesystem::create_directories(states);
    }

    // A state file at a time, with a record of owner, a damaged record
    // ("junk") or none.
    void State(const std::string &file, long long time, const cx::lib::StateIdentity *owner, bool junk = false)
    {
        StatesWriteAt(states + file, file, time);
        if (owner)
            cx::lib::writeStateRecord(states + file, *owner);
        if (junk)
            StatesWriteAt(states + file + ".id", "CXSTATEID1\ncrc=", time);
    }

    std::string states;
};

// Game B finds each slot's newest file of its own under "game" and
// "game-0000BEEF"; the listing finds the same file as the disk.
TEST_F(LibraryStateFiles, EachSlotIsTheNewestOwnFileOfEitherName)
{
    struct Case {
        const char *name;
        std::function<void()> lay;
        const char *found; // the file of slot 0 game B finds, "" for none
    };
    const Case cases[] = {
        {"nothing", [] {}, ""},
        {"a plain file without a record", [&] { State("game.slot0.state", 100, nullptr); }, "game.slot0.state"},
        {"a plain file of another game", [&] { State("game.slot0.state", 100, &kGameA); }, ""},
        {"another game's plain file and the own name's",
         [&] { State("game.slot0.state", 200, &kGameA), State("game-0000BEEF.slot0.state", 100, &kGameB); },
         "game-0000BEEF.slot0.state"},
        {"its own plain file, newer than the own name's",
         [&] { State("game.slot0.state", 200, &kGameB), State("game-0000BEEF.slot0.state", 100, &kGameB); },
         "game.slot0.state"},
        {"a damaged plain record, the own name's newer",
         [&] { State("game.slot0.state", 100, nullptr, true), State("game-0000BEEF.slot0.state", 200, &kGameB); },
         "game-0000BEEF.slot0.state"},
        {"equal times: the own name's",
         [&] { State("game.slot0.state", 100, nullptr), State("game-0000BEEF.slot0.state", 100, &kGameB); },
         "game-0000BEEF.slot0.state"},
        {"the own name's recorded for another game of that CRC",
         [&] { State("game-0000BEEF.slot0.state", 100, &kGameA); }, ""},
        {"only other slots", [&] { State("game.slot1.state", 100, &kGameB); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(states);
        std::filesystem::create_directories(states);
        c.lay();
        const std::string expected = *c.found ? states + c.found : std::string();
        EXPECT_EQ(cx::lib::newestOwnFile(cx::lib::slotFiles("game", kGameB, states, 0), kGameB), expected);
        std::string listed;
        for (const cx::lib::StateInfo &state : cx::lib::ownStatesIn(cx::lib::listStates(states), "game", kGameB))
            if (state.slot == 0)
                listed = state.path;
        EXPECT_EQ(listed, expected) << "from the listing";
    }
    // A game that is not known has one name, whose files all count.
    std::filesystem::remove_all(states);
    std::filesystem::create_directories(states);
    State("game.slot0.state", 100, &kGameA);
    State("game (saved apart).slot0.state", 200, nullptr);
    EXPECT_EQ(cx::lib::slotFiles("game", cx::lib::StateIdentity(), states, 0),
              std::vector<std::string>{states + "game.slot0.state"});
    EXPECT_EQ(cx::lib::newestOwnFile({states + "game.slot0.state", states + "game (saved apart).slot0.state"},
                                     cx::lib::StateIdentity()),
              states + "game (saved apart).slot0.state");
}

TEST_F(LibraryStateFiles, TheListingGivesOneStatePerSlotNewestFirst)
{
    State("game.slot0.state", 100, &kGameB);
    State("game-0000BEEF.slot0.state", 300, &kGameB);
    State("game.slot1.state", 200, nullptr);
    State("game.slot2.state", 400, &kGameA);
    State("game-0000BEEF.auto.state", 200, &kGameB);
    State("other.slot3.state", 500, &kGameB);
    std::vector<std::string> found;
    for (const cx::lib::StateInfo &state : cx::lib::ownStatesIn(cx::lib::listStates(states), "game", kGameB))
        found.push_back(state.path.substr(states.size()));
    EXPECT_EQ(found, (std::vector<std::string>{"game-0000BEEF.slot0.state", "game-0000BEEF.auto.state",
                                               "game.slot1.state"}));
    EXPECT_EQ(cx::lib::thumbBeside(states + "game-0000BEEF.auto.state"), states + "game-0000BEEF.auto.png");
    EXPECT_EQ(cx::lib::thumbBeside(states + "game.slot12.state"), states + "game.slot12.png");
    EXPECT_EQ(cx::lib::thumbBeside(states + "game.srm"), "") << "no state's name";
}

// A free name is never one that any file of it (state, record, thumbnail,
// progress, or a folder in the way) already has, and reads back to the name
// it was made from.
TEST_F(LibraryStateFiles, FreeNamesNeverTakeAFilesName)
{
    const std::string kept = cx::lib::kKeptWord;
    EXPECT_EQ(cx::lib::freeStateName("game", cx::lib::kKeptWord, states, 0), "game (" + kept + ")");
    const char *const taken[] = {"game (before records).slot0.state", "game (before records 2).slot0.state.id",
                                 "game (before records 3).slot0.png", "game (before records 4).slot0.state.rcp"};
    for (const char *file : taken)
        StatesWriteAt(states + file, "x", 100);
    std::filesystem::create_directories(states + "game (before records 5).slot0.state");
    EXPECT_EQ(cx::lib::freeStateName("game", cx::lib::kKeptWord, states, 0), "game (before records 6)");
    EXPECT_EQ(cx::lib::freeStateName("game", cx::lib::kKeptWord, states, 1), "game (before records)")
        << "another slot's names are its own";
    EXPECT_EQ(cx::lib::freeStateName("game", cx::lib::kApartWord, states, 0), "game (saved apart)");

    StatesWriteAt(states + "game (saved apart).srm", "x", 100);
    StatesWriteAt(states + "game (saved apart 2).srm.id", "x", 100);
    EXPECT_EQ(cx::lib::freeSaveStem("game", cx::lib::kApartWord, states), "game (saved apart 3)");

    const struct {
        const char *base;
        bool free;
        const char *plain, *word;
    } names[] = {
        {"game (before records)", true, "game", "before records"},
        {"game (before records 12)", true, "game", "before records"},
        {"A (B) (saved apart 2)", true, "A (B)", "saved apart"},
        {"game-0000BEEF (saved apart)", true, "game-0000BEEF", "saved apart"},
        {"game (before records 1)", false, "", ""},
        {"game (before records 02)", false, "", ""},
        {"game (before records x)", false, "", ""},
        {"game (before records)x", false, "", ""},
        {"game (other)", false, "", ""},
        {" (saved apart)", false, "", ""},
        {"game", false, "", ""},
    };
    for (const auto &n : names) {
        std::string plain = "untouched", word = "untouched";
        EXPECT_EQ(cx::lib::freeNameOf(n.base, plain, word), n.free) << n.base;
        if (n.free) {
            EXPECT_EQ(plain, n.plain) << n.base;
            EXPECT_EQ(word, n.word) << n.base;
        } else {
            EXPECT_EQ(plain, "untouched") << n.base;
        }
    }
}

// Only a file without any record is kept; the copy has every byte and the
// date of the state, its thumbnail and progress, and a second copy never
// takes the first one's name.
TEST_F(LibraryStateFiles, KeptCopiesHoldEveryByteAndTheirDate)
{
    const std::string slot = states + "game.slot0.state";
    EXPECT_FALSE(cx::lib::needsKeeping(slot)) << "no file";
    StatesWriteAt(slot, "the state", 1700000000, 123456789);
    StatesWriteAt(states + "game.slot0.png", "the picture", 1700000001);
    StatesWriteAt(slot + ".rcp", "progress", 1700000002);
    EXPECT_TRUE(cx::lib::needsKeeping(slot));
    cx::lib::writeStateRecord(slot, kGameA);
    EXPECT_FALSE(cx::lib::needsKeeping(slot)) << "a readable record";
    StatesWriteAt(slot + ".id", "junk", 1700000000);
    EXPECT_FALSE(cx::lib::needsKeeping(slot)) << "a damaged record is the guard's";
    std::filesystem::remove(slot + ".id");

    const std::string first = cx::lib::keepStateCopy(slot);
    ASSERT_EQ(first, states + "game (before records).slot0.state");
    const std::string second = cx::lib::keepStateCopy(slot);
    ASSERT_EQ(second, states + "game (before records 2).slot0.state");
    for (const std::string &copy : {first, second}) {
        const std::string keptBase = copy.substr(states.size(), copy.size() - states.size() - 12);
        EXPECT_EQ(ReadFile(copy), "the state");
        EXPECT_EQ(ModifiedNs(copy), ModifiedNs(slot)) << "listed with the date it was saved";
        EXPECT_EQ(ReadFile(states + keptBase + ".slot0.png"), "the picture");
        EXPECT_EQ(ReadFile(copy + ".rcp"), "progress");
        EXPECT_FALSE(StatesFileExists(copy + ".id")) << "a kept copy names no game";
    }
    EXPECT_EQ(ReadFile(slot), "the state") << "the original is untouched";
    EXPECT_EQ(cx::lib::keepStateCopy(states + "not a state"), "");

    const std::string save = states + "game.srm";
    StatesWriteAt(save, std::string(128, '\x5A'), 1700000000);
    EXPECT_EQ(cx::lib::keptSaveOf("game", states), "");
    const std::string kept = cx::lib::keepSaveCopy(save);
    ASSERT_EQ(kept, states + "game (before records).srm");
    EXPECT_EQ(ReadFile(kept), std::string(128, '\x5A'));
    EXPECT_EQ(cx::lib::keptSaveOf("game", states), kept);
    StatesWriteAt(save, std::string(128, '\x5B'), 1700000100);
    const std::string later = cx::lib::keepSaveCopy(save);
    ASSERT_EQ(later, states + "game (before records 2).srm");
    EXPECT_EQ(cx::lib::keptSaveOf("game", states), later) << "the newest kept copy";
    std::filesystem::remove(kept);
    EXPECT_EQ(cx::lib::keptSaveOf("game", states), later) << "found past a copy removed by hand";
    EXPECT_EQ(cx::lib::keptSaveOf("other", states), "");
}

// A save RAM is also the game's when its record names the game's own file:
// the cartridge was rebuilt or replaced in place.
TEST_F(LibraryStateFiles, SaveRamFollowsItsCartridgesFilePath)
{
    const cx::lib::StateIdentity rebuilt = Game(0x12345678, kGameA.name, 2 * 1048576);
    const cx::lib::StateIdentity elsewhere = Game(0x12345678, "/roms/c/game.j64", 2 * 1048576);
    cx::lib::StateIdentity patched = rebuilt;
    patched.ips = "IPS-00FF";
    const std::string longPath = "/roms/" + std::string(700, 'x') + "/game.j64";
    const struct {
        const char *name;
        cx::lib::StateIdentity recorded, game;
        bool state, save;
    } cases[] = {
        {"the same content", kGameA, kGameA, true, true},
        {"the same path, new content", kGameA, rebuilt, false, true},
        {"another path", kGameA, kGameB, false, false},
        {"the rebuilt content at another path", rebuilt, elsewhere, true, true},
        {"the same path, patched", kGameA, patched, false, false},
        {"the same long path, cut in the record", Game(1, longPath), Game(2, longPath), false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cx::lib::stateBelongs(c.recorded, c.game), c.state) << c.name;
        EXPECT_EQ(cx::lib::saveRamBelongs(c.recorded, c.game), c.save) << c.name;
    }
    // Through the record on disk.
    const std::string longSave = states + "long.srm";
    StatesWriteAt(longSave, "x", 100);
    cx::lib::writeStateRecord(longSave, Game(1, longPath));
    EXPECT_EQ(cx::lib::overwriteRefusal(longSave, Game(2, longPath), cx::lib::saveRamBelongs), "");
    EXPECT_NE(cx::lib::overwriteRefusal(longSave, Game(2, longPath)), "") << "states follow the content";

    // The stem: the plain save recorded for this file, or an earlier build's
    // own name when the plain name was another game's.
    const std::string saves = dir + "/saves/";
    const auto srm = [&](const std::string &stem, const cx::lib::StateIdentity &owner) {
        StatesWriteAt(saves + stem + ".srm", std::string(128, '\x11'), 100);
        cx::lib::writeStateRecord(saves + stem + ".srm", owner);
    };
    srm("game", kGameA);
    EXPECT_EQ(cx::lib::saveStemFor("game", rebuilt, saves, ""), "game");
    EXPECT_EQ(cx::lib::saveStemFor("game", elsewhere, saves, ""), "game-12345678");
    std::filesystem::remove_all(saves);
    srm("game", kGameB);
    srm("game-D9E76086", kGameA);
    srm("game-0000FFFF", Game(0xFFFF, "/roms/d/game.j64"));
    EXPECT_EQ(cx::lib::saveStemFor("game", rebuilt, saves, ""), "game-D9E76086") << "the earlier build's save";
    EXPECT_EQ(cx::lib::saveStemFor("game", rebuilt, "", saves), "game-D9E76086") << "also in the fallback folder";
    EXPECT_EQ(cx::lib::saveStemFor("game", elsewhere, saves, ""), "game-12345678") << "another file's is not";
    srm("game-12345678", rebuilt);
    EXPECT_EQ(cx::lib::saveStemFor("game", rebuilt, saves, ""), "game-12345678") << "its own name comes first";
}

// Once a save read from a kept copy is home again, the kept copies of the
// game it supersedes go with their records: the one read and those of the
// game's names no newer than it. A copy written after the read, another
// game's, one whose record cannot be read, one without a record, another
// name's, the home file and a folder all stay.
TEST_F(LibraryStateFiles, ASaveHomeAgainRetiresTheKeptCopiesItSupersedes)
{
    const std::string rescued = dir + "/rescued-saves/";
    const auto save = [&](const std::string &name, long long time, const cx::lib::StateIdentity *owner,
                          bool junk = false) {
        StatesWriteAt(rescued + name, "save of " + name, time);
        if (owner)
            cx::lib::writeStateRecord(rescued + name, *owner);
        if (junk)
            StatesWriteAt(rescued + name + ".id", "CXSTATEID1\ncrc=", time);
    };
    const struct {
        const char *name;
        long long time;
        const cx::lib::StateIdentity *owner;
        bool junk, retired;
    } files[] = {
        {"game.srm", 100, &kGameA, false, true},
        {"game (saved apart).srm", 200, &kGameA, false, true}, // the one read
        {"game-D9E76086.srm", 150, &kGameA, false, true},
        {"game-D9E76086 (saved apart).srm", 200, &kGameA, false, true},
        {"game (saved apart 2).srm", 300, &kGameA, false, false},
        {"game (saved apart 3).srm", 100, &kGameB, false, false},
        {"game (saved apart 4).srm", 100, nullptr, true, false},
        {"game (saved apart 5).srm", 100, nullptr, false, false},
        {"game (before records).srm", 100, nullptr, false, false},
        {"other.srm", 100, &kGameA, false, false},
        {"game (saved apart 7).srm", 100, &kGameA, false, false}, // home
    };
    for (const auto &f : files)
        save(f.name, f.time, f.owner, f.junk);
    std::filesystem::create_directories(rescued + "game (saved apart 6).srm");
    const std::string home = rescued + "game (saved apart 7).srm";

    std::vector<std::string> removed =
        cx::lib::retireKeptSaves(rescued, 200LL * 1000000000, home, "game", kGameA);
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> want;
    for (const auto &f : files)
        if (f.retired)
            want.push_back(rescued + f.name);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(removed, want);
    for (const auto &f : files) {
        EXPECT_EQ(StatesFileExists(rescued + f.name), !f.retired) << f.name;
        EXPECT_EQ(StatesFileExists(rescued + f.name + ".id"), !f.retired && (f.owner || f.junk)) << f.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(rescued + "game (saved apart 6).srm"));

    // An unknown game's saves carry no record: those go, a recorded one stays.
    const std::vector<std::string> unknown =
        cx::lib::retireKeptSaves(rescued, 200LL * 1000000000, "", "game", cx::lib::StateIdentity());
    EXPECT_EQ(unknown, std::vector<std::string>{rescued + "game (saved apart 5).srm"});
    EXPECT_TRUE(StatesFileExists(rescued + "game (saved apart 3).srm"));
    EXPECT_TRUE(cx::lib::retireKeptSaves(rescued, 200LL * 1000000000, "", "", kGameA).empty()) << "no name";
    EXPECT_TRUE(cx::lib::retireKeptSaves(dir + "/nowhere/", 200LL * 1000000000, "", "game", kGameA).empty());
}

}  // namespace
