// CHD images through libchdr: the fixture writer checked against the
// library, track and session metadata, sector reads against the BIN they
// were made from, virtual pregaps, and bad input.
#include "tests/core/cd/disc_test.h"

#include "common/file_stream.h"
#include "common/vfs_implementation.h"

#include <libchdr/chd.h>

#include <algorithm>
#include <functional>

using namespace disc_fixture;

namespace {

class ChdTest : public DiscTest
{
protected:
    // The image is closed before the base class tears down. Passing nullptr to filestream_vfs_init
    // drops the front-end file system that OpensThroughTheFrontEndFileSystem installs, so later
    // tests read files through the default path again.
    void TearDown() override
    {
        CDIntfCloseImage();
        filestream_vfs_init(nullptr);
        DiscTest::TearDown();
    }

    // Session 1: an audio and a mode-1 track; session 2: the boot track with
    // a three-sector pregap and an audio track. In frames (tracks padded to
    // multiples of 4): 0, 20, 36 and 68; 80 frames, 10 hunks of 8.
    std::vector<Track> tracks = {MakeTrack(0, 1, 20, 0, 1), MakeTrack(1, 1, 13, 0, 2),
                                 BootTrack(30, 3, 0x802000, MakeStub(700)), MakeTrack(0, 2, 9, 0, 4)};

    // ChdImage builds the whole image in memory and WriteBytes stores it under Path(name). Calls
    // that keep the default name overwrite disc.chd, so a test that writes twice reads only the
    // second image.
    std::string Write(const std::vector<Track> &t, ChdOptions opt = {}, const char *name = "disc.chd")
    {
        WriteBytes(Path(name), ChdImage(t, opt));
        return Path(name);
    }

    // Returns sector s of t byte-swapped in pairs, which is how the CHD stores audio ("high byte
    // first" below). The sector spans offsets s*kSector to (s+1)*kSector of t.bytes.
    static std::vector<uint8_t> Swapped(const Track &t, uint32_t s)
    {
        std::vector<uint8_t> b(t.bytes.begin() + (long)s * kSector, t.bytes.begin() + (long)(s + 1) * kSector);
        SwapWords(b.data(), b.size());
        return b;
    }
};

// Opens the image with libchdr itself, not the core, so the writer's header, metadata and hunk
// layout are checked against the library before other tests rely on them.
TEST_F(ChdTest, FixtureOpensWithLibchdr)
{
    std::string path = Write(tracks);
    chd_file *f = nullptr;
    ASSERT_EQ(chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &f), CHDERR_NONE);
    const chd_header *h = chd_get_header(f);
    EXPECT_EQ(h->version, 5u);
    // A frame is 2448 bytes: a kSector sector followed by 96 bytes the writer leaves zero (counted
    // below), eight frames per hunk. 80 frames give 10 hunks.
    EXPECT_EQ(h->hunkbytes, 8u * 2448);
    EXPECT_EQ(h->unitbytes, 2448u);
    EXPECT_EQ(h->logicalbytes, 80u * 2448);
    EXPECT_EQ(h->totalhunks, 10u);

    char text[256] = {};
    uint32_t len = 0, tag = 0;
    uint8_t flags = 0;
    // Index 2 of the track tag is the third track, the boot track; its FRAMES:30 and PREGAP:3 come
    // from BootTrack(30, 3, ...).
    ASSERT_EQ(chd_get_metadata(f, CDROM_TRACK_METADATA2_TAG, 2, text, sizeof text, &len, &tag, &flags), CHDERR_NONE);
    EXPECT_STREQ(text, "TRACK:3 TYPE:AUDIO SUBTYPE:NONE FRAMES:30 PREGAP:3 PGTYPE:AUDIO PGSUB:NONE POSTGAP:0");
    // The wildcard index counts items of every tag, so this reads the fourth item the writer
    // emitted, whatever its tag.
    ASSERT_EQ(chd_get_metadata(f, CHDMETATAG_WILDCARD, 3, text, sizeof text, &len, &tag, &flags), CHDERR_NONE);
    EXPECT_EQ(tag, CHD_MAKE_TAG('C', 'H', 'S', 'E'));
    EXPECT_STREQ(text, "SESSION:2");

    // Frame 20 (hunk 2, slot 4) is the mode-1 track's first sector as is;
    // frame 68 (hunk 8, slot 4) the last track's first, high byte first.
    std::vector<uint8_t> hunk(h->hunkbytes);
    // Hunk 2 holds frames 16-23, and frame 20 is its slot 4, so the slot starts 4 * 2448 bytes
    // into the hunk.
    ASSERT_EQ(chd_read(f, 2, hunk.data()), CHDERR_NONE);
    EXPECT_TRUE(std::equal(tracks[1].bytes.begin(), tracks[1].bytes.begin() + kSector, hunk.begin() + 4 * 2448));
    EXPECT_EQ(std::count(hunk.begin() + 4 * 2448 + kSector, hunk.begin() + 5 * 2448, 0), 96);
    // Hunk 8 holds frames 64-71, and the last track starts at frame 68, again slot 4.
    ASSERT_EQ(chd_read(f, 8, hunk.data()), CHDERR_NONE);
    std::vector<uint8_t> want = Swapped(tracks[3], 0);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), hunk.begin() + 4 * 2448));
    // totalhunks is 10, so valid hunks are 0-9 and hunk 10 is the first one out of range.
    EXPECT_EQ(chd_read(f, 10, hunk.data()), CHDERR_HUNK_OUT_OF_RANGE);
    chd_close(f);
}

TEST_F(ChdTest, TwoSessionLayout)
{
    std::string path = Write(tracks);
    ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
    EXPECT_EQ(CDIntfIsImageLoaded(), 1);
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-CHD] loaded 4 track(s), 2 session(s) from " + path)) << Log();
    ASSERT_EQ(CDIntfGetNumTracks(), 4u);
    ASSERT_EQ(CDIntfGetNumSessions(), 2u);
    // LBAs drop the CHD's padding to multiples of four. Track 2 ends at 20 + 13 = 33, and session
    // 2 begins 11400 sectors further on. Track 4 starts at 33 + 30 = 63 plus the same 11400.
    const uint32_t starts[] = {0, 20, 33 + 11400, 63 + 11400};
    const uint32_t types[] = {0, 1, 0, 0};
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(disc.tracks[i].number, i + 1);
        EXPECT_EQ(disc.tracks[i].type, types[i]);
        EXPECT_EQ(disc.tracks[i].session, i < 2 ? 1u : 2u);
        EXPECT_EQ(disc.tracks[i].startLBA, starts[i]);
        EXPECT_EQ(disc.tracks[i].index1LBA, starts[i] + tracks[i].pregap);
        EXPECT_EQ(disc.tracks[i].length, tracks[i].Sectors());
        EXPECT_EQ(std::string(disc.tracks[i].path), path);
    }
    EXPECT_EQ(std::string(disc.imagePath), path);
    // The disc ends at 63 + 9 = 72 plus the session gap.
    EXPECT_EQ(CDIntfGetDiscTotalSectors(), 72u + 11400);
    // This is track 3's index 1, its start plus the three-sector pregap.
    EXPECT_EQ(CDIntfGetSession2FirstTrackLBA(), 33u + 11400 + 3);
}

// The CUE/BIN of the same tracks is read first as the reference. Every CHD read must then match it
// byte for byte, along with its virtual-pregap flag, up to two sectors past the disc's end.
TEST_F(ChdTest, SectorsEqualTheBinTheyWereMadeFrom)
{
    std::string cue = WriteCueMulti(dir, "game", tracks);
    ASSERT_EQ(CDIntfOpenImage(cue.c_str()), 1);
    // The two extra LBAs lie past the last track, so both readers are also compared outside every
    // track.
    const uint32_t end = CDIntfGetDiscTotalSectors() + 2;
    std::vector<std::vector<uint8_t>> fromBin;
    std::vector<int> binFlags;
    for (uint32_t lba = 0; lba < end; lba++) {
        fromBin.push_back(Read(lba));
        binFlags.push_back(CDIntfLastReadWasVirtualPregap());
    }

    for (bool oldItems : {false, true}) {
        SCOPED_TRACE(oldItems ? "CHTR items" : "CHT2 items");
        std::vector<Track> t = tracks;
        if (oldItems)
            t[2].pregap = 0; // these items carry no pregap
        ChdOptions opt;
        opt.oldTrackItems = oldItems;
        std::string path = Write(t, opt);
        ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
        // Both variants must report the same disc length as the BIN; otherwise the per-LBA
        // comparison below would drift.
        ASSERT_EQ(CDIntfGetDiscTotalSectors() + 2, end);
        EXPECT_EQ(disc.tracks[2].index1LBA, disc.tracks[2].startLBA + t[2].pregap);
        for (uint32_t lba = 0; lba < end; lba++) {
            int ok;
            // Even with PREGAP:0 the pregap sectors are still in the track's data, so the bytes
            // match; only index1LBA differs.
            ASSERT_EQ(Read(lba, &ok), fromBin[lba]) << "LBA " << lba;
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), binFlags[lba]) << "LBA " << lba;
        }
    }
}

// Describes one CHD layout for SessionMetadata. types holds one track type per track. sessionItems
// makes the writer add CHSE items. sessions is the count the reader must report.
struct SessionCase
{
    const char *name;
    std::vector<int> types;
    bool sessionItems;
    uint32_t sessions; // 0: refused
};

// Without CHSE items, a lone track or a set that includes a data track opens as one session.
// Several all-audio tracks are refused with the error checked below. With CHSE items the same
// audio tracks open as two sessions.
TEST_F(ChdTest, SessionMetadata)
{
    const SessionCase cases[] = {
        {"one data track without CHSE", {1}, false, 1},
        {"one audio track without CHSE", {0}, false, 1},
        {"audio and data without CHSE", {0, 0, 2}, false, 1},
        {"several audio tracks without CHSE", {0, 0, 0}, false, 0},
        {"several audio tracks with CHSE", {0, 0, 0}, true, 2},
    };
    for (const SessionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The captured log is cleared per case, so Logged sees only the messages from this case's
        // open.
        content_test::CapturedLog().clear();
        std::vector<Track> t;
        for (size_t i = 0; i < c.types.size(); i++)
            t.push_back(MakeTrack(c.types[i], i + 1 < c.types.size() ? 1 : 2, 5, 0, (uint32_t)i));
        ChdOptions opt;
        opt.sessionItems = c.sessionItems;
        std::string path = Write(t, opt);
        EXPECT_EQ(CDIntfOpenImage(path.c_str()), c.sessions ? 1 : 0) << Log();
        EXPECT_EQ(CDIntfGetNumSessions(), c.sessions);
        EXPECT_EQ(CDIntfGetNumTracks(), c.sessions ? c.types.size() : 0u);
        EXPECT_EQ(Logged(RETRO_LOG_ERROR, "[CD-CHD] this CHD has no session metadata (CHSE): its two sessions were flattened "
                                          "when it was made. Make the CHD again from the original CUE/BIN with session "
                                          "information, or load a CDI or CUE/BIN directly."),
                  c.sessions == 0)
            << Log();
    }
}

TEST_F(ChdTest, VirtualPregapReadsAsSilenceAndRebuildsTheSyncRun)
{
    // The sync run starts 30 bytes before index 1: two zero bytes and 30
    // bytes of "ATRI..." fall in the last pregap sector, which the image does
    // not hold.
    std::vector<uint8_t> stub = MakeStub(400);
    // An audio boot track in session 2 of 30 sectors whose first 3 are pregap.
    Track boot = MakeTrack(0, 2, 30, 3, 9);
    // The header goes 32 bytes before sector 3 (index 1), i.e. at 3 * kSector - 32.
    PutConsoleBytes(boot, 3 * kSector - 32, BootHeader(0x802000, stub, 400));
    tracks[2] = boot;
    ChdOptions opt;
    // With virtualPregap the writer leaves the pregap sectors out of the image.
    opt.virtualPregap = true;
    std::string path = Write(tracks, opt);
    ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
    // The notice is logged once per open, not once per track or per read.
    EXPECT_EQ(CountLogged("[CD-CHD] one or more tracks use virtual (silent) pregaps"), 1) << Log();

    const uint32_t start = disc.tracks[2].startLBA;
    // The first two pregap sectors hold nothing of the run. They read as silence, yet report
    // success and are flagged virtual with their own LBA.
    for (uint32_t s = 0; s < 2; s++) {
        int ok;
        EXPECT_EQ(Read(start + s, &ok), std::vector<uint8_t>(kSector, 0));
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 1);
        EXPECT_EQ(CDIntfLastVirtualPregapLBA(), start + s);
    }
    // The last pregap sector gets the run's first 30 bytes back, so it reads
    // as the disc was mastered.
    for (int pass = 0; pass < 2; pass++) {
        int ok;
        EXPECT_EQ(Read(start + 2, &ok), Expected(boot, 2));
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 1);
        EXPECT_EQ(CDIntfLastVirtualPregapLBA(), start + 2);
    }
    EXPECT_EQ(CountLogged("[CD-CHD] track 3: rebuilt 30 byte(s) of the 'ATRI' sync run lost in its virtual pregap"), 1) << Log();
    // Sector 3 is index 1 and is held in the image, so the virtual flag drops back to 0.
    EXPECT_EQ(Read(start + 3), Expected(boot, 3));
    EXPECT_EQ(CDIntfLastReadWasVirtualPregap(), 0);

    // The boot stub is found after the shortened run.
    std::vector<uint8_t> out(0x1000);
    uint32_t load = 0, len = 0;
    ASSERT_EQ(CDIntfExtractBootStub(out.data(), (uint32_t)out.size(), &load, &len), 1) << Log();
    EXPECT_EQ(load, 0x802000u);
    EXPECT_EQ(len, 400u);
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));
    // The expected end LBA rounds 34 + 40 + 400 = 474 bytes up to whole sectors: (474 + 2351) /
    // 2352 = 1, so it is start + 4.
    EXPECT_EQ(CDIntfGetBootStubEndLBA(), start + 3 + (34 + 40 + 400 + 2351) / 2352);
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, content_test::Format("[CD-BOOTSTUB] Reading session-2 track 3 from CHD at LBA %u", start + 3)))
        << Log();
    // 602112 bytes is 256 sectors of 2352.
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-BOOTSTUB] Read 602112 bytes from CHD TOC")) << Log();
}

// The default boot track keeps its whole sync run after index 1. The virtual pregap before it
// therefore gets nothing rebuilt and reads as plain silence.
TEST_F(ChdTest, VirtualPregapBeforeAnIntactRunStaysSilent)
{
    ChdOptions opt;
    opt.virtualPregap = true;
    std::string path = Write(tracks, opt);
    ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
    const uint32_t start = disc.tracks[2].startLBA;
    EXPECT_EQ(Read(start + 2), std::vector<uint8_t>(kSector, 0));
    // The prefix "[CD-CHD] track" matches any per-track rebuild message, so a count of 0 means no
    // track was rebuilt.
    EXPECT_EQ(CountLogged("[CD-CHD] track"), 0) << Log();
    EXPECT_EQ(Read(start + 3), Expected(tracks[2], 3));
}

// image builds the bad file's bytes from the fixture's tracks. logPrefix goes through Format with
// the file's path before it is counted; prefixes without %s are counted as written.
struct BadChdCase
{
    const char *name;
    std::function<std::vector<uint8_t>(const std::vector<Track> &)> image;
    const char *logPrefix; // %s: the path
};

TEST_F(ChdTest, BadImagesAreRefused)
{
    const BadChdCase cases[] = {
        {"hunk size of whole 4 KiB blocks",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             o.hunkBytesOverride = 4096;
             return ChdImage(t, o);
         },
         "[CD-CHD] not a CD CHD (hunk size 4096)"},
        {"truncated",
         [](const std::vector<Track> &t) {
             std::vector<uint8_t> img = ChdImage(t);
             // Cut to 100 bytes, the image is refused by chd_open itself, and the reader logs that
             // failure.
             img.resize(100);
             return img;
         },
         "[CD-CHD] chd_open failed: "},
        {"not a CHD", [](const std::vector<Track> &) { return std::vector<uint8_t>(5000, 'x'); }, "[CD-CHD] chd_open failed: "},
        {"track numbers out of order",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             // The extra item follows the four real track items, so it is item index 4. Its number
             // 7 breaks the sequence where 5 is due.
             o.extraTrackItems = {"TRACK:7 TYPE:AUDIO SUBTYPE:NONE FRAMES:4 PREGAP:0 PGTYPE:AUDIO PGSUB:NONE POSTGAP:0"};
             return ChdImage(t, o);
         },
         "[CD-CHD] bad track metadata at index 4"},
        {"negative frame count",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             o.extraTrackItems = {"TRACK:5 TYPE:AUDIO SUBTYPE:NONE FRAMES:-4 PREGAP:0 PGTYPE:AUDIO PGSUB:NONE POSTGAP:0"};
             return ChdImage(t, o);
         },
         "[CD-CHD] bad track metadata at index 4"},
        {"negative pregap",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             o.extraTrackItems = {"TRACK:5 TYPE:AUDIO SUBTYPE:NONE FRAMES:4 PREGAP:-1 PGTYPE:AUDIO PGSUB:NONE POSTGAP:0"};
             return ChdImage(t, o);
         },
         "[CD-CHD] bad track metadata at index 4"},
        {"metadata chain looping without track items",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             o.trackItems = false;
             // With no track items the chain only loops. The reader stops after 512 items instead
             // of walking it forever, and reports damage rather than "no tracks".
             o.metadataLoop = true;
             return ChdImage(t, o);
         },
         "[CD-CHD] more than 512 metadata items in '%s': the metadata chain is damaged"},
        {"metadata chain looping over the track items",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             o.metadataLoop = true;
             return ChdImage(t, o);
         },
         "[CD-CHD] more than 512 metadata items in '%s': the metadata chain is damaged"},
        {"no track items",
         [](const std::vector<Track> &t) {
             ChdOptions o;
             o.trackItems = false;
             return ChdImage(t, o);
         },
         "[CD-CHD] no tracks in '%s'"},
    };
    for (const BadChdCase &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        std::string path = Path("bad.chd");
        WriteBytes(path, c.image(tracks));
        // After every refusal nothing stays loaded, and a read of LBA 0 reports failure.
        EXPECT_EQ(CDIntfOpenImage(path.c_str()), 0);
        EXPECT_EQ(CDIntfIsImageLoaded(), 0);
        EXPECT_EQ(CDIntfGetNumTracks(), 0u);
        EXPECT_EQ(CountLogged(content_test::Format(c.logPrefix, path.c_str())), 1) << Log();
        int ok;
        Read(0, &ok);
        EXPECT_EQ(ok, 0);
    }

    content_test::CapturedLog().clear();
    std::string missing = Path("missing.chd");
    EXPECT_EQ(CDIntfOpenImage(missing.c_str()), 0);
    // A file that does not exist is reported with its quoted path before any CHD parsing is
    // attempted.
    EXPECT_EQ(CountLogged("[CD-CHD] cannot open '" + missing + "' ("), 1) << Log();
}

// An item missing its fields ends the track list without error and the four tracks before it are
// kept. An item with bad values at the same index refuses the image instead.
TEST_F(ChdTest, MalformedTrackItemEndsTheList)
{
    ChdOptions opt;
    opt.extraTrackItems = {"TRACK:5 TYPE:AUDIO"};
    std::string path = Write(tracks, opt);
    ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
    EXPECT_EQ(CDIntfGetNumTracks(), 4u);
}

TEST_F(ChdTest, UnreadableHunksFailTheirReadsAndAreRetried)
{
    // The last hunk (frames 72-79: the last track from its fifth sector) is
    // left out of the image.
    ChdOptions opt;
    // Drops one hunk, the last one, hunk 9, from the image.
    opt.dropHunks = 1;
    std::string path = Write(tracks, opt);
    ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
    const uint32_t last = disc.tracks[3].startLBA;

    // last + 3 is frame 71, the final slot of hunk 8, which is still in the image.
    EXPECT_EQ(Read(last + 3), Expected(tracks[3], 3));
    for (int i = 0; i < 12; i++) {
        int ok;
        // i % 5 covers last + 4 to last + 8, frames 72-76 in hunk 9. Each read fails and returns a
        // zero-filled sector.
        EXPECT_EQ(Read(last + 4 + (i % 5), &ok), std::vector<uint8_t>(kSector, 0));
        EXPECT_EQ(ok, 0);
    }
    // Twelve failed reads produce eight log lines for hunk 9; the count pins how often the reader
    // tries that hunk again.
    EXPECT_EQ(CountLogged("[CD-CHD] chd_read hunk 9 failed: "), 8) << Log();
    // Other hunks still read, the one in the cache included.
    EXPECT_EQ(Read(last + 3), Expected(tracks[3], 3));
    EXPECT_EQ(Read(0), Expected(tracks[0], 0));
    int ok;
    // After other hunks were read, hunk 9 fails once more; its failure is not remembered as good
    // data.
    Read(last + 4, &ok);
    EXPECT_EQ(ok, 0);

    // The boot stub is read up to the first failure.
    const uint32_t index1 = disc.tracks[2].index1LBA;
    std::vector<uint8_t> out(0x1000);
    uint32_t load = 0, len = 0;
    ASSERT_EQ(CDIntfExtractBootStub(out.data(), (uint32_t)out.size(), &load, &len), 1) << Log();
    EXPECT_EQ(len, 700u);
    EXPECT_TRUE(Logged(RETRO_LOG_ERROR, content_test::Format("[CD-BOOTSTUB] CHD read failed at LBA %u after 31 sector(s)", index1 + 31)))
        << Log();
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-BOOTSTUB] Read 72912 bytes from CHD TOC")) << Log();
}

// A front-end file system that only it can open: chd_open cannot reach the
// file, so the image is read through the core's file streams.
std::string g_vfsRoot;

// Only paths starting with "vfs:" open, mapped under g_vfsRoot. Every other path gets nullptr, so
// the core can reach the image only through this interface.
retro_vfs_file_handle *VfsOpen(const char *path, unsigned mode, unsigned hints)
{
    if (strncmp(path, "vfs:", 4) != 0)
        return nullptr;
    return retro_vfs_file_open_impl((g_vfsRoot + "/" + (path + 4)).c_str(), mode, hints);
}

TEST_F(ChdTest, OpensThroughTheFrontEndFileSystem)
{
    g_vfsRoot = dir;
    // The function-pointer table is static because it must outlive the test body.
    static retro_vfs_interface iface = {
        retro_vfs_file_get_path_impl, VfsOpen, retro_vfs_file_close_impl, retro_vfs_file_size_impl,
        retro_vfs_file_tell_impl,     retro_vfs_file_seek_impl, retro_vfs_file_read_impl, retro_vfs_file_write_impl,
        retro_vfs_file_flush_impl,    retro_vfs_file_remove_impl, retro_vfs_file_rename_impl, retro_vfs_file_truncate_impl,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // no version 3 functions
    };
    // Declared as version 2, so the trailing version-3 entries stay null.
    retro_vfs_interface_info info = {2, &iface};
    filestream_vfs_init(&info);
    Write(tracks, {}, "virtual.chd");

    ASSERT_EQ(CDIntfOpenImage("vfs:virtual.chd"), 1) << Log();
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-CHD] loaded 4 track(s), 2 session(s) from vfs:virtual.chd")) << Log();
    // The first and last sector of each track are read through the streams, covering every track's
    // position in both sessions.
    for (uint32_t i = 0; i < 4; i++)
        for (uint32_t s : {0u, tracks[i].Sectors() - 1})
            EXPECT_EQ(Read(disc.tracks[i].startLBA + s), Expected(tracks[i], s)) << i << "/" << s;
    CDIntfCloseImage();

    // Neither side can open it.
    content_test::CapturedLog().clear();
    // none.chd does not exist under g_vfsRoot, so the front end's open returns nullptr as well.
    EXPECT_EQ(CDIntfOpenImage("vfs:none.chd"), 0);
    EXPECT_EQ(CountLogged("[CD-CHD] cannot open 'vfs:none.chd' ("), 1) << Log();
}

}  // namespace
