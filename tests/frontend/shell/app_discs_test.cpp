// Discs in a running session at application level with the scripted core's
// disc control (inline, no emulation thread): adding an image and the notice
// its tray gives, the refusals, the add-disc event, the tray and disc
// commands, and following a changed disc once.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "desktop/desktop.h"
#include "shell/events.h"
#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>

namespace {

class AppDiscs : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Every test here needs disc control; TheNoticeSaysWhatTheTrayDid resets the script for
        // each case and turns it on again itself.
        scripted::script().discControl = true;
    }
    void TearDown() override
    {
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
    }

    void Open(cx::App &app, const std::string &path) { OpenQuietly(app, path); }

    // Returns addDisc's result and throws away the stderr it produces.
    static bool Add(cx::App &app, const std::string &path)
    {
        testing::internal::CaptureStderr();
        const bool added = app.addDisc(path);
        testing::internal::GetCapturedStderr();
        return added;
    }

    // Only the newest notice is checked; a failed ASSERT returns from this helper alone, so the
    // calling test keeps running.
    static void ExpectNotice(const cx::App &app, const std::string &text, double seconds, int kind)
    {
        ASSERT_FALSE(app.notices.empty()) << "expected: " << text;
        EXPECT_EQ(app.notices.back().text, text);
        EXPECT_EQ(app.notices.back().duration, seconds) << text;
        EXPECT_EQ(app.notices.back().kind, kind) << text;
    }
};

TEST_F(AppDiscs, TheNoticeSaysWhatTheTrayDid)
{
    struct Case {
        std::string file;
        bool trayOpen;         // before the add
        bool coreOpensTray;    // the insert fails and leaves the tray open
        bool failReplace;      // the core will not take the path
        std::string notice;
        int kind;
        bool result;
        std::string mounted;   // the running image afterwards
    };
    // Rows: tray closed, so b is mounted at once; tray open, so b is only selected and a.cue keeps
    // running; the core reopens the tray, so the start fails; a .txt is refused by its extension;
    // a .cue the core will not take gets the same refusal text.
    const Case cases[] = {
        {"b.cue", false, false, false, "Disc inserted: b", 1, true, "b.cue"},
        {"b.cue", true, false, false, "Disc selected: b", 1, true, "a.cue"},
        {"b.cue", false, true, false, "Could not start b - the tray is open", 2, false, "a.cue"},
        {"notes.txt", false, false, false, "Not added: notes is not a CD image (cue, cdi or chd)", 2, false, "a.cue"},
        {"b.cue", false, false, true, "Not added: b is not a CD image (cue, cdi or chd)", 2, false, "a.cue"},
    };
    for (const Case &c : cases) {
        // Each case builds its own app, so script and host state are reset and disc control is
        // turned on again before it.
        scripted::reset();
        resetHost();
        scripted::script().discControl = true;
        scripted::script().failReplace = c.failReplace;
        if (c.coreOpensTray)
            scripted::script().onInsert = [](unsigned) { scripted::record().trayOpen = true; };
        cx::App app;
        Start(app);
        Open(app, cartridge("a.cue", "FILE a.bin BINARY"));
        // Opening the tray before the add is what turns an insert into a selection.
        if (c.trayOpen)
            app.host.discSetEject(true);
        const uint64_t serial = app.debug.viewSerial.load();
        const uint32_t changes = app.host.discChangeCount;
        EXPECT_EQ(Add(app, Path(c.file)), c.result) << c.notice;
        ExpectNotice(app, c.notice, 3.0, c.kind);
        EXPECT_EQ(app.host.mountedPath, Path(c.mounted)) << c.notice;
        // The view serial rises by 2 when a new image is mounted, by 1 when the add succeeds
        // without a mount, and by 0 on a refusal; for example, row 1 gives 2, row 2 gives 1 and
        // rows 3 to 5 give 0.
        EXPECT_EQ(app.debug.viewSerial.load() - serial, c.mounted != "a.cue" ? 2u : c.result ? 1u : 0u) << c.notice;
        // A disc that went in is followed at once.
        EXPECT_EQ(app.discChangeSeen, app.host.discChangeCount) << c.notice;
        // The change count rises only when the running image really changed, so a selection behind
        // an open tray counts as no change.
        EXPECT_EQ(app.host.discChangeCount - changes, c.mounted != "a.cue" ? 1u : 0u) << c.notice;
        if (c.result) {
            // After a successful add the list holds a.cue and b, and the new disc is at index 1.
            ASSERT_EQ(scripted::record().discList.size(), 2u) << c.notice;
            EXPECT_EQ(scripted::record().discIndex, 1u) << c.notice;
        }
        app.shutdown();
    }
}

TEST_F(AppDiscs, NothingIsAddedWithoutAGameOrWhileHalted)
{
    cx::App app;
    Start(app);
    // With no game loaded the add is refused without a notice.
    EXPECT_FALSE(Add(app, Path("b.cue")));
    EXPECT_TRUE(app.notices.empty()) << "nothing to add to says nothing";

    Open(app, cartridge("a.cue", "FILE a.bin BINARY"));
    // The halted flag is set directly; it is cleared again before shutdown so that teardown does
    // not run with the game marked as halted.
    app.debug.halted = true;
    EXPECT_FALSE(Add(app, Path("b.cue")));
    ExpectNotice(app, "The debugger has the game halted - resume it first (F9)", 2.5, 2);
    EXPECT_EQ(scripted::record().discList.size(), 1u);
    app.debug.halted = false;
    app.shutdown();
}

TEST_F(AppDiscs, TheAddDiscEventAddsItsFile)
{
    cx::App app;
    Start(app);
    Open(app, cartridge("a.cue", "FILE a.bin BINARY"));
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)cx::kEventAddDisc;
    event.user.data1 = SDL_strdup(Path("b.cue").c_str());
    testing::internal::CaptureStderr();
    app.handleEvent(event, true);
    // Without a file the event is ignored.
    event.user.data1 = nullptr;
    app.handleEvent(event, true);
    testing::internal::GetCapturedStderr();
    ExpectNotice(app, "Disc inserted: b", 3.0, 1);
    EXPECT_EQ(scripted::record().discList.size(), 2u);
    app.shutdown();
}

TEST_F(AppDiscs, TheTrayAndDiscCommands)
{
    scripted::script().discs = {Path("one.cue"), Path("two.cue")};
    cx::App app;
    Start(app);
    Open(app, cartridge("one.cue", "FILE one.bin BINARY"));
    // One toggle opens the tray; a second toggle closes it and mounts the selected index.
    app.runNativeCommand(cx::platform::Cmd::DiscToggleTray, 0);
    EXPECT_TRUE(scripted::record().trayOpen);
    // Indexes outside the list are refused.
    for (int32_t index : {-1, 2, 1000}) {
        app.runNativeCommand(cx::platform::Cmd::DiscSelect, index);
        EXPECT_EQ(scripted::record().discIndex, 0u) << index;
    }
    app.runNativeCommand(cx::platform::Cmd::DiscSelect, 1);
    EXPECT_EQ(scripted::record().discIndex, 1u);
    EXPECT_EQ(app.host.mountedPath, Path("one.cue")) << "the tray is still open";
    app.runNativeCommand(cx::platform::Cmd::DiscToggleTray, 0);
    EXPECT_FALSE(scripted::record().trayOpen);
    EXPECT_EQ(app.host.mountedPath, Path("two.cue"));
    // Without a window the add-disc dialog cannot open: nothing happens.
    const size_t notices = app.notices.size();
    // Headless, no window exists, so the add-disc dialog cannot open and no notice or disc
    // appears.
    app.runNativeCommand(cx::platform::Cmd::DiscAdd, 0);
    EXPECT_EQ(app.notices.size(), notices);
    EXPECT_EQ(scripted::record().discList.size(), 2u);
    app.shutdown();
}

TEST_F(AppDiscs, AChangedDiscIsFollowedOnce)
{
    scripted::script().discs = {Path("one.cue"), Path("two.cue")};
    cx::App app;
    Start(app);
    Open(app, cartridge("one.cue", "FILE one.bin BINARY"));
    const uint64_t serial = app.debug.viewSerial.load();
    app.followDiscSwap();
    // Right after the open the change count equals the seen count, so following does nothing.
    EXPECT_EQ(app.debug.viewSerial.load(), serial) << "nothing changed since the open";

    app.host.discSetIndex(1);
    ASSERT_EQ(app.host.mountedPath, Path("two.cue"));
    app.pendingLoad.active = true;
    // Both are set so the follow can be seen to cancel them: a pending state or resume offer taken
    // from the first disc no longer fits the second.
    app.resumePrompt.open = true;
    app.followDiscSwap();
    EXPECT_EQ(app.discChangeSeen, app.host.discChangeCount);
    EXPECT_FALSE(app.pendingLoad.active) << "a state of the other disc no longer fits";
    EXPECT_FALSE(app.resumePrompt.open);
    EXPECT_EQ(app.debug.viewSerial.load(), serial + 1);

    app.pendingLoad.active = true;
    // discChangeSeen now equals the count, so a second call leaves the pending load alone.
    app.followDiscSwap();
    EXPECT_TRUE(app.pendingLoad.active) << "the same change is followed once";
    EXPECT_EQ(app.debug.viewSerial.load(), serial + 1);

    // A change while nothing runs is recorded and never followed.
    app.closeContent();
    // The change count is bumped by 3 with no game loaded; the follow only records it as seen and
    // leaves the serial and the pending load as they were.
    app.host.discChangeCount += 3;
    const uint64_t closed = app.debug.viewSerial.load();
    app.pendingLoad.active = true;
    app.followDiscSwap();
    EXPECT_EQ(app.discChangeSeen, app.host.discChangeCount);
    EXPECT_EQ(app.debug.viewSerial.load(), closed);
    EXPECT_TRUE(app.pendingLoad.active);
    app.shutdown();
}

}  // namespace
