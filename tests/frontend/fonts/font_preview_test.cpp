// Font previews on a Dear ImGui context without a renderer: requests answered
// at once and loaded between frames, four loads per frame, the failure
// messages, eviction of the least recently drawn faces, and the cache emptied
// by a rebuild of the atlas.
#include "tests/frontend/fonts/font_atlas_fixture.h"
#include "tests/frontend/fonts/font_outline_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

cx::fonts::FontFile PreviewFile(const std::string &path)
{
    cx::fonts::FontFile f;
    f.path = path;
    return f;
}

std::string PreviewId(int n)
{
    char id[16];
    snprintf(id, sizeof(id), "p%02d", n);
    return id;
}

class FontPreviewTest : public FontAtlasTest
{
protected:
    void SetUp() override
    {
        FontAtlasTest::SetUp();
        if (HasFailure() || IsSkipped())
            return;
        font = DejaVu();
        if (font.empty())
            GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
        ASSERT_TRUE(cx::fonts::applyPending()); // the first build
    }
    // Asks for the ids in order, then pumps; returns how many were ready
    // when asked.
    int Frame(int first, int count)
    {
        int ready = 0;
        for (int n = first; n < first + count; ++n)
            ready += cx::fonts::preview(PreviewId(n), PreviewFile(font), "DejaVu Sans").status == cx::fonts::PreviewStatus::Ready;
        cx::fonts::applyPending();
        return ready;
    }

    std::string font;
};

}  // namespace

TEST_F(FontPreviewTest, APreviewIsPendingUntilThePumpLoadsIt)
{
    const cx::fonts::PreviewStats before = cx::fonts::previewStats();
    cx::fonts::Preview p = cx::fonts::preview("dv", PreviewFile(font), "DejaVu Sans");
    EXPECT_EQ(p.status, cx::fonts::PreviewStatus::Pending);
    EXPECT_EQ(p.font, nullptr);
    EXPECT_TRUE(p.usable);
    EXPECT_EQ(cx::fonts::previewStats().queued, 1u);
    EXPECT_FALSE(cx::fonts::applyPending()); // no settings consumed
    p = cx::fonts::preview("dv", PreviewFile(font), "DejaVu Sans");
    EXPECT_EQ(p.status, cx::fonts::PreviewStatus::Ready);
    ASSERT_NE(p.font, nullptr);
    EXPECT_TRUE(p.message.empty());
    const cx::fonts::PreviewStats st = cx::fonts::previewStats();
    EXPECT_EQ(st.ready, 1u);
    EXPECT_EQ(st.failed, 0u);
    EXPECT_EQ(st.queued, 0u);
    EXPECT_EQ(st.bytes, std::filesystem::file_size(font));
    EXPECT_EQ(st.built - before.built, 1u);
    // The face draws at any size.
    harness->frame([&] {
        ImGui::Begin("previews");
        ImGui::PushFont(p.font, 20.0f);
        ImGui::TextUnformatted("DejaVu Sans");
        ImGui::PopFont();
        ImGui::End();
    });
}

TEST_F(FontPreviewTest, OneIdIsQueuedOncePerFrame)
{
    cx::fonts::preview("a", PreviewFile(font), "a");
    cx::fonts::preview("a", PreviewFile(font), "a");
    cx::fonts::preview("b", PreviewFile(font), "b");
    cx::fonts::previewRetro();
    cx::fonts::previewRetro();
    EXPECT_EQ(cx::fonts::previewStats().queued, 3u);
    cx::fonts::applyPending();
    const cx::fonts::Preview retro = cx::fonts::previewRetro();
    EXPECT_EQ(retro.status, cx::fonts::PreviewStatus::Ready);
    EXPECT_NE(retro.font, nullptr);
    EXPECT_EQ(cx::fonts::previewStats().ready, 3u);
}

TEST_F(FontPreviewTest, TenNewRowsLoadFourPerFrame)
{
    EXPECT_EQ(Frame(0, 10), 0);
    EXPECT_EQ(cx::fonts::previewStats().ready, 4u);
    EXPECT_EQ(Frame(0, 10), 4);
    EXPECT_EQ(cx::fonts::previewStats().ready, 8u);
    EXPECT_EQ(Frame(0, 10), 8);
    EXPECT_EQ(cx::fonts::previewStats().ready, 10u);
    EXPECT_EQ(Frame(0, 10), 10);
}

TEST_F(FontPreviewTest, FailuresCarryTheirMessage)
{
    std::vector<uint32_t> noLatin = {'x', 'y'};
    WriteFile(Path("symbols.ttf"), fontfix::SingleFont(fontfix::OutlineTables(noLatin)));
    WriteFile(Path("junk.ttf"), std::string(400, 'j'));
    std::filesystem::create_directories(Path("folder.ttf"));
    struct Case {
        const char *id;
        std::string path;
        std::string text;
        const char *message;
        bool usable;
    };
    const Case cases[] = {
        {"gone", Path("gone.ttf"), "Gone", "file not found", false},
        {"empty", "", "Empty", "file not found", false},
        {"folder", Path("folder.ttf"), "Folder", "file not found", false},
        {"symbols", Path("symbols.ttf"), "xy", "no Latin letters", false},
        {"junk", Path("junk.ttf"), "Junk", "not a usable font", false},
        {"japanese", font, "\xE6\x97\xA5\xE6\x9C\xAC", "cannot draw its own name", true},
    };
    for (const Case &c : cases)
        cx::fonts::preview(c.id, PreviewFile(c.path), c.text);
    cx::fonts::applyPending();
    cx::fonts::applyPending();
    for (const Case &c : cases) {
        const cx::fonts::Preview p = cx::fonts::preview(c.id, PreviewFile(c.path), c.text);
        EXPECT_EQ(p.status, cx::fonts::PreviewStatus::Failed) << c.id;
        EXPECT_EQ(p.font, nullptr) << c.id;
        EXPECT_EQ(p.message, c.message) << c.id;
        EXPECT_EQ(p.usable, c.usable) << c.id;
    }
    const cx::fonts::PreviewStats st = cx::fonts::previewStats();
    EXPECT_EQ(st.failed, 6u);
    EXPECT_EQ(st.ready, 0u);
    EXPECT_EQ(st.bytes, 0u);
}

TEST_F(FontPreviewTest, MissingAndOversizedFilesCostNoLoad)
{
    {
        std::ofstream big(Path("big.ttf"), std::ios::binary);
        big.seekp(9 * 1024 * 1024 - 1);
        big.put('\0');
    }
    cx::fonts::preview("big", PreviewFile(Path("big.ttf")), "Big");
    cx::fonts::preview("gone", PreviewFile(Path("gone.ttf")), "Gone");
    Frame(0, 4);
    const cx::fonts::Preview big = cx::fonts::preview("big", PreviewFile(Path("big.ttf")), "Big");
    EXPECT_EQ(big.status, cx::fonts::PreviewStatus::Failed);
    EXPECT_EQ(big.message, "too large to preview");
    EXPECT_TRUE(big.usable);
    // The four loads of the frame all went to real files.
    EXPECT_EQ(cx::fonts::previewStats().ready, 4u);
    EXPECT_EQ(cx::fonts::previewStats().failed, 2u);
}

TEST_F(FontPreviewTest, FullCacheEvictsOnlyFacesNotDrawnSinceThePreviousPump)
{
    while (Frame(0, 48) < 48) {
    }
    ASSERT_EQ(cx::fonts::previewStats().ready, 48u);
    const uint64_t evicted = cx::fonts::previewStats().evicted;

    // Every face was drawn since the previous pump: the new one waits.
    EXPECT_EQ(Frame(0, 49), 48);
    EXPECT_EQ(cx::fonts::previewStats().evicted, evicted);
    EXPECT_EQ(cx::fonts::previewStats().ready, 48u);

    // p00 is not drawn this time: it makes room for the new one.
    Frame(1, 48);
    EXPECT_EQ(cx::fonts::previewStats().evicted, evicted + 1);
    EXPECT_EQ(cx::fonts::previewStats().ready, 48u);
    EXPECT_EQ(cx::fonts::preview(PreviewId(48), PreviewFile(font), "DejaVu Sans").status, cx::fonts::PreviewStatus::Ready);
    EXPECT_EQ(cx::fonts::preview(PreviewId(0), PreviewFile(font), "DejaVu Sans").status, cx::fonts::PreviewStatus::Pending);
    DrawFrame();
}

TEST_F(FontPreviewTest, ARebuildDropsEveryPreviewAndKeepsTheCounters)
{
    Frame(0, 6);
    Frame(0, 6);
    cx::fonts::preview("gone", PreviewFile(Path("gone.ttf")), "Gone");
    cx::fonts::applyPending();
    const cx::fonts::PreviewStats before = cx::fonts::previewStats();
    ASSERT_EQ(before.ready, 6u);
    ASSERT_EQ(before.failed, 1u);

    cx::fonts::Settings s = Choose(cx::fonts::Family::Retro, 18.0f); // past 15: a rebuild
    EXPECT_EQ(Apply(s), 1u);
    const cx::fonts::PreviewStats after = cx::fonts::previewStats();
    EXPECT_EQ(after.ready, 0u);
    EXPECT_EQ(after.failed, 0u);
    EXPECT_EQ(after.bytes, 0u);
    EXPECT_EQ(after.queued, 0u);
    EXPECT_EQ(after.built, before.built);
    EXPECT_EQ(after.evicted, before.evicted);
    EXPECT_EQ(cx::fonts::preview(PreviewId(0), PreviewFile(font), "DejaVu Sans").status, cx::fonts::PreviewStatus::Pending);
    cx::fonts::applyPending();
    EXPECT_EQ(cx::fonts::previewStats().built, before.built + 1);
    DrawFrame();
}
