// A disc game knows whose its states and save RAM are however it is opened
// (the command line, a drop, the file dialog, TV mode; a disc or a playlist)
// before the library has its entries: the first-track checksum the library
// would give it, computed at the open. What a start from the library recorded
// is then written over as that game's own; a disc that gives no checksum is
// told once; a disc put in the drive later is identified before anything is
// saved for it. Scripted core, inline.
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_event_push.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/disc_fixtures.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr size_t kDiscStateSize = 64;

class AppDiscIdentity : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        scripted::script().stateSize = kDiscStateSize;
        scripted::script().saveRamSize = 16;
        scripted::script().discControl = true;
    }
    void TearDown() override
    {
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    // A desktop session (automatic states are written) on the test's data
    // folder; the library is not started, as at a command-line open.
    void Start(cx::App &app)
    {
        ASSERT_NO_FATAL_FAILURE(StartHeadlessApp(app, Path("data")));
        app.headless = false;
    }

    // A disc whose single BIN holds the given bytes; the sheet's path.
    std::string Disc(const std::string &stem, const std::string &bin)
    {
        WriteFile(Path(stem + ".bin"), bin);
        return cartridge(stem + ".cue", "FILE \"" + stem + ".bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    }

    // The identity the library's scan gives a disc whose first track is bin.
    static cx::lib::StateIdentity TrackIdentity(const std::string &bin)
    {
        cx::lib::StateIdentity identity;
        identity.crc = cx::lib::crc32Update(0, bin.data(), bin.size());
        identity.size = bin.size();
        return identity;
    }

    static size_t NoticesStarting(const cx::App &app, const std::string &prefix)
    {
        size_t n = 0;
        for (const cx::App::Notice &notice : app.notices)
            n += notice.text.rfind(prefix, 0) == 0;
        return n;
    }

    // The crc= line of a record, empty when there is none.
    std::string RecordedCrc(const std::string &file)
    {
        const std::string record = ReadFile(file + ".id");
        const size_t at = record.find("crc=");
        return at == std::string::npos ? std::string() : record.substr(at + 4, 8);
    }

    static std::string Hex(uint32_t crc)
    {
        char text[16];
        snprintf(text, sizeof text, "%08X", (unsigned)crc);
        return text;
    }
};

// Every way a player opens a game without the library's entry for it.
struct OpenWay {
    const char *name;
    std::function<void(cx::App &, const std::string &)> open;
};

TEST_F(AppDiscIdentity, ADiscOpenedAnyWayWritesOverWhatTheLibrarysStartRecorded)
{
    const std::string bin1(2352 * 6, 'a'), bin2(2352 * 4, 'b');
    const std::string disc = Disc("Quest", bin1);
    Disc("Quest2", bin2);
    const std::string playlist = cartridge("Saga.m3u", "Quest.cue\nQuest2.cue\n");
    const OpenWay ways[] = {
        {"the command line", [](cx::App &app, const std::string &path) { app.openContent(path); }},
        {"a drop",
         [](cx::App &app, const std::string &path) {
             SDL_Event event;
             SDL_zero(event);
             event.type = SDL_EVENT_DROP_FILE;
             event.drop.data = path.c_str();
             app.handleEvent(event, true);
         }},
        {"the file dialog",
         [](cx::App &app, const std::string &path) {
             const char *const files[] = {path.c_str(), nullptr};
             cx::App::dialogDone(&app, files, 0);
             RouteQueuedUserEvent(app);
         }},
        {"TV mode",
         [](cx::App &app, const std::string &path) {
             SDL_Event event;
             SDL_zero(event);
             event.type = SDL_EVENT_USER;
             event.user.code = (Sint32)cx::kEventOpenFile;
             event.user.data1 = SDL_strdup(path.c_str());
             event.user.data2 = (void *)1;
             ASSERT_TRUE(SDL_PushEvent(&event));
             RouteQueuedUserEvent(app);
         }},
    };
    const cx::lib::StateIdentity game = TrackIdentity(bin1);
    for (const std::string &content : {disc, playlist}) {
        for (const OpenWay &way : ways) {
            SCOPED_TRACE(std::string(way.name) + ", " + content);
            cx::App app;
            ASSERT_NO_FATAL_FAILURE(Start(app));
            // What a start from the library left: slot 0 and the automatic
            // state (named after the disc in the drive) and the save RAM
            // (after the opened file), each recorded for this game.
            const std::string slot0 = app.paths.statesDir + "Quest.slot0.state";
            const std::string autoState = app.paths.statesDir + "Quest.auto.state";
            const std::string srm = app.paths.savesDir + cx::pathStem(content) + ".srm";
            for (const std::string &file : {slot0, autoState, srm}) {
                WriteFile(file, std::string(file == srm ? 16 : kDiscStateSize, 'L'));
                cx::lib::writeStateRecord(file, game);
            }

            testing::internal::CaptureStderr();
            way.open(app, content);
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(app.host.isLoaded()) << err;
            const cx::lib::StateIdentity &owner = app.stateIdentity();
            EXPECT_EQ(owner.crc, game.crc);
            EXPECT_EQ(owner.size, game.size);
            EXPECT_EQ(app.statePath(0), slot0);
            EXPECT_EQ(app.host.saveRamPath(), srm);
            void *region = nullptr;
            size_t size = 0;
            ASSERT_TRUE(app.host.memoryRegion(0, region, size));
            ASSERT_EQ(size, 16u);
            EXPECT_EQ(std::string((const char *)region, size), std::string(16, 'L')) << "its own save was read";

            app.runInlineFrames(3);
            app.currentSlot = 0;
            ASSERT_TRUE(app.saveState(0, false, {}));
            EXPECT_EQ(LastNotice(app), "State saved to Slot 0");
            EXPECT_NE(ReadFile(slot0), std::string(kDiscStateSize, 'L'));
            memset(region, 'P', size);
            app.framesSinceOpen = 400; // played long enough for an automatic state
            app.closeContent();
            EXPECT_NE(ReadFile(autoState), std::string(kDiscStateSize, 'L')) << "the automatic state was written";
            EXPECT_EQ(ReadFile(srm), std::string(16, 'P')) << "the save RAM was written";
            for (const std::string &file : {slot0, autoState, srm})
                EXPECT_EQ(RecordedCrc(file), Hex(game.crc)) << file;
            EXPECT_EQ(NoticesStarting(app, "Could not identify"), 0u);
            app.shutdown();
        }
    }
}

TEST_F(AppDiscIdentity, ADiscThatGivesNoChecksumIsToldOnceAndRecordsNoGame)
{
    using namespace disc_fixture;
    const std::vector<Track> tracks = {MakeTrack(0, 1, 70, 0, 3), MakeTrack(0, 2, 20, 0, 4)};
    std::vector<uint8_t> cdi = CdiImage(kCdiV35, tracks, CdiData(tracks));
    cdi.erase(cdi.begin(), cdi.begin() + 2352 * 60);
    ASSERT_TRUE(WriteBytes(Path("Cut.cdi"), cdi));
    std::vector<uint8_t> chd = ChdImage({MakeTrack(0, 1, 41, 0, 5)});
    chd.resize(chd.size() - 2448 * 20);
    ASSERT_TRUE(WriteBytes(Path("Torn.chd"), chd));
    const struct {
        const char *file;
        const char *why;
    } cases[] = {
        {"Cut.cdi", "its first track gives no checksum"},
        {"Torn.chd", "its first track could not be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        cx::App app;
        ASSERT_NO_FATAL_FAILURE(Start(app));
        const std::string told = "Could not identify " + cx::pathStem(c.file) + " (" + c.why +
                                 "): its states and saves cannot be told from another game's of the same name";
        for (int open = 0; open < 2; ++open) {
            OpenQuietly(app, Path(c.file));
            EXPECT_FALSE(app.stateIdentity().known());
            ASSERT_TRUE(app.saveState(1, false, {}));
            ASSERT_TRUE(app.saveState(2, true, {}));
            // An unknown game's states carry no record.
            EXPECT_FALSE(cx::fileExists(app.statePath(1) + ".id"));
            app.closeContent();
        }
        EXPECT_EQ(NoticesStarting(app, "Could not identify"), 1u) << "told once";
        bool found = false;
        for (const cx::App::Notice &notice : app.notices)
            if (notice.text == told) {
                found = true;
                EXPECT_EQ(notice.kind, 2);
            }
        EXPECT_TRUE(found) << told;
        app.shutdown();
    }
}

TEST_F(AppDiscIdentity, ADiscPutInTheDriveIsIdentifiedBeforeItsStatesAreWritten)
{
    const std::string bin1(2352 * 6, 'a'), bin2(2352 * 4, 'b'), binExtra(2352 * 5, 'x');
    Disc("Quest", bin1);
    const std::string second = Disc("Quest2", bin2);
    const std::string extra = Disc("Bonus", binExtra);
    const std::string playlist = cartridge("Saga.m3u", "Quest.cue\nQuest2.cue\n");
    scripted::script().discs = {Path("Quest.cue"), second};
    cx::App app;
    ASSERT_NO_FATAL_FAILURE(Start(app));
    OpenQuietly(app, playlist);
    const cx::lib::StateIdentity saga = TrackIdentity(bin1);

    // The playlist's second disc is the playlist's game, as in the library.
    testing::internal::CaptureStderr();
    app.host.discSetIndex(1);
    app.followDiscSwap();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.host.mountedPath, second);
    EXPECT_EQ(app.stateIdentity().crc, saga.crc);
    EXPECT_EQ(app.stateIdentity().size, saga.size);
    ASSERT_TRUE(app.saveState(0, true, {}));
    EXPECT_EQ(RecordedCrc(app.statePath(0)), Hex(saga.crc));
    EXPECT_EQ(app.statePath(0), app.paths.statesDir + "Quest2.slot0.state");

    // A disc of no playlist and no library entry: its own checksum, ready
    // before its first state is written.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.addDisc(extra));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.host.mountedPath, extra);
    ASSERT_TRUE(app.saveState(3, false, {}));
    EXPECT_EQ(app.statePath(3), app.paths.statesDir + "Bonus.slot3.state");
    const cx::lib::StateIdentity bonus = TrackIdentity(binExtra);
    EXPECT_EQ(RecordedCrc(app.statePath(3)), Hex(bonus.crc));
    EXPECT_EQ(app.stateIdentity().size, bonus.size);
    app.shutdown();
}

}  // namespace
