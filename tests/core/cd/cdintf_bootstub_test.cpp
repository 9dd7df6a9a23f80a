// The boot stub of the first session-2 track, from CUE/BIN images.
#include "tests/core/cd/disc_test.h"

using namespace disc_fixture;

namespace {

class BootStubTest : public DiscTest
{
protected:
    std::vector<uint8_t> out = std::vector<uint8_t>(0x10000, 0);
    uint32_t load = 0, length = 0;

    int Extract(uint32_t bufSize = 0x10000) { return CDIntfExtractBootStub(out.data(), bufSize, &load, &length); }

    // Session 1 holds two tracks of 20 and 8 sectors, so the boot track passed in becomes track 3,
    // the first of session 2, and it starts after 28 session-1 sectors.
    static std::vector<Track> Disc(const Track &boot) { return {MakeTrack(0, 1, 20, 0, 1), MakeTrack(0, 1, 8, 0, 2), boot}; }
};

// One image layout. endSectors is checked against CDIntfGetBootStubEndLBA minus the boot track's
// index-1 LBA.
struct LayoutCase
{
    const char *name;
    bool multiFile;
    uint32_t pregap;
    size_t stubLen;
    uint32_t endSectors; // sectors from index 1 to the end of the stub, rounded up
};

TEST_F(BootStubTest, FoundInTwoSessionImages)
{
    // The stub starts 106 bytes into the index-1 sector.
    const LayoutCase cases[] = {
        {"multi-file with pregap", true, 15, 300, 1},
        {"multi-file, stub over several sectors", true, 3, 3 * 2352, 4},
        {"single file", false, 0, 1000, 1},
        {"ends exactly at a sector boundary", true, 0, 2352 - 106, 1},
        {"one byte past the boundary", true, 0, 2352 - 106 + 2, 2},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        std::vector<uint8_t> stub = MakeStub(c.stubLen, 5);
        // A 40-sector boot track with the case's pregap and a header naming load address $802000,
        // which the checks below expect back.
        std::vector<Track> tracks = Disc(BootTrack(40, c.pregap, 0x802000, stub));
        std::string cue = c.multiFile ? WriteCueMulti(dir, "game", tracks) : WriteCueSingle(dir, "game", tracks);
        ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
        ASSERT_EQ(Extract(), 1) << Log();
        EXPECT_EQ(load, 0x802000u);
        EXPECT_EQ(length, c.stubLen);
        // Only the first stubLen bytes of the 64 KiB buffer are compared.
        EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));
        const uint32_t index1 = disc.tracks[2].index1LBA;
        // Index 1 lies after the 28 session-1 sectors, plus an 11400-sector gap in multi-file
        // images, plus the pregap: the first case gives 28 + 11400 + 15 = 11443.
        EXPECT_EQ(index1, (c.multiFile ? 28 + 11400 : 28) + c.pregap);
        // The end LBA rounds the stub's end up to whole sectors: 106 + 3 * 2352 = 7162 bytes spans
        // 4 sectors, and 106 + 2248 = 2354 spills into a second sector.
        EXPECT_EQ(CDIntfGetBootStubEndLBA(), index1 + c.endSectors);
        // A multi-file cue gives track 3 its own BIN, a single-file cue shares game.bin, and the
        // log names whichever one the stub was read from.
        std::string file = c.multiFile ? Path("game (Track 03).bin") : Path("game.bin");
        EXPECT_TRUE(Logged(RETRO_LOG_INFO, content_test::Format("[CD-BOOTSTUB] Extracted $%X bytes for load addr $802000 "
                                                                "(track 3 BIN: %s)",
                                                                (unsigned)c.stubLen, file.c_str())))
            << Log();
    }
}

TEST_F(BootStubTest, HeaderFoundAnywhereInTheFirstSixteenSectors)
{
    // The stub starts at at + 106. At 16 * 2352 - 106 = 37526 it starts exactly at the 37632-byte
    // search limit and is still found. At 37568 the 106 bytes before it would run past that limit.
    struct Case
    {
        size_t at; // byte offset of the header from index 1
        bool found;
    } cases[] = {{0, true}, {2, true}, {2352 * 5 + 10, true}, {16 * 2352 - 98 - 8, true}, {16 * 2352 - 64, false}, {20 * 2352, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        content_test::CapturedLog().clear();
        Track boot = MakeTrack(0, 2, 40, 0, 3);
        std::vector<uint8_t> stub = MakeStub(8);
        // Writes a header with load address $4000 and a length field of 8 at byte c.at, counted
        // from index 1 of a 40-sector session-2 track.
        PutConsoleBytes(boot, c.at, BootHeader(0x4000, stub, 8));
        std::string cue = WriteCueMulti(dir, "game", Disc(boot));
        ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
        EXPECT_EQ(Extract(), c.found ? 1 : 0) << Log();
        if (c.found) {
            EXPECT_EQ(length, 8u);
            // The stub ends at + 114 bytes (2 + 64 + 32 + 8 header bytes, then 8 stub bytes),
            // rounded up: at = 11770 gives (11884 + 2351) / 2352 = 6 sectors.
            EXPECT_EQ(CDIntfGetBootStubEndLBA(), disc.tracks[2].index1LBA + (uint32_t)((c.at + 2 + 64 + 32 + 8 + 8 + 2351) / 2352));
        } else {
            EXPECT_TRUE(Logged(RETRO_LOG_ERROR, "[CD-BOOTSTUB] ATARI boot header (sync run + magic) not found within the first "
                                                "37632 byte(s) of session-2 track data"))
                << Log();
        }
    }
}

struct BadCase
{
    const char *name;
    uint32_t lengthField;
    size_t stubLen;
    uint32_t bufSize;
};

TEST_F(BootStubTest, BadLengthsAreRefused)
{
    // Each case trips one refusal: a zero length, a length over bufSize, and a length within
    // bufSize but beyond the bytes read after the header.
    const BadCase cases[] = {
        {"length 0", 0, 16, 0x10000},
        {"longer than the buffer", 0x2000, 0x2000, 0x1000},
        {"longer than the data read", 0x7FFFFFF0, 16, 0x7FFFFFFF},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        Track boot = MakeTrack(0, 2, 300, 0, 3);
        PutConsoleBytes(boot, 0, BootHeader(0x123456, MakeStub(c.stubLen), c.lengthField));
        std::string cue = WriteCueMulti(dir, "game", Disc(boot));
        ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
        // The first sector's header, read back for the expected figures.
        const long long available = 602112 - 106;
        // 602112 bytes are 256 sectors, so here the read covers 256 of the track's 300 sectors.
        // available leaves out the 106 bytes from index 1 to the stub.
        EXPECT_EQ(Extract(c.bufSize), 0);
        // A refused stub leaves the end LBA at 0.
        EXPECT_EQ(CDIntfGetBootStubEndLBA(), 0u);
        EXPECT_TRUE(Logged(RETRO_LOG_ERROR, content_test::Format("[CD-BOOTSTUB] Bad length $%X (loadAddr=$123456, bufSize=%u, "
                                                                 "available=%lld)",
                                                                 c.lengthField, c.bufSize, available)))
            << Log();
    }
}

TEST_F(BootStubTest, ZeroFilledBootAreaHasItsOwnMessage)
{
    Track boot = MakeTrack(0, 2, 20, 0, 3);
    // Zeroing every byte, rather than just leaving the header out, is what selects the bad-rip
    // message over the header-not-found one.
    std::fill(boot.bytes.begin(), boot.bytes.end(), 0);
    std::string cue = WriteCueMulti(dir, "game", Disc(boot));
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(Logged(RETRO_LOG_ERROR, "[CD-BOOTSTUB] Boot header region is zero-filled in the first 37632 byte(s) of "
                                        "session-2 track data - this image is an incomplete / bad rip, not an unsupported "
                                        "format"))
        << Log();
}

TEST_F(BootStubTest, ShortTrackFilesAndMissingSessions)
{
    // Fewer than 32 bytes after index 1: one pregap sector, then 20 bytes.
    std::vector<Track> tracks = Disc(MakeTrack(0, 2, 1, 0, 3));
    // Set after MakeTrack so that the cue declares one pregap sector. The file written next
    // replaces the generated BIN: 2352 + 20 bytes leave 20 after index 1.
    tracks[2].pregap = 1;
    std::string cue = WriteCueMulti(dir, "short", tracks);
    WriteBytes(Path("short (Track 03).bin"), std::vector<uint8_t>(2352 + 20, 1));
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(Logged(RETRO_LOG_ERROR, "[CD-BOOTSTUB] Too few bytes read (20 < 32)")) << Log();

    // The track file vanished after the open.
    std::remove(Path("short (Track 03).bin").c_str());
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(Logged(RETRO_LOG_ERROR, "[CD-BOOTSTUB] rfopen failed for " + Path("short (Track 03).bin"))) << Log();

    // One session.
    cue = WriteCueMulti(dir, "one", {MakeTrack(0, 1, 5)});
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN, "[CD-BOOTSTUB] Early exit: loaded=1 numSessions=1")) << Log();

    // After closing, both loaded and the session count report 0.
    CDIntfCloseImage();
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(Logged(RETRO_LOG_WARN, "[CD-BOOTSTUB] Early exit: loaded=0 numSessions=0")) << Log();
}

// The end LBA is nonzero only after a successful extraction on the current image. Reopening or
// closing resets it to 0 until Extract runs again.
TEST_F(BootStubTest, EndSectorIsClearedByTheNextOpen)
{
    std::string cue = WriteCueMulti(dir, "game", Disc(BootTrack(10, 0, 0x4000, MakeStub(100))));
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    ASSERT_EQ(Extract(), 1);
    EXPECT_NE(CDIntfGetBootStubEndLBA(), 0u);
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    EXPECT_EQ(CDIntfGetBootStubEndLBA(), 0u);
    ASSERT_EQ(Extract(), 1);
    CDIntfCloseImage();
    EXPECT_EQ(CDIntfGetBootStubEndLBA(), 0u);
}

}  // namespace
