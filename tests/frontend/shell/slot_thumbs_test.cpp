// The slot-thumbnail cache with recording texture functions: a picture is
// decoded and made into a texture once per file version, a replaced file
// gives the new picture, a missing or broken one gives none, and every
// texture made is deleted once.
#include "shell/slot_thumbs.h"

#include "host/png_write.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class SlotThumbCache : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        textures.create = [this](const uint8_t *rgba, int width, int height) {
            made.push_back(std::vector<uint8_t>(rgba, rgba + (size_t)width * height * 4));
            return nextTexture++;
        };
        textures.destroy = [this](uint32_t texture) { destroyed.push_back(texture); };
    }

    // A picture of width x height whose every pixel is colour (XRGB).
    void WritePicture(const std::string &file, uint32_t width, uint32_t height, uint32_t colour)
    {
        const std::vector<uint32_t> pixels((size_t)width * height, colour);
        ASSERT_TRUE(cx::writePngXrgb(file, pixels.data(), width, height));
    }

    // Moves the file's modification time by the given seconds.
    static void Touch(const std::string &file, int seconds)
    {
        const auto time = std::filesystem::last_write_time(file);
        std::filesystem::last_write_time(file, time + std::chrono::seconds(seconds));
    }

    cx::SlotThumbs cache;
    cx::ThumbTextures textures;
    std::vector<std::vector<uint8_t>> made;
    std::vector<uint32_t> destroyed;
    uint32_t nextTexture = 1;
};

TEST_F(SlotThumbCache, ThePictureIsDecodedOncePerFileVersion)
{
    const std::string file = Path("Game.slot3.png");
    WritePicture(file, 2, 3, 0x00102030);
    const cx::SlotThumb *first = cx::lookupSlotThumb(cache, 3, file, textures);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->texture, 1u);
    EXPECT_EQ(first->width, 2);
    EXPECT_EQ(first->height, 3);
    EXPECT_NE(first->modified, 0);
    ASSERT_EQ(made.size(), 1u);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 6; ++i)
        expected.insert(expected.end(), {0x10, 0x20, 0x30, 0xFF});
    EXPECT_EQ(made[0], expected) << "RGBA bytes, rows packed";

    // The same file again: the cached texture, nothing decoded.
    EXPECT_EQ(cx::lookupSlotThumb(cache, 3, file, textures), first);
    EXPECT_EQ(made.size(), 1u);

    // Replaced on disk: the new picture, the old texture deleted.
    WritePicture(file, 4, 1, 0x00FF0000);
    Touch(file, 2);
    const cx::SlotThumb *second = cx::lookupSlotThumb(cache, 3, file, textures);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->texture, 2u);
    EXPECT_EQ(second->width, 4);
    EXPECT_EQ(second->height, 1);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1][0], 0xFF);
    EXPECT_EQ(destroyed, std::vector<uint32_t>{1});
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(SlotThumbCache, TheModificationTimeDecides)
{
    const std::string file = Path("Game.slot1.png");
    WritePicture(file, 2, 2, 0x00000000);
    const cx::SlotThumb *thumb = cx::lookupSlotThumb(cache, 1, file, textures);
    ASSERT_NE(thumb, nullptr);
    const auto stamp = std::filesystem::last_write_time(file);
    // Other contents with the recorded time put back: still the cached one.
    WritePicture(file, 5, 5, 0x00FFFFFF);
    std::filesystem::last_write_time(file, stamp);
    thumb = cx::lookupSlotThumb(cache, 1, file, textures);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->width, 2);
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(SlotThumbCache, MissingAndBrokenFilesGiveNoThumbnail)
{
    const std::string file = Path("Game.auto.png");
    EXPECT_EQ(cx::lookupSlotThumb(cache, -1, file, textures), nullptr);
    EXPECT_EQ(cx::lookupSlotThumb(cache, -1, "", textures), nullptr);
    EXPECT_TRUE(made.empty());

    WritePicture(file, 3, 3, 0x00123456);
    ASSERT_NE(cx::lookupSlotThumb(cache, -1, file, textures), nullptr);

    // A file that does not decode: no thumbnail, no texture, the old entry
    // gone with its texture.
    WriteFile(file, "not a picture");
    Touch(file, 2);
    EXPECT_EQ(cx::lookupSlotThumb(cache, -1, file, textures), nullptr);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(destroyed, std::vector<uint32_t>{1});
    EXPECT_TRUE(cache.empty());

    // A good picture again, then the file removed.
    WritePicture(file, 3, 3, 0x00123456);
    Touch(file, 4);
    ASSERT_NE(cx::lookupSlotThumb(cache, -1, file, textures), nullptr);
    std::filesystem::remove(file);
    EXPECT_EQ(cx::lookupSlotThumb(cache, -1, file, textures), nullptr);
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(cache.empty());

    // A folder of that name is no thumbnail either.
    std::filesystem::create_directory(file);
    EXPECT_EQ(cx::lookupSlotThumb(cache, -1, file, textures), nullptr);
}

TEST_F(SlotThumbCache, DroppingAndClearingDeleteEachTextureOnce)
{
    for (int32_t slot = 0; slot < 3; ++slot) {
        const std::string file = Path("s" + std::to_string(slot) + ".png");
        WritePicture(file, 1, 1, 0);
        ASSERT_NE(cx::lookupSlotThumb(cache, slot, file, textures), nullptr);
    }
    cx::dropSlotThumb(cache, 1, textures.destroy);
    cx::dropSlotThumb(cache, 7, textures.destroy); // none cached
    EXPECT_EQ(destroyed, std::vector<uint32_t>{2});
    EXPECT_EQ(cache.count(1), 0u);

    cx::clearSlotThumbs(cache, textures.destroy);
    EXPECT_EQ(destroyed, (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_TRUE(cache.empty());

    // Without a delete function (no OpenGL context) the entries still go.
    cache[4] = cx::SlotThumb{9, 1, 1, 1};
    cx::clearSlotThumbs(cache, nullptr);
    cx::dropSlotThumb(cache, 4, nullptr);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(destroyed.size(), 3u);
}

TEST_F(SlotThumbCache, ATextureThatCouldNotBeMadeIsNeverDeleted)
{
    textures.create = [](const uint8_t *, int, int) { return 0u; };
    const std::string file = Path("t.png");
    WritePicture(file, 2, 2, 0);
    const cx::SlotThumb *thumb = cx::lookupSlotThumb(cache, 0, file, textures);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->texture, 0u);
    EXPECT_EQ(thumb->width, 2);
    cx::clearSlotThumbs(cache, textures.destroy);
    EXPECT_TRUE(destroyed.empty());
}

}  // namespace
