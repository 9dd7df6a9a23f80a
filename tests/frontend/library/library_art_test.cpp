// Cover decoding and scaling, custom covers set from a file, removed and
// picked in the dialog, and the art table's invalidation and download
// switch, without the network.
#include "tests/frontend/library/library_art_fixture.h"
#include "tests/frontend/shell/dialog_failures.h"

#include "library/library.h"

#include <SDL3/SDL_filesystem.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// decodePng shrinks any image whose longer side is over 256 to 256 on that side, scaling the other
// side by the same factor and dropping the fraction. For example, 300x100 becomes 256 x
// 100*256/300 = 85.33, kept as 85. A side that would shrink below one pixel stays 1, as in 4000x1.
// Images up to 256 on both sides keep their size.
TEST(LibraryArtPng, LargeImagesShrinkToAtMost256PixelsKeepingTheirShape)
{
    const struct {
        uint32_t width, height;
        int wantWidth, wantHeight;
    } cases[] = {
        {1000, 500, 256, 128},
        {300, 100, 256, 85},
        {4000, 1, 256, 1},
        {1, 4000, 1, 256},
        {100, 100, 100, 100},
        {256, 256, 256, 256},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> png = ArtPng(c.width, c.height);
        ASSERT_FALSE(png.empty());
        int width = -1, height = -1;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(cx::lib::decodePng(png, width, height, rgba)) << c.width << "x" << c.height;
        EXPECT_EQ(width, c.wantWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.wantHeight) << c.width << "x" << c.height;
        ASSERT_EQ(rgba.size(), (size_t)width * height * 4);
        // One colour scaled stays that colour, bytes in R, G, B, A order.
        const size_t last = rgba.size() - 4;
        // ArtPng fills byte i with 0x10 + (i % 4) * 0x30, giving 0x10, 0x40, 0x70 and 0xA0 for
        // every pixel. The last pixel shows that scaling kept the colour and the byte order.
        EXPECT_EQ(rgba[last + 0], 0x10);
        EXPECT_EQ(rgba[last + 1], 0x40);
        EXPECT_EQ(rgba[last + 2], 0x70);
        EXPECT_EQ(rgba[last + 3], 0xA0);
    }
}

TEST(LibraryArtPng, WhatIsNoUsablePngIsRefusedAndLeavesTheOutputs)
{
    std::vector<uint8_t> truncated = ArtPng(64, 64);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    jpeg.resize(200, 0);
    const std::string html = "<html><body>Not found</body></html>";
    // 8193 is one over the 8192 side limit. One channel keeps these oversized files small.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"8193 x 10", ArtPng(8193, 10, 1)},
        {"10 x 8193", ArtPng(10, 8193, 1)},
        {"truncated", truncated},
        {"jpeg", jpeg},
        {"html", std::vector<uint8_t>(html.begin(), html.end())},
        {"empty", {}},
    };
    for (const auto &c : cases) {
        // The outputs are preset to odd values so the test proves a refusal writes none of them.
        int width = 7, height = 9;
        std::vector<uint8_t> rgba = {1, 2, 3};
        EXPECT_FALSE(cx::lib::decodePng(c.bytes, width, height, rgba)) << c.name;
        EXPECT_EQ(width, 7) << c.name;
        EXPECT_EQ(height, 9) << c.name;
        EXPECT_EQ(rgba.size(), 3u) << c.name;
    }
}

class LibraryCustomCover : public LibraryArtFixture
{
protected:
    const std::string key = "Cover Game";
    // The path where a cover set for key is stored in the data folder; the tests check its
    // presence and bytes.
    std::string CustomPath() const { return cx::lib::customCoverPath(paths.dataDir, key); }
};

TEST_F(LibraryCustomCover, FilesThatAreNoUsablePngAreRefusedEachWithItsMessage)
{
    // Start is needed because setCoverKey does nothing before the service starts.
    Start();
    const std::string cannotRead = "Cover not set: cannot read that file (or it is over 32 MB).";
    const std::string notPng = "Cover not set: only PNG images are supported (up to 8192 x 8192).";
    const std::string tooLarge = "Cover not set: the image is over 16 megapixels (4096 x 4096).";
    const std::vector<uint8_t> small = ArtPng(4, 4);
    // small must be longer than 64 bytes so that its first 64 bytes are a cut PNG rather than the
    // whole file.
    ASSERT_GT(small.size(), 64u);
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    jpeg.resize(300, 0x20);

    const std::string bigPath = dir + "/big.png";
    {
        // 32 MiB and one byte, starting like a PNG.
        std::ofstream big(bigPath, std::ios::binary);
        big.write((const char *)small.data(), (std::streamsize)small.size());
        // Seeking to 33554432 and writing one byte gives a file of 33554433 bytes that starts like
        // a PNG. That is one byte over the read limit.
        big.seekp(33554432);
        big.put('\0');
    }
    // A PNG cut after 64 bytes has its header but no image data, and is refused as no PNG.
    ASSERT_TRUE(ArtWriteFile(dir + "/sixty-four.png", std::vector<uint8_t>(small.begin(), small.begin() + 64)));
    ASSERT_TRUE(ArtWriteFile(dir + "/photo.png", jpeg));
    ASSERT_TRUE(ArtWriteFile(dir + "/wide.png", ArtPng(8193, 10, 1)));
    // Within the side limit, over the pixel limit: stb_image would take more
    // than half a gigabyte for these.
    ASSERT_TRUE(ArtWriteFile(dir + "/huge.png", ArtPng(8192, 8192, 1)));
    // 8192 x 2049 is 16785408 pixels, just above 4096 x 4096 = 16777216. Both sides are within the
    // side limit, so only the pixel limit refuses this file.
    ASSERT_TRUE(ArtWriteFile(dir + "/long.png", ArtPng(8192, 2049, 1)));

    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {dir + "/sixty-four.png", notPng},
        {dir + "/photo.png", notPng},
        {dir + "/wide.png", notPng},
        {dir + "/huge.png", tooLarge},
        {dir + "/long.png", tooLarge},
        {bigPath, cannotRead},
        {dir + "/absent.png", cannotRead},
        {dir, cannotRead}, // a folder
    };
    // The status is cleared before each case so the message checked comes from this call.
    for (const auto &c : cases) {
        library.setStatus("");
        EXPECT_FALSE(library.setCoverKey(key, c.file)) << c.file;
        EXPECT_EQ(library.status(), c.message) << c.file;
        EXPECT_FALSE(cx::fileExists(CustomPath())) << c.file;
    }
}

TEST_F(LibraryCustomCover, A4096By4096PngIsStoredUnchangedAndShown)
{
    Start();
    const std::vector<uint8_t> png = ArtPng(4096, 4096, 1);
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(ArtWriteFile(dir + "/huge.png", png));
    cx::lib::Entry entry = ArtEntry(key, cx::lib::Cart);
    // The slot is set up as showing art at generation 4. Setting a cover must reset its state to 0
    // and raise the generation to 5, so that art decoded for the old generation is dropped.
    library.slots[key].generation = 4;
    library.slots[key].state = 2;

    ASSERT_TRUE(library.setCoverKey(key, dir + "/huge.png"));
    EXPECT_EQ(library.status(), "Cover image set.");
    std::vector<uint8_t> stored;
    ASSERT_TRUE(cx::readFile(CustomPath(), stored));
    // The stored file is byte for byte the picked file. It is not scaled the way decodePng scales
    // images for display.
    EXPECT_TRUE(stored == png);
    EXPECT_TRUE(library.hasCustomCover(entry));
    // The art shown so far is forgotten.
    EXPECT_EQ(SlotOf(key).state, 0);
    EXPECT_EQ(SlotOf(key).generation, 5u);

    // A later file that is refused leaves this cover in place.
    ASSERT_TRUE(ArtWriteFile(dir + "/bad.png", std::vector<uint8_t>(100, 0x42)));
    // setCover with the entry reaches the same key, because ArtEntry names the entry after key.
    EXPECT_FALSE(library.setCover(entry, dir + "/bad.png"));
    ASSERT_TRUE(cx::readFile(CustomPath(), stored));
    EXPECT_TRUE(stored == png);
}

TEST_F(LibraryCustomCover, NothingIsSetBeforeStart)
{
    ASSERT_TRUE(ArtWriteFile(dir + "/small.png", ArtPng(8, 8)));
    // Before Start the cover is refused without setting any status message.
    EXPECT_FALSE(library.setCoverKey(key, dir + "/small.png"));
    EXPECT_EQ(library.status(), "");
}

TEST_F(LibraryCustomCover, ACoversFolderThatCannotBeWrittenIsReported)
{
    Start();
    // A file where the covers folder belongs.
    ASSERT_TRUE(ArtWriteFile(paths.dataDir + "covers", {1}));
    ASSERT_TRUE(ArtWriteFile(dir + "/small.png", ArtPng(8, 8)));
    EXPECT_FALSE(library.setCoverKey(key, dir + "/small.png"));
    EXPECT_EQ(library.status(), "Cover not set: cannot write into the covers folder.");
}

TEST_F(LibraryCustomCover, RemovingDeletesTheFileAndReportsAlsoWithoutOne)
{
    Start();
    const cx::lib::Entry entry = ArtEntry(key, cx::lib::Cart);
    ASSERT_TRUE(ArtWriteFile(dir + "/small.png", ArtPng(8, 8)));
    ASSERT_TRUE(library.setCover(entry, dir + "/small.png"));
    // The slot is set up as showing texture 77. Removal must free it once through the fixture's
    // freed count and lower textureCount.
    library.slots[key].state = 2;
    library.slots[key].texture = 77;
    library.textureCount = 1;

    library.removeCover(entry);
    EXPECT_FALSE(library.hasCustomCover(entry));
    EXPECT_FALSE(cx::fileExists(CustomPath()));
    EXPECT_EQ(library.status(), "Cover image removed.");
    EXPECT_EQ(freed[77], 1);
    EXPECT_EQ(library.textureCount, 0u);
    EXPECT_EQ(SlotOf(key).texture, 0u);

    library.setStatus("");
    // Removing when no cover exists still reports it as removed.
    library.removeCover(entry);
    EXPECT_EQ(library.status(), "Cover image removed.");
}

TEST_F(LibraryCustomCover, ADialogPickReachesSetCoverAtTheNextPumpAndACancelLeavesNothing)
{
    Start();
    ASSERT_TRUE(ArtWriteFile(dir + "/picked.png", ArtPng(8, 8)));
    const cx::lib::Entry entry = ArtEntry(key, cx::lib::Cart);
    cx::LibraryService::coverDone(nullptr, nullptr, 0); // no record: nothing to do
    // A cancel (no files) and an error (no list) each free their record;
    // the error alone is told.
    const char *const none[] = {nullptr};
    // Neither the cancel nor the error queues anything in pendingCovers.
    cx::LibraryService::coverDone(new cx::LibraryService::CoverPick{&library, key}, none, 0);
    EXPECT_TRUE(TakeDialogFailures().empty());
    cx::LibraryService::coverDone(new cx::LibraryService::CoverPick{&library, key}, nullptr, -1);
    EXPECT_EQ(TakeDialogFailures().size(), 1u);
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        EXPECT_TRUE(library.pendingCovers.empty());
    }

    const std::string picked = dir + "/picked.png";
    const char *const files[] = {picked.c_str(), nullptr};
    // A pick is only queued under the mutex here. The cover is set when pump runs, as the checks
    // before and after pump show.
    cx::LibraryService::coverDone(new cx::LibraryService::CoverPick{&library, key}, files, 0);
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        ASSERT_EQ(library.pendingCovers.size(), 1u);
        EXPECT_EQ(library.pendingCovers[0].first, key);
        EXPECT_EQ(library.pendingCovers[0].second, picked);
    }
    EXPECT_FALSE(library.hasCustomCover(entry));
    library.pump();
    EXPECT_TRUE(library.hasCustomCover(entry));
    EXPECT_EQ(library.status(), "Cover image set.");
}

class LibraryArtTable : public LibraryArtFixture
{
};

// Gone Game has a miss marker on disk and a mirror miss. Late Game has failed with a retry due in
// 300 seconds and a fetch failure on record. Shown Game holds texture 5.
TEST_F(LibraryArtTable, SwitchingDownloadsOnForgetsMissingArtAndFailuresButKeepsMarkers)
{
    Start();
    const std::string marker =
        cx::lib::thumbnailMissPath(paths.dataDir, "Named_Boxarts", "Gone Game", cx::lib::kThumbSystemCart);
    SDL_CreateDirectory(cx::pathDir(marker).c_str());
    ASSERT_TRUE(ArtWriteFile(marker, {}));
    library.slots["Gone Game"].state = 3;
    library.slots["Gone Game"].retryAt = 0.0;
    library.slots["Late Game"].state = 3;
    library.slots["Late Game"].retryAt = library.nowSec() + 300.0;
    library.slots["Shown Game"].state = 2;
    library.slots["Shown Game"].texture = 5;
    library.fetchFailures["Late Game|Named_Boxarts|0"] = library.nowSec();
    library.mirrorMisses.insert("Gone Game|Named_Boxarts|1");

    // Turning downloads off saves the setting but changes no slot and keeps the fetch failures.
    library.setDownloadArt(false);
    EXPECT_FALSE(library.downloadArt.load());
    EXPECT_FALSE(SavedSettings().getBool("library.art", true));
    EXPECT_EQ(SlotOf("Gone Game").state, 3);
    EXPECT_EQ(library.fetchFailures.size(), 1u);

    // Turning downloads on resets every state-3 slot to 0 whether or not its retry is due, and
    // clears the fetch failures. Shown art, mirror misses and the miss marker on disk are kept.
    library.setDownloadArt(true);
    EXPECT_TRUE(SavedSettings().getBool("library.art", false));
    EXPECT_EQ(SlotOf("Gone Game").state, 0);
    EXPECT_EQ(SlotOf("Late Game").state, 0);
    EXPECT_EQ(SlotOf("Shown Game").state, 2);
    EXPECT_TRUE(library.fetchFailures.empty());
    EXPECT_EQ(library.mirrorMisses.count("Gone Game|Named_Boxarts|1"), 1u);
    EXPECT_TRUE(cx::fileExists(marker));
    library.slots.clear();
}

TEST_F(LibraryArtTable, MissingArtCountsMissingAndRetryingSlotsOfOneSection)
{
    Start();
    library.entries = {ArtEntry("Disc A", cx::lib::Cd), ArtEntry("Disc B", cx::lib::Cd),
                       ArtEntry("Disc C", cx::lib::Cd), ArtEntry("Cart A", cx::lib::Cart),
                       ArtEntry("Disc D", cx::lib::Cd)};
    library.slots["Disc A"].state = 3;
    library.slots["Disc B"].state = 1; // looked for again after a failure
    library.slots["Disc B"].retryAt = 12.0;
    library.slots["Disc C"].state = 2;
    library.slots["Cart A"].state = 3;
    // For Cd, Disc A (state 3) and Disc B (state 1 with retryAt set) count, giving 2. The shown
    // Disc C and the slotless Disc D do not count. Cart A counts only for Cart, and no entry is
    // Bios.
    EXPECT_EQ(library.missingArt(cx::lib::Cd), 2u);
    EXPECT_EQ(library.missingArt(cx::lib::Cart), 1u);
    EXPECT_EQ(library.missingArt(cx::lib::Bios), 0u);
    library.slots.clear();
}

TEST_F(LibraryArtTable, InvalidatingRaisesTheGenerationSoOlderResultsAreDropped)
{
    Start();
    cx::LibraryService::Slot &slot = library.slots["Old Game"];
    slot.state = 2;
    slot.texture = 9;
    slot.width = 100;
    slot.height = 50;
    slot.retryAt = 4.0;
    library.textureCount = 1;
    library.invalidateArt("Old Game");
    // Invalidating a key that was never asked for creates no slot.
    library.invalidateArt("Never Asked");
    EXPECT_EQ(library.slots.count("Never Asked"), 0u);
    const cx::LibraryService::Slot now = SlotOf("Old Game");
    EXPECT_EQ(now.state, 0);
    EXPECT_EQ(now.texture, 0u);
    EXPECT_EQ(now.width, 0);
    // Invalidation clears the art, frees texture 9 and raises the generation from 0 to 1.
    EXPECT_EQ(now.generation, 1u);
    EXPECT_EQ(now.retryAt, 0.0);
    EXPECT_EQ(freed[9], 1);
    EXPECT_EQ(library.textureCount, 0u);

    // A decode of generation 0 arriving now uploads nothing.
    library.publish(Cover("Old Game", 4, 4));
    // The result carries generation 0 while the slot is now at 1, so pump drops it: nothing is
    // uploaded and the state stays 0.
    library.pump();
    EXPECT_TRUE(uploadSizes.empty());
    EXPECT_EQ(SlotOf("Old Game").state, 0);
    library.slots.clear();
}

}  // namespace
