// The headless disc checks at application level with the scripted core
// (inline): the failures a process run cannot reach easily (a playlist whose
// disc went missing, a recent list that does not begin with the playlist, a
// state that cannot be written, a tray that will not close, an insert the
// core never logged) and the log listener chain of the insert check.
#include "tests/frontend/shell/app_start.h"
#include "shell/app.h"

#include "tests/frontend/host/core_host_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A listener that was in place before a check: it counts the lines it hears.
struct DiscCheckCountingListener {
    // The pointer is the caller's vector, which must outlive every copy of the listener; no lock
    // is taken because in these inline tests each line is logged on the test's own thread.
    std::vector<std::string> *heard;
    void operator()(int, const std::string &text) const { heard->push_back(text); }
};

class AppDiscChecks : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // Disc control gives the core a disc list and a tray, logged inserts give the insert check
        // the core line it waits for, and a 64-byte state gives the swap check something to write
        // (ASwapNeedsAStateOfTheSecondDisc sets it to zero to make that write fail).
        scripted::script().discControl = true;
        scripted::script().logInserts = true;
        scripted::script().stateSize = 64;
    }
    void TearDown() override
    {
        // The folder is process-wide, so it is cleared before the base teardown to keep one test's
        // opens from leaking into the next.
        cx::g_openLastDir.clear();
        CoreHostTest::TearDown();
    }

    void Start(cx::App &app)
    {
        StartHeadlessApp(app, Path("data"));
    }

    void Open(cx::App &app, const std::string &path) { OpenQuietly(app, path); }

    std::string Saga()
    {
        cartridge("Disc1.cue", "FILE Disc1.bin BINARY");
        cartridge("Disc2.cue", "FILE Disc2.bin BINARY");
        // Both sheets are written before the playlist that lists them by relative name; the
        // playlist's path is returned so tests can open it and quote it in expected messages.
        return cartridge("Saga.m3u", "Disc1.cue\nDisc2.cue\n");
    }

    // Runs the check with both streams captured.
    struct Checked {
        bool passed = false;
        std::string out, err;
    };
    template <class F>
    static Checked Check(F &&check)
    {
        Checked result;
        // Both captures start before the check runs, so everything it prints lands in the result
        // and nothing reaches the test log.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        result.passed = check();
        result.err = testing::internal::GetCapturedStderr();
        result.out = testing::internal::GetCapturedStdout();
        return result;
    }
};

TEST_F(AppDiscChecks, APlaylistWhoseDiscWentMissingFailsWithTheReadersText)
{
    cx::App app;
    Start(app);
    const std::string saga = Saga();
    Open(app, saga);
    // The disc is removed after the open succeeded, so only the check itself can find the gap; the
    // message quotes the full path of the missing sheet.
    std::filesystem::remove(Path("Disc2.cue"));
    const Checked run = Check([&] { return app.discListHeadlessCheck(2); });
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.err, "headless: FAIL --expect-discs: " + saga + " is not a playlist of 2 disc(s) (Saga.m3u lists " +
                           Path("Disc2.cue") + ", which does not exist)\n");
    EXPECT_TRUE(run.out.empty());
    // The check fails before it ever opens the tray.
    EXPECT_FALSE(scripted::record().trayOpen);
    app.shutdown();
}

TEST_F(AppDiscChecks, TheRecentListMustBeginWithThePlaylist)
{
    cx::App app;
    Start(app);
    const std::string saga = Saga();
    Open(app, saga);
    struct Case {
        std::vector<std::string> recent;
        std::string first;
    };
    // The empty list is reported as "nothing"; in the second case the playlist is present but
    // second, which still fails because only the first entry is compared.
    for (const Case &c : {Case{{}, "nothing"}, Case{{"/games/other.j64", saga}, "/games/other.j64"}}) {
        app.settings.recent = c.recent;
        const Checked run = Check([&] { return app.discListHeadlessCheck(2); });
        EXPECT_FALSE(run.passed) << c.first;
        EXPECT_EQ(run.err, "headless: FAIL --expect-discs: the recents list starts with " + c.first + ", not " + saga +
                               "\n");
        EXPECT_FALSE(scripted::record().trayOpen) << "the tray is not touched";
    }
    app.shutdown();
}

TEST_F(AppDiscChecks, ASwapNeedsAStateOfTheSecondDisc)
{
    // With a zero-size state nothing can be written, yet the insert of b still happens and prints
    // its notice before the check fails.
    scripted::script().stateSize = 0;
    cx::App app;
    Start(app);
    Open(app, cartridge("a.cue", "FILE a.bin BINARY"));
    const Checked run = Check([&] { return app.discSwapHeadlessCheck(Path("b.cue")); });
    EXPECT_FALSE(run.passed);
    EXPECT_NE(run.err.find("[osd] Disc inserted: b\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("headless: FAIL --disc-swap: no state was written for the second disc\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
    app.shutdown();
}

TEST_F(AppDiscChecks, ASwapBackThatCannotInsertSaysTheTrayStayedOpen)
{
    // The first disc will not go back in: the tray opens again.
    scripted::script().onInsert = [](unsigned index) {
        // The hook runs on every insert: the second disc (index 1) goes in normally, and only the
        // first disc going back (index 0) leaves the tray open, which the check reports as a
        // failed insert.
        if (index == 0)
            scripted::record().trayOpen = true;
    };
    cx::App app;
    Start(app);
    Open(app, cartridge("a.cue", "FILE a.bin BINARY"));
    const Checked run = Check([&] { return app.discSwapHeadlessCheck(Path("b.cue")); });
    EXPECT_FALSE(run.passed);
    EXPECT_NE(run.err.find("headless: FAIL --disc-swap: Close tray left index 0, tray open (the insert failed)\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
    app.shutdown();
}

TEST_F(AppDiscChecks, AnInsertNeedsTheCdUnitAndTheCoresInsertLine)
{
    cx::App app;
    Start(app);
    // A .j64 boot has no CD unit, so the check stops at the first requirement.
    Open(app, cartridge("game.j64"));
    Checked run = Check([&] { return app.discInsertHeadlessCheck(Path("b.cue")); });
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.err, "headless: FAIL --disc-insert: the disc menu is hidden (no CD unit in this boot)\n");

    // With insert logging off, the boot that follows gets past the CD unit requirement and fails
    // at the missing core line instead; the boot's own stderr is captured only to discard it.
    scripted::script().logInserts = false;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.bootBios(2, ""));
    testing::internal::GetCapturedStderr();
    run = Check([&] { return app.discInsertHeadlessCheck(Path("b.cue")); });
    EXPECT_FALSE(run.passed);
    EXPECT_NE(run.err.find("headless: FAIL --disc-insert: the core never logged an insert\n"), std::string::npos)
        << run.err;
    // The list size of 1 shows the disc was inserted even though the core logged nothing.
    EXPECT_EQ(scripted::record().discList.size(), 1u) << "the disc went in all the same";
    app.shutdown();
}

TEST_F(AppDiscChecks, TheInsertListenerPassesEveryLineOnAndLeaves)
{
    cx::App app;
    Start(app);
    std::vector<std::string> heard;
    // This listener is installed before the check, so the check has to chain to it while it
    // listens and then put it back.
    app.host.logListener = DiscCheckCountingListener{&heard};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.bootBios(2, ""));
    testing::internal::GetCapturedStderr();
    const Checked run = Check([&] { return app.discInsertHeadlessCheck(Path("b.cue")); });
    EXPECT_TRUE(run.passed) << run.err;
    const std::string line = "[CD] disk control: inserted '" + Path("b.cue") + "', booting via 'scripted'";
    // substr(5) drops the five characters "[CD] " that the listener heard but the check's report
    // leaves out.
    EXPECT_EQ(run.out, "DISC insert " + Path("b.cue") + " into the empty tray (inline): " + line.substr(5) + "\n");
    EXPECT_EQ(heard, std::vector<std::string>{line}) << "the line also reached the listener before";
    // target<> is non-null only if the listener held now is this type, so the check restored the
    // earlier listener rather than leaving its own in place.
    EXPECT_NE(app.host.logListener.target<DiscCheckCountingListener>(), nullptr) << "the previous listener is back";
    // The listener points at the local heard, so it is cleared before shutdown can log into a
    // vector that is about to go away.
    app.host.logListener = nullptr;
    app.shutdown();
}

}  // namespace
