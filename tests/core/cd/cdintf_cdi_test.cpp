// DiscJuggler CDI images: versions 2, 3 and 3.5, malformed descriptors and
// the repairs of damaged boot tracks.
#include "tests/core/cd/disc_test.h"

#include <algorithm>
#include <functional>

using namespace disc_fixture;

namespace {

// Builds CDI images whose data area is the tracks' bytes placed back to back. DataOffset,
// BootIndex1 and ExpectSector relate that layout to what CDIntfOpenImage parsed into disc.tracks.
class CdiTest : public DiscTest
{
protected:
    // Session 1: an audio track and a mode-1 track of 2048-byte sectors;
    // session 2: the boot track with a two-sector pregap and an audio track.
    std::vector<Track> tracks = {MakeTrack(0, 1, 20, 0, 1), MakeTrack(1, 1, 6, 0, 2, 2048),
                                 BootTrack(30, 2, 0x802000, MakeStub(500)), MakeTrack(0, 2, 10, 0, 4)};

    // Byte position of track i in the data area.
    size_t DataOffset(size_t i) const
    {
        size_t at = 0;
        for (size_t k = 0; k < i; k++)
            at += tracks[k].bytes.size();
        return at;
    }
    // File offset of the boot track's index 1: its region start plus its two pregap sectors.
    size_t BootIndex1() const { return DataOffset(2) + 2 * kSector; }

    std::string Write(const std::vector<uint8_t> &image, const char *name = "disc.cdi")
    {
        WriteBytes(Path(name), image);
        return Path(name);
    }

    // Sector s of track i compared over the bytes the track's own file holds.
    void ExpectSector(size_t i, uint32_t s)
    {
        const Track &t = tracks[i];
        std::vector<uint8_t> got = Read(disc.tracks[i].startLBA + s);
        std::vector<uint8_t> want = Expected(t, s);
        // Only sectorSize bytes are compared, so the 2048-byte mode-1 track is checked over 2048
        // bytes of the returned sector.
        size_t n = std::min<size_t>(t.sectorSize, kSector);
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin())) << "track " << i + 1 << " sector " << s;
    }

    // The last sector of every track is skipped. from lets a test leave out leading tracks whose
    // bytes it altered.
    void ExpectTracksRead(size_t from = 0)
    {
        for (size_t i = from; i < tracks.size(); i++)
            for (uint32_t s = 0; s + 1 < tracks[i].Sectors(); s++)
                ExpectSector(i, s);
    }
};

struct VersionCase
{
    const char *name;
    uint32_t version;
    CdiOptions opt;
};

TEST_F(CdiTest, VersionsReadTheirDescriptors)
{
    const VersionCase cases[] = {
        {"v2", kCdiV2, {}},
        {"v3", kCdiV3, {}},
        {"v3.5", kCdiV35, {}},
        {"v2 with optional fields", kCdiV2, {true, true}},
        {"v3 with optional fields", kCdiV3, {true, false}},
        {"v3.5 with optional fields and start LBAs", kCdiV35, {true, true}},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        std::string path = Write(CdiImage(c.version, tracks, CdiData(tracks), c.opt));
        ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
        EXPECT_EQ(CDIntfIsImageLoaded(), 1);
        EXPECT_EQ(std::string(disc.imagePath), path);
        ASSERT_EQ(CDIntfGetNumTracks(), 4u);
        ASSERT_EQ(CDIntfGetNumSessions(), 2u);
        // Without explicitStart, session 2 follows directly: track 3 starts at 20 + 6 = 26, track
        // 4 at 26 + 30 = 56, and the disc totals 56 + 10 = 66 sectors.
        const uint32_t gap = c.opt.explicitStart ? 11400 : 0;
        const uint32_t starts[] = {0, 20, 26 + gap, 56 + gap};
        const uint32_t types[] = {0, 1, 0, 0}, sizes[] = {2352, 2048, 2352, 2352};
        for (size_t i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(disc.tracks[i].number, i + 1);
            EXPECT_EQ(disc.tracks[i].session, i < 2 ? 1u : 2u);
            EXPECT_EQ(disc.tracks[i].type, types[i]);
            EXPECT_EQ(disc.tracks[i].sectorSize, sizes[i]);
            EXPECT_EQ(disc.tracks[i].startLBA, starts[i]);
            EXPECT_EQ(disc.tracks[i].index1LBA, starts[i] + tracks[i].pregap);
            EXPECT_EQ(disc.tracks[i].length, tracks[i].Sectors());
            EXPECT_EQ(disc.tracks[i].fileOffset, DataOffset(i));
            EXPECT_EQ(disc.tracks[i].path[0], 0);
        }
        EXPECT_EQ(CDIntfGetSessionInfo(0, 1), 2);
        EXPECT_EQ(CDIntfGetSessionInfo(1, 0), 3);
        EXPECT_EQ(CDIntfGetDiscTotalSectors(), 66 + gap);
        ExpectTracksRead();
        // A well-formed image produces none of the CDI repair or data-offset messages.
        EXPECT_EQ(CountLogged("[CD] CDI"), 0) << Log();

        std::vector<uint8_t> stub(0x1000);
        uint32_t load = 0, len = 0;
        ASSERT_EQ(CDIntfExtractBootStub(stub.data(), (uint32_t)stub.size(), &load, &len), 1) << Log();
        EXPECT_EQ(load, 0x802000u);
        EXPECT_EQ(len, 500u);
        // For a single-file image, the stub is read at the track's region offset plus two pregap
        // sectors, and the log shows both offsets.
        EXPECT_TRUE(Logged(RETRO_LOG_INFO, content_test::Format("[CD-BOOTSTUB] Opening track 3 in single-file image: %s "
                                                                "(region $%zX + 2 pregap sector(s) -> offset $%zX)",
                                                                path.c_str(), DataOffset(2), BootIndex1())))
            << Log();
    }
}

struct BadCdiCase
{
    const char *name;
    // Receives a copy of the valid image and the descriptor start, and returns the bytes to write.
    std::function<std::vector<uint8_t>(std::vector<uint8_t> img, size_t headerPos)> mutate;
};

// Overwrites four bytes at a fixed position, least significant first, without growing the vector.
static void PutLE32At(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

TEST_F(CdiTest, MalformedImagesAreRefused)
{
    // The image ends in an 8-byte footer: the version word at size - 8 and the descriptor offset
    // at size - 4. The descriptors begin with a 16-bit session count at h and that session's
    // 16-bit track count at h + 2.
    const BadCdiCase cases[] = {
        {"unknown version", [](std::vector<uint8_t> b, size_t) { PutLE32At(b, b.size() - 8, 0x80000007u); return b; }},
        {"version 1 word", [](std::vector<uint8_t> b, size_t) { PutLE32At(b, b.size() - 8, 0x80000003u); return b; }},
        {"empty file", [](std::vector<uint8_t>, size_t) { return std::vector<uint8_t>(); }},
        {"seven bytes", [](std::vector<uint8_t> b, size_t) { return std::vector<uint8_t>(b.end() - 7, b.end()); }},
        {"header past the end", [](std::vector<uint8_t> b, size_t) { PutLE32At(b, b.size() - 4, (uint32_t)b.size() + 10); return b; }},
        {"no sessions", [](std::vector<uint8_t> b, size_t h) { b[h] = b[h + 1] = 0; return b; }},
        {"bad start marker", [](std::vector<uint8_t> b, size_t h) { b[h + 2 + 2 + 4 + 5] ^= 0xFF; return b; }},
        {"sessions without tracks",
         [](std::vector<uint8_t> b, size_t h) {
             // One session of zero tracks, then its trailer and the footer.
             std::vector<uint8_t> out(b.begin(), b.begin() + (long)h);
             PutLE16(out, 1);
             PutLE16(out, 0);
             out.insert(out.end(), 13, 0);
             out.insert(out.end(), b.end() - 8, b.end());
             return out;
         }},
        {"descriptors cut short",
         [](std::vector<uint8_t> b, size_t h) {
             std::vector<uint8_t> out(b.begin(), b.begin() + (long)h + 150);
             out.insert(out.end(), b.end() - 8, b.end());
             return out;
         }},
        {"more tracks declared than present",
         [](std::vector<uint8_t> b, size_t h) {
             b[h + 2] = 40;
             return b;
         }},
    };
    std::vector<uint8_t> good = CdiImage(kCdiV3, tracks, CdiData(tracks));
    // CdiImage places the descriptors right after the data area, so the data size is the
    // descriptor offset that every mutation uses.
    const size_t headerPos = CdiData(tracks).size();
    for (const BadCdiCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(c.mutate(good, headerPos));
        EXPECT_EQ(CDIntfOpenImage(path.c_str()), 0);
        EXPECT_EQ(CDIntfIsImageLoaded(), 0);
        EXPECT_EQ(CDIntfGetNumTracks(), 0u);
        EXPECT_EQ(disc.imagePath[0], 0);
        // After a failed open, even sector 0 cannot be read.
        int ok;
        Read(0, &ok);
        EXPECT_EQ(ok, 0);
    }
}

TEST_F(CdiTest, TrackCountLimits)
{
    // 99 one-sector tracks load. 100 are refused outright and leave no tracks, not a truncated
    // list.
    for (uint32_t count : {99u, 100u}) {
        SCOPED_TRACE(count);
        std::vector<Track> many;
        for (uint32_t i = 0; i < count; i++)
            many.push_back(MakeTrack(0, 1, 1, 0, i));
        std::string path = Write(CdiImage(kCdiV35, many, CdiData(many)));
        EXPECT_EQ(CDIntfOpenImage(path.c_str()), count <= 99 ? 1 : 0);
        EXPECT_EQ(CDIntfGetNumTracks(), count <= 99 ? 99u : 0u);
    }
}

struct RepairCase
{
    const char *name;
    // damage receives the file offsets of the boot track's index 1 and of track 4, which it must
    // keep in place. readShift and synthPrefix are the repair values the open should derive.
    std::function<void(std::vector<uint8_t> &data, size_t index1, size_t trackEnd)> damage;
    int32_t readShift;
    uint8_t synthPrefix;
    const char *logLine;
};

TEST_F(CdiTest, Version2BootTrackRepairs)
{
    // Deletes n bytes at at and pads n zeros just before end, so the boot track's content moves
    // back by n while track 4 keeps its offset.
    auto removeAt = [](std::vector<uint8_t> &d, size_t at, size_t n, size_t end) {
        d.erase(d.begin() + (long)at, d.begin() + (long)(at + n));
        d.insert(d.begin() + (long)(end - n), n, 0);
    };
    // Inserts n zeros at at and drops the boot track's last n bytes, so its content moves forward
    // by n while track 4 stays put.
    auto insertAt = [](std::vector<uint8_t> &d, size_t at, size_t n, size_t end) {
        d.insert(d.begin() + (long)at, n, 0);
        d.erase(d.begin() + (long)end, d.begin() + (long)(end + n));
    };
    // Bytes lost at index 1 take part of the header with them, so reads shift back and the prefix
    // is synthesized. Content displaced with its header intact only shifts reads. The last case
    // removes 100 pregap bytes, so index-1 content also moves back 100.
    const RepairCase cases[] = {
        {"intact", [](std::vector<uint8_t> &, size_t, size_t) {}, 0, 0, nullptr},
        {"lost its first 40 bytes", [&](std::vector<uint8_t> &d, size_t i1, size_t end) { removeAt(d, i1, 40, end); }, -40, 1,
         "[CD] CDI V2 repair: boot track 3 lost its first 40 byte(s) (constant header prefix); shifting reads and "
         "synthesizing the lost bytes"},
        {"lost its first 92 bytes", [&](std::vector<uint8_t> &d, size_t i1, size_t end) { removeAt(d, i1, 92, end); }, -92, 1,
         "[CD] CDI V2 repair: boot track 3 lost its first 92 byte(s) (constant header prefix); shifting reads and "
         "synthesizing the lost bytes"},
        {"content displaced forward", [&](std::vector<uint8_t> &d, size_t i1, size_t end) { insertAt(d, i1, 100, end); }, 100, 0,
         "[CD] CDI V2 repair: boot track 3 content displaced +100 byte(s); shifting its reads to match"},
        {"content displaced into the pregap",
         [&](std::vector<uint8_t> &d, size_t i1, size_t end) { removeAt(d, i1 - 100, 100, end); }, -100, 0,
         "[CD] CDI V2 repair: boot track 3 content displaced -100 byte(s); shifting its reads to match"},
    };
    for (const RepairCase &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        std::vector<uint8_t> data = CdiData(tracks);
        c.damage(data, BootIndex1(), DataOffset(3));
        std::string path = Write(CdiImage(kCdiV2, tracks, data));
        ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
        EXPECT_EQ(disc.tracks[2].readShift, c.readShift);
        EXPECT_EQ(disc.tracks[2].synthPrefix, c.synthPrefix);
        if (c.logLine) {
            EXPECT_TRUE(Logged(RETRO_LOG_INFO, c.logLine)) << Log();
        }
        EXPECT_EQ(CountLogged("[CD] CDI"), c.logLine ? 1 : 0) << Log();
        // The boot track reads as it was mastered, apart from its last sector
        // whose end the damage pushed out.
        for (uint32_t s = 2; s + 1 < tracks[2].Sectors(); s++)
            ExpectSector(2, s);
        // Track 4 reads as mastered because every damage keeps its offset.
        ExpectTracksRead(3);
        std::vector<uint8_t> stub(0x1000);
        uint32_t load = 0, len = 0;
        // The stub is found in every case, including those whose lost prefix is synthesized.
        EXPECT_EQ(CDIntfExtractBootStub(stub.data(), (uint32_t)stub.size(), &load, &len), 1) << Log();
        EXPECT_EQ(len, 500u);
    }
}

TEST_F(CdiTest, Version2DamageThatCannotBeRepairedStillLoads)
{
    const std::string beyondPrefix =
        "[CD] CDI V2 repair: boot track 3 lost more than the reconstructible 98-byte constant header prefix (load "
        "address/length are title-specific and absent from the file); this image cannot boot";
    // Each case either cuts lost bytes at index 1 or zeroes zeroBytes from it, and lists the error
    // lines the open must log.
    struct Case
    {
        const char *name;
        uint32_t pregap;
        size_t lost;      // bytes lost at index 1
        size_t zeroBytes; // or bytes zeroed from index 1
        std::vector<std::string> errors;
    } cases[] = {
        {"40 bytes lost without pregap", 0, 40, 0,
         {"[CD] CDI V2 repair: boot track 3 lost 40 byte(s) but declares only 0 byte(s) of pregap; refusing to shift reads "
          "outside the track",
          beyondPrefix}},
        // 93 lost bytes leave 5 of the prefix, too few to recognise.
        {"93 bytes lost", 2, 93, 0, {beyondPrefix}},
        {"boot sectors zeroed", 2, 0, 3 * kSector, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        tracks[2] = BootTrack(30, c.pregap, 0x802000, MakeStub(500));
        std::vector<uint8_t> data = CdiData(tracks);
        const size_t i1 = DataOffset(2) + c.pregap * kSector;
        std::vector<std::string> errors = c.errors;
        // If the data after the zeroed sectors also starts with zeros, the zero run is longer, so
        // it is counted from the data to build the expected message.
        if (c.zeroBytes) {
            std::fill(data.begin() + (long)i1, data.begin() + (long)(i1 + c.zeroBytes), 0);
            size_t zeros = 0;
            while (data[i1 + zeros] == 0)
                zeros++;
            errors.push_back(content_test::Format(
                "[CD] CDI V2 repair: boot track 3 data starts with %zu zero byte(s) and no recognizable boot header follows -- "
                "the rip lost or corrupted the boot sectors themselves (vidgrid-style damage); this image cannot boot",
                zeros));
        } else {
            data.erase(data.begin() + (long)i1, data.begin() + (long)(i1 + c.lost));
            // Zeros padded before track 4 keep its offset.
            data.insert(data.begin() + (long)(DataOffset(3) - c.lost), c.lost, 0);
        }
        std::string path = Write(CdiImage(kCdiV2, tracks, data));
        ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
        // None of these is repaired, yet the image still loads with no shift and no synthesized
        // prefix.
        EXPECT_EQ(disc.tracks[2].readShift, 0);
        EXPECT_EQ(disc.tracks[2].synthPrefix, 0);
        for (const std::string &e : errors)
            EXPECT_TRUE(Logged(RETRO_LOG_ERROR, e)) << Log();
        EXPECT_EQ(CountLogged("[CD] CDI"), (int)errors.size()) << Log();
        // A session-1 sector reads normally despite the boot-track damage.
        ExpectSector(0, 3);
    }
}

TEST_F(CdiTest, Version3ShiftedDataAreaIsRepaired)
{
    struct Case
    {
        const char *name;
        uint32_t version;
        // Bytes added to or removed from the front of the data area, while the descriptors keep
        // the unshifted layout. 4000 is more than one sector but less than the boot track's
        // two-sector pregap.
        int shift;
    } cases[] = {{"v3 shifted forward", kCdiV3, 100}, {"v3.5 shifted back", kCdiV35, -100}, {"v3 shifted across most of the pregap", kCdiV3, 4000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        content_test::CapturedLog().clear();
        std::vector<uint8_t> data = CdiData(tracks);
        if (c.shift > 0)
            data.insert(data.begin(), (size_t)c.shift, 0);
        else
            data.erase(data.begin(), data.begin() - c.shift);
        std::string path = Write(CdiImage(c.version, tracks, data));
        ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1) << Log();
        EXPECT_TRUE(Logged(RETRO_LOG_INFO, content_test::Format("[CD] CDI data offset: image data is shifted %+d byte(s) from "
                                                                "the descriptor layout; applying to all 4 track(s)",
                                                                c.shift)))
            << Log();
        // Tracks 2 to 4 move by the detected shift. Track 1 is checked separately because a
        // negative offset cannot be applied to it.
        for (size_t i = 1; i < 4; i++)
            EXPECT_EQ(disc.tracks[i].fileOffset, DataOffset(i) + c.shift);
        if (c.shift < 0) {
            // 0 - 100 is clamped to 0, and the warning reports the unclamped value.
            EXPECT_EQ(disc.tracks[0].fileOffset, 0u);
            EXPECT_TRUE(Logged(RETRO_LOG_WARN, "[CD] CDI data offset: track 1 offset clamped to 0 (would be -100)")) << Log();
        }
        // With a negative shift, track 1's first 100 bytes are gone, so its reads are not checked.
        ExpectTracksRead(c.shift < 0 ? 1 : 0);
    }
}

TEST_F(CdiTest, ReadsPastTheFileEnd)
{
    // The last track's descriptor claims more sectors than the file holds.
    std::vector<Track> declared = tracks;
    // Only the descriptors see 20 sectors for track 4; the data area still holds its 10.
    declared[3] = MakeTrack(0, 2, 20, 0, 4);
    std::string path = Write(CdiImage(kCdiV3, declared, CdiData(tracks)));
    ASSERT_EQ(CDIntfOpenImage(path.c_str()), 1);
    // Sectors past the data area run into the descriptors, then the end.
    const uint32_t last = disc.tracks[3].startLBA;
    // Sector 9, the track's last sector with real data, still reads.
    ExpectSector(3, 9);
    int ok;
    // Declared sector 19 lies past the end of the file, so the read fails.
    Read(last + 19, &ok);
    EXPECT_EQ(ok, 0);
}

}  // namespace
