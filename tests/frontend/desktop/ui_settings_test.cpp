// The Settings window in the desktop interface frame on a headless App with
// the scripted core, drawn in a Dear ImGui context without a renderer: every
// tab draws, a requested page is brought to the front once, the Video tab's
// aspect, the Storage note and the Discord switches of a second window, the
// Application ID field and its saved file, and the TV variant of the window.
#include "desktop/desktop.h"
#include "desktop/settings_reset_ui.h"
#include "desktop/ui_settings.h"
#include "integrations/discord.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/desktop/ui_frame_driver.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SettingsWindow : public CoreHostTest
{
protected:
    void Start(cx::App &app, const std::string &folder = "data") { StartHeadlessApp(app, Path(folder)); }

    // One frame of the interface; returns the text it drew.
    static std::string Draw(ImGuiHarness &ui, cx::App &app) { return drawUiFrameText(ui, app); }

    // Opens the window and draws it twice (a new window shows its items
    // from its second frame); returns the text of the second.
    static std::string Open(ImGuiHarness &ui, cx::App &app)
    {
        app.settingsWindowOpen = true;
        Draw(ui, app);
        return Draw(ui, app);
    }

    static void Click(ImGuiHarness &ui, cx::App &app, const std::string &label) { clickUiItem(ui, app, label); }
    static void ClickAt(ImGuiHarness &ui, cx::App &app, ImVec2 centre) { clickUiAt(ui, app, centre); }

    // The window's tab bar, or null.
    static ImGuiTabBar *Tabs(const char *window)
    {
        ImGuiWindow *w = ImGui::FindWindowByName(window);
        return w ? GImGui->TabBars.GetByKey(ImHashStr("##tabs", 0, w->ID)) : nullptr;
    }
    // The name of the tab with this id in the bar; empty when none.
    static std::string TabName(ImGuiTabBar *bar, ImGuiID id)
    {
        for (ImGuiTabItem &tab : bar->Tabs)
            if (tab.ID == id)
                return ImGui::TabBarGetTabName(bar, &tab);
        return "";
    }
};

TEST_F(SettingsWindow, EveryTabDrawsWhenRequestedAndTheRequestIsUsedUp)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280.0f, 1024.0f);
    std::string text = Open(ui, app);
    ASSERT_TRUE(ImGuiHarness::windowShown("Settings"));
    EXPECT_NE(text.find("Reset all settings..."), std::string::npos);
    ImGuiTabBar *bar = Tabs("Settings");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(TabName(bar, bar->SelectedTabId), "Core options");

    // Each tab with a text of its own (the placeholder panels draw none).
    const struct {
        const char *tab;
        const char *shows;
    } cases[] = {
        {"Video", "Integer scaling"},
        {"Audio", "Buffered:"},
        {"Input", "Jaguar port 1"},
        {"BIOS", "Console boot ROM (cartridges)"},
        {"Storage", "Flush saves every few seconds"},
        {"Interface", "Show the game library on the home screen"},
        {"Discord", "Show what I'm playing on Discord"},
        {"Neuro", "Connect to Neuro"},
    };
    for (const auto &c : cases) {
        app.settingsRequestedPage = c.tab;
        Draw(ui, app);
        EXPECT_TRUE(app.settingsRequestedPage.empty()) << c.tab;
        text = Draw(ui, app);
        bar = Tabs("Settings");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(TabName(bar, bar->SelectedTabId), c.tab);
        if (c.shows) {
            EXPECT_NE(text.find(c.shows), std::string::npos) << c.tab << "\n" << text;
        }
    }
    // The close box clears the flag.
    ImGuiWindow *window = ImGui::FindWindowByName("Settings");
    ASSERT_NE(window, nullptr);
    ImRect close;
    ASSERT_TRUE(ui.rectOf(ImHashStr("#CLOSE", 0, window->ID), close));
    ClickAt(ui, app, close.GetCenter());
    EXPECT_FALSE(app.settingsWindowOpen);
    app.shutdown();
}

TEST_F(SettingsWindow, TheTabsAreThePageListsAndEveryNamedPageOpensWhenRequested)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280.0f, 1024.0f);
    Open(ui, app);
    ImGuiTabBar *bar = Tabs("Settings");
    ASSERT_NE(bar, nullptr);
    size_t count = 0;
    const cx::SettingsPage *pages = cx::settingsPages(count);
    std::vector<std::string> listed, drawn;
    for (size_t i = 0; i < count; i++)
        if (pages[i].draw)
            listed.push_back(pages[i].title);
    for (ImGuiTabItem &tab : bar->Tabs)
        drawn.push_back(ImGui::TabBarGetTabName(bar, &tab));
    EXPECT_EQ(drawn, listed);
    const std::vector<std::string> order = {"Core options", "Video",     "Audio",   "Input", "BIOS",
                                            "Storage",      "Interface", "Discord", "Neuro"};
    EXPECT_EQ(drawn, order);

    // Each page asked for by name: its tab in front, a sub-tab inside it,
    // the dialog over the window.
    for (size_t i = 0; i < count; i++) {
        const cx::SettingsPage &page = pages[i];
        if (!page.suffix)
            continue;
        SCOPED_TRACE(page.title);
        app.settingsRequestedPage = cx::settingsPageRequest(page);
        for (int frame = 0; frame < 3; frame++)
            Draw(ui, app);
        EXPECT_TRUE(app.settingsRequestedPage.empty()) << app.settingsRequestedPage;
        if (page.draw) {
            EXPECT_EQ(TabName(bar, bar->SelectedTabId), page.title);
        } else if (page.within) {
            EXPECT_EQ(TabName(bar, bar->SelectedTabId), page.within);
            ImGuiWindow *w = ImGui::FindWindowByName("Settings");
            ASSERT_NE(w, nullptr);
            ImGuiTabBar *inner = nullptr;
            for (int n = 0; n < GImGui->TabBars.GetMapSize() && !inner; n++)
                if (ImGuiTabBar *b = GImGui->TabBars.TryGetMapData(n))
                    if (b != bar && b->Tabs.Size > 0 && TabName(b, b->SelectedTabId) == page.title)
                        inner = b;
            EXPECT_NE(inner, nullptr) << "no tab bar shows " << page.title;
        } else {
            EXPECT_STREQ(page.title, cx::kResetAllTitle);
            EXPECT_TRUE(ImGuiHarness::windowShown(page.title));
            Click(ui, app, "Cancel");
        }
    }
    app.shutdown();
}

TEST_F(SettingsWindow, OpenBiosSettingsSelectsBiosAfterOneFrame)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.openBiosSettings();
    EXPECT_TRUE(app.settingsWindowOpen);
    EXPECT_EQ(app.settingsRequestedPage, "BIOS");
    Draw(ui, app);
    EXPECT_TRUE(app.settingsRequestedPage.empty());
    ImGuiTabBar *bar = Tabs("Settings");
    ASSERT_NE(bar, nullptr);
    // Dear ImGui switches to a tab selected during a frame at the start of
    // the next; the other tabs never take the request.
    EXPECT_EQ(TabName(bar, bar->NextSelectedTabId), "BIOS");
    Draw(ui, app);
    EXPECT_EQ(TabName(bar, bar->SelectedTabId), "BIOS");
    Draw(ui, app);
    EXPECT_EQ(TabName(bar, bar->SelectedTabId), "BIOS");

    // "Core options" never takes a request: it stays, and BIOS stays shown.
    app.settingsRequestedPage = "Core options";
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_EQ(app.settingsRequestedPage, "Core options");
    EXPECT_EQ(TabName(bar, bar->SelectedTabId), "BIOS");
    app.shutdown();
}

TEST_F(SettingsWindow, AnAspectOutsideTheChoicesShowsCoreDefaultAndKeepsItsValue)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui(1280.0f, 1024.0f);
    app.settingsWindowOpen = true;
    app.settingsRequestedPage = "Video";
    const struct {
        float aspect;
        const char *shown;
    } cases[] = {{1.5f, "Core default"}, {16.0f / 9.0f, "16:9"}, {8.0f / 7.0f, "8:7 (square pixels)"}};
    for (const auto &c : cases) {
        app.settings.videoAspect = c.aspect;
        Draw(ui, app);
        const std::string text = Draw(ui, app);
        EXPECT_NE(text.find("{ " + std::string(c.shown) + " } Aspect ratio"), std::string::npos) << c.aspect << "\n" << text;
        EXPECT_EQ(app.settings.videoAspect, c.aspect);
    }
    app.shutdown();
}

TEST_F(SettingsWindow, ASecondWindowShowsItsNumberAndCannotSwitchDiscord)
{
    const struct {
        int instance;
        const char *appId;
        bool switchable;
    } cases[] = {{1, "123456", true}, {1, "", false}, {2, "123456", false}};
    for (const auto &c : cases) {
        cx::App app;
        Start(app, "data-" + std::to_string(c.instance) + c.appId);
        ImGuiHarness ui(1280.0f, 1024.0f);
        app.paths.instance = c.instance;
        // The tick starts a real client: it looks for Discord only here.
        app.discord.clientOptions.endpoints = {Path("discord-ipc-0")};
        if (*c.appId)
            app.config.set("discord.app_id", c.appId);
        cx::discordTick(app);
        EXPECT_EQ(app.discord.client != nullptr, c.switchable);
        EXPECT_EQ(app.discord.appId, c.appId);
        EXPECT_EQ(app.discord.instance, c.instance);
        app.settingsWindowOpen = true;

        app.settingsRequestedPage = "Storage";
        Draw(ui, app);
        std::string text = Draw(ui, app);
        const bool note = text.find("This is window 2 of several on this data folder") != std::string::npos;
        EXPECT_EQ(note, c.instance == 2) << c.instance;

        app.settingsRequestedPage = "Discord";
        Draw(ui, app);
        text = Draw(ui, app);
        for (const char *box : {"Show what I'm playing on Discord", "Show game artwork", "Show buttons"}) {
            const ImGuiHarness::Item *item = ui.find(box);
            ASSERT_NE(item, nullptr) << box;
            EXPECT_EQ(item->disabled(), !c.switchable) << box << " " << c.instance << " " << c.appId;
            EXPECT_TRUE(item->checked()) << box; // all default to on
        }
        EXPECT_NE(text.find(app.discord.statusText()), std::string::npos);
        const bool several = text.find("only the first one publishes") != std::string::npos;
        EXPECT_EQ(several, c.instance == 2);
        app.shutdown();
    }
}

TEST_F(SettingsWindow, TheApplicationIdTakesDigitsOnlyAndErasingItRemovesTheKeyFromTheFile)
{
    cx::App app;
    Start(app);
    app.config.set("discord.app_id", "123456");
    ASSERT_TRUE(app.config.save());
    // As in the program, the presence has taken the id before the tab draws
    // (its client looks for Discord only in the test's folder).
    app.discord.clientOptions.endpoints = {Path("discord-ipc-0")};
    cx::discordTick(app);
    ImGuiHarness ui(1280.0f, 1024.0f);
    app.settingsWindowOpen = true;
    app.settingsRequestedPage = "Discord";
    Draw(ui, app);
    Draw(ui, app);
    Click(ui, app, "Application ID (advanced)");
    ASSERT_NE(ui.find("##discordid"), nullptr);
    Click(ui, app, "##discordid");
    ASSERT_TRUE(ImGui::GetActiveID() != 0);

    // Letters and signs are refused; the digit lands at the end.
    ImGuiIO &io = ImGui::GetIO();
    for (char c : {'x', '.', '-', '+', 'e', '7'})
        io.AddInputCharacter((unsigned)c);
    Draw(ui, app);
    EXPECT_EQ(app.config.get("discord.app_id"), "1234567");
    EXPECT_NE(ReadFile(app.config.path).find("discord.app_id=1234567\n"), std::string::npos);

    // Select everything and delete it: the key leaves the settings file.
    ui.key(ImGuiMod_Ctrl, true);
    ui.key(ImGuiKey_A, true);
    Draw(ui, app);
    ui.key(ImGuiKey_A, false);
    ui.key(ImGuiMod_Ctrl, false);
    Draw(ui, app);
    ui.key(ImGuiKey_Backspace, true);
    Draw(ui, app);
    ui.key(ImGuiKey_Backspace, false);
    Draw(ui, app);
    EXPECT_FALSE(app.config.has("discord.app_id"));
    const std::string file = ReadFile(app.config.path);
    EXPECT_EQ(file.find("discord.app_id"), std::string::npos) << file;
    app.shutdown();
}

TEST_F(SettingsWindow, OverLiveTvSettingsItIsTheLargeCentredWindow)
{
    cx::App app;
    Start(app);
    ImGuiHarness ui;
    app.settingsWindowOpen = true;
    app.settingsFromTv = true;
    app.tvMode.setOn(true);
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_TRUE(ImGuiHarness::windowShown("Settings###cxtvmore"));
    EXPECT_FALSE(ImGuiHarness::windowShown("Settings"));
    ImGuiWindow *window = ImGui::FindWindowByName("Settings###cxtvmore");
    ASSERT_NE(window, nullptr);
    const ImGuiViewport *viewport = ImGui::GetMainViewport();
    EXPECT_NEAR(window->Size.x, viewport->WorkSize.x * 0.8f, 1.0f);
    EXPECT_NEAR(window->Size.y, viewport->WorkSize.y * 0.8f, 1.0f);
    EXPECT_NEAR(window->Pos.x + window->Size.x * 0.5f, viewport->WorkPos.x + viewport->WorkSize.x * 0.5f, 1.0f);
    EXPECT_TRUE(window->Flags & ImGuiWindowFlags_NoSavedSettings);

    // Without the overlay it is the desktop window again.
    app.settingsFromTv = false;
    Draw(ui, app);
    Draw(ui, app);
    EXPECT_TRUE(ImGuiHarness::windowShown("Settings"));
    app.shutdown();
}

TEST_F(SettingsWindow, AFilterWithoutMatchesShowsNoHeaderAndNoRow)
{
    scripted::Script &s = scripted::script();
    s.options = scripted::Script::Options::V2;
    s.categories = {"video"};
    s.table = {{"scripted_region", "ntsc", {"ntsc", "pal"}, "video"}, {"scripted_free", "a", {"a", "b"}, ""}};
    cx::App app;
    Start(app);
    std::string error;
    ASSERT_TRUE(host().startSession(error)) << error;
    ImGuiHarness ui(1280.0f, 1024.0f);
    app.settingsWindowOpen = true;
    std::string text = Draw(ui, app);
    EXPECT_NE(ui.find("General"), nullptr) << text;
    EXPECT_NE(ui.find("scripted category"), nullptr);
    // "region" leaves the category's header, forced open, with its row.
    snprintf(app.optionFilter, sizeof(app.optionFilter), "%s", "REGION");
    text = Draw(ui, app);
    EXPECT_NE(text.find("scripted option"), std::string::npos) << text;
    EXPECT_EQ(ui.find("General"), nullptr);
    EXPECT_NE(ui.find("scripted category"), nullptr);
    EXPECT_NE(ui.find("Reset group"), nullptr);
    snprintf(app.optionFilter, sizeof(app.optionFilter), "%s", "zzz-no-such-option");
    text = Draw(ui, app);
    EXPECT_EQ(ui.find("General"), nullptr);
    EXPECT_EQ(ui.find("scripted category"), nullptr);
    EXPECT_EQ(ui.find("Reset group"), nullptr);
    EXPECT_EQ(text.find("scripted option"), std::string::npos);
    app.shutdown();
}

}  // namespace
