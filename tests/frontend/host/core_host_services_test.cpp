// The core host's services around a loaded session: the disc list, save RAM
// in ".srm" files, state files, memory regions, keys and controller devices.
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Tests the core host's services around loaded content on the scripted core: building the disc
// list from playlists and single images, disc labels, appending and swapping discs, when the
// ".srm" save file is read and written, state files, memory regions, keyboard events and
// controller devices. Each test sets scripted::script() to choose what the core offers, loads
// through load(), which fails the test on any error, and then checks the host's fields and
// scripted::record(), which holds what the core received. age() backdates a file so that a later
// write can be told apart from no write at all.
class CoreHostServicesTest : public CoreHostTest
{
protected:
    void load(const std::string &path)
    {
        std::string error;
        ASSERT_TRUE(host().loadContent(path, error)) << error;
    }
    // Sets the file's time well into the past, so a rewrite shows.
    static fs::file_time_type age(const std::string &path)
    {
        // A full day back leaves any later write with a different time than the one returned.
        const fs::file_time_type old = fs::last_write_time(path) - std::chrono::hours(24);
        fs::last_write_time(path, old);
        return old;
    }
};

TEST_F(CoreHostServicesTest, APlaylistFillsAnEmptyDiscListAndFullListsAreReported)
{
    scripted::script().discControl = true;
    // With "cue" in the full-path list, the discs are handed to the core by path.
    scripted::script().fullpathExtensions = "cue";
    for (const char *d : {"a.cue", "b.cue", "c.cue"})
        WriteFile(Path(d), "x");
    // The playlist's names are relative and are resolved against the playlist's own folder, as the
    // paths checked below show.
    WriteFile(Path("Saga.m3u"), "a.cue\nb.cue\nc.cue\n");
    load(Path("Saga.m3u"));
    EXPECT_EQ(scripted::record().discList.size(), 3u);
    cx::CoreHost::DiscInfo info = host().discInfoLive();
    EXPECT_TRUE(info.active);
    EXPECT_FALSE(info.ejected);
    EXPECT_EQ(info.count, 3u);
    EXPECT_EQ(info.paths, (std::vector<std::string>{Path("a.cue"), Path("b.cue"), Path("c.cue")}));
    // With no label from the core, each label is the file's stem.
    EXPECT_EQ(info.labels, (std::vector<std::string>{"a", "b", "c"}));

    // A list that holds two: the third is reported and skipped.
    scripted::script().maxDiscs = 2;
    testing::internal::CaptureStderr();
    load(Path("Saga.m3u"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "disc list: could not add " + Path("c.cue") + " (the list is full?)\n");
    EXPECT_EQ(scripted::record().discList.size(), 2u);

    // A single disc image loads as a list of one; a core that starts with
    // images of its own gets none added.
    load(Path("b.cue"));
    EXPECT_EQ(host().discInfoLive().paths, std::vector<std::string>{Path("b.cue")});
    // When the core already lists images of its own at the start, the loaded file is not added to
    // the list.
    scripted::script().discs = {"/own/x.cue"};
    load(Path("a.cue"));
    EXPECT_EQ(host().discInfoLive().paths, std::vector<std::string>{"/own/x.cue"});
}

TEST_F(CoreHostServicesTest, LabelsComeFromTheCoreThenThePathThenTheNumber)
{
    scripted::script().discControl = true;
    // Three sources of a label: the core's own, cut after its last separator where both '\' and
    // '/' count, so "Disc One"; the path's stem when the core gives none, so "two"; and "Disc"
    // with the 1-based number when there is no path either.
    scripted::script().discs = {"/discs/one.cue", "/discs/two.chd", ""};
    scripted::script().discLabels = {"C:\\Games\\Saga/Disc One", "", ""};
    load(cartridge("game.j64"));
    const cx::CoreHost::DiscInfo info = host().discInfoLive();
    EXPECT_EQ(info.labels, (std::vector<std::string>{"Disc One", "two", "Disc 3"}));
    EXPECT_EQ(info.paths, (std::vector<std::string>{"/discs/one.cue", "/discs/two.chd", ""}));
    EXPECT_EQ(host().discInfo().labels, info.labels) << "on the owner discInfo is the live record";

    // Without disc control, or without content, there is no record.
    host().stopSession();
    EXPECT_EQ(host().discInfoLive().count, 0u);
    // The reset script has no disc control, so this load leaves no record at all.
    scripted::reset();
    load(cartridge("game.j64"));
    const cx::CoreHost::DiscInfo none = host().discInfo();
    EXPECT_FALSE(none.active);
    EXPECT_EQ(none.count, 0u);
    EXPECT_TRUE(none.paths.empty());
}

TEST_F(CoreHostServicesTest, ABootWithoutContentOfTheCdBiosIsActiveWithNoImages)
{
    scripted::script().discControl = true;
    std::string error;
    // A boot without content under disc control still gives an active record, with no images in
    // it.
    ASSERT_TRUE(host().loadNoContent(error)) << error;
    const cx::CoreHost::DiscInfo info = host().discInfoLive();
    EXPECT_TRUE(info.active);
    EXPECT_EQ(info.count, 0u);
}

TEST_F(CoreHostServicesTest, AppendingRefusesWhatCannotBeAddedAndLeavesTheListAsItWas)
{
    scripted::script().discControl = true;
    scripted::script().discs = {"/d/one.cue"};
    const std::string extra = cartridge("extra.cdi", "x");
    // Without loaded content, appending returns -1.
    EXPECT_EQ(host().discAppend(extra), -1) << "no content";
    load(cartridge("game.j64"));

    // track.bin is not a disc image, so it is refused before the list grows.
    EXPECT_EQ(host().discAppend(cartridge("track.bin")), -1);
    EXPECT_EQ(scripted::record().discList.size(), 1u);
    // Appending adds an empty slot and then replaces it with the image; when the replace fails,
    // the list goes back to one entry.
    scripted::script().failReplace = true;
    EXPECT_EQ(host().discAppend(extra), -1);
    EXPECT_EQ(scripted::record().discList.size(), 1u) << "the empty slot is removed again";
    scripted::script().failReplace = false;
    // On success the new image's index is returned: 1, after the core's one disc at 0.
    EXPECT_EQ(host().discAppend(extra), 1);
    EXPECT_EQ(host().discInfoLive().paths, (std::vector<std::string>{"/d/one.cue", extra}));

    int inside = 0;
    // Inside a frame, appending is refused with -1 and the list keeps its two entries.
    scripted::script().onRun = [&] { inside = host().discAppend(extra); };
    host().runFrame();
    EXPECT_EQ(inside, -1);
    EXPECT_EQ(scripted::record().discList.size(), 2u);
}

TEST_F(CoreHostServicesTest, ChangingTheMountedDiscRenamesTheSessionButNotItsSave)
{
    scripted::script().discControl = true;
    scripted::script().fullpathExtensions = "cue";
    WriteFile(Path("d1.cue"), "1");
    WriteFile(Path("d2.cue"), "2");
    WriteFile(Path("Quest.m3u"), "d1.cue\nd2.cue\n");
    load(Path("Quest.m3u"));
    // A playlist mounts its first entry.
    EXPECT_EQ(host().mountedPath, Path("d1.cue"));
    // discChangeCount counts the disc changes the host followed; later checks compare with this
    // base.
    const uint32_t changes = host().discChangeCount;

    // Selecting the disc already mounted is no change at all.
    host().discSetIndex(0); // already mounted
    EXPECT_EQ(host().discChangeCount, changes);
    EXPECT_EQ(host().mountedPath, Path("d1.cue"));

    // With the tray open the swap is not followed until it closes.
    host().discSetEject(true);
    EXPECT_TRUE(scripted::record().trayOpen);
    // The index reaches the core at once, but the host does not follow the swap while the tray is
    // open.
    host().discSetIndex(1);
    EXPECT_EQ(scripted::record().discIndex, 1u);
    EXPECT_EQ(host().discChangeCount, changes);
    EXPECT_TRUE(host().discInfoLive().ejected);
    // Closing the tray follows the swap: the mounted path and display name move to d2, while
    // contentPath and saveStem keep the playlist's, so the save file keeps its name.
    host().discSetEject(false);
    EXPECT_EQ(host().discChangeCount, changes + 1);
    EXPECT_EQ(host().mountedPath, Path("d2.cue"));
    EXPECT_EQ(host().displayName, "d2");
    EXPECT_EQ(host().contentPath, Path("Quest.m3u"));
    EXPECT_EQ(host().saveStem, "Quest");

    // A refused change is not followed; a closed-tray change is.
    scripted::script().failSetIndex = true;
    host().discSetIndex(0);
    EXPECT_EQ(host().discChangeCount, changes + 1);
    scripted::script().failSetIndex = false;
    host().discSetIndex(0);
    EXPECT_EQ(host().discChangeCount, changes + 2);
    EXPECT_EQ(host().displayName, "d1");
}

TEST_F(CoreHostServicesTest, SaveRamFileNamesFollowTheFoldersAndTheStem)
{
    // Without loaded content there is no stem, so there is no path.
    EXPECT_EQ(host().saveRamPath(), "") << "no stem";
    // The folders end in '/', and each path is the folder, the stem and ".srm".
    host().setDirectories(Path("sys/"), Path("saves/"));
    host().saveFallbackDir = Path("shared/");
    load(cartridge("Tempest.j64"));
    EXPECT_EQ(host().saveRamPath(), Path("saves/Tempest.srm"));
    EXPECT_EQ(host().saveFallbackPath(), Path("shared/Tempest.srm"));
    // An empty fallback folder means there is no fallback path.
    host().saveFallbackDir.clear();
    EXPECT_EQ(host().saveFallbackPath(), "");
}

TEST_F(CoreHostServicesTest, AnUnchangedSaveIsNeverRewrittenEvenAtTheEnd)
{
    fs::create_directories(Path("saves"));
    host().setDirectories(Path("sys/"), Path("saves/"));
    // The core's region is eight bytes set to 0xFF before the host reads the file into it.
    scripted::script().saveRamSize = 8;
    scripted::script().saveRamFill = 0xFF;
    const std::string srm = Path("saves/game.srm");
    WriteFile(srm, "ABCD"); // shorter than the region
    const fs::file_time_type old = age(srm);
    // The load copies the file's four bytes into the start of the region and leaves the other four
    // as they were.
    load(cartridge("game.j64"));
    EXPECT_EQ(scripted::record().saveRam, (std::vector<uint8_t>{'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF}))
        << "the rest keeps what the core put there";

    // The region is not what the file holds, but nothing changed since the
    // load: no flush writes, not even the forced one at the end.
    EXPECT_TRUE(host().flushSaveRam(false));
    EXPECT_TRUE(host().flushSaveRam(true));
    host().stopSession();
    EXPECT_EQ(fs::last_write_time(srm), old);
    EXPECT_EQ(ReadFile(srm), "ABCD");

    // A change is written whole, once.
    load(cartridge("game.j64"));
    // Changing one byte makes the region differ from what it held at the load.
    scripted::record().saveRam[7] = 'Z';
    EXPECT_TRUE(host().flushSaveRam(false));
    // The whole eight-byte region is written, so the file grows from four bytes to eight.
    EXPECT_EQ(ReadFile(srm), std::string("ABCD\xFF\xFF\xFFZ"));
    // Backdating right after the write shows whether the stop writes again; it does not, since
    // nothing changed since this flush.
    const fs::file_time_type written = age(srm);
    host().stopSession();
    EXPECT_EQ(fs::last_write_time(srm), written);
}

TEST_F(CoreHostServicesTest, TheSharedFallbackIsReadButTheInstanceWritesItsOwnFile)
{
    fs::create_directories(Path("saves"));
    fs::create_directories(Path("shared"));
    host().setDirectories(Path("sys/"), Path("saves/"));
    host().saveFallbackDir = Path("shared/");
    // A four-byte region, with the file only in the shared fallback folder.
    scripted::script().saveRamSize = 4;
    WriteFile(Path("shared/game.srm"), "SHAR");
    load(cartridge("game.j64"));
    EXPECT_EQ(scripted::record().saveRam, (std::vector<uint8_t>{'S', 'H', 'A', 'R'}));
    EXPECT_TRUE(host().flushSaveRam(true));
    // An unchanged region is not written even by a forced flush, so the instance's own folder gets
    // no file.
    EXPECT_FALSE(Exists(Path("saves/game.srm"))) << "unchanged";
    scripted::record().saveRam[0] = 'M';
    EXPECT_TRUE(host().flushSaveRam(false));
    // The changed region goes to the instance's folder; the shared file keeps its old bytes.
    EXPECT_EQ(ReadFile(Path("saves/game.srm")), "MHAR");
    EXPECT_EQ(ReadFile(Path("shared/game.srm")), "SHAR");
}

TEST_F(CoreHostServicesTest, SaveRamThatAppearsAfterTheLoadStillReachesTheDisk)
{
    fs::create_directories(Path("saves"));
    host().setDirectories(Path("sys/"), Path("saves/"));
    load(cartridge("game.j64")); // region size 0: no hash known
    // With an empty region at the load there is no hash to compare against.
    EXPECT_FALSE(host().saveRamHashValid);
    EXPECT_TRUE(host().flushSaveRam(false)) << "nothing to save yet";
    // The region gains bytes after the load; with no hash known, the flush writes them.
    scripted::record().saveRam = {'G', 'A', 'M', 'E'};
    EXPECT_TRUE(host().flushSaveRam(false));
    EXPECT_EQ(ReadFile(Path("saves/game.srm")), "GAME");
    host().stopSession();
    // The stop leaves the file as the last flush wrote it.
    EXPECT_EQ(ReadFile(Path("saves/game.srm")), "GAME");

    // With no hash known but the same bytes on disk, nothing is rewritten.
    load(cartridge("game.j64"));
    // Backdated after the load, so a write by the forced flush or the stop would change the time.
    const fs::file_time_type old = age(Path("saves/game.srm"));
    scripted::record().saveRam = {'G', 'A', 'M', 'E'};
    EXPECT_TRUE(host().flushSaveRam(true));
    host().stopSession();
    EXPECT_EQ(fs::last_write_time(Path("saves/game.srm")), old);
}

TEST_F(CoreHostServicesTest, AFailedSaveWriteIsTriedAgainByTheNextFlush)
{
    // The save folder does not exist, so the write fails and the flush returns false.
    host().setDirectories(Path("sys/"), Path("missing/"));
    scripted::script().saveRamSize = 2;
    load(cartridge("game.j64"));
    scripted::record().saveRam = {1, 2};
    EXPECT_FALSE(host().flushSaveRam(false));
    fs::create_directories(Path("missing"));
    // The failed write did not mark the region as saved, so the next flush writes it once the
    // folder exists.
    EXPECT_TRUE(host().flushSaveRam(false));
    EXPECT_EQ(ReadFile(Path("missing/game.srm")), std::string("\x01\x02", 2));
    host().stopSession();
    EXPECT_TRUE(host().flushSaveRam(true)) << "without content there is nothing to do";
}

TEST_F(CoreHostServicesTest, StateFilesHoldExactlyTheCoresBytes)
{
    scripted::script().stateSize = 64;
    scripted::script().saveRamSize = 1;
    std::string error;
    // With no game loaded, both calls fail with the same text.
    EXPECT_FALSE(host().saveStateToFile(Path("s.state"), error));
    EXPECT_EQ(error, "no game loaded");
    EXPECT_FALSE(host().loadStateFromFile(Path("s.state"), error));
    EXPECT_EQ(error, "no game loaded");

    load(cartridge("game.j64"));
    // Five frames, so the scripted core's state holds a frame count of 5.
    for (int i = 0; i < 5; i++)
        host().runFrame();
    scripted::record().saveRam[0] = 0x42;
    ASSERT_TRUE(host().saveStateToFile(Path("s.state"), error)) << error;
    const std::string bytes = ReadFile(Path("s.state"));
    ASSERT_EQ(bytes.size(), 64u);
    // The core's bytes as the checks read them: four marker bytes, the frame count at offset 4,
    // the save RAM byte at offset 8 and zeros up to 64; the host adds nothing to them.
    EXPECT_EQ(bytes.substr(0, 4), "SCRP");
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(bytes[8], 0x42);
    EXPECT_EQ(bytes.substr(9), std::string(55, '\0'));

    // A sixth frame and a cleared byte give the load something to undo.
    host().runFrame();
    scripted::record().saveRam[0] = 0;
    ASSERT_TRUE(host().loadStateFromFile(Path("s.state"), error)) << error;
    EXPECT_EQ(scripted::record().frame, 5u);
    EXPECT_EQ(scripted::record().saveRam[0], 0x42);
}

TEST_F(CoreHostServicesTest, StateFailuresGiveTheirTextAndLeaveTheGameRunning)
{
    scripted::script().stateSize = 16;
    load(cartridge("game.j64"));
    host().runFrame();
    WriteFile(Path("empty.state"), "");
    WriteFile(Path("junk.state"), "not a state at all");
    fs::create_directories(Path("dir.state"));
    struct Case {
        const char *what;
        bool save;
        std::string path;
        std::function<void()> setUp;
        std::string error;
    } cases[] = {
        {"core cannot save", true, Path("a.state"), [] { scripted::script().stateSize = 0; },
         "the core cannot save states"},
        {"serialise refused", true, Path("a.state"), [] { scripted::script().failSerialize = true; },
         "retro_serialize failed"},
        {"unwritable", true, Path("nofolder/a.state"), nullptr,
         "cannot write " + Path("nofolder/a.state") + ": No such file or directory"},
        {"missing", false, Path("none.state"), nullptr, "cannot read " + Path("none.state")},
        {"empty", false, Path("empty.state"), nullptr, "cannot read " + Path("empty.state")},
        {"a folder", false, Path("dir.state"), nullptr, "cannot read " + Path("dir.state")},
        {"rejected", false, Path("junk.state"), nullptr, "the core rejected the state"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The defaults are restored before each case, so one case's setUp does not carry into the
        // next.
        scripted::script().stateSize = 16;
        scripted::script().failSerialize = false;
        if (c.setUp)
            c.setUp();
        std::string error;
        EXPECT_FALSE(c.save ? host().saveStateToFile(c.path, error) : host().loadStateFromFile(c.path, error));
        EXPECT_EQ(error, c.error);
        // No failure runs a frame or unloads the game, so the frame count stays at 1.
        EXPECT_EQ(scripted::record().frame, 1u);
        EXPECT_TRUE(host().isLoaded());
    }
    // Neither refused save left a.state behind.
    EXPECT_FALSE(Exists(Path("a.state")));

    // Inside a frame (a debugger halt) both are refused.
    std::string saveError, loadError;
    scripted::script().onRun = [&] {
        host().saveStateToFile(Path("a.state"), saveError);
        host().loadStateFromFile(Path("junk.state"), loadError);
    };
    host().runFrame();
    EXPECT_EQ(saveError, "the debugger has the game halted (resume it first: F9)");
    EXPECT_EQ(loadError, "the debugger has the game halted (resume it first: F9)");
}

TEST_F(CoreHostServicesTest, MemoryRegionsKeysAndDevicesReachTheCore)
{
    // Non-null and non-zero start values show that the failed call clears both outputs.
    void *data = (void *)1;
    size_t size = 9;
    EXPECT_FALSE(host().memoryRegion(0, data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    host().setControllerDevice(0, 5); // no content: not remembered
    EXPECT_TRUE(scripted::record().devices.empty());

    scripted::script().saveRamSize = 128;
    load(cartridge("game.j64"));
    ASSERT_TRUE(host().memoryRegion(0, data, size));
    // Region 0 points straight at the core's save RAM, with its size of 128.
    EXPECT_EQ(data, scripted::record().saveRam.data());
    EXPECT_EQ(size, 128u);
    EXPECT_FALSE(host().memoryRegion(2, data, size)) << "the scripted core has no system RAM region";

    // The load primed the keyboard with one empty key-up.
    ASSERT_EQ(scripted::record().keys.size(), 1u);
    EXPECT_FALSE(scripted::record().keys[0].down);
    EXPECT_EQ(scripted::record().keys[0].keycode, 0u);
    // Each argument reaches the core as given: down, keycode 97, character 'a', modifiers 3.
    host().sendKeyEvent(true, 97, 'a', 3);
    ASSERT_EQ(scripted::record().keys.size(), 2u);
    EXPECT_TRUE(scripted::record().keys[1].down);
    EXPECT_EQ(scripted::record().keys[1].keycode, 97u);
    EXPECT_EQ(scripted::record().keys[1].character, (uint32_t)'a');
    EXPECT_EQ(scripted::record().keys[1].modifiers, 3);

    // With content loaded, the device is passed on to the core.
    host().setControllerDevice(1, 513);
    ASSERT_EQ(scripted::record().devices.size(), 1u);
    EXPECT_EQ(scripted::record().devices[0], std::make_pair(1u, 513u));
    // Inside a frame the device change is refused, so the record keeps one entry.
    scripted::script().onRun = [] { host().setControllerDevice(0, 1); };
    host().runFrame();
    EXPECT_EQ(scripted::record().devices.size(), 1u) << "not inside a frame";

    // With priming off, the load adds no key-up, and the record keeps its earlier two events.
    host().primeKeyboard = false;
    scripted::script().onRun = nullptr;
    load(cartridge("game.j64"));
    EXPECT_EQ(scripted::record().keys.size(), 2u);
}

}  // namespace
