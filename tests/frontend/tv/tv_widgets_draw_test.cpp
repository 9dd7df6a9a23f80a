// The TV kit's shapes, hint bar, banner, rows and tiles: where their texts
// land (through the probes) and which shapes they add in which palette
// colours (through the draw list's vertices).
#include "desktop/ui.h"
#include "tests/frontend/tv/tv_kit_fixture.h"

using cx::tv::widgets::Hint;
using cx::tv::widgets::RowArgs;
using cx::tv::widgets::TextAt;
using cx::tv::widgets::TileArgs;

namespace {

// Vertices of filled shapes sit half a pixel inside their edge (the other
// half is the anti-aliased fringe), and arcs are approximated.
constexpr float kTvEdge = 1.0f;

// Compares each corner of a shape's bounding box to within kTvEdge, because filled shapes are
// inset and arcs are approximated.
void expectTvRect(const ImRect &got, ImVec2 min, ImVec2 max, const char *what)
{
    EXPECT_NEAR(got.Min.x, min.x, kTvEdge) << what;
    EXPECT_NEAR(got.Min.y, min.y, kTvEdge) << what;
    EXPECT_NEAR(got.Max.x, max.x, kTvEdge) << what;
    EXPECT_NEAR(got.Max.y, max.y, kTvEdge) << what;
}

// Black at alpha 40 is the full-strength shadow colour that the tests match vertex by vertex. At
// focus 0.5 the shadow shows up as alpha 20 instead.
const ImU32 kTvShadow = IM_COL32(0, 0, 0, 40);

// The colour with its own alpha replaced.
ImU32 tvAlpha(ImU32 colour, int alpha)
{
    // Keeps the low three bytes of the colour and puts the new alpha in the top byte. For example,
    // alpha 245 over pal.background gives the panel's fill.
    return (colour & 0x00FFFFFFu) | (ImU32)alpha << 24;
}

}  // namespace

TEST_F(TvKitTest, ScrimPanelAndArrowFillTheirShapesInTheirColours)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    // At 0.5 the scrim draws black at alpha 127. Four vertices mean a single plain rectangle with
    // no rounded corners.
    Frame([&](ImDrawList *list) { cx::tv::widgets::scrim(list, ImVec2(0, 0), ImVec2(1920, 1080), 0.5f); });
    EXPECT_EQ(Vertices(IM_COL32(0, 0, 0, 127)), 4);
    expectTvRect(Bounds(IM_COL32(0, 0, 0, 127)), ImVec2(0, 0), ImVec2(1920, 1080), "scrim");
    // An alpha above 1 is clamped to fully opaque.
    Frame([&](ImDrawList *list) { cx::tv::widgets::scrim(list, ImVec2(0, 0), ImVec2(10, 10), 3.0f); });
    EXPECT_EQ(Vertices(IM_COL32(0, 0, 0, 255)), 4); // held to opaque

    // panel takes a position and a size, so 600 x 400 from (200, 100) ends at (800, 500).
    Frame([&](ImDrawList *list) { cx::tv::widgets::panel(list, m, ImVec2(200, 100), ImVec2(600, 400)); });
    EXPECT_GT(Vertices(tvAlpha(pal.background, 245)), 0); // 255 x 0.96, rounded
    expectTvRect(Bounds(tvAlpha(pal.background, 245)), ImVec2(200, 100), ImVec2(800, 500), "panel");

    for (bool up : {true, false}) {
        Frame([&](ImDrawList *list) { cx::tv::widgets::moreArrow(list, m, ImVec2(500, 300), up); });
        const ImRect box = Bounds(pal.muted);
        // Both arrows sit in a 28 x 19.6 box centred on the given point (500, 300).
        expectTvRect(box, ImVec2(486, 290.2f), ImVec2(514, 309.8f), up ? "up arrow" : "down arrow");
        // The apex is the vertex at the centre line.
        const float apexY = up ? box.Min.y : box.Max.y;
        bool apexCentred = false;
        // Scans only the vertices added from firstVertex on, so shapes from earlier frames do not
        // count.
        for (int i = firstVertex; i < drawn->VtxBuffer.Size; ++i) {
            const ImDrawVert &v = drawn->VtxBuffer[i];
            // The loop assigns instead of combining, so the last muted vertex on the apex row
            // decides the result.
            if (v.col == pal.muted && v.pos.y == apexY)
                apexCentred = std::fabs(v.pos.x - 500.0f) < kTvEdge;
        }
        EXPECT_TRUE(apexCentred) << up;
    }
}

TEST_F(TvKitTest, DropUnboundKeepsTheHintsWithAButtonInOrder)
{
    // An empty glyph means the hint has no bound button.
    std::vector<Hint> hints = {{"A", "Select"}, {"", "Search"}, {"Y", "Favourite"}, {"", "Sort"}};
    cx::tv::widgets::dropUnbound(hints);
    // Hints without a glyph are removed, and the rest keep their order.
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[0].label, "Select");
    EXPECT_EQ(hints[1].label, "Favourite");
}

TEST_F(TvKitTest, HintBarDrawsPillsAndLabelsLeftToRight)
{
    const std::vector<Hint> hints = {{"A", "Select"}, {"B", "Back"}, {"", "Menu"}};
    Frame([&](ImDrawList *list) { cx::tv::widgets::hintBar(list, m, ImVec2(96, 1000), 1700.0f, hints); });
    // Each hint adds its glyph and then its label. A hint without a glyph adds only its label and
    // gets no pill.
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "Select", "B", "Back", "Menu"}));
    const float f = m.small;
    Frame([&](ImDrawList *list) {
        cx::tv::widgets::hintBar(list, m, ImVec2(96, 1000), 1700.0f, hints);
        // A pill is the wider of 1.6 x the font size and the glyph width plus 24. The label starts
        // 8 pixels after the pill.
        const float pillA = std::max(1.6f * f, cx::tv::widgets::textWidth(f, "A") + 24.0f);
        const TextAt *select = Placed("Select");
        ASSERT_NE(select, nullptr);
        EXPECT_FLOAT_EQ(select->pos.x, 96.0f + pillA + 8.0f);
        EXPECT_FLOAT_EQ(select->pos.y, 1004.0f);
        EXPECT_EQ(select->size, f);
        const TextAt *glyph = Placed("A");
        ASSERT_NE(glyph, nullptr);
        // The glyph is centred horizontally inside its pill.
        EXPECT_FLOAT_EQ(glyph->pos.x, 96.0f + (pillA - cx::tv::widgets::textWidth(f, "A")) * 0.5f);
        const TextAt *menu = Placed("Menu");
        ASSERT_NE(menu, nullptr);
        const float pillB = std::max(1.6f * f, cx::tv::widgets::textWidth(f, "B") + 24.0f);
        // A 40-pixel gap follows each hint. Menu has no glyph, so it starts right after the gap
        // that follows Back.
        EXPECT_FLOAT_EQ(menu->pos.x, select->pos.x + cx::tv::widgets::textWidth(f, "Select") + 40.0f + pillB + 8.0f +
                                         cx::tv::widgets::textWidth(f, "Back") + 40.0f);
    });
    // Two pills in the text colour, their glyphs in the background colour.
    EXPECT_GT(Vertices(cx::theme::pal().text), 0);
    EXPECT_GT(Vertices(cx::theme::pal().background), 0);
    // An explicit font size replaces the small size.
    Frame([&](ImDrawList *list) { cx::tv::widgets::hintBar(list, m, ImVec2(0, 0), 1700.0f, hints, 40.0f); });
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0].size, 40.0f);
}

TEST_F(TvKitTest, ANarrowHintBarKeepsRoomForTheLastHint)
{
    const std::vector<Hint> hints = {{"A", "Play"}, {"X", "Details"}, {"B", "Back"}};
    float widths[3] = {};
    Frame([&](ImDrawList *) {
        for (int i = 0; i < 3; ++i) {
            const Hint &h = hints[(size_t)i];
            const float pill = std::max(1.6f * m.small, cx::tv::widgets::textWidth(m.small, h.glyph) + 24.0f);
            // The width of each hint is its label plus its pill plus the 8-pixel gap between them,
            // measured inside a frame like the other textWidth calls.
            widths[i] = cx::tv::widgets::textWidth(m.small, h.label) + pill + 8.0f;
        }
    });
    const struct {
        float width;
        std::vector<std::string> want;
    } cases[] = {
        // All three.
        {widths[0] + widths[1] + widths[2] + 80.0f, {"A", "Play", "X", "Details", "B", "Back"}},
        // The second would take the last one's room: skipped, the last drawn.
        {widths[0] + 40.0f + widths[2] + 40.0f + widths[1] - 1.0f, {"A", "Play", "B", "Back"}},
        // Only the last fits by itself.
        {widths[2] + 1.0f, {"B", "Back"}},
        // Not even the last.
        {widths[2] - 1.0f, {}},
    };
    for (const auto &c : cases) {
        Frame([&](ImDrawList *list) { cx::tv::widgets::hintBar(list, m, ImVec2(50, 900), c.width, hints); });
        EXPECT_EQ(texts, c.want) << c.width;
    }
}

TEST_F(TvKitTest, BannerIsACardWithAWarningOutlineAndFittedText)
{
    // The message is made long enough that it has to be shortened.
    const std::string message = std::string("Controller 2 was disconnected; ") + std::string(80, 'z');
    float height = 0.0f;
    Frame([&](ImDrawList *list) {
        height = cx::tv::widgets::banner(list, m, ImVec2(100, 50), 800.0f, message);
        ASSERT_EQ(placed.size(), 1u);
        // The text must fit within the width less 48, which is 24 pixels of padding on each side
        // (x 124 = 100 + 24).
        EXPECT_LE(cx::tv::widgets::textWidth(m.body, placed[0].text), 800.0f - 48.0f);
    });
    // The banner height is 28 plus the body size of 30: 14 above the text (64 = 50 + 14) and 14
    // below it.
    EXPECT_FLOAT_EQ(height, 28.0f + 30.0f);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].pos.x, 124.0f);
    EXPECT_EQ(placed[0].pos.y, 64.0f);
    EXPECT_EQ(placed[0].size, m.body);
    EXPECT_EQ(placed[0].text.substr(0, 12), "Controller 2");
    EXPECT_EQ(placed[0].text.substr(placed[0].text.size() - 3), "...");
    EXPECT_GT(Vertices(cx::theme::pal().warning), 0);
    // The card spans the full 800 width and the 58 height from (100, 50).
    expectTvRect(Bounds(cx::theme::pal().card), ImVec2(100, 50), ImVec2(900, 108), "banner card");
}

TEST_F(TvKitTest, AnUnfocusedRowHasNoShadowNoOutlineAndItsOwnSize)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    // A focus of 0.01 is drawn exactly like 0: no zoom, no shadow and no outline.
    for (float focus : {0.0f, 0.01f}) {
        RowArgs args;
        args.label = "Volume";
        args.enabled = false;
        args.focus = focus;
        Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
        EXPECT_EQ(Vertices(kTvShadow), 0) << focus;
        // No shadow vertices that are fully transparent are added either.
        EXPECT_EQ(Vertices(IM_COL32(0, 0, 0, 0)), 0) << focus;
        // Because enabled is false, the label uses pal.muted, so no vertex in pal.text means no
        // outline was drawn.
        EXPECT_EQ(Vertices(pal.text), 0) << focus; // no outline; the disabled label is muted
        EXPECT_GT(Vertices(pal.muted), 0) << focus;
        EXPECT_EQ(Vertices(pal.cardHover), 0) << focus;
        expectTvRect(Bounds(pal.card), ImVec2(100, 100), ImVec2(900, 220), "row card");
        const TextAt *label = Placed("Volume");
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->size, 30.0f, 0.05f);
        // The label starts 24 pixels inside the left edge.
        EXPECT_NEAR(label->pos.x, 124.0f, 0.5f);
        EXPECT_NEAR(label->pos.y, 145.0f, 0.5f); // centred: 100 + (120 - 30) / 2
    }
}

TEST_F(TvKitTest, AFocusedRowGrowsAroundItsCentreWithShadowOutlineAndLargerLabel)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    RowArgs args;
    args.label = "Volume";
    args.enabled = false;
    args.focus = 1.0f;
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    // 864 x 129.6 around the centre (500, 160).
    expectTvRect(Bounds(pal.cardHover), ImVec2(68, 95.2f), ImVec2(932, 224.8f), "focused card");
    EXPECT_EQ(Vertices(pal.card), 0);
    // The largest shadow: grown by 15 and moved down by 8.
    expectTvRect(Bounds(kTvShadow), ImVec2(53, 88.2f), ImVec2(947, 247.8f), "shadow");
    // The outline runs along the zoomed edge, 5 pixels thick across it.
    EXPECT_GT(Vertices(pal.text), 0);
    const ImRect outline = Bounds(pal.text);
    EXPECT_NEAR(outline.GetCenter().x, 500.0f, kTvEdge);
    EXPECT_NEAR(outline.GetCenter().y, 160.0f, kTvEdge);
    // The 5-pixel stroke is centred on the card edge, so the outline's bounds stick out 2.5 pixels
    // on each side: 864 + 5.
    EXPECT_NEAR(outline.GetWidth(), 864.0f + 5.0f, 1.5f);
    EXPECT_NEAR(outline.GetHeight(), 129.6f + 5.0f, 1.5f);
    const TextAt *label = Placed("Volume");
    ASSERT_NE(label, nullptr);
    // The label grows by the same zoom: 30 x 1.08 = 32.4.
    EXPECT_FLOAT_EQ(label->size, 32.4f);

    // Half focused: a fainter shadow and outline, the plain card.
    args.focus = 0.5f;
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    // At half focus the shadow alpha halves from 40 to 20, the outline is pal.text at half alpha,
    // and the card uses pal.card, not cardHover.
    EXPECT_GT(Vertices(IM_COL32(0, 0, 0, 20)), 0);
    EXPECT_GT(Vertices(cx::ui::colorWithAlpha(pal.text, 0.5f)), 0);
    EXPECT_GT(Vertices(pal.card), 0);
}

TEST_F(TvKitTest, RowPlacesValueDetailAndNoteAndFitsTheLabelBetween)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    RowArgs args;
    args.label = std::string("Memory Track cartridge in slot two ") + std::string(40, 'q');
    args.detail = "Saves games on a cartridge";
    args.note = "Applies when the game next starts";
    args.value = "On";
    Frame([&](ImDrawList *list) {
        cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args);
        const float valueWidth = cx::tv::widgets::textWidth(m.small, "On");
        const TextAt *value = Placed("On");
        ASSERT_NE(value, nullptr);
        // The value is right-aligned to 876, which is 24 pixels inside the right edge at 900.
        EXPECT_FLOAT_EQ(value->pos.x + valueWidth, 876.0f);
        // The value's small size of 26 is centred in the row: 100 + (120 - 26) / 2 = 147.
        EXPECT_FLOAT_EQ(value->pos.y, 147.0f);
        EXPECT_EQ(value->size, m.small);
        // The label: shortened to the room left of the value.
        ASSERT_GE(placed.size(), 2u);
        // The value is placed first, so the label is placed[1].
        const TextAt &label = placed[1];
        EXPECT_EQ(label.text.substr(label.text.size() - 3), "...");
        // The label's room runs from 124 to 876, less the value width and a 24-pixel gap.
        EXPECT_LE(cx::tv::widgets::textWidth(30.0f, label.text), 876.0f - 124.0f - valueWidth - 24.0f);
    });
    // Label, detail and note as one block centred vertically: 30 + 2 x 28.
    ASSERT_EQ(placed.size(), 4u);
    // The block is 30 + (4 + 24) + (4 + 24) = 86 high, so it starts at 100 + (120 - 86) / 2 = 117.
    // The detail is at 117 + 34 = 151 and the note at 151 + 28 = 179.
    EXPECT_FLOAT_EQ(placed[1].pos.y, 117.0f);
    EXPECT_EQ(placed[2].text, "Saves games on a cartridge");
    EXPECT_FLOAT_EQ(placed[2].pos.y, 151.0f);
    EXPECT_EQ(placed[2].size, m.caption);
    EXPECT_EQ(placed[3].text, "Applies when the game next starts");
    EXPECT_FLOAT_EQ(placed[3].pos.y, 179.0f);
    EXPECT_GT(Vertices(pal.text), 0); // an enabled label

    // A note without detail sits right under the label.
    args.detail.clear();
    args.value.clear();
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    ASSERT_EQ(placed.size(), 2u);
    // Without the detail the block is 30 + 28 = 58 high and starts at 100 + 31 = 131. The note
    // then sits at 131 + 34 = 165.
    EXPECT_FLOAT_EQ(placed[0].pos.y, 131.0f);
    EXPECT_FLOAT_EQ(placed[1].pos.y, 165.0f);
}

TEST_F(TvKitTest, RowPictureAreaShowsThePictureOrAPlaceholderFrame)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    RowArgs args;
    args.label = "Tempest 2000";
    args.artSlot = true;
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    // A 16:9 well 88 high, the frame of an empty slot, the label after it.
    const float wellW = 88.0f * 16.0f / 9.0f;
    // The 16:9 well spans y 116..204, which is 16 pixels inside the row on each side, and starts
    // at x 124. An empty slot gets a frame in pal.border.
    expectTvRect(Bounds(pal.imageWell), ImVec2(124, 116), ImVec2(124 + wellW, 204), "well");
    EXPECT_GT(Vertices(pal.border), 0);
    ASSERT_NE(Placed("Tempest 2000"), nullptr);
    // The label starts 24 pixels after the well.
    EXPECT_FLOAT_EQ(Placed("Tempest 2000")->pos.x, 124.0f + wellW + 24.0f);

    // A picture scaled into the well and centred; no frame.
    args.art = 7;
    args.artW = 320;
    args.artH = 240;
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    EXPECT_EQ(Vertices(pal.border), 0);
    // Exactly one draw command uses texture 7.
    EXPECT_EQ(CommandsWithTexture((ImTextureID)7), 1);
    // The picture is scaled to the well's height: 320 x 88 / 240 is about 117.3, which is narrower
    // than the well, so it is centred horizontally and drawn with white vertices.
    const float picW = 320.0f * 88.0f / 240.0f;
    expectTvRect(Bounds(IM_COL32_WHITE), ImVec2(124 + (wellW - picW) * 0.5f, 116),
                 ImVec2(124 + (wellW + picW) * 0.5f, 204), "picture");

    // A texture without a size is not drawn: the frame stands in.
    args.artH = 0;
    args.squareArt = true;
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    EXPECT_EQ(CommandsWithTexture((ImTextureID)7), 0);
    EXPECT_GT(Vertices(pal.border), 0);
    // A square well is 104 x 104, spanning y 108..212 and x 124..228.
    expectTvRect(Bounds(pal.imageWell), ImVec2(124, 108), ImVec2(228, 212), "square well");

    // No slot and no picture: no well at all.
    args = RowArgs{};
    args.label = "Tempest 2000";
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    EXPECT_EQ(Vertices(pal.imageWell), 0);
    EXPECT_FLOAT_EQ(Placed("Tempest 2000")->pos.x, 124.0f);
}

TEST_F(TvKitTest, TileWithoutPictureWritesItsTitleAtTheBottom)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    TileArgs args;
    args.title = "Alien vs Predator Ultimate Edition";
    std::vector<std::string> lines;
    Frame([&](ImDrawList *list) {
        // The wrap width is 184 = 200 - 2 x 8, with at most 10 lines. The tile must produce the
        // same lines.
        lines = cx::tv::widgets::wrapLines(m.small, args.title, 184.0f, 10);
        cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(200, 280), args);
    });
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(placed.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(placed[i].text, lines[i]);
        EXPECT_EQ(placed[i].size, m.small);
        // Every line starts 8 pixels inside the left edge.
        EXPECT_EQ(placed[i].pos.x, 108.0f);
    }
    // The last line ends 8 pixels above the bottom.
    EXPECT_FLOAT_EQ(placed.back().pos.y + m.small, 372.0f);
    EXPECT_GT(Vertices(pal.coverTitle), 0);
    expectTvRect(Bounds(pal.card), ImVec2(100, 100), ImVec2(300, 380), "tile card");

    // A word too wide for the card at the small size: the caption size.
    args.title = "Supercalifragilisticexpialidocious";
    // The single word is wider than 184 at the small size, so the tile drops to the caption size.
    Frame([&](ImDrawList *list) { cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(200, 280), args); });
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed[0].size, m.caption);

    // A low tile keeps one line, ending in "..." when the title is longer.
    args.title = "Alien vs Predator Ultimate Edition";
    Frame([&](ImDrawList *list) { cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(200, 60), args); });
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].text.substr(placed[0].text.size() - 3), "...");
    // A tile 60 high has its bottom at 160, and its one line ends 8 pixels above that.
    EXPECT_FLOAT_EQ(placed[0].pos.y, 160.0f - 8.0f - m.small);
}

TEST_F(TvKitTest, TileShowsItsPictureAndTheDiscBadge)
{
    const cx::theme::Palette &pal = cx::theme::pal();
    TileArgs args;
    args.title = "Myst";
    args.disc = true;
    args.art = 42;
    args.artW = 300;
    args.artH = 420;
    Frame([&](ImDrawList *list) { cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(200, 280), args); });
    EXPECT_EQ(CommandsWithTexture((ImTextureID)42), 1);
    // With a picture the title is not written, and only the "CD" badge text appears.
    EXPECT_EQ(texts, (std::vector<std::string>{"CD"})); // no title over a picture
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].size, m.caption);
    float cdWidth = 0.0f;
    Frame([&](ImDrawList *list) {
        cdWidth = cx::tv::widgets::textWidth(m.caption, "CD");
        cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(200, 280), args);
    });
    const float boxW = cdWidth + 16.0f;
    // The badge is the text width plus 8 on each side. Its right edge is at 290, 10 inside the
    // tile's edge at 300, and it spans y 110..140 with its text at 113.
    expectTvRect(Bounds(pal.badgeBg), ImVec2(290 - boxW, 110), ImVec2(290, 140), "badge");
    EXPECT_FLOAT_EQ(placed[0].pos.x, 290.0f - boxW + 8.0f);
    EXPECT_FLOAT_EQ(placed[0].pos.y, 113.0f);
    EXPECT_GT(Vertices(pal.badgeText), 0);

    // Without the badge, and focused: zoomed, and the badge text scales too.
    args.disc = false;
    args.focus = 1.0f;
    Frame([&](ImDrawList *list) { cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(200, 280), args); });
    EXPECT_TRUE(texts.empty());
    // At full focus the tile draws the shadow, and without the disc flag it places no text at all.
    EXPECT_GT(Vertices(kTvShadow), 0);
}

TEST_F(TvKitTest, RowsAndTilesTestTheMouseOnTheirUnzoomedRectangle)
{
    const struct {
        ImVec2 mouse;
        bool over;
    } cases[] = {
        {ImVec2(500, 160), true},
        {ImVec2(100, 100), true},  // the top-left corner is inside
        {ImVec2(900, 160), false}, // the right edge is not
        {ImVec2(80, 160), false},  // only inside the zoomed card
    };
    for (const auto &c : cases) {
        RowArgs rowArgs;
        rowArgs.label = "Row";
        rowArgs.focus = 1.0f;
        TileArgs tileArgs;
        tileArgs.title = "Tile";
        tileArgs.focus = 1.0f;
        bool rowOver = false;
        bool tileOver = false;
        harness.mouseMove(c.mouse.x, c.mouse.y);
        for (int frame = 0; frame < 2; ++frame)
            Frame([&](ImDrawList *list) {
                rowOver = cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), rowArgs);
                // The tile gets the same rectangle as the row, so both must give the same answer
                // for each case.
                tileOver = cx::tv::widgets::tile(list, m, ImVec2(100, 100), ImVec2(800, 120), tileArgs);
            });
        EXPECT_EQ(rowOver, c.over) << c.mouse.x << "," << c.mouse.y;
        EXPECT_EQ(tileOver, c.over) << c.mouse.x << "," << c.mouse.y;
    }
}

TEST_F(TvKitTest, ColoursFollowAThemeChangeOnTheNextDraw)
{
    RowArgs args;
    args.label = "Theme";
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    EXPECT_GT(Vertices(cx::theme::kDark.card), 0);
    // pal() follows the mode, so the next draw after setMode uses only the light palette, and no
    // dark card colour is left in the frame.
    cx::theme::setMode(cx::theme::Light);
    Frame([&](ImDrawList *list) { cx::tv::widgets::row(list, m, ImVec2(100, 100), ImVec2(800, 120), args); });
    EXPECT_EQ(Vertices(cx::theme::kDark.card), 0);
    EXPECT_GT(Vertices(cx::theme::kLight.card), 0);
    EXPECT_GT(Vertices(cx::theme::kLight.text), 0);
}
