// CUE sheets: parsing, layouts of single- and multi-file sheets, sector reads
// and the table-of-contents queries.
#include "tests/core/cd/disc_test.h"

#include <filesystem>

using namespace disc_fixture;

namespace {

// Tests that change the sheet's data file go through Sheet. It rewrites both a.bin and a.cue on
// each call, so cases in one loop never see the previous case's files.
class CueTest : public DiscTest
{
protected:
    // A sheet over one BIN of `sectors` pattern sectors named "a.bin".
    std::string Sheet(const std::string &text, uint32_t sectors = 20)
    {
        WriteBytes(Path("a.bin"), MakeTrack(0, 1, sectors).bytes);
        WriteText(Path("a.cue"), text);
        return Path("a.cue");
    }

    // Four audio tracks in session 1, then a boot track with a pregap in
    // session 2; each track in its own file.
    std::vector<Track> TwoSessionTracks()
    {
        // Session 1 holds 30 + 12 + 9 + 17 = 68 sectors. Track 5 has 40 sectors, of which 150 / 10
        // = 15 are pregap.
        return {MakeTrack(0, 1, 30, 0, 1), MakeTrack(0, 1, 12, 0, 2), MakeTrack(0, 1, 9, 0, 3),
                MakeTrack(0, 1, 17, 0, 4), BootTrack(40, 150 / 10, 0x4000, MakeStub(300))};
    }
};

struct TypeCase
{
    const char *word;
    uint32_t type, sectorSize;
    bool warns;
};

// An unknown mode word maps to type 0 (CDG, MODE3). A size that is left out or empty gives 2352
// without a warning. A size that is 0, unsupported or not a number also gives 2352 but logs a
// warning.
TEST_F(CueTest, TrackTypesGiveTypeAndSectorSize)
{
    const TypeCase cases[] = {
        {"AUDIO", 0, 2352, false},     {"audio", 0, 2352, false},      {"MODE1/2048", 1, 2048, false},
        {"mode1/2352", 1, 2352, false}, {"MODE2/2336", 2, 2336, false}, {"Mode2/2352", 2, 2352, false},
        {"MODE1", 1, 2352, false},     {"MODE2/", 2, 2352, false},     {"CDG", 0, 2352, false},
        {"MODE3/2048", 0, 2352, false}, {"MODE1/0", 1, 2352, true},    {"MODE2/2340", 2, 2352, true},
        {"MODE1/abc", 1, 2352, true},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.word);
        content_test::CapturedLog().clear();
        std::string cue = Sheet(std::string("FILE \"a.bin\" BINARY\nTRACK 01 ") + c.word + "\nINDEX 01 00:00:00\n");
        ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
        ASSERT_EQ(CDIntfGetNumTracks(), 1u);
        EXPECT_EQ(disc.tracks[0].type, c.type);
        EXPECT_EQ(disc.tracks[0].sectorSize, c.sectorSize);
        EXPECT_EQ(CountLogged("[CD] CUE TRACK 01") > 0, c.warns) << Log();
        // The length counts sectors of the track's own size.
        EXPECT_EQ(disc.tracks[0].length, 20u * 2352 / c.sectorSize);
    }
}

struct IndexCase
{
    const char *name;
    const char *lines; // after "FILE ..."
    uint32_t start1, start2;
};

// For track 2 INDEX 00 is ignored in either order. For track 1 the last INDEX 00 or 01 line wins.
// A track with no INDEX line starts at 0. Each field is taken modulo 256, so 00:00:260 is frame 4,
// and 01:02:03 is (60 + 2) * 75 + 3 = 4653.
TEST_F(CueTest, IndexLinesSetTrackStarts)
{
    const IndexCase cases[] = {
        {"index 1 only", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:10\n", 0, 10},
        {"index 0 of track 2 ignored", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:00:05\nINDEX 01 00:00:12\n", 0, 12},
        {"index 0 after index 1 on track 2", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:12\nINDEX 00 00:00:05\n", 0, 12},
        {"track 1 index 1 follows index 0", "TRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:03\nTRACK 02 AUDIO\nINDEX 01 00:00:12\n", 3, 12},
        {"track 1 index 0 follows index 1", "TRACK 01 AUDIO\nINDEX 01 00:00:03\nINDEX 00 00:00:01\nTRACK 02 AUDIO\nINDEX 01 00:00:12\n", 1, 12},
        {"index 2 ignored", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:12\nINDEX 02 00:00:14\n", 0, 12},
        {"minutes and seconds", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:02:03\n", 0, (60 + 2) * 75 + 3},
        {"fields modulo 256", "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:260\n", 0, 4},
        {"malformed times ignored",
         "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:12\nINDEX 01 00:05\nINDEX 01 aa:bb:cc\n"
         "INDEX 01 -1:00:00\nINDEX xx 00:00:01\nINDEX\nINDEX 01\n",
         0, 12},
        {"index before any track", "INDEX 01 00:00:07\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nINDEX 01 00:00:12\n", 0, 12},
        {"lower case and indented", "  track 01 audio\n\tindex 01 00:00:02\n  track 02 audio\n  index 01 00:00:12  \n", 2, 12},
    };
    for (const IndexCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string cue = Sheet(std::string("FILE \"a.bin\" BINARY\n") + c.lines);
        ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
        ASSERT_EQ(CDIntfGetNumTracks(), 2u);
        EXPECT_EQ(disc.tracks[0].startLBA, c.start1);
        EXPECT_EQ(disc.tracks[1].startLBA, c.start2);
        EXPECT_EQ(disc.tracks[1].fileOffset, (uint64_t)c.start2 * 2352);
        // Single-file sheets do not model pregaps.
        EXPECT_EQ(disc.tracks[1].index1LBA, c.start2);
        // Lengths come from the next start or the file's 20 sectors and are clamped at 0. A track
        // 2 at 4653 makes track 1 4653 sectors long and track 2 empty.
        EXPECT_EQ(disc.tracks[0].length, c.start2 > c.start1 ? c.start2 - c.start1 : 0);
        EXPECT_EQ(disc.tracks[1].length, c.start2 < 20 ? 20 - c.start2 : 0);
    }
}

struct SheetCase
{
    const char *name;
    const char *text;
    uint32_t tracks;
};

// The FILE line without quotes, the TRACK numbers outside 1..99 and unknown keywords are skipped.
// The "no tracks" sheet still opens because its file exists, and a read at LBA 3 still succeeds
// there.
TEST_F(CueTest, LinesThatDoNotParseAreIgnored)
{
    const SheetCase cases[] = {
        {"comments and unknown keywords",
         "; a comment\nCATALOG 0000000000000\nTITLE \"x\"\nFILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nFLAGS DCP\nPREGAP 00:02:00\n"
         "INDEX 01 00:00:00\nPOSTGAP 00:02:00\n\n   \n",
         1},
        {"track numbers outside 1..99", "FILE \"a.bin\" BINARY\nTRACK 00 AUDIO\nTRACK 100 AUDIO\nTRACK AUDIO\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 1},
        {"no tracks", "FILE \"a.bin\" BINARY\n", 0},
        {"FILE without quotes", "FILE \"a.bin\" BINARY\nFILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 1},
        {"sparse track numbers count their lines",
         "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\nTRACK 99 AUDIO\nINDEX 01 00:00:04\n", 3},
    };
    for (const SheetCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CDIntfOpenImage(Sheet(c.text).c_str()), 1);
        EXPECT_EQ(CDIntfGetNumTracks(), c.tracks);
        EXPECT_EQ(CDIntfIsImageLoaded(), 1);
        int ok;
        Read(3, &ok);
        EXPECT_EQ(ok, 1);
    }
}

// 150 TRACK lines stop at the 99-entry table. A read anywhere must either succeed or return
// silence, and track 99 must still answer its position query.
TEST_F(CueTest, RepeatedTrackLinesNeverCountPastTheTable)
{
    std::string text = "FILE \"a.bin\" BINARY\n";
    for (int i = 0; i < 150; i++)
        text += "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    ASSERT_EQ(CDIntfOpenImage(Sheet(text).c_str()), 1);
    EXPECT_EQ(CDIntfGetNumTracks(), 99u);
    for (uint32_t lba : {0u, 19u, 20u, 5000u}) {
        int ok;
        std::vector<uint8_t> b = Read(lba, &ok);
        EXPECT_TRUE(ok == 1 || b == std::vector<uint8_t>(kSector, 0)) << lba;
    }
    EXPECT_EQ(CDIntfGetTrackInfo(99, 0), 0);
}

// A sheet with no FILE line is refused, unlike a sheet with a file but no tracks.
TEST_F(CueTest, SheetWithoutAnyFileDoesNotOpen)
{
    WriteText(Path("empty.cue"), "REM nothing here\n");
    EXPECT_EQ(CDIntfOpenImage(Path("empty.cue").c_str()), 0);
    EXPECT_EQ(CDIntfIsImageLoaded(), 0);
    EXPECT_EQ(CDIntfOpenImage(Path("missing.cue").c_str()), 0);
}

// Only a .iso extension, in any letter case, selects the ISO reader, which refuses. Anything else,
// including no extension, is parsed as a CUE sheet.
TEST_F(CueTest, ExtensionChoosesTheReader)
{
    struct Case
    {
        const char *name;
        int opens;
    } cases[] = {
        {"disc.cue", 1}, {"disc.CUE", 1}, {"disc.txt", 1}, {"disc", 1}, {"disc.iso", 0}, {"X.ISO", 0}, {"disc.Iso", 0},
    };
    WriteBytes(Path("a.bin"), MakeTrack(0, 1, 4).bytes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        WriteText(Path(c.name), "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
        EXPECT_EQ(CDIntfOpenImage(Path(c.name).c_str()), c.opens);
        EXPECT_EQ(CDIntfGetNumTracks(), c.opens ? 1u : 0u);
        EXPECT_EQ(Logged(RETRO_LOG_ERROR, "[CD-ISO] bare .iso images cannot represent a Jaguar CD (no session/track "
                                          "layout) -- use CUE/BIN, CDI, or a CHSE-tagged CHD"),
                  !c.opens);
    }
}

// A single-file sheet puts the tracks back to back, 10 + 7 + 12 = 29 sectors, with no 11400-sector
// gap, even though it reports two sessions.
TEST_F(CueTest, SingleFileSheetReadsEveryTrack)
{
    std::vector<Track> tracks = {MakeTrack(0, 1, 10, 0, 1), MakeTrack(0, 1, 7, 0, 2), BootTrack(12, 0, 0x5000, MakeStub(64))};
    std::string cue = WriteCueSingle(dir, "game", tracks);
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    EXPECT_EQ(CDIntfIsImageLoaded(), 1);
    EXPECT_STREQ(CDIntfGetDriveName(0), "CD Image");
    ASSERT_EQ(CDIntfGetNumTracks(), 3u);
    EXPECT_EQ(CDIntfGetNumSessions(), 2u);
    uint32_t lba = 0;
    for (uint32_t i = 0; i < tracks.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(disc.tracks[i].startLBA, lba);
        EXPECT_EQ(disc.tracks[i].length, tracks[i].Sectors());
        for (uint32_t s = 0; s < tracks[i].Sectors(); s++)
            ASSERT_EQ(Read(lba + s), Expected(tracks[i], s)) << "sector " << s;
        lba += tracks[i].Sectors();
    }
    // Session 1 ends where session 2 starts; the disc ends after track 3.
    EXPECT_EQ(CDIntfGetDiscTotalSectors(), 29u);
    // Session 1's lead-out is LBA 17 (track 3's start) plus 150. Its frame field is 167 % 75 = 17.
    EXPECT_EQ(CDIntfGetSessionInfo(0, 4), (17 + 150) % 75);
}

TEST_F(CueTest, MultiFileSheetPlacesSessionTwoAfterTheGap)
{
    std::vector<Track> tracks = TwoSessionTracks();
    std::string cue = WriteCueMulti(dir, "game", tracks);
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    ASSERT_EQ(CDIntfGetNumTracks(), 5u);
    ASSERT_EQ(CDIntfGetNumSessions(), 2u);

    const uint32_t s1End = 30 + 12 + 9 + 17;
    // Track 5 starts at 68 + 11400 = 11468.
    const uint32_t starts[] = {0, 30, 42, 51, s1End + 11400};
    for (uint32_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(disc.tracks[i].startLBA, starts[i]);
        EXPECT_EQ(disc.tracks[i].length, tracks[i].Sectors());
        EXPECT_EQ(disc.tracks[i].index1LBA, starts[i] + tracks[i].pregap);
        EXPECT_EQ(disc.tracks[i].session, i < 4 ? 1u : 2u);
        // Each track has its own file, so every track starts at offset 0.
        EXPECT_EQ(disc.tracks[i].fileOffset, 0u);
    }
    // Reads switch between the track files and back.
    for (uint32_t i : {0u, 4u, 1u, 4u, 0u, 3u}) {
        SCOPED_TRACE(i);
        for (uint32_t s : {0u, 1u, tracks[i].Sectors() - 1})
            ASSERT_EQ(Read(starts[i] + s), Expected(tracks[i], s));
        EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 0);
    }

    // Fields 0 and 1 give a session's first and last track numbers; fields 2 to 4 give its
    // lead-out as minutes, seconds, frames.
    EXPECT_EQ(CDIntfGetSessionInfo(0, 0), 1);
    EXPECT_EQ(CDIntfGetSessionInfo(0, 1), 4);
    EXPECT_EQ(CDIntfGetSessionInfo(1, 0), 5);
    EXPECT_EQ(CDIntfGetSessionInfo(1, 1), 5);
    // Session 1's lead-out is the start of track 5.
    const uint32_t out1 = starts[4] + 150, out2 = starts[4] + 40 + 150;
    // out1 is 11468 + 150 = 11618, which gives 2 minutes, 11618 / 75 % 60 = 34 seconds and 11618 %
    // 75 = 68 frames.
    EXPECT_EQ(CDIntfGetSessionInfo(0, 2), (int)(out1 / 4500));
    EXPECT_EQ(CDIntfGetSessionInfo(0, 3), (int)(out1 / 75 % 60));
    EXPECT_EQ(CDIntfGetSessionInfo(0, 4), (int)(out1 % 75));
    EXPECT_EQ(CDIntfGetSessionInfo(1, 4), (int)(out2 % 75));
    // Field 5 and session index 2 are both out of range, so each returns -1.
    EXPECT_EQ(CDIntfGetSessionInfo(1, 5), -1);
    EXPECT_EQ(CDIntfGetSessionInfo(2, 0), -1);
    EXPECT_EQ(CDIntfGetDiscTotalSectors(), starts[4] + 40);
}

TEST_F(CueTest, MissingFiles)
{
    std::vector<Track> tracks = {MakeTrack(0, 1, 5, 0, 1), MakeTrack(0, 1, 6, 0, 2)};
    // A single-file sheet without its BIN fails.
    std::string single = WriteCueSingle(dir, "single", tracks);
    std::filesystem::remove(Path("single.bin"));
    // The single-file sheet has no file left to read, so the open fails and nothing stays loaded.
    EXPECT_EQ(CDIntfOpenImage(single.c_str()), 0);
    EXPECT_EQ(CDIntfGetNumTracks(), 0u);
    EXPECT_EQ(CDIntfIsImageLoaded(), 0);

    // A two-file sheet without its second file opens; that track is empty.
    std::string multi = WriteCueMulti(dir, "multi", tracks);
    std::filesystem::remove(Path("multi (Track 02).bin"));
    // Only the first file exists, yet the sheet opens; the track without a file has length 0.
    ASSERT_EQ(CDIntfOpenImage(multi.c_str()), 1);
    ASSERT_EQ(CDIntfGetNumTracks(), 2u);
    EXPECT_EQ(disc.tracks[0].length, 5u);
    EXPECT_EQ(disc.tracks[1].length, 0u);
    EXPECT_EQ(Read(4), Expected(tracks[0], 4));
    // Past track 1 there is no track: silence.
    int ok;
    // LBA 5 belongs to the empty track 2, so it reads as silence, reports success and is flagged
    // virtual.
    std::vector<uint8_t> b = Read(5, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 1);
}

// File names in the sheet match files on disk whatever their letter case, and backslashes act as
// directory separators. imagePath records the name as found on disk.
TEST_F(CueTest, FileNamesAreFoundWhateverTheirCaseAndSeparators)
{
    struct Case
    {
        const char *onDisk;
        const char *inSheet;
    } cases[] = {
        {"game.bin", "GAME.BIN"},
        {"Game Disc.Bin", "game disc.bin"},
        {"sub/track.bin", "sub\\track.bin"},
        {"sub/Track.BIN", "sub\\track.bin"},
    };
    Track t = MakeTrack(0, 1, 6, 0, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inSheet);
        std::filesystem::remove_all(Path("sub"));
        std::filesystem::create_directories(Path("sub"));
        WriteBytes(Path(c.onDisk), t.bytes);
        WriteText(Path("disc.cue"), std::string("FILE \"") + c.inSheet + "\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
        // The sub directory is recreated per case, so an earlier case's file cannot be matched.
        ASSERT_EQ(CDIntfOpenImage(Path("disc.cue").c_str()), 1);
        EXPECT_EQ(std::string(disc.imagePath), Path(c.onDisk));
        EXPECT_EQ(disc.tracks[0].length, 6u);
        EXPECT_EQ(Read(5), Expected(t, 5));
        std::filesystem::remove(Path(c.onDisk));
    }
}

TEST_F(CueTest, SmallSectorsAdvanceByTheirSizeButReadWholeSectors)
{
    Track t = MakeTrack(1, 1, 3, 0, 7, 2048);
    WriteBytes(Path("data.bin"), t.bytes);
    WriteText(Path("data.cue"), "FILE \"data.bin\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    ASSERT_EQ(CDIntfOpenImage(Path("data.cue").c_str()), 1);
    ASSERT_EQ(disc.tracks[0].length, 3u);
    for (uint32_t s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        int ok;
        // The sector's 2048 bytes, then what follows it in the file, then zeros.
        EXPECT_EQ(Read(s, &ok), Expected(t, s));
        EXPECT_EQ(ok, 1);
    }
}

// 168 is inside the session gap, 11467 is the gap's last sector, 11508 is just past track 5, and
// 0xFFFFFFFF is the largest LBA. All four read as flagged silence carrying their own LBA.
TEST_F(CueTest, ReadsOutsideEveryTrackAreSilence)
{
    std::string cue = WriteCueMulti(dir, "game", TwoSessionTracks());
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    const uint32_t gap = 68 + 100; // inside the lead-out/lead-in between sessions
    for (uint32_t lba : {gap, 68u + 11399u, 68u + 11400u + 40u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(lba);
        int ok;
        std::vector<uint8_t> b = Read(lba, &ok);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(b, std::vector<uint8_t>(kSector, 0));
        EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 1);
        EXPECT_EQ(CDIntfLastVirtualPregapLBA(), lba);
    }
    CDIntfClearLastReadVirtualPregap();
    EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 0);
    // A read of the gap followed by a read inside a track leaves the flag at 0, so the last read
    // decides its value.
    Read(gap);
    Read(3);
    EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 0);
    // A null buffer fails the read.
    EXPECT_EQ(CDIntfReadBlock(3, nullptr), 0);
}

TEST_F(CueTest, TrackPositionsAndDurations)
{
    std::string cue = WriteCueMulti(dir, "game", TwoSessionTracks());
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    // Track 1 at LBA 0 starts at 00:02:00.
    EXPECT_EQ(CDIntfGetTrackInfo(1, 0), 0);
    EXPECT_EQ(CDIntfGetTrackInfo(1, 1), 2);
    EXPECT_EQ(CDIntfGetTrackInfo(1, 2), 0);
    // Track 5 starts (index 1) at 68 + 11400 + 15.
    const uint32_t t5 = 68 + 11400 + 15 + 150;
    EXPECT_EQ(CDIntfGetTrackInfo(5, 0), (int)(t5 / 4500));
    EXPECT_EQ(CDIntfGetTrackInfo(5, 1), (int)(t5 / 75 % 60));
    EXPECT_EQ(CDIntfGetTrackInfo(5, 2), (int)(t5 % 75));
    for (uint32_t bad : {0u, 6u, 100u})
        EXPECT_EQ(CDIntfGetTrackInfo(bad, 0), -1);
    // Field 3 does not exist: the position query returns -1 for it, while the duration query below
    // returns 0.
    EXPECT_EQ(CDIntfGetTrackInfo(1, 3), -1);

    // Durations leave out the pregap: 40 - 15 sectors.
    EXPECT_EQ(CDIntfGetTrackDuration(5, 0), 0);
    EXPECT_EQ(CDIntfGetTrackDuration(5, 1), 0);
    // 25 sectors is 0 minutes, 0 seconds, 25 frames.
    EXPECT_EQ(CDIntfGetTrackDuration(5, 2), 25);
    EXPECT_EQ(CDIntfGetTrackDuration(1, 2), 30);
    EXPECT_EQ(CDIntfGetTrackDuration(1, 3), 0);
    EXPECT_EQ(CDIntfGetTrackDuration(6, 2), 0);

    EXPECT_EQ(CDIntfGetTrackSession(4), 1);
    EXPECT_EQ(CDIntfGetTrackSession(5), 2);
    // Track numbers 0 and 6 have no session and return 0.
    EXPECT_EQ(CDIntfGetTrackSession(0), 0);
    EXPECT_EQ(CDIntfGetTrackSession(6), 0);
}

// The position a sub-channel Q read reports for one LBA. track 0 means no track, and relative is
// the distance within the track.
struct QCase
{
    uint32_t lba;
    uint32_t track, index, relative, isData;
};

TEST_F(CueTest, SubChannelPositions)
{
    std::vector<Track> tracks = TwoSessionTracks();
    tracks[1].type = 1; // a data track in session 1
    std::string cue = WriteCueMulti(dir, "game", tracks);
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    const uint32_t t5 = 68 + 11400;
    // In a pregap, index is 0 and relative counts down to index 1: 15 at t5 and 1 at t5 + 14. From
    // index 1 it counts up from 0. LBAs in the gap or past the last track return 0.
    const QCase cases[] = {
        {0, 1, 1, 0, 0},           {29, 1, 1, 29, 0},           {30, 2, 1, 0, 1},
        {t5, 5, 0, 15, 1},         {t5 + 14, 5, 0, 1, 1},       {t5 + 15, 5, 1, 0, 1},
        {t5 + 39, 5, 1, 24, 1},    {t5 + 40, 0, 0, 0, 0},       {100, 0, 0, 0, 0},
    };
    for (const QCase &c : cases) {
        SCOPED_TRACE(c.lba);
        uint32_t track = 0, index = 0, relative = 0, isData = 0;
        EXPECT_EQ(CDIntfGetQPosition(c.lba, &track, &index, &relative, &isData), c.track);
        if (!c.track)
            continue;
        EXPECT_EQ(track, c.track);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(relative, c.relative);
        EXPECT_EQ(isData, c.isData);
        // The out pointers may be null; the track number is still returned.
        EXPECT_EQ(CDIntfGetQPosition(c.lba, nullptr, nullptr, nullptr, nullptr), c.track);
    }
    EXPECT_EQ(CDIntfIsSession2Sector(0), 0);
    EXPECT_EQ(CDIntfIsSession2Sector(100), 0);
    // Every LBA from track 5's start onward counts as session 2, even 1000 sectors past its end.
    EXPECT_EQ(CDIntfIsSession2Sector(t5), 1);
    EXPECT_EQ(CDIntfIsSession2Sector(t5 + 1000), 1);
}

TEST_F(CueTest, SessionTwoTracks)
{
    std::vector<Track> tracks = TwoSessionTracks();
    // Track LBAs are index-1 positions: t5 + 15, then t5 + 40 and t5 + 95 for the two 55-sector
    // tracks. Index 3 returns 0.
    tracks.push_back(MakeTrack(0, 2, 55, 0, 8)); // the longest
    tracks.push_back(MakeTrack(0, 2, 55, 0, 9)); // as long, later
    std::string cue = WriteCueMulti(dir, "game", tracks);
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    const uint32_t t5 = 68 + 11400;
    EXPECT_EQ(CDIntfGetSession2TrackCount(), 3u);
    EXPECT_EQ(CDIntfGetSession2FirstTrackLBA(), t5 + 15);
    EXPECT_EQ(CDIntfGetSession2TrackLBA(0), t5 + 15);
    EXPECT_EQ(CDIntfGetSession2TrackLBA(1), t5 + 40);
    EXPECT_EQ(CDIntfGetSession2TrackLBA(2), t5 + 95);
    EXPECT_EQ(CDIntfGetSession2TrackLBA(3), 0u);
    // The largest session-2 track holds the game data. On a tie the earlier track wins, so track 6
    // is chosen over track 7.
    EXPECT_EQ(CDIntfGetSession2GameDataLBA(), t5 + 40);
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, content_test::Format("[CD-S2TRACK] Selected largest track 6 (len=55) dataLBA=%u", t5 + 40)))
        << Log();

    // One session: no session-2 tracks at all.
    std::string single = WriteCueMulti(dir, "one", {MakeTrack(0, 1, 5)});
    ASSERT_EQ(CDIntfOpenImage(single.c_str()), 1);
    EXPECT_EQ(CDIntfGetNumSessions(), 1u);
    EXPECT_EQ(CDIntfGetSession2TrackCount(), 0u);
    EXPECT_EQ(CDIntfGetSession2FirstTrackLBA(), 0u);
    EXPECT_EQ(CDIntfGetSession2GameDataLBA(), 0u);
    EXPECT_EQ(CDIntfIsSession2Sector(3), 0);
    EXPECT_EQ(CDIntfGetDiscTotalSectors(), 5u);
}

TEST_F(CueTest, ClosedDiscAnswersNothing)
{
    std::string cue = WriteCueMulti(dir, "game", TwoSessionTracks());
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    // CDIntfInit returns 1 only while an image is loaded.
    EXPECT_EQ(CDIntfInit(), 1);
    CDIntfCloseImage();
    EXPECT_EQ(CDIntfInit(), 0);
    EXPECT_EQ(CDIntfIsImageLoaded(), 0);
    EXPECT_EQ(CDIntfGetNumTracks(), 0u);
    EXPECT_EQ(CDIntfGetNumSessions(), 0u);
    EXPECT_EQ(CDIntfGetDiscTotalSectors(), 0u);
    EXPECT_EQ(CDIntfGetTrackInfo(1, 0), -1);
    EXPECT_EQ(CDIntfGetSessionInfo(0, 0), -1);
    EXPECT_EQ(CDIntfGetQPosition(0, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_STREQ(CDIntfGetDriveName(0), "NONE");
    EXPECT_EQ(CDIntfGetCurrentDrive(), 0u);
    int ok;
    EXPECT_EQ(Read(0, &ok), std::vector<uint8_t>(kSector, 0));
    EXPECT_EQ(ok, 0);
    // Opening again after a failed open starts clean.
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    EXPECT_EQ(CDIntfOpenImage(Path("nothing.cue").c_str()), 0);
    EXPECT_EQ(CDIntfGetNumTracks(), 0u);
}

}  // namespace
