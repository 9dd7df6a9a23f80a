// The game tile and the state shot drawn in a Dear ImGui context without a
// renderer over a headless App: what the tile draws for each kind of art,
// entry and favourite state (read back from the draw list by colour), the
// clicks on the tile and its star, the right-click menu and its actions, the
// gamepad-opened menu, and the cover drop targets.
#include "tests/frontend/library/library_ui_fixture.h"

#include "desktop/theme.h"
#include "host/paths.h"
#include "tests/frontend/desktop/platform_mock.h"
#include "tests/support/imgui_harness.h"

#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr float kCellW = 120.0f;
constexpr float kCellCover = 144.0f;
constexpr float kCellCaption = 48.0f;

// Where and how a test tile is drawn.
struct CellArgs {
    ImVec2 pos{100.0f, 100.0f};
    bool noDropTarget = false;
    int64_t lastPlayed = 0;
    bool focused = false;
};

class LibraryUiCell : public LibraryUiTest
{
protected:
    void SetUp() override
    {
        LibraryUiTest::SetUp();
        FreshUi();
        library().entries = {LibraryUiEntry("/g/Ball.j64", "Ball"), LibraryUiEntry("/g/Saga.cue", "Saga", cx::lib::Cd, 1)};
        ++library().entriesVersion;
    }
    void TearDown() override
    {
        ui.reset();
        LibraryUiTest::TearDown();
    }

    const cx::lib::Entry &Ball() { return library().entries[0]; }

    // A new Dear ImGui context: no popup open, the pointer away.
    void FreshUi()
    {
        ui.reset();
        ui = std::make_unique<ImGuiHarness>();
        ui->mouseMove(-100.0f, -100.0f);
    }

    // One frame with the tile drawn, as the grid draws it: the drop targets
    // emptied and stamped with the frame first. canvas holds what it drew
    // until the next frame.
    void Draw(const cx::lib::Entry &entry, const CellArgs &args = CellArgs())
    {
        ui->frameInWindow([&](ImDrawList *list) {
            library().tiles.clear();
            library().tilesFrame = ImGui::GetFrameCount();
            ImGui::SetCursorScreenPos(args.pos);
            cx::drawCell(*app, library(), entry, kCellW, kCellCover, kCellCaption, args.noDropTarget,
                         args.lastPlayed, args.focused);
            canvas = list;
            fontSize = ImGui::GetFontSize();
        });
    }
    void Click(ImVec2 at, const cx::lib::Entry &entry)
    {
        ui->clickAt(at, [&] { Draw(entry); });
    }
    // A right click on the tile; the menu is drawn in the last frame.
    void OpenMenu(const cx::lib::Entry &entry)
    {
        ui->mouseMove(130.0f, 130.0f);
        Draw(entry);
        ui->mouseButton(1, true);
        Draw(entry);
        ui->mouseButton(1, false);
        Draw(entry);
        Draw(entry);
    }
    void ClickMenuItem(const std::string &label, const cx::lib::Entry &entry)
    {
        const ImGuiHarness::Item *item = ui->find(label);
        ASSERT_NE(item, nullptr) << label;
        Click(item->rect.GetCenter(), entry);
    }

    // The art the service answers for the entry.
    void StageArt(const cx::lib::Entry &entry, int32_t state, unsigned texture = 0, int32_t w = 0, int32_t h = 0)
    {
        cx::LibraryService::Slot slot;
        slot.state = state;
        slot.texture = texture;
        slot.width = w;
        slot.height = h;
        std::lock_guard<std::mutex> lock(library().mutex);
        library().slots[cx::lib::coverKey(entry)] = slot;
    }

    // A draw command of the canvas uses that texture.
    bool UsesTexture(unsigned texture) const
    {
        for (const ImDrawCmd &cmd : canvas->CmdBuffer)
            if (!cmd.TexRef._TexData && cmd.TexRef._TexID == (ImTextureID)texture)
                return true;
        return false;
    }
    int Count(cx::theme::Color colour) const { return ImGuiHarness::vertexCount(*canvas, 0, colour); }
    ImRect Bounds(cx::theme::Color colour) const { return ImGuiHarness::vertexBounds(*canvas, 0, colour); }

    static ImU32 PlaceholderColour(const std::string &title)
    {
        const cx::theme::Palette &pal = cx::theme::pal();
        float r, g, b;
        ImGui::ColorConvertHSVtoRGB(cx::placeholderHue(title), pal.coverSaturation, pal.coverValue, r, g, b);
        return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, 1.0f));
    }

    std::unique_ptr<ImGuiHarness> ui;
    ImDrawList *canvas = nullptr;
    float fontSize = 0.0f;
};

TEST_F(LibraryUiCell, ArtThatIsNotReadyDrawsThePlaceholderNeverATexture)
{
    const ImU32 placeholder = PlaceholderColour("Ball");
    for (int32_t state : {0, 1, 3}) {
        // A texture that is not ready, or a ready one without a size, is
        // not drawn either.
        StageArt(Ball(), state, 7, 200, 100);
        Draw(Ball());
        EXPECT_GT(Count(placeholder), 0) << state;
        EXPECT_FALSE(UsesTexture(7)) << state;
        // A cartridge without a cover has its badge.
        EXPECT_GT(Count(cx::theme::pal().badgeBg), 0) << state;
    }
    StageArt(Ball(), 2, 7, 0, 100);
    Draw(Ball());
    EXPECT_GT(Count(placeholder), 0);
    EXPECT_FALSE(UsesTexture(7));
    StageArt(Ball(), 2, 7, 10, 10);
    Draw(Ball());
    EXPECT_TRUE(UsesTexture(7));
}

TEST_F(LibraryUiCell, AReadyCoverIsFittedIntoTheCoverAreaLessFourPixels)
{
    const struct {
        int32_t w, h;
        ImRect want;
    } cases[] = {
        // 116 x 140 inside the 120 x 144 cover at (100, 100).
        {232, 116, ImRect(102.0f, 143.0f, 218.0f, 201.0f)},  // wide: spans the width
        {70, 280, ImRect(142.5f, 102.0f, 177.5f, 242.0f)},   // tall: spans the height
    };
    for (const auto &c : cases) {
        StageArt(Ball(), 2, 9, c.w, c.h);
        Draw(Ball());
        // The picture is the only white drawing of a verified cartridge with
        // a cover and no pointer over it: no badge, marker or star.
        const ImRect got = Bounds(IM_COL32_WHITE);
        EXPECT_NEAR(got.Min.x, c.want.Min.x, 0.01f) << c.w;
        EXPECT_NEAR(got.Min.y, c.want.Min.y, 0.01f) << c.w;
        EXPECT_NEAR(got.Max.x, c.want.Max.x, 0.01f) << c.w;
        EXPECT_NEAR(got.Max.y, c.want.Max.y, 0.01f) << c.w;
        EXPECT_EQ(Count(PlaceholderColour("Ball")), 0);
        EXPECT_TRUE(UsesTexture(9));
        EXPECT_EQ(Count(cx::theme::pal().badgeBg), 0) << "a cartridge with a cover has no badge";
    }
}

TEST_F(LibraryUiCell, BadgesMarkersAndStarsFollowKindMatchAndFavourite)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    cx::lib::Entry disc = library().entries[1];
    StageArt(disc, 2, 9, 100, 100);
    Draw(disc);
    EXPECT_GT(Count(pal.badgeBg), 0) << "a disc always has its badge";
    EXPECT_EQ(Count(pal.tagBg), 0) << "verified";
    EXPECT_EQ(Count(pal.starBg), 0) << "not a favourite, not hovered";

    for (int match : {0, 1}) {
        disc.match = match;
        Draw(disc);
        EXPECT_GT(Count(pal.tagBg), 0) << match;
    }

    // Hovered: the empty star over its backdrop.
    ui->mouseMove(130.0f, 130.0f);
    Draw(disc);
    EXPECT_GT(Count(pal.starBg), 0);
    EXPECT_GT(Count(pal.starEmpty), 0);
    EXPECT_EQ(Count(pal.starFill), 0);

    // A favourite always shows the filled star.
    library().setFavorite(disc, true);
    ui->mouseMove(-100.0f, -100.0f);
    Draw(disc);
    EXPECT_GT(Count(pal.starFill), 0);
    EXPECT_GT(Count(pal.starEdge), 0);
}

TEST_F(LibraryUiCell, TheStarTogglesTheFavouriteAndTheRestOfTheTileLaunches)
{
    Draw(Ball());
    const float r = std::max(8.0f, 0.75f * fontSize);
    const ImVec2 star(220.0f - r - 4.0f, 244.0f - r - 4.0f);
    Click(star, Ball());
    EXPECT_TRUE(library().isFavorite(Ball()));
    EXPECT_TRUE(TakeLaunches().empty()) << "the star never starts the game";
    // Dear ImGui floors the pointer's position: the points are whole pixels.
    Click(ImVec2(std::floor(star.x - r - 2.5f), star.y), Ball());
    EXPECT_TRUE(library().isFavorite(Ball())) << "just outside the hot square";
    EXPECT_EQ(TakeLaunches(), Launches{"game /g/Ball.j64 pad=0"});
    Click(ImVec2(std::floor(star.x + r + 2.0f), std::ceil(star.y - r - 2.0f)), Ball());
    EXPECT_FALSE(library().isFavorite(Ball())) << "the hot square's corner";
    Click(ImVec2(160.0f, 270.0f), Ball());
    EXPECT_EQ(TakeLaunches(), Launches{"game /g/Ball.j64 pad=0"}) << "the caption launches too";
}

TEST_F(LibraryUiCell, TheRightClickMenuOffersWhatAppliesToTheEntry)
{
    OpenMenu(Ball());
    for (const char *label : {"Play", "Load state", "Add to Favorites", "Set cover image...", "Remove cover image",
                              "Show in file manager", "Copy path"})
        EXPECT_NE(ui->find(label), nullptr) << label;
    EXPECT_TRUE(ui->find("Load state")->disabled()) << "no states";
    EXPECT_TRUE(ui->find("Remove cover image")->disabled()) << "no custom cover";
    EXPECT_EQ(ui->find("Remove from Recently Played"), nullptr);
    EXPECT_EQ(ui->find("Remove from Favorites"), nullptr);

    ASSERT_TRUE(library().store.recordPlay(cx::lib::userItemFor(Ball(), 100)));
    library().setFavorite(Ball(), true);
    const std::string cover = cx::lib::customCoverPath(library().dataDir, cx::lib::coverKey(Ball()));
    std::filesystem::create_directories(std::filesystem::path(cover).parent_path());
    ASSERT_TRUE(cx::writeFileAtomic(cover, "png", 3));
    Draw(Ball());
    ASSERT_NE(ui->find("Remove from Recently Played"), nullptr);
    EXPECT_NE(ui->find("Remove from Favorites"), nullptr);
    EXPECT_EQ(ui->find("Add to Favorites"), nullptr);
    EXPECT_FALSE(ui->find("Remove cover image")->disabled());

    ClickMenuItem("Remove from Recently Played", Ball());
    EXPECT_FALSE(library().isRecent(Ball()));
    OpenMenu(Ball());
    ClickMenuItem("Remove from Favorites", Ball());
    EXPECT_FALSE(library().isFavorite(Ball()));
    EXPECT_TRUE(TakeLaunches().empty());
    OpenMenu(Ball());
    ClickMenuItem("Play", Ball());
    EXPECT_EQ(TakeLaunches(), Launches{"game /g/Ball.j64 pad=0"});
    EXPECT_FALSE(GuardArmed()) << "a mouse choice arms nothing";
}

TEST_F(LibraryUiCell, CopyPathAndShowInFileManagerActOnThePath)
{
    PlatformMock platform;
    platform.revealAnswer = true;
    OpenMenu(Ball());
    ClickMenuItem("Copy path", Ball());
    EXPECT_STREQ(ImGui::GetClipboardText(), "/g/Ball.j64");
    OpenMenu(Ball());
    ClickMenuItem("Show in file manager", Ball());
    EXPECT_EQ(platform.reveals, std::vector<std::string>{"/g/Ball.j64"});

    // A path without a folder part shows nothing and says nothing.
    const cx::lib::Entry bare = LibraryUiEntry("Loose.j64", "Loose");
    OpenMenu(bare);
    testing::internal::CaptureStderr();
    ClickMenuItem("Show in file manager", bare);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(platform.reveals.size(), 1u);
    EXPECT_TRUE(platform.urls.empty());
}

TEST_F(LibraryUiCell, LoadStateListsTheFirstTenStatesAndStartsTheChosenOne)
{
    cx::lib::StateGame game;
    game.base = "Ball";
    for (int slot = 0; slot < 12; ++slot) {
        cx::lib::StateInfo state;
        state.slot = slot;
        state.path = Path("Ball.slot" + std::to_string(slot) + ".state");
        game.states.push_back(state);
    }
    // statesDir stays empty: the service never lists the folder again.
    library().stateListing = {game};
    // Row `n` of the submenu, clicked as a user would: the menu opens, the
    // pointer rests on "Load state" until its submenu opens, then the row.
    auto clickRow = [&](int n) {
        FreshUi();
        OpenMenu(Ball());
        const ImGuiHarness::Item *menu = ui->find("Load state");
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(menu->disabled());
        ui->mouseMove(menu->rect.GetCenter().x, menu->rect.GetCenter().y);
        // A submenu of a popup opens after the pointer rests on it a moment.
        for (int i = 0; i < 60 && ui->count("##state") == 0; ++i)
            Draw(Ball());
        // Its first frame measures it; the rows are laid out in the next ones.
        Draw(Ball());
        Draw(Ball());
        EXPECT_EQ(ui->count("##state"), 10);
        std::vector<ImGuiHarness::Item> rows;
        for (const ImGuiHarness::Item &item : ui->items)
            if (item.label == "##state")
                rows.push_back(item);
        ASSERT_GT(rows.size(), (size_t)n);
        const ImVec2 at = rows[(size_t)n].rect.GetCenter();
        ui->mouseMove(at.x, at.y);
        Draw(Ball());
        Click(at, Ball());
    };
    clickRow(0);
    EXPECT_EQ(TakeLaunches(), Launches{"state /g/Ball.j64 slot=0"});
    // A later row starts its own state, not the first one.
    clickRow(3);
    EXPECT_EQ(TakeLaunches(), Launches{"state /g/Ball.j64 slot=3"});
}

TEST_F(LibraryUiCell, APadMenuRequestOpensTheMenuBelowOrAboveItsFocusedTile)
{
    ShowPad(true);
    const struct {
        float y;
        bool below;
    } cases[] = {{100.0f, true}, {500.0f, false}};
    for (const auto &c : cases) {
        ResetView();
        FreshUi();
        app->deskPad.popup = false;
        CellArgs args;
        args.pos = ImVec2(100.0f, c.y);
        args.focused = true;
        cx::g_tileCmd = {true, "/g/Ball.j64", 0, ImGui::GetFrameCount() + 1};
        for (int i = 0; i < 3; ++i)
            Draw(Ball(), args);
        EXPECT_FALSE(cx::g_tileCmd.pending) << c.y;
        EXPECT_TRUE(app->deskPad.popup) << c.y;
        ASSERT_NE(ui->find("Play"), nullptr) << c.y;
        ImGuiContext &g = *ImGui::GetCurrentContext();
        ASSERT_EQ(g.OpenPopupStack.Size, 1) << c.y;
        const ImGuiWindow *popup = g.OpenPopupStack[0].Window;
        ASSERT_NE(popup, nullptr);
        EXPECT_FLOAT_EQ(popup->Pos.x, 100.0f);
        if (c.below)
            EXPECT_FLOAT_EQ(popup->Pos.y, c.y + kCellCover + kCellCaption);
        else
            EXPECT_FLOAT_EQ(popup->Pos.y + popup->Size.y, c.y);
    }
    // A pad-opened Play keeps the button from the game.
    ClickMenuItem("Play", Ball());
    EXPECT_EQ(TakeLaunches(), Launches{"game /g/Ball.j64 pad=1"});
    EXPECT_TRUE(GuardArmed());
}

TEST_F(LibraryUiCell, APadMenuRequestOpensOnlyOnItsFocusedTileWithinEightFrames)
{
    ShowPad(true);
    const struct {
        const char *what;
        const char *key;
        bool focused;
        int age;
        bool opens, consumed;
    } cases[] = {
        {"eight frames old", "/g/Ball.j64", true, 8, true, true},
        {"nine frames old", "/g/Ball.j64", true, 9, false, true},
        {"another tile's", "/g/Saga.cue", true, 0, false, false},
        {"tile not focused", "/g/Ball.j64", false, 0, false, false},
    };
    for (const auto &c : cases) {
        FreshUi();
        app->deskPad.popup = false;
        ResetView();
        cx::g_tileCmd = {true, c.key, 0, ImGui::GetFrameCount() + 1 - c.age};
        CellArgs args;
        args.focused = c.focused;
        Draw(Ball(), args);
        EXPECT_EQ(app->deskPad.popup, c.opens) << c.what;
        EXPECT_EQ(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup), c.opens) << c.what;
        EXPECT_EQ(cx::g_tileCmd.pending, !c.consumed) << c.what;
    }
}

TEST_F(LibraryUiCell, GridTilesAreDropTargetsClippedToTheWindowStripTilesAreNot)
{
    CellArgs grid;
    grid.pos = ImVec2(300.0f, 620.0f); // its lower part is below the 720-pixel display
    Draw(Ball(), grid);
    ASSERT_EQ(library().tiles.size(), 1u);
    const cx::LibraryService::CoverTile &tile = library().tiles[0];
    EXPECT_FLOAT_EQ(tile.left, 300.0f);
    EXPECT_FLOAT_EQ(tile.top, 620.0f);
    EXPECT_FLOAT_EQ(tile.right, 420.0f);
    EXPECT_FLOAT_EQ(tile.bottom, 720.0f);
    EXPECT_EQ(tile.coverKey, cx::lib::coverKey(Ball()));
    EXPECT_EQ(tile.title, "Ball");
    const cx::LibraryService::CoverTile *found = library().tileAt(360.0f, 670.0f, ImGui::GetFrameCount());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->coverKey, tile.coverKey);
    EXPECT_EQ(library().tileAt(360.0f, 600.0f, ImGui::GetFrameCount()), nullptr);

    grid.pos = ImVec2(300.0f, 800.0f);
    Draw(Ball(), grid);
    EXPECT_TRUE(library().tiles.empty()) << "not visible";

    CellArgs strip;
    strip.noDropTarget = true;
    Draw(Ball(), strip);
    EXPECT_TRUE(library().tiles.empty());
}

// ---- State shots --------------------------------------------------------------

class LibraryUiShot : public LibraryUiCell
{
protected:
    void DrawShot(const cx::lib::StateInfo &state, bool hovered = false)
    {
        ui->frameInWindow([&](ImDrawList *list) {
            cx::drawStateShot(list, library(), state, ImVec2(40.0f, 60.0f), ImVec2(160.0f, 120.0f), hovered, false);
            canvas = list;
        });
    }
    // The muted text's box, centred in the shot, and its width.
    float TextWidth()
    {
        const ImRect text = Bounds(cx::theme::pal().muted);
        const float line = ImGui::GetFontSize();
        EXPECT_NEAR(text.GetCenter().x, 120.0f, 2.0f);
        EXPECT_GE(text.Min.y, 120.0f - 0.5f * line - 1.0f);
        EXPECT_LE(text.Max.y, 120.0f + 0.5f * line + 1.0f);
        return text.GetWidth();
    }
};

TEST_F(LibraryUiShot, AShotTellsWhenItHasNoPictureOrIsStillLoading)
{
    library().uploadTexture = [](const void *, int, int) { return 5u; };
    cx::lib::StateInfo none;
    none.path = Path("a.state");
    DrawShot(none);
    const float noScreenshot = TextWidth();
    EXPECT_NEAR(noScreenshot, ImGui::CalcTextSize("no screenshot").x, 3.0f);

    cx::lib::StateInfo later = none;
    later.thumb = Path("a.png");
    library().thumbLoads = 2; // this frame's loads are used up
    DrawShot(later);
    const float dots = TextWidth();
    EXPECT_GT(dots, 0.0f);
    EXPECT_LT(dots, ImGui::CalcTextSize("...").x + 1.0f) << "three dots, not the longer text";
    EXPECT_EQ(Count(IM_COL32_WHITE), 0);
}

TEST_F(LibraryUiShot, AReadyPictureFillsTheShotWithNoMarginCentred)
{
    library().uploadTexture = [](const void *, int, int) { return 5u; };
    cx::lib::StateInfo state;
    state.path = Path("a.state");
    state.thumb = Path("a.png");
    state.timeNs = 42;
    cx::LibraryService::ThumbSlot slot;
    slot.state = 2;
    slot.texture = 5;
    slot.width = 400;
    slot.height = 100;
    slot.stamp = 42;
    library().stateThumbs[state.path] = slot;
    DrawShot(state, true);
    const ImRect picture = Bounds(IM_COL32_WHITE);
    EXPECT_FLOAT_EQ(picture.Min.x, 40.0f);
    EXPECT_FLOAT_EQ(picture.Max.x, 200.0f);
    EXPECT_FLOAT_EQ(picture.Min.y, 100.0f);
    EXPECT_FLOAT_EQ(picture.Max.y, 140.0f);
    EXPECT_EQ(Count(cx::theme::pal().muted), 0);
    EXPECT_GT(Count(cx::theme::pal().accent), 0) << "hovered outline";
    EXPECT_GT(Count(cx::theme::pal().cardHover), 0);
}

}  // namespace
