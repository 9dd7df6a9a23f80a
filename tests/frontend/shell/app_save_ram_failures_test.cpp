// Save RAM that cannot be written, at application level with the scripted
// core (inline): the first failure is told with the file and the system's
// reason, the save goes to the data folder's rescued saves (never over a
// file there) and back to its own file once that can be written again, the
// next start reads the game's newest save wherever it was kept (and, once it
// is home again, retires the kept copies it supersedes), a second copy whose
// own saves folder cannot be made keeps its saves in its rescued folder,
// and a save that could be written nowhere is told lost at the session's
// end. Folders
// that cannot be written are made so for the thread that writes (we may run
// as root).
#include "shell/app.h"

#include "host/instance.h"

#include "library/library_lists.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/unwritable_folders.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kSaveSize = 16;

std::vector<uint8_t> BytesOf(uint8_t value)
{
    return std::vector<uint8_t>(kSaveSize, value);
}

std::string FileOf(uint8_t value)
{
    return std::string(kSaveSize, (char)value);
}

class AppSaveRamFailures : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().saveRamSize = kSaveSize;
    }

    void Start(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.headless = false;
        saves = app.paths.savesDir;
        rescued = cx::lib::rescuedSavesDir(app.paths.dataDir, app.paths.instance);
    }

    static std::vector<std::string> Texts(cx::App &app)
    {
        std::vector<std::string> texts;
        for (const cx::OsdMessage &message : app.host.takeMessages())
            texts.push_back(message.text);
        return texts;
    }

    // Sets the file's modification time the seconds back from now, as a
    // save made that long ago.
    static void MadeAgo(const std::string &file, int seconds)
    {
        std::filesystem::last_write_time(file,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds));
    }

    // The record of another game whose file is also called Game.j64.
    cx::lib::StateIdentity AnotherGameOfTheName()
    {
        cx::lib::StateIdentity other;
        other.crc = 0x0BADF00D;
        other.size = 4096;
        other.name = Path("elsewhere/Game.j64");
        return other;
    }

    std::string saves, rescued;
};

// A saves folder that cannot be written: the first failed flush tells the
// file and the reason once, and the save goes to the rescued saves with its
// record; later flushes keep it there and ask the own file again each time,
// and the first flush after the folder can be written again puts the save
// in its own file.
TEST_F(AppSaveRamFailures, ASaveItsFolderCannotTakeIsRescuedUntilTheFolderTakesItAgain)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64", "the game");
    OpenQuietly(app, game);
    app.host.takeMessages();
    scripted::record().saveRam = BytesOf(0xA1);
    bool flushed = false;
    const std::string log = LogInUnwritableFolders({saves}, [&] { flushed = app.host.flushSaveRam(false); });
    EXPECT_TRUE(flushed) << "the save is on disk";
    EXPECT_FALSE(cx::fileExists(saves + "Game.srm"));
    EXPECT_EQ(ReadFile(rescued + "Game.srm"), FileOf(0xA1));
    EXPECT_NE(ReadFile(rescued + "Game.srm.id").find("name=" + cx::absolutePath(game) + "\n"), std::string::npos);
    EXPECT_NE(log.find("cannot write " + saves + "Game.srm: Permission denied"), std::string::npos) << log;
    EXPECT_EQ(Texts(app), std::vector<std::string>{"Save RAM could not be written to Game.srm (Permission denied): it "
                                                   "is saved in " +
                                                   rescued + "Game.srm until it can be, and read from there at the "
                                                   "next start"});

    // Still unwritable: nothing more is told; changed bytes follow to the
    // rescued file.
    std::string again = LogInUnwritableFolders({saves}, [&] { flushed = app.host.flushSaveRam(false); });
    EXPECT_TRUE(flushed);
    scripted::record().saveRam = BytesOf(0xA2);
    again += LogInUnwritableFolders({saves}, [&] { flushed = app.host.flushSaveRam(false); });
    EXPECT_TRUE(flushed);
    EXPECT_EQ(ReadFile(rescued + "Game.srm"), FileOf(0xA2));
    EXPECT_FALSE(cx::fileExists(saves + "Game.srm"));
    EXPECT_EQ(again, "");
    EXPECT_TRUE(Texts(app).empty());

    // Writable again: the next flush puts the unchanged save in its own file.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.host.flushSaveRam(false));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("save RAM written to " + saves + "Game.srm again"),
              std::string::npos);
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xA2));
    EXPECT_NE(ReadFile(saves + "Game.srm.id").find("name=" + cx::absolutePath(game) + "\n"), std::string::npos);
    EXPECT_EQ(Texts(app), std::vector<std::string>{"Save RAM written to Game.srm again"});
    MadeAgo(saves + "Game.srm", 10);
    const auto written = std::filesystem::last_write_time(saves + "Game.srm");
    EXPECT_TRUE(app.host.flushSaveRam(false));
    EXPECT_TRUE(std::filesystem::last_write_time(saves + "Game.srm") == written) << "nothing changed since";
    app.closeContent();
    EXPECT_TRUE(Texts(app).empty());
    EXPECT_EQ(ReadFile(rescued + "Game.srm"), FileOf(0xA2)) << "the rescued file stays";
    app.shutdown();
}

// The next start reads the game's newest save wherever it was kept, and its
// first flush puts it in the game's own file. A rescued save never replaces
// a file there: another game's, or an older one of this game.
TEST_F(AppSaveRamFailures, TheNextStartReadsTheNewestSaveAndARescuedSaveReplacesNothing)
{
    const std::string game = cartridge("Game.j64", "the game");
    const cx::lib::StateIdentity other = AnotherGameOfTheName();
    cx::App app;
    Start(app);
    OpenQuietly(app, game);
    scripted::record().saveRam = BytesOf(0xA1);
    app.closeContent();
    ASSERT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xA1));
    MadeAgo(saves + "Game.srm", 60);
    // The rescued saves hold another game's newer save of the name and an
    // older one of this game, saved apart.
    cx::lib::StateIdentity identity;
    identity.crc = cx::lib::crc32Update(0, "the game", 8);
    identity.size = 8;
    identity.name = cx::absolutePath(game);
    std::filesystem::create_directories(rescued);
    WriteFile(rescued + "Game.srm", FileOf(0x0F));
    cx::lib::writeStateRecord(rescued + "Game.srm", other);
    MadeAgo(rescued + "Game.srm", 30);
    WriteFile(rescued + "Game (saved apart).srm", FileOf(0xA0));
    cx::lib::writeStateRecord(rescued + "Game (saved apart).srm", identity);
    MadeAgo(rescued + "Game (saved apart).srm", 120);

    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0xA1)) << "the saves folder's is the newest of the game's";
    scripted::record().saveRam = BytesOf(0xA2);
    LogInUnwritableFolders({saves}, [&] { app.closeContent(); });
    EXPECT_EQ(ReadFile(rescued + "Game.srm"), FileOf(0x0F)) << "another game's save is never replaced";
    EXPECT_EQ(ReadFile(rescued + "Game (saved apart).srm"), FileOf(0xA0)) << "nor an older one of this game";
    EXPECT_EQ(ReadFile(rescued + "Game (saved apart 2).srm"), FileOf(0xA2));
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xA1));

    app.host.takeMessages();
    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0xA2)) << "the newest save, from the rescued saves";
    EXPECT_EQ(Texts(app), std::vector<std::string>{"Save RAM read from " + rescued +
                                                   "Game (saved apart 2).srm: the newest save of this game"});
    EXPECT_TRUE(app.host.flushSaveRam(false));
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xA2)) << "the first flush puts it in its own file";
    app.closeContent();
    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0xA2));
    EXPECT_TRUE(Texts(app).empty()) << "read from its own file";
    app.shutdown();
}

// Where no folder can take the save, it stays in memory: told once, tried
// at every flush, written as soon as its folder takes it; and when the game
// is closed with it still unwritten, the log and a notice say that this
// session's save RAM was not saved, and why.
TEST_F(AppSaveRamFailures, ASaveWrittenNowhereIsKeptToldAndAtTheEndToldLost)
{
    cx::App app;
    Start(app);
    const std::string data = app.paths.dataDir;
    OpenQuietly(app, cartridge("Game.j64", "the game"));
    app.host.takeMessages();
    scripted::record().saveRam = BytesOf(0xB1);
    bool flushed[2] = {true, true};
    std::string log = LogInUnwritableFolders({saves, data}, [&] {
        flushed[0] = app.host.flushSaveRam(false);
        flushed[1] = app.host.flushSaveRam(false);
    });
    EXPECT_FALSE(flushed[0]);
    EXPECT_FALSE(flushed[1]);
    EXPECT_FALSE(std::filesystem::exists(rescued));
    EXPECT_NE(log.find("cannot write " + saves + "Game.srm: Permission denied"), std::string::npos) << log;
    // The rescued saves' folder could not be made, and the log says why.
    const size_t nor = log.find("; nor to the rescued saves (cannot create " + rescued + ": ");
    ASSERT_NE(nor, std::string::npos) << log;
    EXPECT_NE(log.find("Permission denied); kept in memory and tried again", nor), std::string::npos) << log;
    EXPECT_EQ(log.find("No such file or directory"), std::string::npos) << log;
    EXPECT_EQ(Texts(app), std::vector<std::string>{"Save RAM could not be written to Game.srm (Permission denied): it "
                                                   "is kept and tried again"});
    // The folder takes it again: the next flush writes it.
    EXPECT_TRUE(app.host.flushSaveRam(false));
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xB1));
    EXPECT_EQ(Texts(app), std::vector<std::string>{"Save RAM written to Game.srm again"});

    // Unwritable to the end.
    scripted::record().saveRam = BytesOf(0xB2);
    log = LogInUnwritableFolders({saves, data}, [&] { app.closeContent(); });
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xB1));
    EXPECT_NE(log.find("[app] this session's save RAM was not saved: Game.srm (Permission denied)"),
              std::string::npos)
        << log;
    EXPECT_EQ(Texts(app), (std::vector<std::string>{"Save RAM could not be written to Game.srm (Permission denied): "
                                                    "it is kept and tried again",
                                                    "This session's save RAM was not saved: Game.srm (Permission "
                                                    "denied)"}));
    app.shutdown();
}

// A save read from the rescued saves, once home again, takes the kept
// copies it supersedes with it: a later start reads the save at home, and
// with that deleted, none.
TEST_F(AppSaveRamFailures, ASaveReadFromTheRescuedSavesRetiresThemOnceItIsHome)
{
    cx::App app;
    Start(app);
    const std::string game = cartridge("Game.j64", "the game");
    // Two sessions whose saves folder cannot take the save.
    for (uint8_t value : {0xA1, 0xA2}) {
        OpenQuietly(app, game);
        scripted::record().saveRam = BytesOf(value);
        LogInUnwritableFolders({saves}, [&] { app.closeContent(); });
    }
    ASSERT_EQ(ReadFile(rescued + "Game.srm"), FileOf(0xA1));
    ASSERT_EQ(ReadFile(rescued + "Game (saved apart).srm"), FileOf(0xA2));
    MadeAgo(rescued + "Game.srm", 120);
    MadeAgo(rescued + "Game (saved apart).srm", 60);

    app.host.takeMessages();
    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0xA2));
    EXPECT_EQ(Texts(app), std::vector<std::string>{"Save RAM read from " + rescued +
                                                   "Game (saved apart).srm: the newest save of this game"});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.host.flushSaveRam(false));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xA2));
    for (const char *kept : {"Game.srm", "Game (saved apart).srm"}) {
        EXPECT_FALSE(std::filesystem::exists(rescued + kept)) << kept;
        EXPECT_FALSE(std::filesystem::exists(rescued + kept + ".id")) << kept;
        EXPECT_NE(log.find("[app] save RAM kept in " + rescued + kept + " removed: the save is in " + saves +
                           "Game.srm again"),
                  std::string::npos)
            << log;
    }
    app.closeContent();

    app.host.takeMessages();
    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0xA2)) << "the save at home";
    EXPECT_TRUE(Texts(app).empty());
    app.closeContent();
    std::filesystem::remove(saves + "Game.srm");
    std::filesystem::remove(saves + "Game.srm.id");
    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0)) << "none: the game starts over";
    EXPECT_TRUE(Texts(app).empty());
    app.shutdown();
}

// Nothing the save read does not supersede goes: a copy kept after the read
// (its folder refused the session's first flush) was never read and stays,
// and so does a save of the name that the record gives to another game.
TEST_F(AppSaveRamFailures, AKeptCopyThatWasNeverReadStays)
{
    const std::string game = cartridge("Game.j64", "the game");
    const cx::lib::StateIdentity other = AnotherGameOfTheName();
    cx::App app;
    Start(app);
    OpenQuietly(app, game);
    scripted::record().saveRam = BytesOf(0xC1);
    LogInUnwritableFolders({saves}, [&] { app.closeContent(); });
    MadeAgo(rescued + "Game.srm", 60);
    WriteFile(rescued + "Game (saved apart).srm", FileOf(0x0F));
    cx::lib::writeStateRecord(rescued + "Game (saved apart).srm", other);
    MadeAgo(rescued + "Game (saved apart).srm", 120);

    OpenQuietly(app, game);
    ASSERT_EQ(scripted::record().saveRam, BytesOf(0xC1));
    scripted::record().saveRam = BytesOf(0xC2);
    LogInUnwritableFolders({saves}, [&] { app.host.flushSaveRam(false); });
    ASSERT_EQ(ReadFile(rescued + "Game (saved apart 2).srm"), FileOf(0xC2));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.host.flushSaveRam(false)) << "home again";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(saves + "Game.srm"), FileOf(0xC2));
    EXPECT_FALSE(std::filesystem::exists(rescued + "Game.srm")) << "the copy read";
    EXPECT_EQ(ReadFile(rescued + "Game (saved apart 2).srm"), FileOf(0xC2)) << "kept after the read";
    EXPECT_EQ(ReadFile(rescued + "Game (saved apart).srm"), FileOf(0x0F)) << "another game's";
    app.shutdown();
}

// A second copy whose own saves folder cannot be made still starts: its
// save RAM goes to its rescued saves folder, and the log says why. With the
// folder made at its next start, it reads its own newest save there, not
// the shared folder's newer one of another copy, and takes it home.
TEST_F(AppSaveRamFailures, ASecondCopyWithoutItsSavesFolderKeepsItsSavesInItsRescuedFolder)
{
    const std::string game = cartridge("Game.j64", "the game");
    std::filesystem::create_directories(Path("data"));
    cx::InstanceLock first;
    ASSERT_EQ(first.acquire(Path("data") + "/"), 1);
    const std::string data = Path("data") + "/";
    const std::string shared = data + "saves/";
    const std::string own = data + "rescued-saves/instance-2/";
    {
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.headless = false;
        bool taken = false;
        const std::string log = LogInUnwritableFolders({shared}, [&] { taken = app.takeInstance(); });
        ASSERT_TRUE(taken);
        EXPECT_EQ(app.paths.instance, 2);
        EXPECT_EQ(app.paths.savesDir, own);
        EXPECT_EQ(app.host.saveFallbackDir, shared);
        EXPECT_NE(app.instanceSavesFailure.find("Permission denied"), std::string::npos) << app.instanceSavesFailure;
        EXPECT_NE(log.find("[app] cannot create " + shared + "instance-2/: "), std::string::npos) << log;
        EXPECT_NE(log.find("Permission denied: this copy's save RAM goes to " + own + "\n"), std::string::npos)
            << log;
        EXPECT_TRUE(std::filesystem::is_directory(own));
        EXPECT_FALSE(std::filesystem::exists(shared + "instance-2"));
        OpenQuietly(app, game);
        EXPECT_EQ(app.host.saveRamPath(), own + "Game.srm");
        scripted::record().saveRam = BytesOf(0xD2);
        app.shutdown();
    }
    EXPECT_EQ(ReadFile(own + "Game.srm"), FileOf(0xD2));
    MadeAgo(own + "Game.srm", 60);
    // Meanwhile the first copy saved in the shared folder.
    WriteFile(shared + "Game.srm", FileOf(0xD1));
    cx::lib::StateIdentity identity;
    ASSERT_TRUE(cx::lib::readStateRecord(own + "Game.srm", identity));
    cx::lib::writeStateRecord(shared + "Game.srm", identity);

    cx::App app;
    ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
    app.headless = false;
    ASSERT_TRUE(app.takeInstance());
    EXPECT_EQ(app.paths.savesDir, shared + "instance-2/");
    EXPECT_TRUE(app.instanceSavesFailure.empty());
    OpenQuietly(app, game);
    EXPECT_EQ(scripted::record().saveRam, BytesOf(0xD2)) << "its own newest save";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(app.host.flushSaveRam(false));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(shared + "instance-2/Game.srm"), FileOf(0xD2));
    EXPECT_FALSE(std::filesystem::exists(own + "Game.srm")) << "home again";
    EXPECT_EQ(ReadFile(shared + "Game.srm"), FileOf(0xD1)) << "the first copy's stays";
    app.shutdown();
}

}  // namespace
