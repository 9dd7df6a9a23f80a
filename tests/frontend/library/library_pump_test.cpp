// The library service's per-frame pump: scan results and the status line,
// cover uploads within the frame budget, and the texture caches' trims.
#include "tests/frontend/library/library_service_fixture.h"

#include <string>
#include <vector>

namespace {

// Each test starts from a running service whose first scan result, empty, has already been taken
// by a pump, so the tests can hand over results and covers of their own.
class LibraryPump : public LibraryServiceFixture
{
protected:
    void SetUp() override
    {
        // The base setup comes first, and the texture hooks go in before the start. The tests read
        // the hooks' effects through uploadSizes and freed.
        LibraryServiceFixture::SetUp();
        InstallTextures(library);
        library.start(paths, config, false);
        // The first scan's own (empty) result is out of the way.
        WaitForScan(library);
    }
    void TearDown() override
    {
        // Stops the service before the base teardown, the reverse of the order in SetUp.
        library.stop();
        LibraryServiceFixture::TearDown();
    }

    // A finished scan handed over as the scan job does.
    void DeliverScan(std::vector<cx::lib::ScanFile> result)
    {
        // Both fields change under the service mutex, so a pump that takes the same lock sees
        // either no result or the whole of it.
        std::lock_guard<std::mutex> lock(library.mutex);
        library.scanResult = std::move(result);
        library.scanReady = true;
    }

    cx::LibraryService library;
};

// Builds a scanned file marked valid, with a size of 4096 bytes unless the caller gives one.
cx::lib::ScanFile pumpFile(const std::string &path, int kind, uint32_t crc, uint64_t size = 4096)
{
    cx::lib::ScanFile file;
    file.path = path;
    file.kind = kind;
    file.crc = crc;
    file.size = size;
    file.valid = true;
    return file;
}

// Builds dat text with `games` entries whose checksums run from firstCrc upward. For example,
// pumpDatText(0x100, 7) lists CRCs 00000100 to 00000106, named "Game 256" to "Game 262".
std::string pumpDatText(uint32_t firstCrc, int games)
{
    std::string text = "clrmamepro ( name \"test\" )\n";
    for (int i = 0; i < games; ++i) {
        char crc[9];
        // "%08X" writes eight uppercase hex digits, and the ninth byte holds the terminator.
        snprintf(crc, sizeof crc, "%08X", firstCrc + (uint32_t)i);
        text += "game ( name \"Game " + std::to_string(firstCrc + (uint32_t)i) + "\" rom ( name x size 1 crc " +
                crc + " ) )\n";
    }
    return text;
}

// The cartridge CRCs 0x100 to 0x106 are all in cartDat. Of the disc CRCs 0x200 to 0x202, only
// 0x200 and 0x201 are in cdDat. The two system files match neither dat. That gives 7 + 2 = 9
// identified, and 12 - 2 = 10 games.
TEST_F(LibraryPump, AScanResultReplacesTheFilesAndCountsTheEntries)
{
    // 12 entries, 2 of them BIOS files; 9 identified by checksum (7
    // cartridges and 2 of the 3 discs).
    ASSERT_TRUE(library.cartDat.parse(pumpDatText(0x100, 7)));
    ASSERT_TRUE(library.cdDat.parse(pumpDatText(0x200, 2)));
    std::vector<cx::lib::ScanFile> result;
    for (int i = 0; i < 7; ++i)
        result.push_back(pumpFile("/games/c" + std::to_string(i) + ".j64", 0, 0x100u + (uint32_t)i));
    for (int i = 0; i < 3; ++i)
        result.push_back(pumpFile("/games/d" + std::to_string(i) + ".cue", 1, 0x200u + (uint32_t)i));
    result.push_back(pumpFile("/system/jagboot.rom", 0, 0x999, 131072));
    result.push_back(pumpFile("/system/jagcd.bin", 0, 0x998, 262144));
    DeliverScan(result);

    // One pump moves the result into files, builds the entries and counts, and leaves the
    // hand-over empty and unflagged for the next scan.
    library.pump();
    ASSERT_EQ(library.files.size(), 12u);
    EXPECT_EQ(library.files[0].path, "/games/c0.j64");
    EXPECT_EQ(library.entries.size(), 12u);
    EXPECT_EQ(library.identified, 9u);
    EXPECT_EQ(library.status(), "10 games, 9 identified, 2 BIOS / system files");
    EXPECT_FALSE(library.scanReady);
    EXPECT_TRUE(library.scanResult.empty());
}

// A status is left in place only in the two failure cases shown. An empty status or an ordinary
// message gives way to the counts.
TEST_F(LibraryPump, AFailureOnTheStatusLineSurvivesAScanResult)
{
    const struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"", "0 games, 0 identified, 0 BIOS / system files"},
        {"Cover image set.", "0 games, 0 identified, 0 BIOS / system files"},
        {"Box art download failed: HTTP 500", "Box art download failed: HTTP 500"},
        {"Database update failed", "Database update failed"},
    };
    for (const auto &c : cases) {
        library.setStatus(c.before);
        // With an empty result every count is zero, which gives the "0 games" line.
        DeliverScan({});
        library.pump();
        EXPECT_EQ(library.status(), c.after) << c.before;
    }
}

// The result is written but scanReady is never raised, so the pump must treat it as not yet handed
// over.
TEST_F(LibraryPump, NoScanResultLeavesTheFilesAndTheStatus)
{
    cx::lib::ScanFile kept;
    kept.path = "/games/kept.j64";
    library.files = {kept};
    library.setStatus("Scanning...");
    {
        // A result still being written is not taken.
        std::lock_guard<std::mutex> lock(library.mutex);
        library.scanResult.push_back(kept);
    }
    library.pump();
    ASSERT_EQ(library.files.size(), 1u);
    EXPECT_EQ(library.status(), "Scanning...");
}

// The service here is separate from the fixture's and never started. Its pump uploads nothing,
// leaves the flag raised and sets no status.
TEST_F(LibraryPump, NothingHappensBeforeStart)
{
    cx::LibraryService idle;
    InstallTextures(idle);
    idle.slots["a"].state = 1;
    idle.publish(Cover("a", 2, 2));
    {
        std::lock_guard<std::mutex> lock(idle.mutex);
        idle.scanReady = true;
    }
    idle.pump();
    EXPECT_TRUE(uploadSizes.empty());
    EXPECT_TRUE(idle.scanReady);
    EXPECT_EQ(idle.status(), "");
}

// Ten covers with four uploads per pump gives running totals of 4, 8, 10 and 10. Each cover's
// width is unique, so the order of the recorded widths is the order of upload.
TEST_F(LibraryPump, CoversUploadFourAFrameInArrivalOrder)
{
    // Cover i is (i + 1) pixels wide, which names it in the upload record.
    for (int i = 0; i < 10; ++i) {
        const std::string key = "cover" + std::to_string(i);
        library.slots[key].state = 1;
        library.publish(Cover(key, i + 1, 2));
    }
    const size_t expected[] = {4, 8, 10, 10};
    for (size_t frame = 0; frame < 4; ++frame) {
        library.pump();
        EXPECT_EQ(uploadSizes.size(), expected[frame]) << "frame " << frame;
    }
    ASSERT_EQ(uploadSizes.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(uploadSizes[i].first, i + 1) << i;

    EXPECT_EQ(library.textureCount, 10u);
    const cx::LibraryService::Slot &slot = library.slots["cover3"];
    EXPECT_EQ(slot.state, 2);
    // The fixture's upload evidently hands out ids counting from 1. cover3 was the fourth upload,
    // so its texture is 4.
    EXPECT_EQ(slot.texture, 4u);
    EXPECT_EQ(slot.width, 4);
    EXPECT_EQ(slot.height, 2);
    EXPECT_EQ(slot.retryAt, 0.0);
}

// The first pump takes covers 1 to 4. The second takes the two left over (widths 5 and 6) before
// "late" (width 99): 3 uploads, within the budget of 4.
TEST_F(LibraryPump, CoversLeftOverGoBeforeThosePublishedLater)
{
    for (int i = 0; i < 6; ++i) {
        const std::string key = "cover" + std::to_string(i);
        library.slots[key].state = 1;
        library.publish(Cover(key, i + 1, 2));
    }
    library.pump();
    library.slots["late"].state = 1;
    library.publish(Cover("late", 99, 2));
    library.pump();
    ASSERT_EQ(uploadSizes.size(), 7u);
    EXPECT_EQ(uploadSizes[4].first, 5);
    EXPECT_EQ(uploadSizes[5].first, 6);
    EXPECT_EQ(uploadSizes[6].first, 99);
}

// The record for "changed" carries generation 1 while its slot holds 2, so it is stale. The record
// for "unknown" has no slot at all. Neither is uploaded, the slot state stays 1, and no slot is
// made for "unknown".
TEST_F(LibraryPump, RecordsOfAnotherGenerationOrWithoutASlotAreDropped)
{
    library.slots["changed"].state = 1;
    library.slots["changed"].generation = 2;
    cx::LibraryService::Decoded old = Cover("changed", 4, 4);
    old.generation = 1;
    library.publish(std::move(old));
    library.publish(Cover("unknown", 4, 4));
    library.pump();
    EXPECT_TRUE(uploadSizes.empty());
    EXPECT_EQ(library.slots["changed"].state, 1);
    EXPECT_EQ(library.slots.count("unknown"), 0u);
    EXPECT_EQ(library.textureCount, 0u);
}

// Each of the three records marks its slot missing (state 3) without any upload. Only a record
// flagged retry gets a retry time, at least 300 s ahead. Without the flag, retryAt stays 0.
TEST_F(LibraryPump, ArtWithoutUsablePixelsIsMissing)
{
    const double before = library.nowSec();
    cx::LibraryService::Decoded none = Cover("none", 0, 0);
    cx::LibraryService::Decoded retry = Cover("retry", 0, 0);
    retry.retry = true;
    // Fewer bytes than its size needs: uploading would read past them.
    cx::LibraryService::Decoded shortRows = Cover("short", 4, 4);
    // A 4x4 image at 4 bytes per pixel needs 64 bytes. This record holds 63.
    shortRows.pixels.resize(4 * 4 * 4 - 1);
    for (const char *key : {"none", "retry", "short"})
        library.slots[key].state = 1;
    library.publish(std::move(none));
    library.publish(std::move(retry));
    library.publish(std::move(shortRows));
    library.pump();
    EXPECT_TRUE(uploadSizes.empty());
    EXPECT_EQ(library.slots["none"].state, 3);
    EXPECT_EQ(library.slots["none"].retryAt, 0.0);
    EXPECT_EQ(library.slots["retry"].state, 3);
    EXPECT_GE(library.slots["retry"].retryAt, before + 300.0);
    EXPECT_EQ(library.slots["short"].state, 3);
    EXPECT_EQ(library.textureCount, 0u);
}

TEST_F(LibraryPump, ACoverWithoutAnUploadFunctionOrTextureIsMissing)
{
    library.slots["a"].state = 1;
    library.publish(Cover("a", 2, 2));
    // The hook is saved here and restored at the end, so the fixture's teardown finds it as it
    // was.
    const auto upload = library.uploadTexture;
    library.uploadTexture = nullptr;
    library.pump();
    EXPECT_EQ(library.slots["a"].state, 3);

    // An upload that makes no texture counts nothing.
    library.uploadTexture = [](const void *, int, int) { return 0u; };
    library.slots["b"].state = 1;
    library.publish(Cover("b", 2, 2));
    library.pump();
    EXPECT_EQ(library.slots["b"].state, 3);
    EXPECT_EQ(library.slots["b"].texture, 0u);
    EXPECT_EQ(library.textureCount, 0u);
    library.uploadTexture = upload;
}

// Loading a second image into a slot frees its old texture exactly once, so the live count stays
// at 1.
TEST_F(LibraryPump, ANewImageReplacesTheTextureItsSlotHeld)
{
    library.slots["a"].state = 1;
    library.publish(Cover("a", 2, 2));
    library.pump();
    ASSERT_EQ(library.slots["a"].texture, 1u);
    library.publish(Cover("a", 3, 3));
    library.pump();
    EXPECT_EQ(library.slots["a"].texture, 2u);
    EXPECT_EQ(freed, (std::map<unsigned, int>{{1, 1}}));
    EXPECT_EQ(library.textureCount, 1u);
}

// Art textures: above 192 alive the least recently used go, down to 144,
// never one used within the last second.
TEST_F(LibraryPump, ArtTexturesAreTrimmedByLeastRecentUse)
{
    // Trace of {200, 30}: only the 30 idle slots may go, which leaves 170, still above 144. With
    // {193, 193}, 49 go and 144 remain.
    const struct {
        int alive;
        int idle; // the first this many were last used long ago
        size_t left;
    } cases[] = {
        {200, 200, 144}, // trimmed to 144
        {200, 30, 170},  // only the idle ones go
        {192, 192, 192}, // not above the limit
        {193, 193, 144},
    };
    for (const auto &c : cases) {
        library.slots.clear();
        freed.clear();
        const double now = library.nowSec();
        for (int i = 0; i < c.alive; ++i) {
            char key[32];
            snprintf(key, sizeof key, "k%03d", i);
            cx::LibraryService::Slot &slot = library.slots[key];
            slot.state = 2;
            // Texture 1000 + i lets freed show exactly which slots were trimmed.
            slot.texture = 1000 + i;
            // Stamped ahead of the clock, the recent ones cannot age while the
            // test runs.
            slot.lastUse = i < c.idle ? now - 100.0 + i * 0.01 : now + 60.0;
        }
        // The count is set by hand because these slots were filled directly, not by uploads.
        library.textureCount = c.alive;
        library.pump();
        EXPECT_EQ(library.textureCount, c.left) << c.alive << "/" << c.idle;
        const size_t gone = c.alive - c.left;
        EXPECT_EQ(freed.size(), gone);
        // The oldest went first.
        for (size_t i = 0; i < gone; ++i) {
            char key[32];
            snprintf(key, sizeof key, "k%03zu", i);
            EXPECT_EQ(freed.count(1000 + (unsigned)i), 1u) << key;
            EXPECT_EQ(library.slots[key].texture, 0u);
            // A trimmed slot returns to state 0 and holds no texture.
            EXPECT_EQ(library.slots[key].state, 0);
        }
    }
    // Leaves neither the test's slots nor its count behind for the teardown.
    library.slots.clear();
    library.textureCount = 0;
}

// Save-state thumbnails: above 96 slots, those unused for 3 s go.
TEST_F(LibraryPump, StateThumbnailsUnusedForThreeSecondsAreTrimmed)
{
    // {97, 5} drops the five idle slots. {96, 96} keeps everything because the total is not above
    // 96. {120, 120} drops every slot: unlike the art textures, there is no floor to stop at.
    const struct {
        int slots;
        int idle;
        size_t left;
    } cases[] = {{97, 0, 97}, {97, 5, 92}, {96, 96, 96}, {120, 120, 0}};
    for (const auto &c : cases) {
        library.stateThumbs.clear();
        freed.clear();
        const double now = library.nowSec();
        for (int i = 0; i < c.slots; ++i) {
            cx::LibraryService::ThumbSlot &thumb = library.stateThumbs["/s/g.slot" + std::to_string(i) + ".state"];
            thumb.state = 2;
            // Every third idle slot holds no texture (its image was missing).
            thumb.texture = i < c.idle && i % 3 == 2 ? 0 : 500 + i;
            thumb.lastUse = i < c.idle ? now - 10.0 : now + 60.0;
        }
        library.pump();
        EXPECT_EQ(library.stateThumbs.size(), c.left) << c.slots << "/" << c.idle;
        size_t texturesIdle = 0;
        // Only textures that exist are freed, and only when there are more than 96 slots. For {97,
        // 5}, indexes 0, 1, 3 and 4 give 4 frees.
        for (int i = 0; i < c.idle && c.slots > 96; ++i)
            texturesIdle += i % 3 == 2 ? 0 : 1;
        EXPECT_EQ(freed.size(), texturesIdle);
        // No texture may be freed twice.
        for (const auto &[texture, times] : freed)
            EXPECT_EQ(times, 1) << texture;
    }
    library.stateThumbs.clear();
}

TEST_F(LibraryPump, TheThumbnailBudgetStartsAgainEachFrame)
{
    // Any count left over from the last frame must go back to 0 on the next pump.
    library.thumbLoads = 2;
    library.pump();
    EXPECT_EQ(library.thumbLoads, 0);
}

}  // namespace
