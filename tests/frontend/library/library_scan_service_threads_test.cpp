// The library service's scans on its scan worker: a folder of generated game
// files identified end to end, the scan cache reused by a second service,
// rescans that overtake each other, and the folder list.
#include "tests/frontend/library/library_service_fixture.h"
#include "tests/frontend/shell/dialog_failures.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/homebrew.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

uint32_t scanServiceCrc(const std::string &bytes)
{
    return (uint32_t)crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()), (uInt)bytes.size());
}

std::string scanServiceHex(uint32_t crc)
{
    char text[9];
    snprintf(text, sizeof text, "%08X", crc);
    return text;
}

std::string scanServiceGame(const std::string &name, uint32_t crc)
{
    return "game (\n\tname \"" + name + "\"\n\tregion \"World\"\n\trom ( name \"" + name + ".bin\" size 1 crc " +
           scanServiceHex(crc) + " )\n)\n\n";
}

// A cartridge-like image with a byte pattern of its own.
std::string scanServiceCart(size_t size, unsigned seed)
{
    std::string image(size, '\0');
    for (size_t i = 0; i < size; ++i)
        image[i] = (char)((i * 31 + seed * 17) >> 3);
    return image;
}

class LibraryScanServiceThreads : public LibraryServiceFixture
{
protected:
    void SetUp() override
    {
        LibraryServiceFixture::SetUp();
        games = dir + "/games";
        std::filesystem::create_directories(games);
        std::filesystem::create_directories(paths.systemDir);
    }
    void TearDown() override
    {
        cx::lib::setScanReadHookForTest(nullptr);
        LibraryServiceFixture::TearDown();
    }

    const cx::lib::Entry *Find(const cx::LibraryService &library, const std::string &name) const
    {
        for (const cx::lib::Entry &entry : library.entries)
            if (entry.file.path == games + "/" + name || entry.file.path == paths.systemDir + name)
                return &entry;
        return nullptr;
    }

    std::string games;
};

TEST_F(LibraryScanServiceThreads, AFolderOfGameFilesIsIdentifiedAndCached)
{
    using namespace disc_fixture;
    // Cartridges: one plain, one behind a 512-byte header, one unknown.
    const std::string plain = scanServiceCart(8192, 1);
    std::string headered = scanServiceCart(8192, 2);
    for (int i = 0; i < 4; ++i)
        headered[0x600 + i] = 4;
    WriteFile(games + "/plain.j64", plain);
    WriteFile(games + "/headered.j64", headered);
    WriteFile(games + "/mystery_cart.j64", scanServiceCart(4096, 3));
    // Discs: a sheet with its data track, a sheet in a folder named after a
    // game, a playlist of two sheets, and a stray track file.
    WriteCueSingle(games, "First Disc", {MakeTrack(1, 1, 2, 0, 4)});
    std::filesystem::create_directories(games + "/Blue Lightning");
    WriteCueSingle(games + "/Blue Lightning", "disc", {MakeTrack(1, 1, 2, 0, 5)});
    WriteCueSingle(games, "Saga 1", {MakeTrack(1, 1, 2, 0, 6)});
    WriteCueSingle(games, "Saga 2", {MakeTrack(1, 1, 2, 0, 7)});
    WriteFile(games + "/Saga.m3u", "Saga 1.cue\nSaga 2.cue\n");
    WriteFile(games + "/Extra (Track 2).bin", std::string(2352, 'e'));
    // A boot ROM: stack pointer and start address in its first 8 bytes.
    std::string boot = scanServiceCart(131072, 8);
    const char vectors[8] = {0x00, 0x20, 0x00, 0x00, 0x00, (char)0xE0, 0x00, 0x08};
    boot.replace(0, 8, vectors, 8);
    WriteFile(paths.systemDir + "jagboot.rom", boot);

    std::filesystem::create_directories(dir + "/library/db");
    WriteFile(dir + "/library/db/Atari - Jaguar.dat",
              "clrmamepro (\n\tname \"Atari - Jaguar\"\n\tversion \"1\"\n)\n\n" +
                  scanServiceGame("Plain Game (World)", scanServiceCrc(plain)) +
                  scanServiceGame("Headered Game (World)", scanServiceCrc(headered.substr(512))));
    WriteFile(dir + "/library/db/Atari - Jaguar CD.dat",
              "clrmamepro (\n\tname \"Atari - Jaguar CD\"\n\tversion \"1\"\n)\n\n" +
                  scanServiceGame("First Disc (USA)", scanServiceCrc(ReadFile(games + "/First Disc.bin"))) +
                  scanServiceGame("Saga (World)", scanServiceCrc(ReadFile(games + "/Saga 1.bin"))) +
                  scanServiceGame("Blue Lightning (World)", 0x0BADF00Du));
    config.set("library.dir.0", games);

    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    WaitForScan(library);

    struct Expect {
        const char *name;
        const char *title;
        int match;
        const char *by;
        cx::lib::Section section;
    };
    const Expect expected[] = {
        {"plain.j64", "Plain Game (World)", 2, "CRC32 of the file", cx::lib::Cart},
        {"headered.j64", "Headered Game (World)", 2, "CRC32 of the file", cx::lib::Cart},
        {"mystery_cart.j64", "mystery cart", 0, "not identified", cx::lib::Cart},
        {"First Disc.cue", "First Disc (USA)", 2, "CRC32 of track 1 (Redump)", cx::lib::Cd},
        {"Blue Lightning/disc.cue", "Blue Lightning (World)", 1, "folder name", cx::lib::Cd},
        {"Saga.m3u", "Saga (World)", 2, "CRC32 of track 1 (Redump)", cx::lib::Cd},
        {"jagboot.rom", "jagboot", 0, "not identified", cx::lib::Bios},
    };
    for (const Expect &e : expected) {
        const cx::lib::Entry *entry = Find(library, e.name);
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(entry->title, e.title) << e.name;
        EXPECT_EQ(entry->match, e.match) << e.name;
        EXPECT_EQ(entry->matchedBy, e.by) << e.name;
        EXPECT_EQ(entry->section, e.section) << e.name;
    }
    const size_t listed = std::size(expected);
    EXPECT_EQ(library.entries.size(), listed);
    EXPECT_EQ(library.members.size(), 2u);
    const std::string status = std::to_string(listed - 1) + " games, 4 identified, 1 BIOS / system files";
    EXPECT_EQ(library.status(), status);

    const std::string cache = ReadFile(dir + "/library/scan.tsv");
    ASSERT_EQ(cache.compare(0, 7, "CXLIB2\n"), 0);
    EXPECT_EQ((size_t)std::count(cache.begin(), cache.end(), '\n'), listed + 1);
    const std::vector<cx::lib::Entry> firstEntries = library.entries;
    library.stop();

    // A second service shows the cached list at once and reads no file.
    const unsigned long long reads = cx::lib::scanReadCountForTest();
    cx::LibraryService again;
    InstallTextures(again);
    again.start(paths, config, false);
    ASSERT_EQ(again.entries.size(), firstEntries.size());
    for (size_t i = 0; i < firstEntries.size(); ++i) {
        EXPECT_EQ(again.entries[i].file.path, firstEntries[i].file.path);
        EXPECT_EQ(again.entries[i].title, firstEntries[i].title);
    }
    WaitForScan(again);
    EXPECT_EQ(cx::lib::scanReadCountForTest(), reads);
    EXPECT_EQ(again.scanTotal.load(), 0u);
    EXPECT_EQ(again.scanDone.load(), 0u);
    EXPECT_EQ(again.entries.size(), firstEntries.size());

    // Touching one cartridge makes exactly that one file read again.
    const auto stamp = std::filesystem::last_write_time(games + "/plain.j64");
    std::filesystem::last_write_time(games + "/plain.j64", stamp + std::chrono::seconds(10));
    again.rescan();
    WaitForScan(again);
    EXPECT_EQ(cx::lib::scanReadCountForTest(), reads + 1);
    EXPECT_EQ(again.scanTotal.load(), 1u);
    EXPECT_EQ(again.entries.size(), firstEntries.size());
    again.stop();
}

TEST_F(LibraryScanServiceThreads, TheHomebrewCartridgeGetsZlibsChecksum)
{
    REQUIRE_HOMEBREW("jag_ball.j64");
    std::filesystem::copy_file(kHomebrew + "/jag_ball.j64", games + "/jag_ball.j64");
    config.set("library.dir.0", games);
    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    WaitForScan(library);
    const cx::lib::Entry *entry = Find(library, "jag_ball.j64");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->file.crc, scanServiceCrc(ReadFile(kHomebrew + "/jag_ball.j64")));
    EXPECT_EQ(entry->matchedBy, "not identified");
    EXPECT_EQ(ReadFile(dir + "/library/scan.tsv"),
              "CXLIB2\n" + entry->file.path + "\tC\t" + std::to_string(entry->file.size) + "\t" +
                  std::to_string(entry->file.mtime) + "\t" + scanServiceHex(entry->file.crc) + "\t" + scanServiceHex(entry->file.crc2) + "\n");
    library.stop();
}

// Blocks the first content read of a scan until the test lets it go, and
// records what later reads saw.
struct ScanServiceGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    int calls = 0;
    bool resultWaitingAtSecondScan = true;

    // On the scan worker, with the mutex held: waits until released.
    void hold(std::unique_lock<std::mutex> &lock)
    {
        entered = true;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, bounded::kLimit, [this] { return released; }))
            << "the first read was held " << bounded::kLimit.count() << " s: never let go";
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, bounded::kLimit, [this] { return entered; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

TEST_F(LibraryScanServiceThreads, AQuickSecondRescanDropsTheFirstResult)
{
    WriteFile(games + "/a.j64", "first");
    config.set("library.dir.0", games);
    cx::LibraryService library;
    InstallTextures(library);
    ScanServiceGate gate;
    cx::lib::setScanReadHookForTest([&gate, &library](const std::string &) {
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (++gate.calls == 1) {
            gate.hold(lock);
        } else {
            std::lock_guard<std::mutex> service(library.mutex);
            gate.resultWaitingAtSecondScan = library.scanReady;
        }
        return true;
    });
    library.start(paths, config, false);
    EXPECT_TRUE(gate.waitEntered()) << "the scan never read a.j64";
    WriteFile(games + "/b.j64", "second");
    library.rescan();
    EXPECT_TRUE(library.scanning.load());
    gate.release();
    WaitForScan(library);
    EXPECT_EQ(library.files.size(), 2u);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_EQ(gate.calls, 3);
        EXPECT_FALSE(gate.resultWaitingAtSecondScan);
    }
    library.stop();
}

// Two requests while a scan runs: the first of them is overtaken before its
// job starts, so it reads nothing and never publishes a result; only the
// last request's list arrives.
TEST_F(LibraryScanServiceThreads, AScanOvertakenBeforeItStartsReadsNothing)
{
    WriteFile(games + "/a.j64", "first");
    config.set("library.dir.0", games);
    const std::string other = dir + "/other";
    std::filesystem::create_directories(other);
    cx::LibraryService library;
    InstallTextures(library);
    ScanServiceGate gate;
    cx::lib::setScanReadHookForTest([&gate](const std::string &) {
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (++gate.calls == 1)
            gate.hold(lock);
        return true;
    });
    library.start(paths, config, false);
    EXPECT_TRUE(gate.waitEntered()) << "the scan never read a.j64";
    library.addFolder(other);  // a scan of both folders, queued
    library.removeFolder(0);   // and at once one of the empty folder alone
    gate.release();
    WaitForScan(library);
    EXPECT_EQ(library.folders, std::vector<std::string>{other});
    EXPECT_TRUE(library.files.empty());
    EXPECT_TRUE(library.entries.empty());
    library.stop();
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_EQ(gate.calls, 1) << "only the first scan read a.j64";
}

TEST_F(LibraryScanServiceThreads, TheFolderList)
{
    cx::LibraryService library;
    // Not started: the list changes, nothing is scanned.
    library.addFolder(games + "/");
    library.addFolder(games + "//");
    library.addFolder(games + "/./");
    library.addFolder("");
    library.addFolder("/");
    EXPECT_EQ(library.folders, (std::vector<std::string>{games, "/"}));
    library.removeFolder(5);
    EXPECT_EQ(library.folders.size(), 2u);
    for (int i = 0; i < 40; ++i)
        library.addFolder(games + "/f" + std::to_string(i));
    EXPECT_EQ(library.folders.size(), 32u);
    library.removeFolder(0);
    EXPECT_EQ(library.folders[0], "/");
    EXPECT_EQ(library.folders.size(), 31u);
}

TEST_F(LibraryScanServiceThreads, AddingAndRemovingFoldersSavesAndScans)
{
    WriteFile(games + "/a.j64", "a");
    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    WaitForScan(library);
    EXPECT_TRUE(library.files.empty());
    library.addFolder(games);
    EXPECT_EQ(SavedSettings().get("library.dir.0", std::string()), games);
    WaitForScan(library);
    EXPECT_EQ(library.entries.size(), 1u);

    // A folder picked in the dialog arrives through the pump.
    std::filesystem::create_directories(dir + "/other");
    const std::string other = dir + "/other";
    const char *list[] = {other.c_str(), nullptr};
    cx::LibraryService::folderDone(new cx::LibraryService::FolderPick{&library, std::string()}, list, 0);
    cx::LibraryService::folderDone(new cx::LibraryService::FolderPick{&library, std::string()}, nullptr, -1);
    EXPECT_EQ(TakeDialogFailures().size(), 1u) << "a failed dialog is told, and adds nothing";
    library.pump();
    EXPECT_EQ(library.folders.size(), 2u);

    library.removeFolder(0);
    EXPECT_FALSE(SavedSettings().has("library.dir.1"));
    WaitForScan(library);
    EXPECT_TRUE(library.entries.empty());
    EXPECT_TRUE(library.files.empty());
    library.stop();
}

// A stop that comes while the scan queued by the start is just being taken up
// by the worker: the job must not clear the stop's cancel, or quitting waits
// for a whole scan of the folders. Many rounds, as the window is narrow.
TEST_F(LibraryScanServiceThreads, AStopRightAfterTheStartLeavesTheScanCancelled)
{
    WriteFile(games + "/a.j64", "first");
    config.set("library.dir.0", games);
    for (int round = 0; round < 1000; ++round) {
        cx::LibraryService library;
        InstallTextures(library);
        library.start(paths, config, false);
        library.stop();
        if (!library.cancelScan.load()) {
            ADD_FAILURE() << "round " << round << ": the scan job cleared the stop's cancel";
            break;
        }
    }
}

// The flags go up only under the service mutex, so a scan job that clears the
// cancel flag under it sees either the whole stop or none of it. While the
// test holds the mutex, a stop on another thread leaves both flags down (a
// negative check: a stop that raised them without the mutex shows within the
// half second on any machine that runs the thread at all), and once the test
// lets go the stop raises both and ends.
TEST_F(LibraryScanServiceThreads, AStopRaisesItsFlagsOnlyUnderTheServiceMutex)
{
    WriteFile(games + "/a.j64", "first");
    config.set("library.dir.0", games);
    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    WaitForScan(library);
    const auto raised = [&library] { return library.stopping.load() || library.cancelScan.load(); };
    ASSERT_FALSE(raised()) << "a flag was up before the stop";

    std::unique_lock<std::mutex> held(library.mutex);
    bounded::Thread stopper("the library's stop", [&library] { library.stop(); });
    EXPECT_FALSE(bounded::Until(raised, std::chrono::milliseconds(500)))
        << "the stop raised a flag while the test held the service mutex";
    EXPECT_FALSE(stopper.ended()) << "the stop ended while the test held the service mutex";
    held.unlock();

    stopper.join();
    EXPECT_TRUE(library.stopping.load());
    EXPECT_TRUE(library.cancelScan.load());
}

TEST_F(LibraryScanServiceThreads, WithoutFoldersTheCacheHoldsOnlyItsFirstLine)
{
    paths.systemDir.clear();
    std::filesystem::create_directories(dir + "/library");
    WriteFile(dir + "/library/scan.tsv", "CXLIB2\n/gone.j64\tC\t1\t1\t00000001\t00000000\n");
    cx::LibraryService library;
    InstallTextures(library);
    library.start(paths, config, false);
    EXPECT_FALSE(library.scanning.load());
    EXPECT_TRUE(library.entries.empty());
    EXPECT_EQ(ReadFile(dir + "/library/scan.tsv"), "CXLIB2\n");
    library.stop();
}

}  // namespace
