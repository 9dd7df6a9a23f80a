// The Cheats window: its pure helpers as tables, then whole interface frames
// in the Dear ImGui harness on a headless App (scripted core) whose cheat
// manager reads fixture cheat files and whose community store fetches from a
// map: the rows and value editors, the hint and hardcore lines, the set
// picker, the community section, manual codes, the library panel with its
// folder button, and when the store is told about the game.
#include "cheats/cheats_ui.h"

#include "desktop/desktop.h"
#include "desktop/platform_os.h"
#include "tests/frontend/cheats/cheat_store_fixture.h"
#include "tests/frontend/desktop/platform_mock.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parses a cheat-file snippet and hands back its first cheat; a parse failure fails the test. An
// empty result gives a default cheat, so a bad fixture cannot index past the vector.
cx::ChtCheat CheatsUiCheat(const std::string &text)
{
    std::vector<cx::ChtCheat> out;
    EXPECT_TRUE(cx::parseCht(text, out)) << text;
    return out.empty() ? cx::ChtCheat() : out[0];
}

// Each case runs one cheat through the three helpers. The case pair "16 values" and "17 values"
// sets the combo limit: 0 to 150 by 10 is 150/10+1 = 16 values and gets a combo, while 0 to 160 by
// 10 is 17 values and falls back to a text field. A bracket only counts as a choice list when it
// holds value-label pairs, so "(P1)" stays in the label.
TEST(CheatsUiHelpers, ValueEditorLabelAndTooltip)
{
    // A single byte write whose code value is 00; the range cases append their min, max and step
    // keys to it.
    const std::string byteCode = "cheat0_desc = Speed\ncheat0_code = 00001000:00\n";
    const struct {
        const char *name;
        std::string text;
        bool combo;
        const char *label;
        const char *tooltip;
    } cases[] = {
        {"choices", "cheat0_desc = Lives (1 One, 3 Three, 5 Five)\ncheat0_code = 00001000:03\n", true, "Lives",
         "0 to 255, step 1. Decimal or 0x hex; Enter to save. Storage limits only; valid game values may be narrower."},
        {"16 values", byteCode + "cheat0_cx_value_min = 0\ncheat0_cx_value_max = 150\ncheat0_cx_value_step = 10\n", true,
         "Speed", "0 to 150, step 10. Decimal or 0x hex; Enter to save. Range supplied by the cheat file."},
        {"17 values", byteCode + "cheat0_cx_value_min = 0\ncheat0_cx_value_max = 160\ncheat0_cx_value_step = 10\n",
         false, "Speed", "0 to 160, step 10. Decimal or 0x hex; Enter to save. Range supplied by the cheat file."},
        {"no explicit range", byteCode, false, "Speed",
         "0 to 255, step 1. Decimal or 0x hex; Enter to save. Storage limits only; valid game values may be narrower."},
        {"brackets without choices", "cheat0_desc = Lives (P1)\ncheat0_code = 00001000:03\n", false, "Lives (P1)",
         nullptr},
        {"four parts",
         "cheat0_desc = Ammo (Part 1)\ncheat0_code = 00001000:01\ncheat1_desc = Ammo (Part 2)\ncheat1_code = "
         "00001001:01\ncheat2_desc = Ammo (Part 3)\ncheat2_code = 00001002:01\ncheat3_desc = Ammo (Part 4)\n"
         "cheat3_code = 00001003:01\n",
         false, "Ammo  (4 parts)", nullptr},
    };
    // SCOPED_TRACE puts the case name on every failure inside the loop, because the three checks
    // share one table row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const cx::ChtCheat cheat = CheatsUiCheat(c.text);
        EXPECT_EQ(cx::cheatsui::useComboForValue(cheat.value), c.combo);
        EXPECT_EQ(cx::cheatsui::rowLabel(cheat), c.label);
        // A null tooltip marks a case whose tooltip is not checked.
        if (c.tooltip) {
            EXPECT_EQ(cx::cheatsui::valueTooltip(cheat.value), c.tooltip);
        }
    }
    // A range built by hand, not parsed, so useComboForValue is shown refusing a bad range on its
    // own, whatever the count of values would be.
    cx::CheatValue odd;
    odd.explicitRange = true;
    odd.min = 10;
    odd.max = 5;
    EXPECT_FALSE(cx::cheatsui::useComboForValue(odd)) << "an upside-down range is never listed";
    odd.max = 20;
    odd.step = 0;
    EXPECT_FALSE(cx::cheatsui::useComboForValue(odd)) << "a step of 0 is never listed";
}

// Maps every pack state to its status line. manifestKnown decides between naming the CRC and
// saying the store was not reached. When downloads are off, "(downloads are off)" is appended. An
// offered pack with an updated date adds it in brackets, and an undated one drops the bracket.
TEST(CheatsUiHelpers, StoreStateLines)
{
    using S = cx::CheatStore::PackState;
    using T = cx::cheatsui::Tone;
    cx::PackMeta dated;
    dated.updated = "2025-01-02";
    const cx::PackMeta undated;
    const struct {
        S state;
        const cx::PackMeta *offered;
        bool downloads, manifestKnown;
        const char *text;
        T tone;
    } cases[] = {
        {S::DownloadsOff, nullptr, false, false,
         "Downloads are off (Library: Download art and cheat packs). Turn it on to see community packs.", T::Normal},
        {S::Checking, nullptr, true, false, "Checking the community store...", T::Disabled},
        {S::NotOffered, nullptr, true, true, "No community pack for this cartridge (CRC 0012ABCD).", T::Normal},
        {S::NotOffered, nullptr, true, false, "Community store not reached yet.", T::Normal},
        {S::UpdateAvailable, &dated, true, true, "Update available (pack changed 2025-01-02).", T::Warning},
        {S::UpdateAvailable, &dated, false, true, "Update available (pack changed 2025-01-02). (downloads are off)",
         T::Warning},
        {S::UpdateAvailable, &undated, false, true, "Update available. (downloads are off)", T::Warning},
        {S::UpdateAvailable, nullptr, true, true, "Update available.", T::Warning},
        {S::Withdrawn, nullptr, true, true, "No longer offered by the store; installed copy kept.", T::Disabled},
        {S::Edited, &dated, true, true, "This pack was edited on disk. Update replaces it with the store's copy.",
         T::Warning},
        {S::Current, &dated, true, true, "", T::Normal},
        {S::Available, &dated, true, true, "", T::Normal},
        {S::NoGame, nullptr, true, true, "", T::Normal},
        {S::NotCartridge, nullptr, true, true, "", T::Normal},
    };
    for (const auto &c : cases) {
        const cx::cheatsui::StateLine line =
            cx::cheatsui::storeStateLine(c.state, c.offered, c.downloads, c.manifestKnown, "0012ABCD");
        EXPECT_EQ(line.text, c.text) << (int)c.state;
        // An empty expected text means no line is drawn, so its tone is not compared.
        if (*c.text) {
            EXPECT_EQ(line.tone, c.tone) << c.text;
        }
    }
}

TEST(CheatsUiHelpers, SameLineIfFits)
{
    // Right edge 200, previous item ending at 100, spacing 8, padding 4:
    // a label of 84 just fits, one of 85 does not.
    EXPECT_TRUE(cx::cheatsui::sameLineIfFits(200.0f, 100.0f, 8.0f, 84.0f, 4.0f));
    // The boundary matches the padding counted on both sides: 100 + 8 + 84 + 2 × 4 = 200 fits,
    // while 85 gives 201.
    EXPECT_FALSE(cx::cheatsui::sameLineIfFits(200.0f, 100.0f, 8.0f, 85.0f, 4.0f));
    // Here 100 + 30 + 60 + 2 × 10 = 210 overflows the right edge of 200.
    EXPECT_FALSE(cx::cheatsui::sameLineIfFits(200.0f, 100.0f, 30.0f, 60.0f, 10.0f));
}

// The cheat file of the fixture game: rows 0 Lives (choices), 1 Speed (16
// values), 2 Power (17 values), 3 Health (plain byte), 4 Ammo (4 parts),
// 5 Cart flag (outside main RAM), 6 Broken (not supported).
const char kCheatsUiSet[] =
    "cheats = 10\n"
    "cheat0_desc = Lives (1 One, 3 Three, 5 Five)\ncheat0_code = 00001000:03\n"
    "cheat1_desc = Speed\ncheat1_code = 00001001:00\ncheat1_cx_value_min = 0\ncheat1_cx_value_max = 150\n"
    "cheat1_cx_value_step = 10\n"
    "cheat2_desc = Power\ncheat2_code = 00001002:00\ncheat2_cx_value_min = 0\ncheat2_cx_value_max = 160\n"
    "cheat2_cx_value_step = 10\n"
    "cheat3_desc = Health\ncheat3_code = 00001003:10\n"
    "cheat4_desc = Ammo (Part 1)\ncheat4_code = 00001004:01\ncheat5_desc = Ammo (Part 2)\ncheat5_code = 00001005:01\n"
    "cheat6_desc = Ammo (Part 3)\ncheat6_code = 00001006:01\ncheat7_desc = Ammo (Part 4)\ncheat7_code = 00001007:01\n"
    "cheat8_desc = Cart flag\ncheat8_code = 00F00000:01\n"
    "cheat9_desc = Broken\ncheat9_code = nonsense\n";

// The CRC whose hex form, 0012abcd, appears in the expected window text and in the served pack
// file name.
const uint32_t kCheatsUiCrc = 0x0012abcd;

// Runs a headless App whose cheat manager reports into the fixture's fields and whose store
// fetches from the files map. Tests change hardcore, downloads and width to steer the next frame.
class CheatsWindow : public CoreHostTest
{
protected:
    // The order matters. The window state is reset first, then the app starts and the library
    // files are written before the rescan. The manager and store hooks are in place before any
    // game loads, so no batch, message or fetch goes unrecorded.
    void SetUp() override
    {
        CoreHostTest::SetUp();
        // g_ui is global, so a filter or a typed buffer left by one test would show up in the next
        // one without this reset.
        cx::cheatsui::g_ui = cx::cheatsui::WindowState();
        app = std::make_unique<cx::App>();
        // The data folder name holds a space and a '#', so the folder-URL test can check that both
        // come out percent-encoded.
        StartHeadlessApp(*app, Path("da ta#1"));
        std::filesystem::create_directories(Path("lib"));
        WriteFile(Path("lib/Alien vs Predator.cht"), kCheatsUiSet);
        WriteFile(Path("lib/Doom.cht"), "cheat0_desc = God\ncheat0_code = 00002000:01\n");
        cx::CheatManager &m = manager();
        // Every batch of cheat operations the manager sends to the core is kept, so tests can see
        // that switching a cheat sent something.
        m.sink = [this](std::vector<cx::CheatOp> batch) { batches.push_back(std::move(batch)); };
        m.message = [this](const std::string &text) { messages.push_back(text); };
        // Hardcore blocking is read live from the fixture, so a test can set hardcore after
        // loading a game.
        m.blocked = [this] { return hardcore; };
        m.gamesDir = Path("games/");
        cx::CheatStore &s = store();
        s.setDir(Path("store"));
        // Installed community packs sit in the folder the manager reads, so their rows join the
        // set's rows once installed.
        m.communityDir = s.packsDir();
        s.setBaseUrl("https://store.test/cheats/");
        // Fetches are answered from files, which ServePack fills later for the test that needs a
        // manifest.
        store_test::ServeFromMap(s, files);
        s.downloadsAllowed = [this] { return downloads; };
        // A fixed clock keeps any time-based store result the same on every run.
        s.clock = [] { return (int64_t)1700000000; };
        m.setLibraryDirs({Path("lib")});
        // The rescan comes after the library folder is set, which is why the library panel counts
        // the two fixture files.
        m.rescan();
        ui = std::make_unique<ImGuiHarness>(1280.0f, 1024.0f);
        // The pointer starts outside the window, so no item is hovered and no tooltip opens until
        // a test moves it.
        ui->mouseMove(-100.0f, -100.0f);
        app->cheatsOpen = true;
    }
    // Tears down in the reverse order of SetUp, and clears the global window state again for the
    // next test.
    void TearDown() override
    {
        ui.reset();
        app->shutdown();
        app.reset();
        cx::cheatsui::g_ui = cx::cheatsui::WindowState();
        CoreHostTest::TearDown();
    }

    cx::CheatManager &manager() { return app->cheats; }
    cx::CheatStore &store() { return app->cheatStore; }

    // Builds a game identity on a fixed game.j64 path. The key comes from cheatGameKey over crc,
    // title and file, and a crc of 0 stands for content that is not a cartridge.
    void Load(const std::string &title, uint32_t crc)
    {
        cx::GameIdentity id;
        id.title = title;
        id.file = Path("game.j64");
        id.crc = crc;
        id.key = cx::cheatGameKey(crc, title, id.file);
        manager().gameLoaded(id);
    }

    // One frame of the whole interface with the Cheats window at the top
    // left, width wide; text holds what it wrote.
    void Draw()
    {
        // drawUi reports whether it wants the keyboard, but these tests ignore that.
        bool wantKeyboard = false;
        ui->frame([&] {
            // Everything drawn inside the log span is copied into text, and Shows searches that
            // copy.
            ImGui::LogToBuffer();
            cx::drawUi(*app, wantKeyboard);
            // The buffer is copied before LogFinish ends the logging.
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            // The placement is set after drawing, so it shapes the next frame's layout. That is
            // why tests draw twice before they measure items.
            if (ImGui::FindWindowByName("Cheats")) {
                ImGui::SetWindowPos("Cheats", ImVec2(0.0f, 20.0f));
                ImGui::SetWindowSize("Cheats", ImVec2(width, 1000.0f));
            }
        });
    }
    bool Shows(const std::string &piece) const { return text.find(piece) != std::string::npos; }
    // The harness drives the click over its own frames, then one more Draw leaves text and items
    // showing the state after the click.
    void Click(ImVec2 at)
    {
        ui->clickAt(at, [&] { Draw(); });
        Draw();
    }
    // On failure the message prints the label, the index and the whole frame text, which makes a
    // missing item easy to diagnose.
    void ClickItem(const std::string &label, int nth = 0)
    {
        const ImGuiHarness::Item *item = Nth(label, nth);
        ASSERT_NE(item, nullptr) << label << " #" << nth << "\n" << text;
        Click(item->rect.GetCenter());
    }
    // Many frames pass with the pointer still, so any hover delay is over before TooltipShown
    // looks.
    void Hover(ImVec2 at)
    {
        ui->mouseMove(at.x, at.y);
        for (int i = 0; i < 30; ++i)
            Draw();
    }
    // A tooltip was drawn in the last frame.
    static bool TooltipShown()
    {
        // WasActive is checked as well as Active, because the last frame may have ended with the
        // tooltip no longer active this frame.
        for (ImGuiWindow *window : GImGui->Windows)
            if ((window->Flags & ImGuiWindowFlags_Tooltip) && (window->Active || window->WasActive))
                return true;
        return false;
    }
    // The nth item of the last frame with that label, or null.
    const ImGuiHarness::Item *Nth(const std::string &label, int nth) const
    {
        // nth counts down on each match, so nth 0 returns the first item with that label and nth 2
        // the third.
        for (const ImGuiHarness::Item &item : ui->items)
            if (item.label == label && nth-- == 0)
                return &item;
        return nullptr;
    }
    // at() throws on a bad index rather than reading past the set.
    const cx::ChtCheat &Row(size_t i) { return manager().set.cheats.at(i); }
    // Serves a manifest offering a pack for the fixture game.
    void ServePack(const std::string &pack, const std::string &extra)
    {
        // The pack file is named after the CRC's hex form. Both the file and a manifest entry
        // pointing at it are served, and extra holds raw JSON fields added to that entry.
        const std::string file = "packs/" + store_test::Hex8(kCheatsUiCrc) + ".cht";
        files["https://store.test/cheats/" + file] = pack;
        files["https://store.test/cheats/manifest.json"] =
            store_test::Manifest({store_test::EntryFor(kCheatsUiCrc, pack, file, extra)});
    }

    std::unique_ptr<cx::App> app;
    std::unique_ptr<ImGuiHarness> ui;
    std::string text;
    // Read by Draw on every frame; the manual-code test narrows it to force wrapping.
    float width = 1000.0f;
    std::vector<std::vector<cx::CheatOp>> batches;
    std::vector<std::string> messages;
    std::map<std::string, std::string> files;
    // Read by the manager's blocked hook on every call.
    bool hardcore = false;
    // Read by the store's downloadsAllowed hook on every call.
    bool downloads = true;
};

TEST_F(CheatsWindow, RowsTogglesAndValueEditors)
{
    Load("Alien vs Predator", kCheatsUiCrc);
    ASSERT_TRUE(manager().setLoaded);
    // The ten entries of the file make seven rows, because the four Ammo parts join into one.
    ASSERT_EQ(manager().set.cheats.size(), 7u);
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Alien vs Predator"));
    EXPECT_TRUE(Shows("crc-0012abcd    0 on"));
    EXPECT_TRUE(Shows("Ammo  (4 parts)"));
    EXPECT_EQ(ui->count("Keep applied"), 7);
    EXPECT_EQ(ui->count("Apply once"), 7);
    // Text fields: Power (17 values) and Health; Lives and Speed are
    // combos; the cheats of several parts or outside main RAM and the
    // broken one have no value.
    EXPECT_EQ(ui->count("Value"), 2);
    // Default appears on the four rows with a value editor: the two combos (Lives, Speed) and the
    // two text fields (Power, Health).
    EXPECT_EQ(ui->count("Default"), 4);
    // Row 6 is Broken, whose code cannot be parsed.
    EXPECT_TRUE(Nth("Keep applied", 6)->disabled()) << "an unsupported cheat's row is disabled";
    EXPECT_FALSE(Nth("Apply once", 4)->disabled());
    // Row 5 is Cart flag, whose address lies outside main RAM.
    EXPECT_TRUE(Nth("Apply once", 5)->disabled()) << "a write outside main RAM cannot be applied once";

    // The checkbox and the label both switch a cheat.
    ClickItem("Keep applied", 0);
    EXPECT_TRUE(manager().isEnabled(Row(0), cheat_test::kSet));
    ASSERT_NE(Nth("Keep applied", 4), nullptr);
    // A point 20 pixels right of the checkbox lands on its label, which must toggle the cheat as
    // well.
    const ImVec2 ammoLabel(Nth("Keep applied", 4)->rect.Max.x + 20.0f, Nth("Keep applied", 4)->rect.GetCenter().y);
    Click(ammoLabel);
    EXPECT_TRUE(manager().isEnabled(Row(4), cheat_test::kSet));
    EXPECT_TRUE(Shows("crc-0012abcd    2 on"));
    // Enabling cheats must have sent at least one batch to the core through the sink.
    ASSERT_FALSE(batches.empty());

    // Tooltips show over the label, over an unsupported cheat's label and
    // the disabled "Apply once" too, and over a text field (their texts are
    // the helpers' above).
    Hover(ammoLabel);
    EXPECT_TRUE(TooltipShown());
    const ImGuiHarness::Item *broken = Nth("Keep applied", 6);
    Hover(ImVec2(broken->rect.Max.x + 20.0f, broken->rect.GetCenter().y));
    EXPECT_TRUE(TooltipShown());
    Hover(Nth("Value", 1)->rect.GetCenter());
    EXPECT_TRUE(TooltipShown());
    Hover(Nth("Apply once", 5)->rect.GetCenter());
    EXPECT_TRUE(TooltipShown());
    // A point far from every item, so the last tooltip has to close.
    Hover(ImVec2(1200.0f, 1000.0f));
    EXPECT_FALSE(TooltipShown());
    // The pointer leaves the window, so the hover does not carry into the combo clicks that
    // follow.
    ui->mouseMove(-100.0f, -100.0f);
    Draw();

    // The choices combo: previewed by the chosen label, its items the
    // choices with the chosen one marked; picking one sets the value.
    EXPECT_TRUE(Shows("Three"));
    const ImGuiHarness::Item *livesDefault = Nth("Default", 0);
    // The combo sits left of the row's Default button, so a point 100 pixels further left opens
    // it.
    Click(ImVec2(livesDefault->rect.Min.x - 100.0f, livesDefault->rect.GetCenter().y));
    ASSERT_NE(ui->find("One"), nullptr) << text;
    ASSERT_NE(ui->find("Five"), nullptr);
    const ImGuiHarness::Item *three = ui->find("Three");
    ASSERT_NE(three, nullptr);
    // ImGui names a combo's popup by the depth of the popup stack, so the first open combo is
    // ##Combo_00.
    ImGuiWindow *popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr);
    // The check mark is found by its colour among the popup's vertices, and its centre must fall
    // within the Three item's height.
    const ImRect mark =
        ImGuiHarness::vertexBounds(*popup->DrawList, 0, ImGui::GetColorU32(ImGuiCol_CheckMark));
    EXPECT_GE(mark.GetCenter().y, three->rect.Min.y);
    EXPECT_LE(mark.GetCenter().y, three->rect.Max.y);
    ClickItem("Five");
    // Picking "Five" stores 5, the number written before that label in the description.
    EXPECT_EQ(manager().valueOf(Row(0), cheat_test::kSet), 5u);

    // The range combo lists 0 to 150 by 10.
    const ImGuiHarness::Item *speedDefault = Nth("Default", 1);
    Click(ImVec2(speedDefault->rect.Min.x - 100.0f, speedDefault->rect.GetCenter().y));
    EXPECT_NE(ui->find("150"), nullptr) << text;
    EXPECT_EQ(ui->find("160"), nullptr);
    // Counts the distinct labels 0, 10, …, 150 that appear, which is 150/10 + 1 = 16; 160 must not
    // be among them.
    int listed = 0;
    for (int v = 0; v <= 150; v += 10)
        listed += ui->count(std::to_string(v)) > 0;
    EXPECT_EQ(listed, 16);
    // A click far outside closes the open combo.
    Click(ImVec2(1200.0f, 1000.0f));

    // A typed value off the range is refused through the manager's message.
    Click(Nth("Value", 1)->rect.GetCenter());
    ImGui::GetIO().AddInputCharactersUTF8("999");
    Draw();
    // Enter is pressed and released over separate frames, so the field sees a full key press and
    // commits.
    ui->key(ImGuiKey_Enter, true);
    Draw();
    ui->key(ImGuiKey_Enter, false);
    Draw();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Value is outside the allowed range or step.");
    // Health keeps 0x10, the value from its code 00001003:10.
    EXPECT_EQ(manager().valueOf(Row(3), cheat_test::kSet), 0x10u);

    // "Default" puts the file's value back.
    ASSERT_TRUE(manager().setValue(Row(3), 0x20, cheat_test::kSet));
    ClickItem("Default", 3);
    EXPECT_EQ(manager().valueOf(Row(3), cheat_test::kSet), 0x10u);

    ClickItem("Turn all off");
    EXPECT_EQ(manager().enabledCount(), 0u);
    EXPECT_TRUE(Shows("crc-0012abcd    0 on"));
}

TEST_F(CheatsWindow, HardcoreAndTheWriteLimit)
{
    Load("Alien vs Predator", kCheatsUiCrc);
    hardcore = true;
    // 300 is more than the 256 writes the line says the core keeps, so the warning must show.
    manager().lastWrites = 300;
    Draw();
    store().pump(manager()); // the index fetch the first frame started has ended
    Draw();
    EXPECT_TRUE(Shows("Disabled in hardcore mode (saved cheats are kept)."));
    EXPECT_TRUE(Shows("300 writes: the core keeps only the first 256."));
    // Every action that would change cheats is disabled while hardcore blocks them.
    for (const char *label : {"Turn all off", "Keep applied", "Add", "Apply once"}) {
        ASSERT_NE(ui->find(label), nullptr) << label;
        EXPECT_TRUE(ui->find(label)->disabled()) << label;
    }
    // The store's buttons stay usable.
    ASSERT_NE(ui->find("Check for updates"), nullptr);
    EXPECT_FALSE(ui->find("Check for updates")->disabled());
}

// The filter is written in capitals, so the Alien set matching it shows that case is ignored,
// while Doom is hidden. The "##all" suffix keeps the same set name apart between the "Matches this
// game" and "All sets" lists.
TEST_F(CheatsWindow, TheSetPickerFiltersAndChooses)
{
    Load("Alien vs Predator", kCheatsUiCrc);
    Draw();
    Draw();
    ImGuiWindow *window = ImGui::FindWindowByName("Cheats");
    ASSERT_NE(window, nullptr);
    ImRect combo;
    // The combo is found by hashing its label in the Cheats window's ID scope, the way ImGui
    // builds the item ID.
    ASSERT_TRUE(ui->rectOf(ImHashStr("Cheat set", 0, window->ID), combo));
    snprintf(cx::cheatsui::g_ui.setFilter, sizeof cx::cheatsui::g_ui.setFilter, "ALIEN");
    Click(combo.GetCenter());
    EXPECT_TRUE(Shows("Matches this game")) << text;
    EXPECT_TRUE(Shows("All sets"));
    EXPECT_NE(ui->find("(no cheat set)"), nullptr);
    EXPECT_NE(ui->find("Alien vs Predator##all"), nullptr);
    EXPECT_EQ(ui->find("Doom##all"), nullptr) << "the filter hides it";
    ClickItem("(no cheat set)");
    // Choosing "(no cheat set)" leaves chosenSet empty.
    EXPECT_TRUE(manager().chosenSet.empty());
    EXPECT_TRUE(Shows("(no cheat set)"));

    cx::cheatsui::g_ui.setFilter[0] = 0;
    Click(combo.GetCenter());
    ClickItem("Doom##all");
    EXPECT_EQ(manager().chosenSet, "Doom");
    // Doom's file has one cheat, so one row is left.
    EXPECT_EQ(ui->count("Keep applied"), 1);
}

TEST_F(CheatsWindow, TheCommunityPackInstallsAndUpdates)
{
    Load("Alien vs Predator", kCheatsUiCrc);
    const std::string pack = store_test::PackText(kCheatsUiCrc, 2);
    // The extra fields feed the summary line, the partial warning and the note count. One note
    // gives "1 setting".
    ServePack(pack, "\"title\":\"AvP pack\",\"cheats\":2,\"writes\":2,\"updated\":\"2024-05-06\",\"partial\":true,"
                    "\"notes\":[{\"setting\":\"Speed\",\"reason\":\"no equivalent\"}]");
    // The first frame tells the store, which fetches the index.
    Draw();
    store().pump(manager());
    Draw();
    EXPECT_TRUE(Shows("AvP pack")) << text;
    EXPECT_TRUE(Shows("2 cheats, 2 writes, updated 2024-05-06"));
    EXPECT_TRUE(Shows("Partial pack: some of the source script's cheats could not be converted."));
    EXPECT_TRUE(Shows("1 setting could not be converted"));
    ASSERT_NE(ui->find("Install"), nullptr) << text;
    EXPECT_FALSE(ui->find("Install")->disabled());
    EXPECT_FALSE(ui->find("Check for updates")->disabled());
    EXPECT_EQ(ui->find("Remove"), nullptr);

    // While the install runs, neither can be pressed.
    std::vector<std::function<void()>> jobs;
    // Store work is held in jobs instead of running, so the install stays in progress while the
    // buttons are checked.
    store().post = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
    ClickItem("Install");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ui->find("Install")->disabled());
    EXPECT_TRUE(ui->find("Check for updates")->disabled());
    // Running the job and then pumping delivers its result to the manager before the next frame.
    jobs[0]();
    store().pump(manager());
    Draw();
    EXPECT_TRUE(Shows("Installed AvP pack.")) << text;
    ASSERT_NE(ui->find("Remove"), nullptr);
    EXPECT_EQ(ui->find("Install"), nullptr);
    EXPECT_EQ(ui->count("Keep applied"), 7 + 2) << "the pack's rows follow the set's";

    // A changed pack offered while downloads are off.
    store().turnedOff = 1;
    ServePack(store_test::PackText(kCheatsUiCrc, 3), "\"title\":\"AvP pack\",\"updated\":\"2025-01-02\"");
    // Store work is no longer captured into jobs.
    store().post = nullptr;
    // Fetches the changed manifest now. The pump then applies the answer, so the next frame offers
    // the update.
    store().checkNow();
    store().pump(manager());
    downloads = false;
    Draw();
    EXPECT_TRUE(Shows("Update available (pack changed 2025-01-02). (downloads are off)")) << text;
    EXPECT_TRUE(Shows("1 cheat changed in the update and was turned off."));
    const ImGuiHarness::Item *update = ui->find("Update");
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->disabled());
    Hover(update->rect.GetCenter());
    EXPECT_TRUE(TooltipShown()) << "also over the disabled button";
    ui->mouseMove(-100.0f, -100.0f);

    // Removing the pack deletes its file and takes the Remove button away.
    ClickItem("Remove");
    EXPECT_EQ(ui->find("Remove"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(store().chtPath(kCheatsUiCrc)));
}

TEST_F(CheatsWindow, ContentWithoutACartridgeCrcHasNoPacks)
{
    // A CRC of 0 marks content with no cartridge CRC, so the store section shows only its note.
    Load("Homebrew", 0);
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Community packs cover cartridges only.")) << text;
    EXPECT_EQ(ui->find("Check for updates"), nullptr);
    EXPECT_EQ(ui->find("Install"), nullptr);
}

TEST_F(CheatsWindow, ManualCodesAndTheirEntryRow)
{
    Load("Alien vs Predator", kCheatsUiCrc);
    Draw();
    Draw();
    // A refused code keeps both fields and shows why.
    snprintf(cx::cheatsui::g_ui.nameBuf, sizeof cx::cheatsui::g_ui.nameBuf, "Bad");
    snprintf(cx::cheatsui::g_ui.codeBuf, sizeof cx::cheatsui::g_ui.codeBuf, "zz");
    Draw();
    ClickItem("Add");
    EXPECT_TRUE(manager().users.empty());
    ASSERT_FALSE(cx::cheatsui::g_ui.addError.empty());
    EXPECT_TRUE(Shows(cx::cheatsui::g_ui.addError));
    EXPECT_STREQ(cx::cheatsui::g_ui.codeBuf, "zz");
    EXPECT_STREQ(cx::cheatsui::g_ui.nameBuf, "Bad");
    EXPECT_TRUE(Shows("Hex ADDRESS:VALUE; 2, 4 or 8 value digits write a byte, word or long."));

    // A wide window keeps "Add" beside the code field.
    const ImGuiHarness::Item *code = ui->find("##ucode");
    const ImGuiHarness::Item *add = ui->find("Add");
    ASSERT_NE(code, nullptr);
    // Equal top edges mean Add stayed on the code field's line.
    EXPECT_FLOAT_EQ(add->rect.Min.y, code->rect.Min.y);

    snprintf(cx::cheatsui::g_ui.nameBuf, sizeof cx::cheatsui::g_ui.nameBuf, "Flag");
    snprintf(cx::cheatsui::g_ui.codeBuf, sizeof cx::cheatsui::g_ui.codeBuf, "00F00000:01");
    Draw();
    ClickItem("Add");
    ASSERT_EQ(manager().users.size(), 1u);
    // After a code is accepted, the code field is emptied and the error is cleared.
    EXPECT_EQ(cx::cheatsui::g_ui.codeBuf[0], 0);
    EXPECT_TRUE(cx::cheatsui::g_ui.addError.empty());
    EXPECT_TRUE(Shows("Flag  00F00000:01"));
    // Outside main RAM: switchable, not writable once.
    EXPECT_FALSE(ui->find("##on")->disabled());
    // The new user code is the eighth row, after the set's seven, and its write outside main RAM
    // cannot be applied once.
    EXPECT_TRUE(Nth("Apply once", 7)->disabled());
    const bool wasOn = manager().users[0].on;
    ClickItem("##on");
    EXPECT_NE(manager().users[0].on, wasOn);
    // The lower-case "remove" is the button of a user code, not the store's "Remove".
    ClickItem("remove");
    EXPECT_TRUE(manager().users.empty());

    // A narrow window puts "Add" on a line of its own.
    width = 330.0f;
    Draw();
    Draw();
    code = ui->find("##ucode");
    add = ui->find("Add");
    ASSERT_NE(add, nullptr);
    EXPECT_GT(add->rect.Min.y, code->rect.Max.y);
}

TEST_F(CheatsWindow, WithoutAGameOnlyTheNoteAndTheLibrary)
{
    // The setting is written before the window first opens, because the folder field is read from
    // it only once.
    app->config.set("cheats.dir", Path("extra"));
    app->cheatsOpen = false;
    app->openStartWindow("cheats");
    EXPECT_TRUE(app->cheatsOpen) << "--show-window cheats opens it";
    Draw();
    Draw();
    EXPECT_TRUE(Shows("Cheats are kept per game. Load a cartridge or disc to use them.")) << text;
    EXPECT_EQ(ui->find("Keep applied"), nullptr);
    EXPECT_EQ(ui->find("Add"), nullptr);
    ClickItem("Cheat library");
    EXPECT_TRUE(Shows("2 cheat files found in:")) << text;
    EXPECT_TRUE(Shows(Path("lib")));
    EXPECT_STREQ(cx::cheatsui::g_ui.folderBuf, Path("extra").c_str()) << "read from the settings once";
    EXPECT_TRUE(Shows("Database: libretro-database, CC BY-SA 4.0."));

    // "Use folder" stores the field and lists it.
    snprintf(cx::cheatsui::g_ui.folderBuf, sizeof cx::cheatsui::g_ui.folderBuf, "%s", Path("lib").c_str());
    ClickItem("Use folder");
    EXPECT_EQ(app->config.get("cheats.dir"), Path("lib"));
    EXPECT_NE(std::find(manager().libraryDirs.begin(), manager().libraryDirs.end(), Path("lib")),
              manager().libraryDirs.end());

    // "Open cheats folder" makes the folder and hands its encoded address
    // on; a refusal becomes a notice.
    PlatformMock mock;
    ClickItem("Open cheats folder");
    const std::string folder = app->paths.dataDir + "cheats/";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(mock.urls.size(), 1u);
    EXPECT_EQ(mock.urls[0], cx::platform::os::folderUrl(folder));
    // The space and the '#' of the data folder name show up percent-encoded.
    EXPECT_NE(mock.urls[0].find("da%20ta%231/cheats/"), std::string::npos) << mock.urls[0];
    mock.openUrlAnswer = false;
    ClickItem("Open cheats folder");
    ASSERT_FALSE(app->notices.empty());
    EXPECT_EQ(app->notices.back().text.rfind("Could not open the cheats folder: ", 0), 0u)
        << app->notices.back().text;
    // A refused open leaves a notice of kind 3 whose text starts with the fixed prefix.
    EXPECT_EQ(app->notices.back().kind, 3);
}

// Telling the store is seen through store().config being set. The test resets it to null so it can
// see whether the next frame tells the store again.
TEST_F(CheatsWindow, TheStoreIsToldWhenTheWindowShowsAGame)
{
    Load("Alien vs Predator", kCheatsUiCrc);
    Draw();
    EXPECT_EQ(store().config, &app->config) << "the first frame with a game";
    store().config = nullptr;
    Draw();
    EXPECT_EQ(store().config, nullptr) << "not again while it stays open";
    app->cheatsOpen = false;
    Draw();
    app->cheatsOpen = true;
    Draw();
    EXPECT_EQ(store().config, &app->config) << "again after a frame without the window";
    store().config = nullptr;
    Load("Doom", 0x0badf00d);
    Draw();
    EXPECT_EQ(store().config, &app->config) << "again for another game";
    // The store now holds the new game's CRC.
    EXPECT_EQ(store().gameCrc, 0x0badf00du);
}

}  // namespace
