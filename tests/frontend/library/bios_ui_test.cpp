// The BIOS page: the Auto descriptions and the current-choice text as
// tables, then the page in the Settings window's BIOS tab on a headless App
// (scripted core) whose library holds the BIOS entries the test made: the
// two role sections, the file combo chosen by identity, the four option
// combos with a command-line lock and a raw value, what runs now or at the
// next start, the refusal line, the HLE notes, importing and booting.
#include "tests/frontend/library/library_ui_fixture.h"

#include "desktop/desktop.h"
#include "library/bios_ui.h"
#include "tests/frontend/shell/app_event_push.h"
#include "tests/support/imgui_harness.h"
#include "tests/support/temp_dir.h"

#include <imgui_internal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// autoDescription says what Auto looks for, given the stored option value. For role 1, "m" and
// "custom" have their own texts, and every other value, including "" and the unknown "zzz", gives
// the general boot-ROM text. For role 2, "dev" says developer names first and anything else says
// retail. Roles 0 and 3 give "". No text may contain "built".
TEST(BiosPanelText, AutoSaysWhatTheCoreLooksFor)
{
    const struct {
        int32_t role;
        const char *value;
        const char *text;
    } cases[] = {
        {1, "k", "a boot ROM file in the system folder (jagboot.rom, boot.rom, ...) when one is needed"},
        {1, "", "a boot ROM file in the system folder (jagboot.rom, boot.rom, ...) when one is needed"},
        {1, "zzz", "a boot ROM file in the system folder (jagboot.rom, boot.rom, ...) when one is needed"},
        {1, "m", "jagboot_m.rom in the system folder; cartridges do not start without it"},
        {1, "custom",
         "a boot ROM file in the system folder (jagboot.rom, boot.rom, ...); cartridges do not start without one"},
        {2, "retail", "a CD BIOS file in the system folder, retail names first"},
        {2, "zzz", "a CD BIOS file in the system folder, retail names first"},
        {2, "dev", "a CD BIOS file in the system folder, developer names first"},
        {0, "k", ""},
        {3, "dev", ""},
    };
    for (const auto &c : cases) {
        const std::string text = cx::autoDescription(c.role, c.value);
        EXPECT_EQ(text, c.text) << c.role << " " << c.value;
        EXPECT_EQ(text.find("built"), std::string::npos) << text;
    }
}

class BiosPanel : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        // The display is 1280x1024, with room for the 1200x1000 Settings window plus a strip
        // outside it that CloseCombo clicks.
        ui = std::make_unique<ImGuiHarness>(1280.0f, 1024.0f);
        // The mouse is parked off-screen, so no hover or tooltip shows until a test moves it.
        ui->mouseMove(-100.0f, -100.0f);
        app->openBiosSettings();
        // Two frames are drawn, so the size and position that Draw sets in the first frame are in
        // place before tests read text or items.
        Draw();
        Draw();
    }
    void TearDown() override
    {
        ui.reset();
        LibraryUiTest::TearDown();
    }

    // A real file of that size in the test's folder, as a BIOS entry.
    cx::lib::Entry Made(const std::string &name, cx::lib::BiosRole role, size_t size)
    {
        // Names such as "roms/mine.rom" include a subfolder, which must exist before cartridge
        // writes the file of size bytes.
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        cx::lib::Entry entry = LibraryUiEntry(cartridge(name, std::string(size, '\x33')), name, cx::lib::Bios);
        // The role and size are set directly on the entry, so the page sees exactly the kind and
        // size the test wants.
        entry.bios.role = role;
        entry.file.size = size;
        return entry;
    }
    void SetEntries(std::vector<cx::lib::Entry> entries)
    {
        library().entries = std::move(entries);
        ++library().entriesVersion;
    }

    // One frame of the whole interface, the Settings window made large
    // enough to show the page; text holds what it wrote.
    void Draw()
    {
        bool wantKeyboard = false;
        ui->frame([&] {
            // Everything drawn in the frame is logged into the context's buffer, then copied to
            // text before LogFinish ends logging.
            ImGui::LogToBuffer();
            cx::drawUi(*app, wantKeyboard);
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            // These are applied after drawUi, so they take effect from the next frame, placing the
            // window at the origin inside the display.
            ImGui::SetWindowPos("Settings", ImVec2(0.0f, 0.0f));
            ImGui::SetWindowSize("Settings", ImVec2(1200.0f, 1000.0f));
        });
    }
    bool Shows(const std::string &piece) const { return text.find(piece) != std::string::npos; }
    void Click(ImVec2 at)
    {
        // clickAt draws frames through the callback while the button is pressed and released. The
        // extra Draw afterwards shows the click's effect in text.
        ui->clickAt(at, [&] { Draw(); });
        Draw();
    }
    void ClickItem(const std::string &label)
    {
        const ImGuiHarness::Item *item = ui->find(label);
        ASSERT_NE(item, nullptr) << label << "\n" << text;
        Click(item->rect.GetCenter());
    }

    // The id of a combo of a role's section in the Settings window's BIOS tab.
    static ImGuiID ComboId(int32_t role, const char *label)
    {
        ImGuiWindow *window = ImGui::FindWindowByName("Settings");
        const ImGuiID tab = ImHashStr("BIOS", 0, ImHashStr("##tabs", 0, window->ID));
        const int id = role;
        return ImHashStr(label, 0, ImHashData(&id, sizeof id, tab));
    }
    bool ComboRect(int32_t role, const char *label, ImRect &rect, bool *disabled = nullptr) const
    {
        ImGuiItemFlags flags = 0;
        // rectOf reports the rect and item flags from the last drawn frame; disabled is read from
        // ImGuiItemFlags_Disabled.
        const bool found = ui->rectOf(ComboId(role, label), rect, &flags);
        if (disabled)
            *disabled = (flags & ImGuiItemFlags_Disabled) != 0;
        return found;
    }
    // Clicks the combo open; its items are in the frame after.
    void OpenCombo(int32_t role, const char *label)
    {
        ImRect rect;
        ASSERT_TRUE(ComboRect(role, label, rect)) << label;
        Click(rect.GetCenter());
    }
    // A click beside the Settings window closes an open combo.
    void CloseCombo()
    {
        // The point (1260, 1010) lies inside the display but outside the 1200x1000 window.
        Click(ImVec2(1260.0f, 1010.0f));
    }
    void Hover(ImVec2 at)
    {
        ui->mouseMove(at.x, at.y);
        // Sixty frames at one position let hover delays pass, so tooltips appear in text.
        for (int i = 0; i < 60; ++i)
            Draw();
    }

    std::unique_ptr<ImGuiHarness> ui;
    std::string text;
};

// With no game loaded, the page shows its intro, both section titles, both Auto texts and the
// combo previews. It has exactly one "next start: Auto" line per role, with no "Running now" line
// and no restart button.
TEST_F(BiosPanel, BothRolesShowTheirSectionsAndNothingClaimsBuiltInFirmware)
{
    EXPECT_TRUE(Shows("Cartridges and CD games boot through HLE without any BIOS file.")) << text;
    EXPECT_TRUE(Shows("Console boot ROM (cartridges)"));
    EXPECT_TRUE(Shows("Jaguar CD BIOS"));
    EXPECT_TRUE(Shows("Auto: a boot ROM file in the system folder")) << text;
    EXPECT_TRUE(Shows("Auto: a CD BIOS file in the system folder, retail names first")) << text;
    for (const char *preview : {"Series K", "HLE (no boot ROM; fast)", "Retail", "HLE (recommended)"})
        EXPECT_TRUE(Shows(preview)) << preview;
    // No game: what the next start uses, no "Running now", no restart.
    size_t next = 0;
    for (size_t at = text.find("In use at the next start: Auto"); at != std::string::npos;
         at = text.find("In use at the next start: Auto", at + 1))
        ++next;
    EXPECT_EQ(next, 2u) << text;
    EXPECT_FALSE(Shows("Running now"));
    EXPECT_FALSE(Shows("Restart game to apply"));
    // The import hint names the system folder followed by "bios/".
    EXPECT_TRUE(Shows("Or drop a BIOS file on the window. It is copied to " + app->paths.systemDir +
                      "bios/ and chosen."))
        << text;
    EXPECT_NE(ui->find("Boot this ROM (empty slot)"), nullptr);
    EXPECT_NE(ui->find("Boot the CD BIOS (no disc)"), nullptr);

    // Every text of the page, its open combos and its tooltips included.
    std::string all = text;
    const struct {
        int32_t role;
        const char *label;
    } combos[] = {{1, "Boot ROM"},   {1, "Auto picks"}, {1, "Cartridges boot through"},
                  {2, "CD BIOS"},    {2, "Auto picks"}, {2, "CD games boot through"}};
    for (const auto &c : combos) {
        OpenCombo(c.role, c.label);
        all += text;
        CloseCombo();
        ImRect rect;
        // The rect is read again after the closing frame instead of reusing the one from before
        // the clicks.
        ASSERT_TRUE(ComboRect(c.role, c.label, rect));
        Hover(rect.GetCenter());
        all += text;
        // The mouse is parked so that the next combo opens without a tooltip showing.
        ui->mouseMove(-100.0f, -100.0f);
    }
    for (const char *button : {"Boot this ROM (empty slot)", "Boot the CD BIOS (no disc)"}) {
        const ImGuiHarness::Item *item = ui->find(button);
        ASSERT_NE(item, nullptr);
        Hover(item->rect.GetCenter());
        all += text;
    }
    EXPECT_NE(all.find("Series K"), std::string::npos);
    EXPECT_NE(all.find("Model M"), std::string::npos);
    EXPECT_NE(all.find("Developer (less strict disc checks)"), std::string::npos);
    EXPECT_NE(all.find("Picking a file runs exactly that 256 KiB CD BIOS"), std::string::npos) << all;
    EXPECT_NE(all.find("the Jaguar logo, then it waits for a cartridge."), std::string::npos) << all;
    EXPECT_EQ(all.find("built in"), std::string::npos) << all;
    EXPECT_EQ(all.find("built-in"), std::string::npos) << all;
}

// The boot ROM combo lists each file once, even when two entries reach it through different path
// texts, and leaves out files of the other role. It shows the chosen file by identity and keeps
// the choice of a missing file. The Auto item clears the choice.
TEST_F(BiosPanel, TheFileComboOffersOneFileOnceAndSelectsItByIdentity)
{
    Draw();
    OpenCombo(1, "Boot ROM");
    EXPECT_TRUE(Shows("No usable files found yet: Import BIOS file... or add a folder.")) << text;
    CloseCombo();

    // One file reached through two library folders.
    const cx::lib::Entry rom = Made("roms/mine.rom", cx::lib::CartBootRom, 131072);
    cx::lib::Entry again = rom;
    // "roms/../roms/mine.rom" resolves to the same file, so the two entries count as one.
    again.file.path = Path("roms/../roms/mine.rom");
    const cx::lib::Entry cd = Made("cd.bin", cx::lib::CdBios, 262144);
    SetEntries({rom, again, cd});
    Draw();
    OpenCombo(1, "Boot ROM");
    EXPECT_EQ(ui->count("mine.rom"), 1) << text;
    EXPECT_EQ(ui->find("cd.bin"), nullptr) << "a CD BIOS is no boot ROM";
    EXPECT_FALSE(Shows("No usable files found yet"));
    ClickItem("mine.rom");
    // The single item stores the path of the first entry, rom, and not again.
    EXPECT_EQ(app->settings.bios.cart, rom.file.path);

    // Chosen through the other path text, it is still the one selected.
    app->setBiosChoice(cx::bios::CartBoot, again.file.path);
    Draw();
    EXPECT_TRUE(Shows("In use at the next start: mine.rom")) << text;
    // A chosen file that is gone says so; its choice stays.
    app->setBiosChoice(cx::bios::CartBoot, Path("lost.rom"));
    Draw();
    EXPECT_TRUE(Shows("lost.rom  (file is gone: Auto is used)")) << text;
    EXPECT_EQ(app->settings.bios.cart, Path("lost.rom"));

    // "Auto" goes back to the core's own choice.
    OpenCombo(1, "Boot ROM");
    ClickItem("Auto: a boot ROM file in the system folder (jagboot.rom, boot.rom, ...) when one is needed");
    EXPECT_TRUE(app->settings.bios.cart.empty());
}

TEST_F(BiosPanel, OptionCombosStoreValuesShowRawOnesAndLockOverriddenOnes)
{
    OpenCombo(1, "Auto picks");
    ClickItem("Custom: a jagboot file in the system folder");
    // Picking an item writes its value, here "custom", as the host's option value.
    EXPECT_EQ(host().optionValueFor("corvane_bios_type", ""), "custom");
    Draw();
    // This is the custom Auto text for role 1 from the autoDescription table above.
    EXPECT_TRUE(Shows("Auto: a boot ROM file in the system folder (jagboot.rom, boot.rom, ...); cartridges do not "
                      "start without one"))
        << text;

    // A stored value outside the list shows as it is, nothing selected.
    host().setOptionValue("corvane_cd_bios_type", "prototype");
    Draw();
    EXPECT_TRUE(Shows("prototype")) << text;
    // An unknown CD value still gives the retail Auto text.
    EXPECT_TRUE(Shows("Auto: a CD BIOS file in the system folder, retail names first")) << text;

    // A command-line override locks its combo and says why.
    host().overrideOption("corvane_cd_boot_mode", "bios");
    Draw();
    EXPECT_TRUE(Shows("Real BIOS")) << text;
    ImRect rect;
    bool disabled = false;
    ASSERT_TRUE(ComboRect(2, "CD games boot through", rect, &disabled));
    EXPECT_TRUE(disabled);
    // Only the combo of the overridden option is locked; the cartridge one stays enabled.
    ASSERT_TRUE(ComboRect(1, "Cartridges boot through", rect, &disabled));
    EXPECT_FALSE(disabled);
    ASSERT_TRUE(ComboRect(2, "CD games boot through", rect, &disabled));
    Hover(rect.GetCenter());
    EXPECT_TRUE(Shows("Set for this run on the command line (--option); it cannot be changed here.")) << text;
    // The locked combo's tooltip replaces its usual help text.
    EXPECT_FALSE(Shows("HLE emulates the CD BIOS services")) << text;
    Click(rect.GetCenter());
    // "HLE (recommended)" is one of this combo's items, so its absence shows that no list opened.
    EXPECT_EQ(ui->find("HLE (recommended)"), nullptr) << "a locked combo does not open";
}

TEST_F(BiosPanel, RunningNowNamesTheStagedImageAndTheRefusalIsShown)
{
    // The report is indexed by role. The CD BIOS entry is staged from source 2, so the line reads
    // "your file". The boot ROM entry is marked unusable with the path it refused.
    host().biosReport[2].used = true;
    host().biosReport[2].source = 2;
    host().biosReport[2].name = "/my/cd/cd.bin";
    host().biosReport[2].crc = 0x8E52D541u;
    host().biosReport[1].unusable = true;
    host().biosReport[1].unusablePath = "/my/roms/bad.rom";
    Draw();
    // Without a game the staged image is not running.
    EXPECT_FALSE(Shows("Running now")) << text;
    // Only the refused file's name, bad.rom, appears in the refusal line.
    EXPECT_TRUE(Shows("The core refused bad.rom (missing, the wrong size or not a boot ROM), so it used its own "
                      "choice."))
        << text;

    // With content loaded, the CD line shows the staged image through describeStaged. Choosing a
    // different file then adds the restart button.
    host().contentLoaded = true;
    app->setBiosChoice(cx::bios::CdBios, Path("newer.bin"));
    Draw();
    EXPECT_TRUE(Shows("Running now: your file cd.bin (CRC32 8E52D541)")) << text;
    // Role 1's report is not marked used, so its line still reads "In use at the next start:
    // Auto".
    EXPECT_TRUE(Shows("In use at the next start: Auto")) << "the boot ROM was not staged\n" << text;
    EXPECT_NE(ui->find("Restart game to apply"), nullptr);
    EXPECT_TRUE(Shows("BIOS choices apply when the game starts."));
    host().contentLoaded = false;
}

// Each note appears once a file is chosen for its role. After setting corvane_cd_boot_mode to
// "bios" or "auto" and corvane_bios to "enabled", neither note shows.
TEST_F(BiosPanel, TheHleNotesShowOnlyForAChosenFileThatHleBypasses)
{
    const char *cartNote = "Cartridges currently boot through HLE, so this file is used only by GPU-only demos";
    const char *cdNote = "CD games currently boot through HLE, so this file is used only for audio CDs";
    EXPECT_FALSE(Shows(cartNote));
    EXPECT_FALSE(Shows(cdNote));
    app->setBiosChoice(cx::bios::CartBoot, Path("boot.rom"));
    app->setBiosChoice(cx::bios::CdBios, Path("cd.bin"));
    Draw();
    EXPECT_TRUE(Shows(cartNote)) << text;
    EXPECT_TRUE(Shows(cdNote)) << text;
    for (const char *mode : {"bios", "auto"}) {
        host().setOptionValue("corvane_cd_boot_mode", mode);
        host().setOptionValue("corvane_bios", "enabled");
        Draw();
        EXPECT_FALSE(Shows(cdNote)) << mode;
        EXPECT_FALSE(Shows(cartNote)) << mode;
    }
}

TEST_F(BiosPanel, ImportAsksForAFileThatIsThenImportedAndChosen)
{
    app->window = SDL_CreateWindow("bios", 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(app->window, nullptr) << SDL_GetError();
    DialogCalls().clear();
    // RecordDialogCall only stores the request, so the test can answer it by hand.
    app->openFileDialog = RecordDialogCall;
    Draw();
    ClickItem("Import BIOS file...");
    ASSERT_EQ(DialogCalls().size(), 1u);

    // The dialog's answer comes back as an event and is imported by size.
    const std::string file = cartridge("picked.bin", std::string(131072, '\x21'));
    const char *files[] = {file.c_str(), nullptr};
    // The answer is a null-terminated list of one path with filter index 0. Answering pushes an
    // SDL user event instead of importing at once.
    DialogCalls()[0].callback(DialogCalls()[0].userdata, files, 0);
    SDL_PumpEvents();
    SDL_Event event;
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_USER, SDL_EVENT_USER), 1);
    EXPECT_EQ((uint32_t)event.user.code, cx::kEventImportBios);
    app->handleEvent(event, true);
    // A 131072-byte file is taken as a boot ROM. It is copied into systemDir's "bios/" folder
    // under a prefixed name and becomes the cart choice.
    EXPECT_EQ(app->settings.bios.cart, app->paths.systemDir + "bios/[BIOS] Atari Jaguar - picked.bin");
    DialogCalls().clear();
    // The global last-dialog folder that the import may set is cleared, so later tests start
    // without it.
    cx::g_openLastDir.clear();
}

TEST_F(BiosPanel, TheBootButtonsBootEachRoleWithItsChoice)
{
    // Stderr is captured around each click and discarded, keeping the boot's messages out of the
    // test output.
    testing::internal::CaptureStderr();
    ClickItem("Boot this ROM (empty slot)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app->bootRole, 1);
    EXPECT_TRUE(app->bootBiosFiles[cx::bios::CartBoot].empty()) << "the choice or Auto decides the image";
    testing::internal::CaptureStderr();
    ClickItem("Boot the CD BIOS (no disc)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app->bootRole, 0);
    EXPECT_TRUE(app->bootBiosFiles[cx::bios::CdBios].empty());
}

using BiosChoiceLabel = TempDirTest;

// choiceLabel names the current choice. An empty choice gives "Auto: " plus the given text, and an
// identity matching a pick gives that pick's label, whatever the choice's own text. Otherwise an
// existing file gives its name, and a missing one gives its name plus "  (file is gone: Auto is
// used)". The name is taken after the last slash or backslash.
TEST_F(BiosChoiceLabel, TheChoiceIsNamedByItsPickThenByItsFile)
{
    const std::string here = Path("here.rom");
    WriteFile(here, "x");
    const std::vector<cx::bios::Pick> picks = {{"/a/one.rom", "one.rom  (1234ABCD)", "/a/one.rom"},
                                               {"/b/two.rom", "two.rom", "/b/two.rom"}};
    const struct {
        std::string current;
        std::string identity;
        std::string label;
    } cases[] = {
        {"", "", "Auto: the core's files"},
        {"/elsewhere/link.rom", "/a/one.rom", "one.rom  (1234ABCD)"},
        {"/b/two.rom", "/b/two.rom", "two.rom"},
        {here, here, "here.rom"},
        {"/nowhere/gone.rom", "/nowhere/gone.rom", "gone.rom  (file is gone: Auto is used)"},
        {"C:\\bios\\gone.rom", "x", "gone.rom  (file is gone: Auto is used)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::choiceLabel(c.current, c.identity, picks, "the core's files"), c.label) << c.current;
}

}  // namespace
