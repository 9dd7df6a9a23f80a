// The cheat manager's library: which files a scan lists and in what order,
// how their names match the loaded game, and how the user's choice of a set
// is kept.
#include "cheat_manager_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cheat_test::ChtText;
using cheat_test::ManagerTest;

const std::string kOneCheat = ChtText({{"Lives", "00001000:05"}});

// Names end with a space, so "A a" cannot be mistaken for one name "A a".
std::string Names(const cx::CheatManager &mgr)
{
    std::string out;
    for (const cx::ChtRef &ref : mgr.refs)
        out += ref.name + " ";
    return out;
}

std::string Picked(const cx::CheatManager &mgr, const std::vector<size_t> &indices)
{
    std::string out;
    for (size_t i : indices)
        out += mgr.refs[i].name + ";";
    return out;
}

using CheatLibrary = ManagerTest;

TEST_F(CheatLibrary, ListsFoldersInOrderWithTheirJaguarSubfolder)
{
    const std::string lib1 = Path("lib"), lib2 = Path("lib2"), elsewhere = Path("elsewhere");
    for (const std::string &d : {lib1 + "/Atari - Jaguar/deep", lib2, elsewhere, lib1 + "/folder.cht"})
        fs::create_directories(d);
    for (const std::string &f : {lib1 + "/b.cht", lib1 + "/A.cht", lib1 + "/a.CHT", lib1 + "/notes.txt",
                                 lib1 + "/cht", lib1 + "/z.cht", lib1 + "/Atari - Jaguar/z.cht",
                                 lib1 + "/Atari - Jaguar/sub.Cht", lib1 + "/Atari - Jaguar/deep/deep.cht",
                                 lib2 + "/b.cht", lib2 + "/sub.cht", lib2 + "/c.cht", elsewhere + "/target.txt"})
        WriteFile(f, kOneCheat);
    fs::create_symlink(elsewhere + "/target.txt", lib2 + "/linked.cht");
    fs::create_symlink(elsewhere + "/missing.txt", lib2 + "/dangling.cht");

    // An empty entry and a missing folder are skipped without a message.
    mgr.setLibraryDirs({"", Path("no-such-folder"), lib1, lib2});
    EXPECT_TRUE(mgr.refs.empty());  // only rescan lists
    mgr.rescan();
    // Uppercase A sorts before a. When a name repeats, the first folder wins and its "Atari -
    // Jaguar" subfolder ranks ahead of the next folder: b and sub come from lib1. Extensions match
    // in any case, a symlink to a file is listed, and a dangling symlink, a folder named
    // folder.cht, "cht", the .txt file and the deeper folder are not.
    EXPECT_EQ(Names(mgr), "A a b c linked sub z ");
    for (const cx::ChtRef &ref : mgr.refs) {
        SCOPED_TRACE(ref.name);
        const std::string expected = ref.name == "c" || ref.name == "linked" ? lib2 + "/" + ref.name + ".cht"
                                     : ref.name == "sub"                     ? lib1 + "/Atari - Jaguar/sub.Cht"
                                     : ref.name == "a"                       ? lib1 + "/a.CHT"
                                                                             : lib1 + "/" + ref.name + ".cht";
        EXPECT_EQ(ref.path, expected);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(batches.empty());  // no game: nothing sent

    // A later scan starts afresh.
    fs::remove(lib1 + "/z.cht");
    mgr.rescan();
    EXPECT_EQ(Names(mgr), "A a b c linked sub z ");
    // With lib1/z.cht gone, z now comes from the Jaguar subfolder.
    EXPECT_EQ(mgr.refs.back().path, lib1 + "/Atari - Jaguar/z.cht");
}

TEST_F(CheatLibrary, TenThousandFilesListWithoutErrors)
{
    for (int i = 0; i < 10000; i++) {
        char name[32];
        // The files are created in descending order, so a sorted result cannot come from creation
        // order.
        snprintf(name, sizeof name, "lib/g%05d.cht", 9999 - i);
        WriteFile(Path(name), "");
    }
    mgr.rescan();
    ASSERT_EQ(mgr.refs.size(), 10000u);
    EXPECT_EQ(mgr.refs.front().name, "g00000");
    EXPECT_EQ(mgr.refs.back().name, "g09999");
    EXPECT_TRUE(messages.empty());
}

TEST_F(CheatLibrary, NamesMatchTheGameExactlyOrAsSimilar)
{
    for (const char *name : {"Tempest 2000", "Tempest", "Doom", "Zoop", "Zoop (Europe)", "Cybermorph", "(Beta)"})
        WriteFile(Path("lib/") + name + ".cht", kOneCheat);
    mgr.rescan();
    // A set is chosen only when there is exactly one exact match; two exact matches or similar
    // matches alone leave the choice to the user. With an empty title and path nothing matches,
    // not even "(Beta)", whose normalized name is also empty.
    const struct {
        const char *title, *file, *exact, *similar, *chosen, *status;
    } cases[] = {
        {"Tempest 2000 (World)", "", "Tempest 2000;", "Tempest;", "Tempest 2000", ""},
        {"Doom Troopers", "", "", "", "", "No cheat set matches this game by name; choose one if it has cheats."},
        {"Zoop", "", "Zoop;Zoop (Europe);", "", "", "2 cheat sets match this game; choose one."},
        {"Cybermorph 2", "", "", "Cybermorph;", "",
         "No cheat set matches this game by name; choose one if it has cheats."},
        // The file's name counts without its folder and extension.
        {"", "/roms/Doom.j64", "Doom;", "", "Doom", ""},
        {"Iron Soldier", "/roms/Tempest 2000 [b].jag", "Tempest 2000;", "Tempest;", "Tempest 2000", ""},
        {"", "", "", "", "", "No cheat set matches this game by name; choose one if it has cheats."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " | " + c.file);
        Load(c.title, 0x1000, c.file);
        EXPECT_EQ(Picked(mgr, mgr.exactMatches), c.exact);
        EXPECT_EQ(Picked(mgr, mgr.similarMatches), c.similar);
        EXPECT_EQ(mgr.chosenSet, c.chosen);
        // setLoaded is true exactly when a set was chosen.
        EXPECT_EQ(mgr.setLoaded, *c.chosen != '\0');
        EXPECT_EQ(mgr.setStatus(), c.status);
        mgr.gameClosed();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(CheatLibrary, AnEmptyLibrarySaysSo)
{
    Load("Tempest 2000");
    EXPECT_EQ(mgr.setStatus(), "No cheat files found.");
    EXPECT_FALSE(mgr.selectSet("Tempest 2000"));
}

TEST_F(CheatLibrary, ChoosingNoSetIsRememberedAndStopsMatching)
{
    Lib("Tempest 2000.cht", kOneCheat);
    Load("Tempest 2000");
    ASSERT_EQ(mgr.chosenSet, "Tempest 2000");
    ASSERT_TRUE(mgr.setLoaded);

    batches.clear();
    // Choosing no set succeeds, pins the choice, sends one batch and records an empty "set" in the
    // state file.
    EXPECT_TRUE(mgr.selectSet(""));
    EXPECT_EQ(mgr.chosenSet, "");
    EXPECT_TRUE(mgr.setPinned);
    EXPECT_FALSE(mgr.setLoaded);
    ASSERT_EQ(batches.size(), 1u);
    const cx::Config file = StateFile();
    ASSERT_TRUE(file.has("set"));
    // The "?" default tells an empty stored value apart from a missing key.
    EXPECT_EQ(file.get("set", "?"), "");

    // The next load of the game, and a new scan, keep the game without a set.
    mgr.gameClosed();
    Load("Tempest 2000");
    EXPECT_TRUE(mgr.setPinned);
    EXPECT_EQ(mgr.chosenSet, "");
    mgr.rescan();
    EXPECT_EQ(mgr.chosenSet, "");
    EXPECT_FALSE(mgr.setLoaded);
    EXPECT_EQ(mgr.exactMatches.size(), 1u);  // still offered
}

TEST_F(CheatLibrary, ANameOutsideTheLibraryChangesNothing)
{
    Lib("Tempest 2000.cht", kOneCheat);
    EXPECT_FALSE(mgr.selectSet("Tempest 2000"));  // no game yet
    Load("Tempest 2000");
    batches.clear();
    EXPECT_FALSE(mgr.selectSet("Tempest"));
    // Names compare exactly, so the lower-case name is refused and the state file is never
    // created.
    EXPECT_FALSE(mgr.selectSet("tempest 2000"));  // names compare exactly
    EXPECT_EQ(mgr.chosenSet, "Tempest 2000");
    EXPECT_FALSE(mgr.setPinned);
    EXPECT_TRUE(mgr.setLoaded);
    EXPECT_TRUE(batches.empty());
    EXPECT_FALSE(fs::exists(mgr.statePath()));
}

TEST_F(CheatLibrary, SwitchingOnACheatPinsTheAutomaticChoice)
{
    Lib("Tempest 2000.cht", kOneCheat);
    for (bool toggled : {false, true}) {
        SCOPED_TRACE(toggled ? "toggled" : "untouched");
        // Removing the second file and rescanning gives each pass a library with one exact match.
        fs::remove(Path("lib/Tempest 2000 (World).cht"));
        mgr.rescan();
        Load("Tempest 2000", toggled ? 0x2222 : 0x1111);
        ASSERT_EQ(mgr.chosenSet, "Tempest 2000");
        if (toggled) {
            // Switching on a cheat writes the chosen set into the state file, pinning it.
            mgr.setEnabled(mgr.set.cheats[0], true, cx::CheatOrigin::Database);
            EXPECT_EQ(StateFile().get("set", "?"), "Tempest 2000");
        }
        // A second exact match would leave an automatic choice empty.
        Lib("Tempest 2000 (World).cht", kOneCheat);
        EXPECT_EQ(mgr.exactMatches.size(), 2u);
        // Only the pinned choice survives the second match; the automatic one is dropped and the
        // set unloaded.
        EXPECT_EQ(mgr.chosenSet, toggled ? "Tempest 2000" : "");
        EXPECT_EQ(mgr.setLoaded, toggled);
        mgr.gameClosed();
    }
}

}  // namespace
