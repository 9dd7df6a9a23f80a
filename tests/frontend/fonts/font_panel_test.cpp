// The Font section on a headless App: a font file chosen in the dialog is
// imported and used, a file that is not a font and a cancelled dialog change
// nothing, "Choose file..." needs a window, and clicks on names and stars of
// both lists become font settings.
#include "tests/frontend/fonts/font_fixture.h"
#include "tests/frontend/fonts/font_panel_fixture.h"
#include "tests/frontend/shell/dialog_failures.h"

#include "host/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST_F(FontPanelTest, AFontFileFromTheDialogBecomesTheCustomFace)
{
    const std::string dejavu = fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf");
    if (dejavu.empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (install fonts-dejavu-core)";
    std::filesystem::create_directories(Path("picked"));
    const std::string source = Path("picked/DejaVuSans.ttf");
    std::filesystem::copy_file(dejavu, source);

    const char *files[] = {source.c_str(), nullptr};
    Pick(files);
    Draw();

    const cx::fonts::Settings &s = app().fontSettings;
    EXPECT_EQ(s.family, cx::fonts::Family::Custom);
    ASSERT_FALSE(s.customFile.empty());
    EXPECT_TRUE(cx::fileExists(Path("fonts/") + s.customFile)) << s.customFile;
    ASSERT_FALSE(s.recents.empty());
    EXPECT_EQ(s.recents[0], "@custom:" + s.customFile);
    bool isError = true;
    EXPECT_EQ(cx::fonts_ui::message(&isError), "Using " + s.customFile + ".");
    EXPECT_FALSE(isError);
    EXPECT_TRUE(Drew("Using " + s.customFile + ".")) << drawnText;
    // The typeface line follows once the next frame starts from the new
    // settings.
    Draw();
    EXPECT_TRUE(Drew("Typeface: Custom: " + s.customFile)) << drawnText;
    // The custom row is listed among the built-in ones and is current.
    const std::vector<std::string> list = ListText(cx::fonts_ui::interfaceList());
    EXPECT_NE(std::find(list.begin(), list.end(), "Custom: " + s.customFile), list.end());

    // The mailbox was emptied: the next frame imports nothing again.
    std::filesystem::remove(Path("fonts/") + s.customFile);
    Draw();
    EXPECT_FALSE(cx::fileExists(Path("fonts/") + s.customFile));
}

TEST_F(FontPanelTest, AFileThatIsNotAFontShowsTheErrorAndChangesNothing)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "These are notes, not a font.\n";
    WriteFile(Path("notes.ttf"), text);
    std::string expected, name;
    ASSERT_FALSE(cx::fonts::importCustomFont(Path("notes.ttf"), Path("scratch") + "/", name, expected));
    const cx::fonts::Settings before = app().fontSettings;

    const std::string source = Path("notes.ttf");
    const char *files[] = {source.c_str(), nullptr};
    Pick(files);
    Draw();

    bool isError = false;
    EXPECT_EQ(cx::fonts_ui::message(&isError), expected);
    EXPECT_TRUE(isError);
    EXPECT_TRUE(Drew(expected)) << drawnText;
    EXPECT_TRUE(Drew("Typeface: Retro (pixel font)")) << drawnText;
    const cx::fonts::Settings &s = app().fontSettings;
    EXPECT_EQ(s.family, before.family);
    EXPECT_EQ(s.customFile, before.customFile);
    EXPECT_EQ(s.recents, before.recents);
    EXPECT_EQ(s.favorites, before.favorites);
    EXPECT_FALSE(std::filesystem::exists(Path("fonts/notes.ttf")));
}

TEST_F(FontPanelTest, TheImportErrorShowsInsideAShortSettingsWindow)
{
    WriteFile(Path("notes.ttf"), std::string(4096, 'n'));
    std::string expected, name;
    ASSERT_FALSE(cx::fonts::importCustomFont(Path("notes.ttf"), Path("scratch") + "/", name, expected));
    // A window only as tall as the top of the section.
    const auto drawShort = [&] {
        harness->frame([&] {
            ImGui::LogToBuffer();
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 260));
            ImGui::Begin("Settings");
            cx::drawFontSettings(app());
            ImGui::End();
            drawnText = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
    };
    drawShort();
    const std::string source = Path("notes.ttf");
    const char *files[] = {source.c_str(), nullptr};
    Pick(files);
    drawShort();
    drawShort();
    // Logged text is not clipped: the order says where it was drawn, right
    // under the button that chose the file and above the list.
    const size_t message = drawnText.find(expected);
    ASSERT_NE(message, std::string::npos) << drawnText;
    EXPECT_GT(message, drawnText.find("Typeface:")) << drawnText;
    const size_t below = drawnText.find("Click a name to use it");
    ASSERT_NE(below, std::string::npos) << drawnText;
    EXPECT_LT(message, below) << drawnText;
    EXPECT_EQ(ImGui::FindWindowByName("Settings")->Scroll.y, 0.0f) << "in view without scrolling";
}

TEST_F(FontPanelTest, ACancelledOrFailedDialogLeavesNoTrace)
{
    const char *cancelled[] = {nullptr};
    Pick(cancelled);
    EXPECT_TRUE(TakeDialogFailures().empty());
    Pick(nullptr);
    EXPECT_EQ(TakeDialogFailures().size(), 1u) << "a failure is told";
    Draw();
    Draw();
    EXPECT_EQ(cx::fonts_ui::message(), "");
    EXPECT_FALSE(Drew("Using ")) << drawnText;
    EXPECT_EQ(app().fontSettings.family, cx::fonts::Family::Retro);
    EXPECT_TRUE(app().fontSettings.recents.empty());
    EXPECT_FALSE(std::filesystem::exists(Path("fonts")));
}

struct FontPanelDialogCall {
    int calls = 0;
    int count = 0;
    std::vector<std::string> names, patterns;
};
FontPanelDialogCall g_fontPanelDialog;

void SDLCALL FontPanelOpenDialog(SDL_DialogFileCallback, void *, SDL_Window *, const SDL_DialogFileFilter *filters,
                                 int count, const char *, bool many)
{
    g_fontPanelDialog.calls++;
    g_fontPanelDialog.count = count;
    for (int i = 0; i < count; ++i) {
        g_fontPanelDialog.names.push_back(filters[i].name);
        g_fontPanelDialog.patterns.push_back(filters[i].pattern);
    }
    EXPECT_FALSE(many);
}

TEST_F(FontPanelTest, ChooseFileOpensTheDialogOnlyWithAWindow)
{
    g_fontPanelDialog = FontPanelDialogCall();
    app().openFileDialog = FontPanelOpenDialog;
    ASSERT_EQ(app().window, nullptr);
    Click("Choose file...");
    EXPECT_EQ(g_fontPanelDialog.calls, 0);

    // Any window will do for the stand-in, which never looks at it.
    int fakeWindow = 0;
    app().window = reinterpret_cast<SDL_Window *>(&fakeWindow);
    Click("Choose file...");
    app().window = nullptr;
    EXPECT_EQ(g_fontPanelDialog.calls, 1);
    EXPECT_EQ(g_fontPanelDialog.count, 2);
    EXPECT_EQ(g_fontPanelDialog.names, std::vector<std::string>({"Font files", "All files"}));
    EXPECT_EQ(g_fontPanelDialog.patterns, std::vector<std::string>({"ttf;otf;ttc", "*"}));
}

TEST_F(FontPanelTest, ClickingNamesAndStarsChangesTheSettings)
{
    Draw();
    EXPECT_GE(fixedStarts, 1) << "the panel starts the installed-font scan";
    // An installed face: the interface font and the first recent choice.
    ClickRow(false, "Alpha Sans");
    EXPECT_EQ(app().fontSettings.family, cx::fonts::Family::Installed);
    EXPECT_EQ(app().fontSettings.installedId, alphaId);
    EXPECT_EQ(app().fontSettings.recents, std::vector<std::string>({alphaId}));
    EXPECT_TRUE(app().fontSettings.favorites.empty());

    // Its star: a favourite, the choice unchanged; the list gains its
    // Favorites section.
    ClickRow(false, "Beta Mono", true);
    EXPECT_EQ(app().fontSettings.favorites, std::vector<std::string>({betaId}));
    EXPECT_EQ(app().fontSettings.installedId, alphaId);
    const std::vector<std::string> list = ListText(cx::fonts_ui::interfaceList());
    ASSERT_GE(list.size(), 6u);
    EXPECT_EQ(list[4], "# Favorites");
    EXPECT_EQ(list[5], "Beta Mono");
    // A monospace favourite is listed in the debugger list too.
    const std::vector<std::string> debug = ListText(cx::fonts_ui::debugList());
    ASSERT_GE(debug.size(), 4u);
    EXPECT_EQ(debug[2], "# Favorites");
    EXPECT_EQ(debug[3], "Beta Mono");

    // The pixel font: the family only, the recents as they were.
    ClickRow(false, "Retro (pixel font)");
    EXPECT_EQ(app().fontSettings.family, cx::fonts::Family::Retro);
    EXPECT_EQ(app().fontSettings.recents, std::vector<std::string>({alphaId}));

    // The debugger list: a face, then the automatic row, stored as empty.
    ClickRow(true, "Pixel font (built-in)");
    EXPECT_EQ(app().fontSettings.debugFont, "@retro");
    const std::string automatic = cx::fonts_ui::debugList().rows.at(0).label;
    ClickRow(true, automatic);
    EXPECT_EQ(app().fontSettings.debugFont, "");
    EXPECT_EQ(app().fontSettings.family, cx::fonts::Family::Retro);

    // The star again: no longer a favourite.
    ClickRow(false, "Beta Mono", true);
    EXPECT_TRUE(app().fontSettings.favorites.empty());
}

TEST_F(FontPanelTest, DefaultFontKeepsTheListsAndFiles)
{
    cx::fonts::Settings s;
    s.family = cx::fonts::Family::Installed;
    s.installedId = alphaId;
    s.size = 20.0f;
    s.hinting = cx::fonts::Hinting::Full;
    s.antialias = false;
    s.customFile = "mine.ttf";
    s.debugFont = betaId;
    s.favorites = {betaId};
    s.recents = {alphaId};
    app().fontSettings = s;
    // The hinting controls show only for a face other than the pixel font.
    Draw();
    EXPECT_NE(harness->find("Smooth edges (anti-aliasing)"), nullptr);
    Click("Default font");
    const cx::fonts::Settings &now = app().fontSettings;
    EXPECT_EQ(now.family, cx::fonts::Family::Retro);
    EXPECT_EQ(now.size, 13.0f);
    EXPECT_EQ(now.hinting, cx::fonts::Hinting::Light);
    EXPECT_TRUE(now.antialias);
    EXPECT_EQ(now.installedId, alphaId);
    EXPECT_EQ(now.customFile, "mine.ttf");
    EXPECT_EQ(now.debugFont, betaId);
    EXPECT_EQ(now.favorites, s.favorites);
    EXPECT_EQ(now.recents, s.recents);
    Draw();
    EXPECT_EQ(harness->find("Smooth edges (anti-aliasing)"), nullptr);
}

TEST_F(FontPanelTest, ARowWhoseFileIsGoneIsDisabledAndCannotBeChosen)
{
    cx::fonts::Settings s;
    s.customFile = "gone.ttf";
    app().fontSettings = s;
    Draw();
    ImRect rect;
    ASSERT_TRUE(RowRect(false, "Custom: gone.ttf", rect));
    const ImGuiHarness::Item *gone = nullptr;
    const ImGuiHarness::Item *alpha = nullptr;
    ImRect alphaRect;
    ASSERT_TRUE(RowRect(false, "Alpha Sans", alphaRect));
    for (const ImGuiHarness::Item &item : harness->items) {
        if (item.label == "##row" && item.rect.Min.y == rect.Min.y)
            gone = &item;
        if (item.label == "##row" && item.rect.Min.y == alphaRect.Min.y)
            alpha = &item;
    }
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(gone->disabled());
    EXPECT_FALSE(alpha->disabled());
    ClickRow(false, "Custom: gone.ttf");
    EXPECT_EQ(app().fontSettings.family, cx::fonts::Family::Retro);
    EXPECT_TRUE(app().fontSettings.recents.empty());
}

}  // namespace
