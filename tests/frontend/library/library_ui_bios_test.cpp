// The BIOS tile: its status line and face hue as tables, then the tile drawn
// in a Dear ImGui context without a renderer over a headless App (scripted
// core) whose library service holds the BIOS entries the test made: the
// face and status colours, the tooltip, and the "##bios" popup's Use, Boot
// and Copy actions with the files they act on.
#include "tests/frontend/library/library_ui_fixture.h"

#include "desktop/theme.h"
#include "desktop/ui.h"
#include "host/paths.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Tile size handed to drawBiosCell. The face test expects the face box to be inset 6 pixels from
// the tile's left edge and from the cover's bottom, which gives x ≈ 106 and y ≈ 100 + 168 - 6 =
// 262.
constexpr float kTileW = 140.0f;
constexpr float kTileCover = 168.0f;
constexpr float kTileCaption = 48.0f;
// Every fixture tile is drawn here. Open clicks at (130, 130), which lands on the cover.
const ImVec2 kTilePos(100.0f, 100.0f);

// Only the role, known flag, label and size are set on top of a plain BIOS-kind entry. The label
// is filled for any known entry, whatever its role. The size is what biosTileStatus uses to decide
// whether a file can fill a role: a 1000-byte boot ROM gets "Click to use or boot".
cx::lib::Entry BiosEntry(const std::string &path, cx::lib::BiosRole role, uint64_t size, bool known = false)
{
    cx::lib::Entry entry = LibraryUiEntry(path, cx::lib::baseName(path), cx::lib::Bios);
    entry.bios.role = role;
    entry.bios.known = known;
    entry.bios.label = known ? "Memory Track cartridge" : "";
    entry.file.size = size;
    return entry;
}

TEST(LibraryBiosTile, TheStatusLineTakesTheFirstRuleThatApplies)
{
    // The system folder. With no selection, jagboot.rom at 131072 bytes in it reads as "Read by
    // the core".
    const std::string sys = "/s/";
    // The cart choice lies inside the system folder and the CD choice outside it. That lets the
    // table cover both a chosen file the core would also find and a chosen file it would not.
    cx::bios::Selection chosen;
    chosen.cart = "/s/jagboot.rom";
    chosen.cd = "/elsewhere/cd.bin";
    const cx::bios::Selection none;
    using Tone = cx::BiosTone;
    const struct {
        cx::lib::Entry entry;
        const cx::bios::Selection *selection;
        const char *status;
        Tone tone;
    } cases[] = {
        // Chosen and read by the core's own search: chosen wins.
        {BiosEntry("/s/jagboot.rom", cx::lib::CartBootRom, 131072, true), &chosen, "In use", Tone::Success},
        {BiosEntry("/s/jagboot.rom", cx::lib::CartBootRom, 131072), &none, "Read by the core", Tone::Success},
        {BiosEntry("/elsewhere/cd.bin", cx::lib::CdBios, 262144, true), &chosen, "In use", Tone::Success},
        // Chosen but outside the known dumps: in use, with a warning.
        {BiosEntry("/s/jagboot.rom", cx::lib::CartBootRom, 131072), &chosen,
         "In use: not a known dump: the console may not start with it", Tone::Warning},
        {BiosEntry("/elsewhere/cd.bin", cx::lib::CdBios, 262144), &chosen,
         "In use: not a known dump: the console may not start with it", Tone::Warning},
        {BiosEntry("/elsewhere/boot.rom", cx::lib::CartBootRom, 131072), &chosen, "Click to use or boot",
         Tone::Warning},
        // The path chosen for the other role is not this role's choice.
        {BiosEntry("/elsewhere/cd.bin", cx::lib::CartBootRom, 131072), &chosen, "Click to use or boot",
         Tone::Warning},
        // A file that can fill no role is never in use, whatever is stored.
        {BiosEntry("/s/jagboot.rom", cx::lib::CartBootRom, 1000), &chosen, "Click to use or boot", Tone::Warning},
        {BiosEntry("/elsewhere/mt.rom", cx::lib::MemoryTrack, 131072, true), &none, "Not read", Tone::Muted},
        {BiosEntry("/elsewhere/notes.bin", cx::lib::SystemFile, 64), &none, "Not read", Tone::Muted},
    };
    // Each check streams the entry's path, so a failing row can be told apart.
    for (const auto &c : cases) {
        const cx::BiosStatus status = cx::biosTileStatus(c.entry, *c.selection, sys);
        EXPECT_STREQ(status.text, c.status) << c.entry.file.path;
        EXPECT_EQ(status.tone, c.tone) << c.entry.file.path;
    }
    // Without a system folder nothing is read.
    EXPECT_STREQ(cx::biosTileStatus(BiosEntry("/s/jagboot.rom", cx::lib::CartBootRom, 131072), none, "").text,
                 "Click to use or boot");
}

TEST(LibraryBiosTile, FaceHueFollowsTheKindOfFile)
{
    // The CD BIOS and the cart boot ROM have their own hues. Every other role falls back to 0.33,
    // including the out-of-range value 9 cast to a role.
    EXPECT_FLOAT_EQ(cx::biosFaceHue(cx::lib::CdBios), 0.58f);
    EXPECT_FLOAT_EQ(cx::biosFaceHue(cx::lib::CartBootRom), 0.08f);
    for (cx::lib::BiosRole role : {cx::lib::None, cx::lib::MemoryTrack, cx::lib::SystemFile, (cx::lib::BiosRole)9})
        EXPECT_FLOAT_EQ(cx::biosFaceHue(role), 0.33f) << role;
}

// Each test gets a fresh harness. The library's system folder is taken from the App's paths, so
// the copy and read checks point at a real folder.
class LibraryBiosCell : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        ui = std::make_unique<ImGuiHarness>();
        // The pointer starts off the display, so the first frame shows no hover or tooltip.
        ui->mouseMove(-100.0f, -100.0f);
        library().systemDir = app->paths.systemDir;
    }
    void TearDown() override
    {
        // The harness is released first, the reverse of SetUp's order.
        ui.reset();
        LibraryUiTest::TearDown();
    }

    // A real file of that size made in the test's folder, as a library entry.
    cx::lib::Entry Made(const std::string &name, cx::lib::BiosRole role, size_t size, bool known = false)
    {
        // The file holds size bytes of 0x5a, so its size on disk matches entry.file.size.
        return BiosEntry(cartridge(name, std::string(size, '\x5a')), role, size, known);
    }

    // Draws one frame with the tile at kTilePos and logs its text into text. canvas keeps the
    // window's draw list until the next frame.
    void Draw(const cx::lib::Entry &entry, bool focused = false)
    {
        ui->frameInWindow([&](ImDrawList *list) {
            ImGui::SetCursorScreenPos(kTilePos);
            ImGui::LogToBuffer();
            cx::drawBiosCell(*app, library(), entry, kTileW, kTileCover, kTileCaption, focused);
            // ImGui's LogFinish clears the log buffer, so the captured text (labels and tooltips
            // drawn this frame) has to be copied out before it is called.
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            canvas = list;
        });
    }
    // clickAt runs the press and release frames. The extra Draw lets text and the item list show
    // the result, such as an opened popup.
    void Click(ImVec2 at, const cx::lib::Entry &entry)
    {
        ui->clickAt(at, [&] { Draw(entry); });
        Draw(entry);
    }
    // A click on the tile opens its popup.
    void Open(const cx::lib::Entry &entry) { Click(ImVec2(kTilePos.x + 30.0f, kTilePos.y + 30.0f), entry); }
    // Looks the label up in the last frame's items. When it is missing, the logged text is printed
    // with the failure.
    void ClickItem(const std::string &label, const cx::lib::Entry &entry)
    {
        const ImGuiHarness::Item *item = ui->find(label);
        ASSERT_NE(item, nullptr) << label << "\n" << text;
        Click(item->rect.GetCenter(), entry);
    }
    // The pointer rests on the item until its tooltip shows.
    void HoverItem(const std::string &label, const cx::lib::Entry &entry)
    {
        const ImGuiHarness::Item *item = ui->find(label);
        ASSERT_NE(item, nullptr) << label;
        const ImVec2 at = item->rect.GetCenter();
        ui->mouseMove(at.x, at.y);
        // The tooltip appears only after the pointer has rested for a while; 60 frames are drawn
        // to get past that delay.
        for (int i = 0; i < 60; ++i)
            Draw(entry);
    }
    bool Shows(const std::string &piece) const { return text.find(piece) != std::string::npos; }
    // Counts the vertices drawn in exactly that colour, so a colour present anywhere on the tile
    // counts.
    int Count(ImU32 colour) const { return ImGuiHarness::vertexCount(*canvas, 0, colour); }

    std::unique_ptr<ImGuiHarness> ui;
    ImDrawList *canvas = nullptr;
    std::string text;
};

// The expected face colour is rebuilt from biosFaceHue with saturation 0.3 and pal.biosValue. Its
// bounds locate the face inside the tile.
TEST_F(LibraryBiosCell, TheFaceAndStatusAreDrawnInTheirColours)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    const struct {
        cx::lib::Entry entry;
        ImU32 status;
    } cases[] = {
        {BiosEntry(library().systemDir + "jagboot.rom", cx::lib::CartBootRom, 131072), pal.success},
        {BiosEntry("/elsewhere/cd.bin", cx::lib::CdBios, 262144), pal.warning},
        {BiosEntry("/elsewhere/notes.bin", cx::lib::SystemFile, 64), pal.muted},
        {BiosEntry("/elsewhere/plain.bin", cx::lib::None, 64), pal.muted},
    };
    for (const auto &c : cases) {
        Draw(c.entry);
        float r = 0.0f, g = 0.0f, b = 0.0f;
        ImGui::ColorConvertHSVtoRGB(cx::biosFaceHue(c.entry.bios.role), 0.3f, pal.biosValue, r, g, b);
        const ImU32 face = ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, 1.0f));
        const ImRect box = ImGuiHarness::vertexBounds(*canvas, 0, face);
        EXPECT_NEAR(box.Min.x, kTilePos.x + 6.0f, 1.0f) << c.entry.file.path;
        EXPECT_NEAR(box.Max.y, kTilePos.y + kTileCover - 6.0f, 1.0f) << c.entry.file.path;
        EXPECT_GT(Count(c.status), 0) << c.entry.file.path;
        // The kind label over the face, fainter than a cover title; none
        // for a file of no kind.
        const bool kind = c.entry.bios.role != cx::lib::None;
        // The kind label uses the cover title colour at alpha scaled by 215/235. Only the None
        // role draws no label.
        EXPECT_EQ(Count(cx::ui::colorWithAlpha(pal.coverTitle, 215.0f / 235.0f)) > 0, kind) << c.entry.file.path;
    }
}

TEST_F(LibraryBiosCell, UseAsTheCdBiosChoosesItAndASecondChoiceGoesBackToAuto)
{
    const cx::lib::Entry cd = Made("cd.bin", cx::lib::CdBios, 262144, true);
    Open(cd);
    // "Boot" serves as the sign that the popup is open.
    ASSERT_NE(ui->find("Boot"), nullptr) << "the click opens the popup\n" << text;
    const ImGuiHarness::Item *use = ui->find("Use as the CD BIOS");
    ASSERT_NE(use, nullptr) << text;
    EXPECT_FALSE(use->checked());
    ClickItem("Use as the CD BIOS", cd);
    // The choice is stored as an absolute path, and only the CD slot changes.
    EXPECT_EQ(app->settings.bios.cd, cx::absolutePath(cd.file.path));
    EXPECT_TRUE(app->settings.bios.cart.empty());
    EXPECT_STREQ(cx::biosTileStatus(cd, app->settings.bios, library().systemDir).text, "In use");

    Open(cd);
    // Once chosen, the item is renamed and checked. Clicking it again empties the CD slot, which
    // means Auto.
    const ImGuiHarness::Item *inUse = ui->find("In use as the CD BIOS");
    ASSERT_NE(inUse, nullptr) << text;
    EXPECT_TRUE(inUse->checked());
    ClickItem("In use as the CD BIOS", cd);
    EXPECT_TRUE(app->settings.bios.cd.empty());
}

TEST_F(LibraryBiosCell, AWrongSizedBootRomCannotBeChosenAndBootSaysWhy)
{
    // 1000 bytes fits neither the 131072-byte boot ROM nor the 262144-byte CD BIOS, so both items
    // are disabled.
    const cx::lib::Entry odd = Made("boot.rom", cx::lib::CartBootRom, 1000);
    Open(odd);
    const ImGuiHarness::Item *use = ui->find("Use this BIOS");
    ASSERT_NE(use, nullptr) << text;
    EXPECT_TRUE(use->disabled());
    const ImGuiHarness::Item *boot = ui->find("Boot");
    ASSERT_NE(boot, nullptr);
    EXPECT_TRUE(boot->disabled());
    HoverItem("Use this BIOS", odd);
    EXPECT_TRUE(Shows("Only a 128 KiB boot ROM or a 256 KiB CD BIOS can be chosen.")) << text;
    HoverItem("Boot", odd);
    // The Boot tooltip gives the required size and the file's actual size.
    EXPECT_TRUE(Shows("exactly 131072 bytes; this file is 1000.")) << text;
    // A disabled item does nothing.
    ClickItem("Use this BIOS", odd);
    EXPECT_TRUE(app->settings.bios.cart.empty());
    EXPECT_STREQ(cx::biosTileStatus(odd, app->settings.bios, library().systemDir).text, "Click to use or boot");
}

TEST_F(LibraryBiosCell, BootRunsTheRomOrOpensTheMemoryTrackAsContent)
{
    const cx::lib::Entry rom = Made("mine.rom", cx::lib::CartBootRom, 131072);
    Open(rom);
    // Anything the boot writes to stderr is captured and dropped.
    testing::internal::CaptureStderr();
    ClickItem("Boot", rom);
    testing::internal::GetCapturedStderr();
    // A cart boot ROM is booted as the BIOS, by absolute path, with bootRole 1.
    EXPECT_EQ(app->bootBiosFiles[cx::bios::CartBoot], cx::absolutePath(rom.file.path));
    EXPECT_EQ(app->bootRole, 1);
    // The load count is taken after the first boot, so the Memory Track's boot adds exactly one
    // load.
    const int loads = scripted::record().loadCalls;

    const cx::lib::Entry track = Made("track.rom", cx::lib::MemoryTrack, 131072, true);
    Open(track);
    const ImGuiHarness::Item *use = ui->find("Use this BIOS");
    ASSERT_NE(use, nullptr);
    EXPECT_TRUE(use->disabled());
    testing::internal::CaptureStderr();
    ClickItem("Boot", track);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(scripted::record().loadCalls, loads + 1);
    // A Memory Track is opened as content through the core's load, with the entry's path as given.
    EXPECT_EQ(scripted::record().lastPath, track.file.path);
    EXPECT_TRUE(app->bootBiosFiles[cx::bios::CartBoot].empty()) << "content, not a BIOS boot";
}

TEST_F(LibraryBiosCell, CopyIsOfferedOnlyWhileTheCoreDoesNotReadTheFile)
{
    const cx::lib::Entry rom = Made("found.rom", cx::lib::CartBootRom, 131072);
    Open(rom);
    ASSERT_NE(ui->find("Copy to the system folder as jagboot.rom"), nullptr) << text;
    ClickItem("Copy to the system folder as jagboot.rom", rom);
    const std::string installed = library().systemDir + "jagboot.rom";
    // The copy lands in the system folder as jagboot.rom with the same bytes as the source.
    EXPECT_EQ(ReadFile(installed), ReadFile(rom.file.path));

    // The installed copy is read by the core: nothing to copy.
    const cx::lib::Entry read = BiosEntry(installed, cx::lib::CartBootRom, 131072);
    Open(read);
    EXPECT_NE(ui->find("Boot"), nullptr) << text;
    EXPECT_EQ(ui->find("Copy to the system folder as jagboot.rom"), nullptr) << text;

    // Without a system folder there is nowhere to copy to.
    library().systemDir.clear();
    Open(rom);
    EXPECT_NE(ui->find("Boot"), nullptr) << text;
    EXPECT_EQ(ui->find("Copy to the system folder as jagboot.rom"), nullptr) << text;
}

TEST_F(LibraryBiosCell, TheTooltipExplainsTheFileWithoutClaimingBuiltInCopies)
{
    cx::lib::Entry rom = Made("found.rom", cx::lib::CartBootRom, 131072);
    // The CRC is printed as eight uppercase hex digits: 0x12AB34CD gives "CRC32 12AB34CD".
    rom.file.crc = 0x12AB34CDu;
    ui->mouseMove(kTilePos.x + 30.0f, kTilePos.y + 30.0f);
    for (int i = 0; i < 40; ++i)
        Draw(rom);
    EXPECT_TRUE(Shows("found.rom")) << text;
    // The entry is not known, so the role line says the checksum is not in the core's list.
    EXPECT_TRUE(Shows("Cart boot ROM (checksum not in the core's list)")) << text;
    EXPECT_TRUE(Shows(rom.file.path)) << text;
    EXPECT_TRUE(Shows("CRC32 12AB34CD")) << text;
    EXPECT_TRUE(Shows(cx::lib::biosUse(rom.bios, rom.file.path, rom.file.size, library().systemDir).reason))
        << text;
    EXPECT_TRUE(Shows("Click for: Use this BIOS, Boot, Copy to the system folder.")) << text;
    EXPECT_TRUE(Shows(cx::biosTileNote(cx::lib::CartBootRom))) << text;

    // The pointer stays over the tile, so redrawing with the CD entry shows its tooltip.
    const cx::lib::Entry cd = Made("cd.bin", cx::lib::CdBios, 262144);
    for (int i = 0; i < 40; ++i)
        Draw(cd);
    EXPECT_TRUE(Shows(cx::biosTileNote(cx::lib::CdBios))) << text;
    // The popup's tooltips too.
    Open(cd);
    HoverItem("Use as the CD BIOS", cd);
    EXPECT_TRUE(Shows("The core runs exactly this file as the CD BIOS, whatever it is called and wherever it "
                      "lives. Click again to go back to Auto. It is used when CD games boot through the Real BIOS"))
        << text;
    // The last captured text and both role notes are checked for either spelling.
    for (const std::string &seen : {text, std::string(cx::biosTileNote(cx::lib::CartBootRom)),
                                    std::string(cx::biosTileNote(cx::lib::CdBios))}) {
        EXPECT_EQ(seen.find("built in"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("built-in"), std::string::npos) << seen;
    }
}

TEST_F(LibraryBiosCell, APadRequestOpensThePopupOfItsFocusedTile)
{
    ShowPad(true);
    const cx::lib::Entry rom = Made("found.rom", cx::lib::CartBootRom, 131072);
    // The focused tile is drawn once before the request is stamped with the current frame. The
    // next two frames consume the request and open the popup.
    Draw(rom, true);
    cx::g_tileCmd.pending = true;
    cx::g_tileCmd.key = rom.file.path;
    cx::g_tileCmd.frame = ImGui::GetFrameCount();
    Draw(rom, true);
    Draw(rom, true);
    EXPECT_FALSE(cx::g_tileCmd.pending);
    // deskPad.popup records that a pad request opened the popup.
    EXPECT_TRUE(app->deskPad.popup);
    EXPECT_NE(ui->find("Use as the Cart boot ROM"), nullptr) << text;
}

TEST_F(LibraryBiosCell, AFileDeletedWhileShownKeepsTheTileWorking)
{
    const cx::lib::Entry rom = Made("gone.rom", cx::lib::CartBootRom, 131072, true);
    Open(rom);
    ClickItem("Use as the Cart boot ROM", rom);
    // The file is removed after being chosen. Status comes from the stored choice and the entry,
    // so it still reads "In use" and the popup still shows the checked item.
    std::filesystem::remove(rom.file.path);
    Draw(rom);
    EXPECT_STREQ(cx::biosTileStatus(rom, app->settings.bios, library().systemDir).text, "In use");
    Open(rom);
    EXPECT_NE(ui->find("In use as the Cart boot ROM"), nullptr) << text;
}

}  // namespace
