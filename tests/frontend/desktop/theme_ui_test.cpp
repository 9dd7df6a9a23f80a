// The Appearance block, the theme editor and the file-dialog hook on a
// headless App over a theme store in a temporary folder, drawn in a Dear
// ImGui context without a renderer. The dialogs cannot open here: the tests
// call their callbacks the way SDL would.
#include "desktop/theme_ui.h"
#include "host/paths.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/frontend/shell/dialog_failures.h"
#include "tests/support/imgui_harness.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ThemeEditorButtons, ReadOnlyStoresOnlyExportAndEmptyNamesCannotBeSaved)
{
    // Export is never disabled. A read-only store disables everything else. Save and Duplicate
    // need a non-empty name. Delete needs an origin, meaning the stored theme being edited. Import
    // depends only on whether the store is writable.
    const struct {
        bool readOnly;
        const char *name;
        const char *origin;
        bool save, duplicate, remove, import;
    } cases[] = {
        {false, "Ocean", "Ocean", true, true, true, true},
        {false, "Ocean", "", true, true, false, true},
        {false, "", "Ocean", false, false, true, true},
        {true, "Ocean", "Ocean", false, false, false, false},
        {true, "", "", false, false, false, false},
    };
    for (const auto &c : cases) {
        // The trace labels each row, because a bare boolean mismatch would not say which row
        // failed.
        SCOPED_TRACE(std::string(c.readOnly ? "read-only " : "") + c.name + " / " + c.origin);
        const cx::theme_ui::EditorButtons can = cx::theme_ui::editorButtons(c.readOnly, c.name, c.origin);
        EXPECT_EQ(can.save, c.save);
        EXPECT_EQ(can.duplicate, c.duplicate);
        EXPECT_EQ(can.remove, c.remove);
        EXPECT_EQ(can.import, c.import);
        EXPECT_TRUE(can.exportTheme);
    }
}

// Each test gets its own headless App whose data folder lies under the fixture's path, with the
// dark theme chosen. The theme_ui state and the global theme mode are reset around every test, so
// the status, the working copy and the choice cannot carry over.
class ThemeUi : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // The editor's module state outlives a single App, so it is cleared before the new App
        // draws anything.
        cx::theme_ui::resetForTests();
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(app(), Path("data"));
        ASSERT_TRUE(app().setThemeChoice("dark"));
    }
    void TearDown() override
    {
        // This guards against a SetUp that stopped before the App was made. Shutdown runs before
        // the App is destroyed.
        if (owned)
            owned->shutdown();
        owned.reset();
        cx::theme_ui::resetForTests();
        // The theme mode is global, so it is put back to System for whatever test runs next.
        cx::theme::setMode(cx::theme::System);
        CoreHostTest::TearDown();
    }

    cx::App &app() { return *owned; }

    // One frame of the interface's theme parts, as the desktop frame draws
    // them, with the Appearance block in a window of its own.
    void Draw(ImGuiHarness &ui)
    {
        // The order matters. The editor is placed using the window left by the previous frame,
        // before its Begin in this frame. The editor is drawn only while it is shown. The hook
        // runs last, and the tests depend on it to apply pending dialog results, which reach the
        // status only during a Draw.
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 200));
            ImGui::Begin("Settings");
            cx::drawAppearanceSettings(app());
            ImGui::End();
            // The editor beside the block and tall enough for all of it.
            if (ImGui::FindWindowByName("Theme editor")) {
                ImGui::SetWindowPos("Theme editor", ImVec2(620, 0));
                // The height leaves room for every button, so find can locate any of them.
                ImGui::SetWindowSize("Theme editor", ImVec2(640, 1180));
            }
            if (app().showThemeEditor)
                cx::drawThemeEditor(app());
            cx::themeFrameHook(app());
        });
    }
    void Click(ImGuiHarness &ui, const std::string &label)
    {
        // Drawing first refreshes the recorded item rectangles before the label is looked up.
        Draw(ui);
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        ClickAt(ui, item->rect.GetCenter());
    }
    // The Appearance block's combo, which reports no label.
    void ClickThemeCombo(ImGuiHarness &ui)
    {
        ImRect rect;
        Draw(ui);
        // The combo is found by its ID inside the Settings window. Clicking 10 pixels in from its
        // left edge lands on the combo's preview area.
        ASSERT_TRUE(ui.rectOf(ImGui::FindWindowByName("Settings")->GetID("Theme"), rect));
        ClickAt(ui, ImVec2(rect.Min.x + 10.0f, rect.GetCenter().y));
    }
    void ClickAt(ImGuiHarness &ui, ImVec2 at)
    {
        // The harness runs frames through Draw while pressing and releasing. The extra Draw
        // afterwards lets the click's effects show in the state and in the recorded items.
        ui.clickAt(at, [&] { Draw(ui); });
        Draw(ui);
    }
    // The editor window's close box.
    void CloseEditor(ImGuiHarness &ui)
    {
        ImGuiWindow *window = ImGui::FindWindowByName("Theme editor");
        ASSERT_NE(window, nullptr);
        const ImRect bar = window->TitleBarRect();
        const float fs = ImGui::GetFontSize();
        // Dear ImGui's close button is one font size wide and sits FramePadding.x in from the
        // title bar's right end, so this point is its centre.
        const ImVec2 at(bar.Max.x - ImGui::GetStyle().FramePadding.x - 0.5f * fs, bar.GetCenter().y);
        ClickAt(ui, at);
    }
    static std::string Status(bool *isError = nullptr) { return cx::theme_ui::status(isError); }
    std::string ThemeFile(const std::string &name, cx::theme::Scheme base)
    {
        // The file goes into the fixture's folder as name.ini, holding a fresh theme built on the
        // given base. On failure, the save error is printed.
        const std::string path = Path(name + ".ini");
        std::string error;
        EXPECT_TRUE(cx::theme::saveThemeFile(cx::theme::Custom::fromBase(base, name), path, error)) << error;
        return path;
    }
    static void Export(const std::string &path, const std::string &text)
    {
        // The list is null-terminated as the dialog callback expects. The text is passed as the
        // callback's heap-allocated user data, and the test keeps no pointer to it.
        const char *files[] = {path.c_str(), nullptr};
        cx::theme_ui::exportDone(new std::string(text), files, 0);
    }
    static void Import(const std::string &path)
    {
        const char *files[] = {path.c_str(), nullptr};
        // Import carries no user data; only the chosen path matters.
        cx::theme_ui::importDone(nullptr, files, 0);
    }
    static std::string Text(const std::string &path)
    {
        std::vector<uint8_t> bytes;
        if (!cx::readFile(path, bytes))
            return "<missing>";
        return std::string(bytes.begin(), bytes.end());
    }

    std::unique_ptr<cx::App> owned;
};

TEST_F(ThemeUi, ExportWritesTheChosenNameOrAppendsIniAndTheHookReportsIt)
{
    const struct {
        const char *chosen;
        const char *written;
    } cases[] = {
        {"Mine.INI", "Mine.INI"},
        {"mine.txt", "mine.txt.ini"},
        {"plain", "plain.ini"},
    };
    ImGuiHarness ui;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::string before = Status();
        Export(Path(c.chosen), "# Corvane theme\ncxtheme=1\n");
        // The callback only queues its result. The status changes once Draw runs the frame's hook.
        EXPECT_EQ(Status(), before) << "nothing reaches the editor before the frame's hook";
        Draw(ui);
        bool error = true;
        EXPECT_EQ(Status(&error), "Exported to " + Path(c.written));
        EXPECT_FALSE(error);
        EXPECT_EQ(Text(Path(c.written)), "# Corvane theme\ncxtheme=1\n");
    }
    // The name without the appended ".ini" is never written.
    EXPECT_FALSE(std::filesystem::exists(Path("mine.txt")));
}

TEST_F(ThemeUi, ExportNeverReplacesAFileTheDialogDidNotAskAbout)
{
    // Only "old.txt" was confirmed in the dialog, so an existing "old.txt.ini" must be refused
    // rather than overwritten.
    WriteFile(Path("old.txt.ini"), "keep me");
    ImGuiHarness ui;
    Export(Path("old.txt"), "new text");
    Draw(ui);
    bool error = false;
    EXPECT_EQ(Status(&error), "Not exported: " + Path("old.txt.ini") + " already exists.");
    EXPECT_TRUE(error);
    EXPECT_EQ(Text(Path("old.txt.ini")), "keep me");
    // The name the user typed and confirmed is replaced.
    WriteFile(Path("old.ini"), "replace me");
    Export(Path("old.ini"), "new text");
    Draw(ui);
    EXPECT_EQ(Status(&error), "Exported to " + Path("old.ini"));
    EXPECT_FALSE(error);
    EXPECT_EQ(Text(Path("old.ini")), "new text");
}

TEST_F(ThemeUi, AnUnwritableExportIsAnError)
{
    ImGuiHarness ui;
    // The folders do not exist, so the write fails and is reported as an error.
    Export(Path("no/such/folder/theme.ini"), "text");
    Draw(ui);
    bool error = false;
    EXPECT_EQ(Status(&error), "Cannot write " + Path("no/such/folder/theme.ini"));
    EXPECT_TRUE(error);
}

TEST_F(ThemeUi, ACancelledOrFailedDialogLeavesNoTrace)
{
    ImGuiHarness ui;
    // A list holding only the terminator is a cancel, and a null list is a failure. Only failures
    // go to the dialog-failure record, one for each callback.
    const char *none[] = {nullptr};
    cx::theme_ui::exportDone(new std::string("text"), none, 0); // cancelled
    cx::theme_ui::importDone(nullptr, none, 0);
    EXPECT_TRUE(TakeDialogFailures().empty());
    cx::theme_ui::exportDone(new std::string("text"), nullptr, 0); // failed
    cx::theme_ui::importDone(nullptr, nullptr, 0);
    EXPECT_EQ(TakeDialogFailures().size(), 2u) << "a failure is told";
    Draw(ui);
    // Neither a cancel nor a failure sets a status, opens the editor or changes the choice.
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(app().showThemeEditor);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
}

TEST_F(ThemeUi, AnImportIsStoredAdoptedAndChosen)
{
    const std::string file = ThemeFile("Sunny", cx::theme::Scheme::Light);
    ImGuiHarness ui;
    Import(file);
    Draw(ui);
    bool error = true;
    // A good import is stored, becomes the chosen theme, opens the editor and becomes the origin
    // of the working copy.
    EXPECT_EQ(Status(&error), "Imported 'Sunny'.");
    EXPECT_FALSE(error);
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Sunny");
    EXPECT_TRUE(app().showThemeEditor) << "the import opens the editor";
    EXPECT_TRUE(app().themeStore().exists("Sunny"));
    EXPECT_EQ(cx::theme_ui::origin(), "Sunny");
    EXPECT_EQ(cx::theme_ui::work().name, "Sunny");
    // A second import of the same file gets a name of its own.
    Import(file);
    Draw(ui);
    // The name is already taken in the store, so the copy gets " 2" appended.
    EXPECT_EQ(Status(), "Imported 'Sunny 2'.");
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Sunny 2");
}

TEST_F(ThemeUi, ABadImportChangesNothing)
{
    WriteFile(Path("junk.ini"), "not a theme");
    ImGuiHarness ui;
    Import(Path("junk.ini"));
    Draw(ui);
    bool error = false;
    const std::string status = Status(&error);
    // The status must begin with the prefix and carry a reason after it. rfind from position 0
    // tests the prefix only.
    EXPECT_EQ(status.rfind("Not imported: ", 0), 0u) << status;
    EXPECT_GT(status.size(), std::string("Not imported: ").size());
    EXPECT_TRUE(error);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    EXPECT_FALSE(app().showThemeEditor);
    // Nothing was stored, chosen or opened.
    EXPECT_TRUE(app().themeStore().list().empty());
}

TEST_F(ThemeUi, AnImportAndAnExportInOneFrameShowTheImportLast)
{
    const std::string file = ThemeFile("Both", cx::theme::Scheme::Dark);
    ImGuiHarness ui;
    Export(Path("out.ini"), "text");
    Import(file);
    Draw(ui);
    // Both results are handled in one hook run. The import's message is the one left showing, and
    // the export's file is still written.
    EXPECT_EQ(Status(), "Imported 'Both'.");
    EXPECT_EQ(Text(Path("out.ini")), "text");
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Both");
}

TEST_F(ThemeUi, ASecondCopyCanOnlyExport)
{
    std::string error;
    ASSERT_TRUE(app().themeStore().save(cx::theme::Custom::fromBase(cx::theme::Scheme::Dark, "Shared"), error));
    ASSERT_TRUE(app().setThemeChoice("custom:Shared"));
    // With instance set to 2, the editor offers only the read-only button set that the
    // editorButtons test describes.
    app().paths.instance = 2;
    ImGuiHarness ui(1280, 1200);
    app().showThemeEditor = true;
    Draw(ui);
    ASSERT_TRUE(ImGuiHarness::windowShown("Theme editor"));
    EXPECT_EQ(cx::theme_ui::origin(), "Shared");
    for (const char *label : {"Save (replace)", "Duplicate", "Delete", "Import..."}) {
        const ImGuiHarness::Item *item = ui.find(label);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_TRUE(item->disabled()) << label;
    }
    const ImGuiHarness::Item *exportButton = ui.find("Export...");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->disabled());
    // Pressing Export without a main window does nothing.
    Click(ui, "Export...");
    EXPECT_EQ(Status(), "");
}

TEST_F(ThemeUi, CustomizeStartsFromTheSchemeAndSaveChoosesTheTheme)
{
    cx::theme::setMode(cx::theme::Light);
    ImGuiHarness ui(1280, 1200);
    Draw(ui);
    Click(ui, "Customize...");
    ASSERT_TRUE(app().showThemeEditor);
    // Customize starts a working copy named "My theme" from the scheme in force, with no origin.
    // That is why the button reads "Save" and Delete is disabled.
    EXPECT_EQ(cx::theme_ui::work(), cx::theme::Custom::fromBase(cx::theme::Scheme::Light, "My theme"));
    EXPECT_EQ(cx::theme_ui::origin(), "");
    ASSERT_NE(ui.find("Save"), nullptr);
    EXPECT_EQ(ui.find("Save (replace)"), nullptr);
    EXPECT_TRUE(ui.find("Delete")->disabled()) << "nothing stored to delete yet";
    Click(ui, "Save");
    bool error = true;
    EXPECT_EQ(Status(&error), "Saved as 'My theme'.");
    EXPECT_FALSE(error);
    EXPECT_EQ(cx::theme::choiceKey(), "custom:My theme");
    // Saving ends the preview: the stored theme is now the real choice.
    EXPECT_FALSE(app().settings.themePreview);
    EXPECT_TRUE(app().themeStore().exists("My theme"));
    Draw(ui);
    // The working copy now has an origin, so the next frame offers to replace it.
    EXPECT_NE(ui.find("Save (replace)"), nullptr);
    // Duplicate stores a copy under a fresh name and chooses it, which makes two stored themes.
    Click(ui, "Duplicate");
    EXPECT_EQ(Status(), "Saved a copy as 'My theme copy'.");
    EXPECT_EQ(cx::theme::choiceKey(), "custom:My theme copy");
    EXPECT_EQ(app().themeStore().list().size(), 2u);
}

TEST_F(ThemeUi, AStoreErrorIsShownAndChangesNeitherTheCopyNorTheChoice)
{
    // A file where the themes folder should be: nothing can be stored.
    WriteFile(app().paths.dataDir + "themes", "not a folder");
    ImGuiHarness ui(1280, 1200);
    app().showThemeEditor = true;
    Draw(ui);
    const cx::theme::Custom before = cx::theme_ui::work();
    Click(ui, "Save");
    bool error = false;
    const std::string status = Status(&error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(status.empty());
    // An empty status or one starting with "Saved" would both mean the error went unreported.
    EXPECT_EQ(status.rfind("Saved", 0), std::string::npos) << status;
    // A failed save leaves the working copy, its origin, the preview flag and the choice as they
    // were.
    EXPECT_EQ(cx::theme_ui::work(), before);
    EXPECT_EQ(cx::theme_ui::origin(), "");
    EXPECT_FALSE(app().settings.themePreview);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    Click(ui, "Duplicate");
    // Duplicate fails the same way and leaves the choice as it was.
    EXPECT_EQ(Status(&error).rfind("Saved", 0), std::string::npos) << Status();
    EXPECT_TRUE(error);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
}

TEST_F(ThemeUi, ChangesArePreviewedAndClosingWithoutSavingRestoresTheChoice)
{
    ImGuiHarness ui(1280, 1200);
    app().showThemeEditor = true;
    Draw(ui);
    EXPECT_EQ(cx::theme_ui::work().base, cx::theme::Scheme::Dark);
    // Opening the editor alone previews nothing.
    EXPECT_FALSE(app().settings.themePreview) << "no change, no preview";
    // The change is previewed at once as a custom theme under the working name. Its light scheme
    // shows even though nothing is stored.
    Click(ui, "Reset to Light");
    EXPECT_TRUE(app().settings.themePreview);
    EXPECT_EQ(cx::theme::state().mode, cx::theme::CustomTheme);
    EXPECT_EQ(cx::theme::state().customScheme, cx::theme::Scheme::Light);
    EXPECT_EQ(cx::theme::choiceKey(), "custom:My theme");
    CloseEditor(ui);
    EXPECT_FALSE(app().showThemeEditor);
    // Closing without saving ends the preview, restores the earlier choice and stores nothing.
    EXPECT_FALSE(app().settings.themePreview);
    EXPECT_EQ(cx::theme::choiceKey(), "dark");
    EXPECT_TRUE(app().themeStore().list().empty());
}

TEST_F(ThemeUi, DeletingTheChosenThemeFallsBackToTheSystemTheme)
{
    std::string error;
    ASSERT_TRUE(app().themeStore().save(cx::theme::Custom::fromBase(cx::theme::Scheme::Light, "Gone"), error));
    ASSERT_TRUE(app().setThemeChoice("custom:Gone"));
    ImGuiHarness ui(1280, 1200);
    app().showThemeEditor = true;
    Draw(ui);
    EXPECT_EQ(cx::theme_ui::origin(), "Gone");
    // Delete asks for confirmation first, offering "Really delete?" and "Keep".
    Click(ui, "Delete");
    ASSERT_NE(ui.find("Really delete?"), nullptr);
    ASSERT_NE(ui.find("Keep"), nullptr);
    Click(ui, "Really delete?");
    bool error2 = true;
    EXPECT_EQ(Status(&error2), "Deleted 'Gone'.");
    EXPECT_FALSE(error2);
    EXPECT_FALSE(app().themeStore().exists("Gone"));
    // Once the stored theme is gone, the working copy has no origin. The choice falls back to
    // system, and the copy keeps its name.
    EXPECT_EQ(cx::theme_ui::origin(), "");
    // The fresh working copy is previewed over the system choice it
    // returns to.
    EXPECT_TRUE(app().settings.themePreview);
    EXPECT_EQ(app().settings.themeBeforePreview, "system");
    EXPECT_EQ(cx::theme_ui::work().name, "Gone");
    EXPECT_NE(ui.find("Delete"), nullptr);
    // With no origin, there is nothing left to delete.
    EXPECT_TRUE(ui.find("Delete")->disabled());
}

TEST_F(ThemeUi, TheAppearanceComboListsStoredThemesAndChoosesAtOnce)
{
    std::string error;
    ASSERT_TRUE(app().themeStore().save(cx::theme::Custom::fromBase(cx::theme::Scheme::Dark, "Night"), error));
    ImGuiHarness ui(1280, 1200);
    Draw(ui);
    ClickThemeCombo(ui);
    // The combo shows the built-in labels, followed by "Custom: " and the name of each stored
    // theme.
    for (const char *label : {"System (follow the OS)", "Dark", "Light", "Custom: Night"})
        EXPECT_NE(ui.find(label), nullptr) << label;
    // Picking an entry applies the theme at once, with no confirm step.
    Click(ui, "Custom: Night");
    EXPECT_EQ(cx::theme::choiceKey(), "custom:Night");
    // The combo closes after each choice, so it is opened again before the next one.
    ClickThemeCombo(ui);
    Click(ui, "Light");
    EXPECT_EQ(cx::theme::choiceKey(), "light");
}

}  // namespace
