// The "Server library" window: the servicing step that runs every frame
// (patched boots and launches of finished downloads) tested without drawing,
// the window drawn through the whole interface frame of a headless App in a
// Dear ImGui context without a renderer (no servers, a list of 10,000 games,
// one tab downloading, the form and "Forget server"), and one server played
// by the loopback HTTP server from "Add server" to a launched game.
#include "content_server/server_library_ui.h"

#include "desktop/ui_hooks.h"
#include "shell/app.h"

#include "tests/frontend/content_server/browser_fixture.h"
#include "tests/frontend/content_server/tab_fixture.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/host/http_test_server.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include "cheats/sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"

using cx::ContentServerBrowser;
using cx::ContentServerTab;
using cx::tks::Protocol;

namespace {

// A browser tab that is not connected again when the window shows it.
ContentServerTab &WindowTab(ContentServerBrowser &browser, const std::string &name, const std::string &origin,
                            Protocol protocol = Protocol::TovikServer)
{
    // The browser's list owns the tab through a unique_ptr, so the returned reference stays valid
    // as later tabs are pushed.
    browser.tabs.push_back(std::make_unique<ContentServerTab>(name, origin, protocol, "/nonexistent/"));
    browser.tabs.back()->connectTried = true;
    return *browser.tabs.back();
}

// What the servicing step asked of the application.
struct LaunchLog {
    // Paths given to the open launcher, in call order.
    std::vector<std::string> opened;
    // Each patched boot, recorded as "cartridge+patch".
    std::vector<std::string> patched;
    // The answers of the open and boot launchers; tests flip them to produce failures.
    bool openAnswer = true;
    bool bootAnswer = true;

    // Builds the two launchers that serviceContentServers takes. The first is the patched boot,
    // which on failure also fills the error text that ends up on the tab. The second opens a
    // downloaded path.
    cx::ServerLaunchers launchers()
    {
        return {[this](const ContentServerTab::PatchLaunch &launch, std::string &error) {
                    patched.push_back(launch.cartridge + "+" + launch.patch);
                    if (!bootAnswer)
                        error = "Could not boot the patched cartridge";
                    return bootAnswer;
                },
                [this](const std::string &path) {
                    opened.push_back(path);
                    return openAnswer;
                }};
    }
};

class ServerLibraryWindow : public CoreHostTest
{
protected:
    // Draws one whole interface frame of the app, so the window appears as the menu would show it.
    static void Draw(ImGuiHarness &ui, cx::App &app) { drawUiFrame(ui, app); }

    // The server's tab of the bar, clicked and drawn. A tab reports its
    // label before it is laid out, so its place is looked up by its id.
    static void SelectTab(ImGuiHarness &ui, cx::App &app, const ContentServerTab &tab)
    {
        const ImGuiHarness::Item *item = ui.find(cx::serverTabLabel(tab));
        ASSERT_NE(item, nullptr) << cx::serverTabLabel(tab);
        ImRect rect;
        ASSERT_TRUE(ui.rectOf(item->id, rect));
        // Clicks the tab's centre, then draws a frame so the selected tab's contents are laid out.
        clickUiAt(ui, app, rect.GetCenter());
        Draw(ui, app);
    }

    // Clicks the last item of the frame with this label (the "Add server"
    // button comes after its tab).
    static void ClickLast(ImGuiHarness &ui, cx::App &app, const std::string &label)
    {
        const ImGuiHarness::Item *last = nullptr;
        for (const ImGuiHarness::Item &item : ui.items)
            if (item.label == label)
                last = &item;
        // A missing label fails here instead of clicking nothing.
        ASSERT_NE(last, nullptr) << label;
        clickUiAt(ui, app, last->rect.GetCenter());
    }
};

}  // namespace

TEST(ServerLibraryService, APatchedBootClosesTheWindowAndAFailureShowsOnTheTab)
{
    ContentServerBrowser browser;
    ContentServerTab &tab = WindowTab(browser, "A", "http://10.0.0.1");
    LaunchLog log;
    // Failure first, then success, on the same tab. Status is cleared each time so only this
    // pass's text is checked.
    for (const bool works : {false, true}) {
        SCOPED_TRACE(works);
        browser.showServerLibrary = true;
        log.bootAnswer = works;
        tab.status.clear();
        ContentServerTab::PatchLaunch launch;
        launch.cartridge = "/dl/game.j64";
        launch.patch = "/dl/fix.ips";
        tab.pendingPatch = launch;
        // In both passes the pending patch is taken and the boot reaches the launcher. A failed
        // boot leaves the window open with the launcher's error as the tab's status; a working
        // boot closes the window.
        cx::serviceContentServers(browser, log.launchers());
        EXPECT_FALSE(tab.pendingPatch.has_value());
        EXPECT_EQ(browser.showServerLibrary, !works);
        EXPECT_EQ(tab.status, works ? "" : "Could not boot the patched cartridge");
    }
    EXPECT_EQ(log.patched, (std::vector<std::string>{"/dl/game.j64+/dl/fix.ips", "/dl/game.j64+/dl/fix.ips"}));
    EXPECT_TRUE(log.opened.empty());
}

TEST(ServerLibraryService, AFinishedDownloadIsOpenedInTheFrameItIsAppliedEvenWithTheWindowClosed)
{
    ContentServerBrowser browser;
    WindowTab(browser, "A", "http://10.0.0.1");
    ContentServerTab &tab = WindowTab(browser, "B", "http://10.0.0.2");
    LaunchLog log;

    // The open fails: the window stays and the game can be played again.
    browser.showServerLibrary = true;
    log.openAnswer = false;
    // A finished Download result waits in the tab as a worker leaves it. Servicing applies it and
    // asks the open launcher for its path in the same call.
    ContentServerTab::Result done = tabtest::result(ContentServerTab::Result::Kind::Download);
    done.path = "/dl/b/game.j64";
    tabtest::leave(tab, std::move(done));
    cx::serviceContentServers(browser, log.launchers());
    EXPECT_EQ(log.opened, std::vector<std::string>{"/dl/b/game.j64"});
    EXPECT_TRUE(browser.showServerLibrary);
    // The failed open leaves launchRequested false and keeps downloadedPath set, so the game can
    // still be started from the tab.
    EXPECT_FALSE(tab.launchRequested);
    EXPECT_EQ(tab.downloadedPath, "/dl/b/game.j64");
    // A second servicing call does not open the file again, because the result was applied only
    // once.
    cx::serviceContentServers(browser, log.launchers());
    EXPECT_EQ(log.opened.size(), 1u) << "asked once";

    // Closed window, successful open.
    browser.showServerLibrary = false;
    log.openAnswer = true;
    done = tabtest::result(ContentServerTab::Result::Kind::Download);
    done.path = "/dl/b/other.j64";
    tabtest::leave(tab, std::move(done));
    // The file is opened even with the window closed, and the window stays closed.
    cx::serviceContentServers(browser, log.launchers());
    EXPECT_EQ(log.opened.back(), "/dl/b/other.j64");
    EXPECT_FALSE(browser.showServerLibrary);

    browser.showServerLibrary = true;
    // With launchRequested set by hand and the window open, servicing closes the window.
    tab.launchRequested = true;
    cx::serviceContentServers(browser, log.launchers());
    EXPECT_FALSE(browser.showServerLibrary) << "a launch that starts closes the window";
}

TEST(ServerLibraryService, TabLabelsShowHashesAsSpacesAndKeyOnTheServer)
{
    ContentServerBrowser browser;
    const ContentServerTab &a = WindowTab(browser, "Home #1", "http://10.0.0.1");
    const ContentServerTab &b = WindowTab(browser, "Home #1", "http://10.0.0.1", Protocol::Romm);
    // Each '#' in the name becomes a space, so "Home #1" shows as "Home  1". After "###" comes the
    // credential key, which gives the two same-named tabs different ImGui ids.
    EXPECT_EQ(cx::serverTabLabel(a), "Home  1###http://10.0.0.1");
    EXPECT_EQ(cx::serverTabLabel(b), "Home  1###romm:http://10.0.0.1");
}

TEST_F(ServerLibraryWindow, WithNoServersOnlyTheAddServerTabShowsAndTheFileMenuOpensIt)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ImGuiHarness ui;
    Draw(ui, app);
    // The window is closed at start until the File menu item sets showServerLibrary.
    EXPECT_FALSE(ImGuiHarness::windowShown("Server library"));
    clickUiItem(ui, app, "File");
    Draw(ui, app);
    clickUiItem(ui, app, "Server library...");
    EXPECT_TRUE(app.servers.showServerLibrary);
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_TRUE(ImGuiHarness::windowShown("Server library"));
    // With no servers the bar holds only the "Add server" tab, and its form has an "Add server"
    // button as well.
    EXPECT_EQ(ui.count("Add server"), 2) << "the tab and its button";
    EXPECT_NE(ui.find("Name"), nullptr);
    EXPECT_NE(ui.find("Server address"), nullptr);
    EXPECT_EQ(ui.find("Forget server"), nullptr);

    // The first use is 68 x 38 font sizes in the middle of the work area.
    const ImGuiWindow *window = ImGui::FindWindowByName("Server library");
    ASSERT_NE(window, nullptr);
    // The check uses 13 as the font size: 68 x 13 = 884 wide and 38 x 13 = 494 high, each within
    // one pixel.
    const float f = 13.0f;
    EXPECT_NEAR(window->SizeFull.x, 68.0f * f, 1.0f);
    EXPECT_NEAR(window->SizeFull.y, 38.0f * f, 1.0f);

    // The form's refusal shows under it; a valid one adds a selected tab.
    ClickLast(ui, app, "Add server");
    Draw(ui, app);
    // The empty form adds no tab and leaves a message in formMessage.
    EXPECT_TRUE(app.servers.tabs.empty());
    EXPECT_FALSE(app.servers.formMessage.empty());
    cx::fillField(app.servers.formName, "Home");
    cx::fillField(app.servers.formAddress, "http://127.0.0.1:9");
    ClickLast(ui, app, "Add server");
    ASSERT_EQ(app.servers.tabs.size(), 1u);
    Draw(ui, app);
    Draw(ui, app);
    ASSERT_NE(ui.find("Forget server"), nullptr) << "the new tab is selected";
    EXPECT_NE(ui.find("Connect / refresh server"), nullptr);
    // Adding a server does not connect; the selected tab shows a token field instead.
    EXPECT_FALSE(app.servers.tabs[0]->busy) << "an added server waits for its token";
    EXPECT_NE(ui.find("Access token"), nullptr);

    clickUiItem(ui, app, "Forget server");
    // "Forget server" removes the tab in the same frame as the click.
    EXPECT_TRUE(app.servers.tabs.empty());
    Draw(ui, app);
    EXPECT_EQ(ui.find("Forget server"), nullptr);

    // The close button clears the flag.
    app.servers.showServerLibrary = false;
    // Two frames after the flag is cleared, the window is no longer shown.
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_FALSE(ImGuiHarness::windowShown("Server library"));
    app.shutdown();
}

TEST_F(ServerLibraryWindow, TenThousandGamesLayOutOnlyTheVisibleRows)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ContentServerTab &tab = WindowTab(app.servers, "Big", "http://10.0.0.1");
    tab.libraries = {{"lib", "Everything"}};
    tab.libraryIndex = 0;
    // 10,000 games plus a cursor, so "Load more" has a next page to offer.
    for (int i = 0; i < 10000; i++)
        tab.games.push_back(tabtest::game(std::to_string(i), "item"));
    tab.nextCursor = "more";
    app.servers.showServerLibrary = true;
    ImGuiHarness ui;
    Draw(ui, app);
    Draw(ui, app);
    SelectTab(ui, app, tab);
    Draw(ui, app);
    // "##game" labels each row. Counting them gives the rows laid out in this frame, which must
    // stay far below 10,000.
    const int rows = ui.count("##game");
    EXPECT_GT(rows, 3);
    EXPECT_LT(rows, 40) << "only the rows in view are laid out";
    ASSERT_NE(ui.find("Download and play"), nullptr);
    // Nothing is selected yet, so "Download and play" is disabled while "Load more" is usable.
    EXPECT_TRUE(ui.find("Download and play")->disabled()) << "no game selected";
    ASSERT_NE(ui.find("Load more"), nullptr);
    EXPECT_FALSE(ui.find("Load more")->disabled());
    // Beside "Download and play" when it fits.
    EXPECT_NEAR(ui.find("Load more")->rect.Min.y, ui.find("Download and play")->rect.Min.y, 0.5f);
    ASSERT_NE(ui.find("Search games"), nullptr);
    EXPECT_FALSE(ui.find("Search games")->disabled());
    // With no downloadedPath, "Play downloaded game" is not drawn at all.
    EXPECT_EQ(ui.find("Play downloaded game"), nullptr);
    app.shutdown();
}

TEST_F(ServerLibraryWindow, SelectingAGameKeepsTheListRowsAndItsCount)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ContentServerTab &tab = WindowTab(app.servers, "Home", "http://10.0.0.1");
    tab.libraries = {{"lib", "Everything"}};
    tab.libraryIndex = 0;
    for (int i = 0; i < 20; i++)
        tab.games.push_back(tabtest::game(std::to_string(i), "item"));
    // Status holds the text gameCountText makes for 20 games, which the frame text must show as
    // "20 games".
    tab.status = cx::gameCountText(tab.games.size());
    app.servers.showServerLibrary = true;
    // A low screen: the window gets little more than its smallest height.
    ImGuiHarness ui(1280.0f, 480.0f);
    Draw(ui, app);
    Draw(ui, app);
    SelectTab(ui, app, tab);
    Draw(ui, app);
    // The height the list's child window was given, in rows.
    const auto listRows = [] {
        for (const ImGuiWindow *window : GImGui->Windows)
            if (std::string(window->Name).find("##server-games") != std::string::npos && window->WasActive)
                return (window->Size.y - 2.0f * ImGui::GetStyle().WindowPadding.y) /
                       (3.0f * ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y);
        return -1.0f;
    };
    // At least three rows, with room for float rounding just below 3.
    ASSERT_GE(listRows(), 2.99f);

    // What a click on a row does: the game is selected and its add-ons job
    // clears the status.
    tab.selectGame(2);
    tab.status.clear();
    tab.addonsLoaded = true;
    // A single IPS patch is the loaded add-on list, and its file name must appear in the frame's
    // text.
    cx::tks::Addon patch;
    patch.id = "p1";
    patch.kind = "patch";
    patch.format = "ips";
    patch.filename = "Fix.ips";
    tab.addons = {patch};
    const std::string text = drawUiFrameText(ui, app);
    EXPECT_GE(listRows(), 2.99f) << "the list keeps its rows after a selection";
    EXPECT_GE(ui.count("##game"), 1);
    // Status was emptied above, yet "20 games" still shows, so the count the window draws does not
    // depend on status alone.
    EXPECT_NE(text.find("20 games"), std::string::npos) << text;
    EXPECT_NE(text.find("Fix.ips"), std::string::npos) << text;
    app.shutdown();
}

TEST_F(ServerLibraryWindow, WhileOneTabDownloadsTheOtherTabsCannotDownload)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    ContentServerTab &busy = WindowTab(app.servers, "Busy", "http://10.0.0.1");
    // Busy and downloading with half of the total done: 3 × 1048576 of 6 × 1048576 bytes shows as
    // "3.0 / 6.0 MiB".
    busy.busy = true;
    busy.downloading = true;
    busy.progressDone = 3 * 1048576;
    busy.progressTotal = 6 * 1048576;
    ContentServerTab &other = WindowTab(app.servers, "Other", "http://10.0.0.2", Protocol::Romm);
    other.libraries = {{"gateway:1|2", "RomM"}};
    other.libraryIndex = 0;
    other.games = {tabtest::game("1"), tabtest::game("2")};
    other.selectGame(0);
    other.downloadedPath = "/dl/other.j64";
    cx::tks::Addon patch;
    patch.id = "p1";
    patch.kind = "patch";
    patch.format = "ips";
    patch.filename = "Fix.ips";
    patch.size = 12;
    cx::tks::Addon pack;
    pack.id = "p2";
    pack.kind = "texture_pack";
    pack.filename = "Hd.zip";
    other.addons = {patch, pack};
    other.addonsLoaded = true;
    app.servers.showServerLibrary = true;
    ImGuiHarness ui;
    Draw(ui, app);
    Draw(ui, app);

    SelectTab(ui, app, busy);
    const std::string text = drawUiFrameText(ui, app);
    EXPECT_NE(text.find("Downloading 3.0 / 6.0 MiB"), std::string::npos) << text;
    ASSERT_NE(ui.find("Cancel"), nullptr);
    ASSERT_NE(ui.find("Forget server"), nullptr);
    // While it downloads, the tab's own forget and connect buttons are disabled, but Cancel works
    // and sets the cancel flag.
    EXPECT_TRUE(ui.find("Forget server")->disabled());
    EXPECT_TRUE(ui.find("Connect / refresh server")->disabled());
    clickUiItem(ui, app, "Cancel");
    EXPECT_TRUE(busy.cancel.load());

    SelectTab(ui, app, other);
    const std::string otherText = drawUiFrameText(ui, app);
    // The other tab can still connect, forget and search.
    for (const char *label : {"Connect / refresh server", "Forget server", "Search / refresh"}) {
        ASSERT_NE(ui.find(label), nullptr) << label;
        EXPECT_FALSE(ui.find(label)->disabled()) << label;
    }
    // Every button there that downloads or plays is disabled while another tab downloads.
    for (const char *label : {"Download and play", "Play downloaded game", "Download", "Download and boot patched"}) {
        ASSERT_NE(ui.find(label), nullptr) << label;
        EXPECT_TRUE(ui.find(label)->disabled()) << label;
    }
    EXPECT_EQ(ui.count("Download"), 2) << "one per add-on";
    // There are two "Download" buttons, one per add-on, but only the IPS patch gets "Download and
    // boot patched"; the texture pack is marked as download only.
    EXPECT_EQ(ui.count("Download and boot patched"), 1) << "only the IPS patch of a cartridge";
    EXPECT_NE(otherText.find("Fix.ips \xc2\xb7 Patch \xc2\xb7 12 bytes"), std::string::npos) << otherText;
    // The pack's size was never set, so it shows as 0 bytes.
    EXPECT_NE(otherText.find("Hd.zip \xc2\xb7 Texture pack \xc2\xb7 0 bytes \xc2\xb7 Download only"),
              std::string::npos)
        << otherText;

    // Without the download the same buttons work.
    busy.busy = false;
    busy.downloading = false;
    // After the busy tab's flags are cleared, the next frame enables the same four buttons.
    Draw(ui, app);
    for (const char *label : {"Download and play", "Play downloaded game", "Download", "Download and boot patched"})
        EXPECT_FALSE(ui.find(label)->disabled()) << label;
    app.shutdown();
}

TEST_F(ServerLibraryWindow, ATokenForAPlainHttpServerElsewhereIsWarnedAbout)
{
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // One LAN address over plain http and one loopback address.
    ContentServerTab &far = WindowTab(app.servers, "Far", "http://192.168.1.10");
    ContentServerTab &near = WindowTab(app.servers, "Near", "http://127.0.0.1:9");
    app.servers.showServerLibrary = true;
    ImGuiHarness ui;
    Draw(ui, app);
    Draw(ui, app);
    SelectTab(ui, app, far);
    const std::string farText = drawUiFrameText(ui, app);
    // With no token typed, the warning is absent and the token hint shows.
    EXPECT_EQ(farText.find(cx::kPlainHttpTokenWarning), std::string::npos) << "no token yet";
    EXPECT_NE(farText.find("Use a Tovik Server device or guest token."), std::string::npos) << farText;
    tabtest::typeToken(far, "T0k");
    // Once a token is typed for the far server, the warning appears.
    EXPECT_NE(drawUiFrameText(ui, app).find(cx::kPlainHttpTokenWarning), std::string::npos);
    tabtest::typeToken(near, "T0k");
    SelectTab(ui, app, near);
    // The loopback server gets no warning even with a token.
    EXPECT_EQ(drawUiFrameText(ui, app).find(cx::kPlainHttpTokenWarning), std::string::npos) << "loopback";
    app.shutdown();
}

namespace {

class ServerLibraryWindowThreads : public ServerLibraryWindow
{
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string WindowFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ServerLibraryWindowThreads, AServerAddedConnectedAndListedDownloadsAndPlaysAGame)
{
    const std::string cartridge = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
    // The cartridge comes from the test data, and without it the test is skipped rather than
    // failed.
    if (!std::filesystem::exists(cartridge))
        GTEST_SKIP() << "missing test data: " << cartridge;
    const std::string rom = WindowFileBytes(cartridge);
    // The browse request for the "home" library and the cart system with an empty search; the
    // server must match it in full.
    const std::string browsePath = std::string("/api/v1/browse?category=games&limit=100&libraryId=home&systemId=") +
                                   cx::tks::kCartSystem + "&search=";
    // One item and a null cursor make a single page.
    const std::string page = std::string(R"({"items":[{"id":"ball","name":"Jag Ball","entityType":"item",)") +
                             R"("systemId":")" + cx::tks::kCartSystem + R"(","item":{}}],"nextCursor":null})";
    // The manifest declares the cartridge's real size and SHA-256, so the download verifies only
    // if it equals the file on disk.
    const std::string manifest =
        R"({"files":[{"id":"f1","relativePath":"Jag Ball/jag_ball.j64","kind":"rom","required":true,"size":)" +
        std::to_string(rom.size()) + R"(,"sha256":")" + cx::sha256Hex(rom.data(), rom.size()) + "\"}]}";
    httptest::Server server;
    server.serveByPath(40, {{"/api/v1/capabilities", httptest::reply(200, R"({"protocol":{"major":1}})")},
                           {"/api/v1/browse-libraries", httptest::reply(200, R"({"items":[{"id":"home","name":"Home"}]})")},
                           {browsePath, httptest::reply(200, page)},
                           {"/api/v1/items/ball/manifest", httptest::reply(200, manifest)},
                           {"/api/v1/files/f1/content", httptest::reply(200, rom)}});

    browsertest::FakeCredentials store;
    cx::App app;
    StartHeadlessApp(app, Path("data"));
    // Set after the start, which installs a headless run's own store.
    const browsertest::InstalledCredentials installed(store);
    app.servers.init(app.config, app.paths.dataDir, true);
    ImGuiHarness ui;
    app.servers.showServerLibrary = true;
    Draw(ui, app);
    Draw(ui, app);
    cx::fillField(app.servers.formName, "Home server");
    cx::fillField(app.servers.formAddress, "http://127.0.0.1:" + std::to_string(server.port()));
    ClickLast(ui, app, "Add server");
    // formMessage is printed if the add was refused.
    ASSERT_EQ(app.servers.tabs.size(), 1u) << app.servers.formMessage;
    ContentServerTab &tab = *app.servers.tabs[0];
    Draw(ui, app);
    Draw(ui, app);
    tabtest::typeToken(tab, "T0k");
    clickUiItem(ui, app, "Connect / refresh server");
    // Connecting stores the token in the credential store under the browser's service name and the
    // tab's origin.
    EXPECT_EQ(store.entries[std::make_pair(ContentServerBrowser::credentialService(), tab.origin)], "T0k");
    // Connected, then the first page of the only library.
    ASSERT_TRUE(tabtest::waitFor([&] {
        // Frames are drawn inside the wait while connect, libraries and the first listing run,
        // until the tab is idle with one game.
        Draw(ui, app);
        return !tab.busy && tab.games.size() == 1;
    })) << tab.status;
    EXPECT_EQ(tab.status, "1 game");
    // The added server is saved by name in the config's content_servers entry.
    EXPECT_NE(app.config.get("content_servers").find(R"("name":"Home server")"), std::string::npos);

    // The row is clicked, then "Download and play".
    Draw(ui, app);
    const ImGuiHarness::Item *row = ui.find("##game");
    ASSERT_NE(row, nullptr);
    clickUiAt(ui, app, row->rect.GetCenter());
    // Clicking the row's centre selects game 0.
    EXPECT_EQ(tab.gameIndex, 0);
    // Selecting a game asks for its add-ons, which this server has none of.
    ASSERT_TRUE(tabtest::waitFor([&] {
        Draw(ui, app);
        return !tab.busy;
    }));
    clickUiItem(ui, app, "Download and play");
    // The click has either started the download or, if the download was quick enough, already
    // finished it.
    EXPECT_TRUE(tab.downloading || !tab.downloadedPath.empty()) << tab.status;
    // stderr is captured during the launch so anything printed appears in the failure message.
    testing::internal::CaptureStderr();
    const bool launched = tabtest::waitFor([&] {
        Draw(ui, app);
        return app.host.isLoaded();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(launched) << tab.status << err;
    EXPECT_EQ(WindowFileBytes(app.host.loadedPath()), rom);
    // The loaded file lies under the data dir's content-server folder and has the cartridge's
    // bytes.
    EXPECT_EQ(app.host.loadedPath().rfind(app.paths.dataDir + "content-server/", 0), 0u) << app.host.loadedPath();
    EXPECT_FALSE(app.servers.showServerLibrary) << "the launch closed the window";
    // Every request the server saw carries the typed token.
    for (const std::string &head : server.requests())
        EXPECT_NE(head.find("Authorization: Bearer T0k\r\n"), std::string::npos) << head;
    // The token stays out of the serialized config; only the credential store holds it.
    EXPECT_EQ(app.config.serialize().find("T0k"), std::string::npos) << "no token in the settings";
    app.servers.stop();
    app.shutdown();
}
