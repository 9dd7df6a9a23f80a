// The platform layer's facade over recording stand-ins for the back end and
// the tray: menus and tray rebuilt only for a new state, a tray switched on
// with a known state, the screensaver and activity told only of changes,
// and the file manager's folder and reveal paths with their encoded
// addresses; then the Linux back end's own answers.
#include "desktop/platform.h"

#include "desktop/platform_os.h"
#include "tests/frontend/desktop/platform_mock.h"
#include "tests/frontend/desktop/tray_fake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace cxplat = cx::platform;

// Each test gets a fresh TrayFake and PlatformMock; members are destroyed in reverse order, so the
// mock's destructor shuts the facade down and restores the system services before the tray fake
// goes.
class PlatformFacade : public testing::Test
{
protected:
    // Only the loaded flag and the recent list vary between states here; every other field keeps
    // MenuState's defaults, so two calls with the same arguments describe the same state.
    static cxplat::MenuState FacadeState(bool loaded, std::vector<std::string> recents)
    {
        cxplat::MenuState s;
        s.loaded = loaded;
        s.recents = std::move(recents);
        return s;
    }

    TrayFake trayFake;
    PlatformMock mock;
};

TEST_F(PlatformFacade, EqualStatesRenderOnce)
{
    // With installMenus answering true, windowCreated leaves the facade with a native menu bar,
    // which is what makes menuRenders count below.
    mock.installMenusAnswer = true;
    cxplat::windowCreated(nullptr);
    EXPECT_TRUE(cxplat::nativeMenuActive());
    EXPECT_EQ(mock.screenSaver, std::vector<bool>{true}) << "a new window allows the screensaver";
    ASSERT_TRUE(cxplat::setTray(true, nullptr));
    // The tray exists but has nothing to show, since no updateState has run yet.
    EXPECT_EQ(trayFake.renders, 0) << "no state known yet";

    const cxplat::MenuState s = FacadeState(false, {"/g/a.j64"});
    cxplat::updateState(s);
    // The repeated, identical state is dropped: both counters stay at one.
    cxplat::updateState(s);
    EXPECT_EQ(mock.menuRenders, 1);
    EXPECT_EQ(trayFake.renders, 1);

    // Changing only the loaded flag is enough for a fresh render of both the menu bar and the
    // tray; with content loaded the third top entry reads Pause.
    cxplat::updateState(FacadeState(true, {"/g/a.j64"}));
    EXPECT_EQ(mock.menuRenders, 2);
    EXPECT_EQ(trayFake.renders, 2);
    EXPECT_EQ(trayFake.topLabels()[2], "Pause");

    // After a shutdown nothing is known: the same state renders again once
    // there is something to render into.
    cxplat::shutdown();
    EXPECT_EQ(mock.shutdowns, 1);
    EXPECT_FALSE(cxplat::trayActive());
    EXPECT_FALSE(cxplat::nativeMenuActive());
    ASSERT_TRUE(cxplat::setTray(true, nullptr));
    // The tray made after shutdown is not rendered, because the facade no longer holds a state.
    EXPECT_EQ(trayFake.renders, 2);
    cxplat::updateState(FacadeState(true, {"/g/a.j64"}));
    // The same state as before shutdown now counts as new, so the tray renders a third time.
    EXPECT_EQ(trayFake.renders, 3);
}

TEST_F(PlatformFacade, ATraySwitchedOnWithAKnownStateGetsItsMenuAtOnce)
{
    // installMenus answers false by default and no window was created, so there is no menu bar,
    // yet the state is still kept for later.
    cxplat::updateState(FacadeState(true, {"/g/a.j64", "/g/b.j64"}));
    EXPECT_EQ(mock.menuRenders, 0) << "no native menu bar here";
    EXPECT_FALSE(cxplat::trayActive());

    ASSERT_TRUE(cxplat::setTray(true, nullptr));
    EXPECT_TRUE(cxplat::trayActive());
    // The known state is rendered as soon as the tray is switched on: ten top entries with "-"
    // separators.
    EXPECT_EQ(trayFake.renders, 1);
    EXPECT_EQ(trayFake.topLabels(), (std::vector<std::string>{"Show Corvane", "-", "Pause", "Reset", "-",
                                                              "Recent Games", "Open\u2026", "Game Library", "-",
                                                              "Quit"}));
    // Already on: nothing happens.
    ASSERT_TRUE(cxplat::setTray(true, nullptr));
    // The second switch-on neither creates the tray again nor renders it again.
    EXPECT_EQ(trayFake.creates, 1);
    EXPECT_EQ(trayFake.renders, 1);

    EXPECT_TRUE(cxplat::setTray(false, nullptr));
    EXPECT_FALSE(cxplat::trayActive());
    // Switching off a tray that is already off still returns true.
    EXPECT_TRUE(cxplat::setTray(false, nullptr));

    trayFake.failCreate = true;
    // Stderr is captured around the failing creation so nothing it prints reaches the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cxplat::setTray(true, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(cxplat::trayActive());
}

TEST_F(PlatformFacade, OnlyChangesReachTheScreensaverAndTheBackEnd)
{
    cxplat::setGameRunning(true, true);
    cxplat::setGameRunning(true, true);
    // Running with keep-awake disables the screensaver; the repeated pair makes no second call.
    EXPECT_EQ(mock.screenSaver, std::vector<bool>{false}) << "disabled once";
    cxplat::setGameRunning(false, true);
    EXPECT_EQ(mock.screenSaver, (std::vector<bool>{false, true})) << "enabled once";
    cxplat::setGameRunning(true, false);
    // Running again without keep-awake needs no screensaver call, since it is already enabled;
    // activity is told only when the running flag changes: true, false, true.
    EXPECT_EQ(mock.screenSaver, (std::vector<bool>{false, true})) << "stays enabled without keep-awake";
    EXPECT_EQ(mock.activity, (std::vector<bool>{true, false, true}));

    // A new window allows the screensaver but does not change what the
    // facade remembers it applied.
    cxplat::windowCreated(nullptr);
    cxplat::setGameRunning(true, false);
    // The third true comes from windowCreated itself; the following setGameRunning matches what
    // was last applied, so it reaches neither service.
    EXPECT_EQ(mock.screenSaver, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(mock.activity, (std::vector<bool>{true, false, true}));
}

TEST_F(PlatformFacade, EmptyPathsOpenAndRevealNothing)
{
    cxplat::openFolder("");
    cxplat::revealFile("");
    // An empty path reaches neither the back end nor openUrl.
    EXPECT_TRUE(mock.urls.empty());
    EXPECT_TRUE(mock.reveals.empty());
}

TEST_F(PlatformFacade, AFailedRevealOpensTheFolderWithItsTrailingSlash)
{
    mock.revealAnswer = false;
    cxplat::revealFile("/games/my dir/a.j64");
    EXPECT_EQ(mock.reveals, std::vector<std::string>{"/games/my dir/a.j64"});
    // When the back end cannot reveal the file, the facade opens its parent folder instead: the
    // space becomes %20 and the folder address ends in a slash.
    EXPECT_EQ(mock.urls, std::vector<std::string>{"file:///games/my%20dir/"});

    mock.urls.clear();
    mock.revealAnswer = true;
    cxplat::revealFile("/games/b.j64");
    EXPECT_TRUE(mock.urls.empty()) << "the file manager showed it";

    // A bare file name lives in the current folder.
    mock.revealAnswer = false;
    // A path with no folder part falls back to the current working folder's address.
    cxplat::revealFile("c.j64");
    ASSERT_EQ(mock.urls.size(), 1u);
    EXPECT_EQ(mock.urls[0], cxplat::os::folderUrl(std::filesystem::current_path().string()));
}

TEST_F(PlatformFacade, AFolderThatWillNotOpenIsReported)
{
    mock.openUrlAnswer = false;
    testing::internal::CaptureStderr();
    cxplat::openFolder("/nowhere");
    const std::string err = testing::internal::GetCapturedStderr();
    // The address is still tried once; the failure is then reported on a line starting with the
    // prefix and ending in a newline.
    EXPECT_EQ(mock.urls, std::vector<std::string>{"file:///nowhere/"});
    EXPECT_EQ(err.rfind("open folder failed: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
}

TEST_F(PlatformFacade, TheMenuStateGetsTheFileManagersName)
{
    // The facade answers with the installed services' name, not the back end's.
    EXPECT_STREQ(cxplat::fileManagerName(), "Mock Files");
}

TEST(PlatformLinuxUrls, PathsBecomeEncodedFileAddresses)
{
    struct Case {
        const char *path;
        const char *folder;
        const char *file;
    };
    // For example "/a b/#x?y" encodes space, # and ? as %20, %23 and %3F while "-._~" and letters
    // and digits stay; "." and ".." segments are resolved; the folder form adds a trailing slash
    // unless one is there; an empty path gives empty strings.
    const Case cases[] = {
        {"/home/u", "file:///home/u/", "file:///home/u"},
        {"/home/u/", "file:///home/u/", "file:///home/u/"},
        {"/", "file:///", "file:///"},
        {"/a b/#x?y", "file:///a%20b/%23x%3Fy/", "file:///a%20b/%23x%3Fy"},
        {"/it's/\"q\"\\", "file:///it%27s/%22q%22%5C/", "file:///it%27s/%22q%22%5C"},
        {"/keep-._~/Az09", "file:///keep-._~/Az09/", "file:///keep-._~/Az09"},
        {"/caf\xC3\xA9", "file:///caf%C3%A9/", "file:///caf%C3%A9"},
        {"/a/./b/../c", "file:///a/c/", "file:///a/c"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cx::platform::os::folderUrl(c.path), c.folder) << c.path;
        EXPECT_EQ(cx::platform::os::fileUri(c.path), c.file) << c.path;
    }
    // A relative path is taken from the current folder.
    std::string cwd = std::filesystem::current_path().string();
    // Dropping a trailing slash keeps the joined expectation from doubling it when the current
    // folder is the root.
    if (cwd.back() == '/')
        cwd.pop_back();
    // The expected prefix is built with fileUri itself, so the check holds whatever characters the
    // current folder's name contains.
    const std::string encodedCwd = cx::platform::os::fileUri(cwd);
    EXPECT_EQ(cx::platform::os::folderUrl("rel/dir"), encodedCwd + "/rel/dir/");
}

TEST(PlatformLinuxBackEnd, AnswersOfTheLinuxBackEnd)
{
    EXPECT_STREQ(cx::platform::os::fileManagerName(), "File Manager");
    EXPECT_FALSE(cx::platform::os::installMenus());
    EXPECT_FALSE(cx::platform::os::revealFile(""));
    // The back end gives a generic name, installs no menus, reveals nothing for an empty path and
    // never reports the display asleep.
    EXPECT_FALSE(cx::platform::os::displayAsleep(nullptr));
    // The system's services are the back end's.
    EXPECT_EQ(cx::platform::systemServices().fileManagerName, &cx::platform::os::fileManagerName);
    EXPECT_EQ(cx::platform::systemServices().revealFile, &cx::platform::os::revealFile);
}

}  // namespace
