// Track-1 checksums of CHD and CDI images written by the disc test writers,
// checked against zlib's CRC-32 of the track's bytes in BIN order.
#include "library/disc_hash.h"

#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

using disc_fixture::ChdImage;
using disc_fixture::ChdOptions;
using disc_fixture::MakeTrack;
using disc_fixture::Track;

// zlib's CRC-32 of a track's bytes from sector `from` to its end.
uint32_t DiscHashReferenceCrc(const Track &track, uint32_t from)
{
    // The checksum starts `from` whole sectors into the track's bytes, so a track of 160 frames
    // with from = 150 is summed over its last 10 sectors only; crc32 seeded with 0 gives the plain
    // CRC-32 of that range.
    const size_t begin = (size_t)from * disc_fixture::kSector;
    return (uint32_t)crc32(0L, track.bytes.data() + begin, (uInt)(track.bytes.size() - begin));
}

// Writes `value` into four bytes at `at`, lowest byte first; 0x80000007 becomes 07 00 00 80. The
// CDI failure cases use it to overwrite single words of a built image.
void DiscHashPutLe32(std::vector<uint8_t> &image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        image[at + i] = (uint8_t)(value >> (8 * i));
}

// Each test writes its images into the temporary directory of TempDirTest; cases that reuse one
// file name overwrite the previous image.
class DiscHashTest : public TempDirTest
{
protected:
    std::string WriteImage(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        const std::string path = Path(name);
        // EXPECT rather than ASSERT: a failed write is reported, but the path is still returned,
        // so the case goes on and fails again at the hash call.
        EXPECT_TRUE(disc_fixture::WriteBytes(path, bytes)) << path;
        return path;
    }
};

// ---- CHD --------------------------------------------------------------------

std::string DiscHashTrackText(const std::string &type, const std::string &subtype, int frames, int pregap,
                              const std::string &pgtype, const std::string &pgsub)
{
    // Builds one track record with TRACK:1 and POSTGAP:0 fixed, so that each case can vary one
    // field's value or length while the rest stay valid.
    return "TRACK:1 TYPE:" + type + " SUBTYPE:" + subtype + " FRAMES:" + std::to_string(frames) +
           " PREGAP:" + std::to_string(pregap) + " PGTYPE:" + pgtype + " PGSUB:" + pgsub + " POSTGAP:0";
}

// Turns off the track records the fixture would make and puts the given items in their place, so a
// case controls the whole text of each track record.
ChdOptions DiscHashOwnTrackItems(std::vector<std::string> items)
{
    ChdOptions opt;
    opt.trackItems = false;
    opt.extraTrackItems = std::move(items);
    return opt;
}

TEST_F(DiscHashTest, ChdTrackOneCrc)
{
    // Each option set changes one thing from the default image; the cases below pair them with
    // track lists.
    ChdOptions oneFrameHunks, threeFrameHunks, oldItems, noSessions, virtualPregap, fifteen;
    oneFrameHunks.hunkFrames = 1;
    threeFrameHunks.hunkFrames = 3;
    oldItems.oldTrackItems = true;
    noSessions.sessionItems = false;
    virtualPregap.virtualPregap = true;
    // Fifteen characters in every word field are accepted; the failure test uses sixteen in the
    // same place.
    const std::string word15 = "ABCDEFGHIJKLMNO";
    fifteen = DiscHashOwnTrackItems({DiscHashTrackText(word15, word15, 20, 0, word15, word15)});
    std::vector<Track> ninetyNine;
    // Ninety-nine one-frame data tracks all pass; one more track is refused in the failure test.
    for (uint32_t i = 0; i < 99; i++)
        ninetyNine.push_back(MakeTrack(1, 1, 1, 0, 500 + i));

    const struct {
        const char *what;
        std::vector<Track> tracks;
        ChdOptions opt;
        // Nonzero only where the stored pregap is marked as virtual: there track 1's checksum
        // skips its 150 pregap sectors, while the unmarked case with the same track sums them.
        uint32_t from; // first sector of track 1 in the checksum
    } cases[] = {
        {"one data track", {MakeTrack(1, 1, 20)}, {}, 0},
        {"one frame per hunk", {MakeTrack(1, 1, 20)}, oneFrameHunks, 0},
        {"hunks across track ends", {MakeTrack(1, 1, 19), MakeTrack(1, 1, 7, 0, 2)}, threeFrameHunks, 0},
        {"older CHTR records", {MakeTrack(1, 1, 20)}, oldItems, 0},
        {"one audio track needs no CHSE", {MakeTrack(0, 1, 10)}, noSessions, 0},
        {"two audio tracks with CHSE SESSION:1", {MakeTrack(0, 1, 12, 0, 3), MakeTrack(0, 1, 8, 0, 4)}, {}, 0},
        {"audio in two sessions", {MakeTrack(0, 1, 9, 0, 5), MakeTrack(0, 2, 30, 0, 6)}, {}, 0},
        {"audio then data without CHSE", {MakeTrack(0, 1, 9, 0, 7), MakeTrack(1, 1, 5, 0, 8)}, noSessions, 0},
        {"stored pregap of 150 skipped", {MakeTrack(0, 1, 160, 150, 9)}, virtualPregap, 150},
        {"pregap not marked V is read", {MakeTrack(0, 1, 160, 150, 9)}, {}, 0},
        {"15-character words", {MakeTrack(1, 1, 20, 0, 10)}, fifteen, 0},
        {"99 tracks", ninetyNine, {}, 0},
    };
    // Every case is checked against zlib over the first track alone, even when more tracks follow
    // in the image.
    for (const auto &c : cases) {
        const std::string path = WriteImage("disc.chd", ChdImage(c.tracks, c.opt));
        uint32_t crc = 0;
        EXPECT_TRUE(cx::lib::crcOfChdTrack1(path, crc)) << c.what;
        EXPECT_EQ(crc, DiscHashReferenceCrc(c.tracks[0], c.from)) << c.what;
    }
}

// Each image here must be refused, and crc must keep its value.
TEST_F(DiscHashTest, ChdImagesThatGiveNoCrc)
{
    const std::vector<Track> oneData = {MakeTrack(1, 1, 20)};
    const std::vector<Track> twoAudio = {MakeTrack(0, 1, 12, 0, 3), MakeTrack(0, 1, 8, 0, 4)};
    std::vector<Track> hundred;
    // One track more than the 99 accepted above.
    for (uint32_t i = 0; i < 100; i++)
        hundred.push_back(MakeTrack(1, 1, 1, 0, 500 + i));
    ChdOptions hunk4096, noSessions, trackThree, noTracks, loopOfSessions, loopWithTracks;
    hunk4096.hunkBytesOverride = 4096;
    noSessions.sessionItems = false;
    trackThree.extraTrackItems = {"TRACK:3 TYPE:AUDIO SUBTYPE:NONE FRAMES:4 PREGAP:0 PGTYPE:AUDIO PGSUB:NONE POSTGAP:0"};
    noTracks.trackItems = false;
    loopOfSessions.trackItems = false;
    loopOfSessions.metadataLoop = true;
    loopWithTracks.metadataLoop = true;
    // Forty and sixteen characters are both over the fifteen accepted above; word16 sits exactly
    // one past that.
    const std::string word40(40, 'W');
    const std::string word16 = "ABCDEFGHIJKLMNOP";

    const struct {
        const char *what;
        std::vector<Track> tracks;
        ChdOptions opt;
    } cases[] = {
        // One frame: a reader that took 4096 bytes as one frame would read it.
        {"hunk size 4096 is not whole frames", {MakeTrack(1, 1, 1)}, hunk4096},
        {"two audio tracks without CHSE", twoAudio, noSessions},
        {"tracks numbered 1 then 3", oneData, trackThree},
        {"first track numbered 2",
         oneData,
         DiscHashOwnTrackItems({"TRACK:2 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:20 PREGAP:0 PGTYPE:MODE1_RAW PGSUB:NONE POSTGAP:0"})},
        {"no track records", oneData, noTracks},
        {"100 tracks", hundred, {}},
        {"negative FRAMES", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", "NONE", -1, 0, "MODE1_RAW", "NONE")})},
        {"negative PREGAP", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", "NONE", 20, -1, "MODE1_RAW", "NONE")})},
        {"record without POSTGAP", oneData,
         DiscHashOwnTrackItems({"TRACK:1 TYPE:MODE1_RAW SUBTYPE:NONE FRAMES:20 PREGAP:0 PGTYPE:MODE1_RAW PGSUB:NONE"})},
        {"40-character TYPE", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText(word40, "NONE", 20, 0, "MODE1_RAW", "NONE")})},
        {"16-character TYPE", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText(word16, "NONE", 20, 0, "MODE1_RAW", "NONE")})},
        {"TYPE running into SUBTYPE", oneData,
         DiscHashOwnTrackItems({"TRACK:1 TYPE:ABCDEFGHIJKLMNOSUBTYPE:NONE FRAMES:20 PREGAP:0 PGTYPE:MODE1_RAW PGSUB:NONE "
                                "POSTGAP:0"})},
        {"40-character SUBTYPE", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", word40, 20, 0, "MODE1_RAW", "NONE")})},
        {"40-character PGTYPE", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", "NONE", 20, 0, "V" + word40, "NONE")})},
        {"40-character PGSUB", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", "NONE", 20, 0, "MODE1_RAW", word40)})},
        {"stored pregap as long as the track", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", "NONE", 20, 20, "VMODE1_RAW", "NONE")})},
        {"more frames than the image holds", oneData,
         DiscHashOwnTrackItems({DiscHashTrackText("MODE1_RAW", "NONE", 1000, 0, "MODE1_RAW", "NONE")})},
        // libchdr would follow these chains for ever.
        {"metadata chain looping over CHSE records", oneData, loopOfSessions},
        {"metadata chain looping over tracks", twoAudio, loopWithTracks},
    };
    for (const auto &c : cases) {
        const std::string path = WriteImage("disc.chd", ChdImage(c.tracks, c.opt));
        // A value the reader is unlikely to produce, so the check below shows that a refused image
        // leaves crc unwritten.
        uint32_t crc = 0x12345678u;
        EXPECT_FALSE(cx::lib::crcOfChdTrack1(path, crc)) << c.what;
        EXPECT_EQ(crc, 0x12345678u) << c.what;
    }
}

// Changing a single byte of a valid image shows that the session number alone decides the result.
TEST_F(DiscHashTest, ChdSessionNumberMustBePositive)
{
    const std::vector<Track> twoAudio = {MakeTrack(0, 1, 12, 0, 3), MakeTrack(0, 1, 8, 0, 4)};
    std::vector<uint8_t> image = ChdImage(twoAudio);
    const std::string session = "SESSION:1";
    // Finds the text of the CHSE record inside the written image bytes.
    auto at = std::search(image.begin(), image.end(), session.begin(), session.end());
    ASSERT_NE(at, image.end());
    uint32_t crc = 0;
    // The unchanged image must pass first, so the later failure can only come from the edited
    // digit.
    EXPECT_TRUE(cx::lib::crcOfChdTrack1(WriteImage("disc.chd", image), crc));
    EXPECT_EQ(crc, DiscHashReferenceCrc(twoAudio[0], 0));
    // "SESSION:" is eight characters, so index 8 is the digit; "SESSION:0" must be refused.
    at[8] = '0';
    crc = 0x12345678u;
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(WriteImage("disc.chd", image), crc));
    EXPECT_EQ(crc, 0x12345678u);
}

// A missing file, an empty one, 4096 bytes of text and the first half of a valid image all fail
// without touching crc.
TEST_F(DiscHashTest, ChdFilesThatAreNotImages)
{
    uint32_t crc = 0x12345678u;
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(Path("missing.chd"), crc));
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(WriteImage("empty.chd", {}), crc));
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(WriteImage("text.chd", std::vector<uint8_t>(4096, 'x')), crc));
    std::vector<uint8_t> cut = ChdImage({MakeTrack(1, 1, 20)});
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(WriteImage("cut.chd", cut), crc));
    EXPECT_EQ(crc, 0x12345678u);
}

// With the flag already set, the read stops and crc keeps its value; clearing it lets the same
// file give the right checksum.
TEST_F(DiscHashTest, ChdCancelFlag)
{
    const std::vector<Track> tracks = {MakeTrack(1, 1, 40)};
    const std::string path = WriteImage("disc.chd", ChdImage(tracks));
    std::atomic<bool> cancel{true};
    uint32_t crc = 0x12345678u;
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(path, crc, &cancel));
    EXPECT_EQ(crc, 0x12345678u);
    cancel = false;
    EXPECT_TRUE(cx::lib::crcOfChdTrack1(path, crc, &cancel));
    EXPECT_EQ(crc, DiscHashReferenceCrc(tracks[0], 0));
}

// ---- CDI --------------------------------------------------------------------

using disc_fixture::CdiData;
using disc_fixture::CdiImage;
using disc_fixture::CdiOptions;
using disc_fixture::kCdiV2;
using disc_fixture::kCdiV3;
using disc_fixture::kCdiV35;

// Where the first track's 87-byte block starts in an image made without the
// optional fields: session and track counts (4), the optional-field word (4),
// the track marks (20), 4 bytes, the name's length and "track.iso" (10), 19
// bytes, the 0x80000000 word (4) and 2 bytes.
constexpr size_t kDiscHashCdiBlock = 67;

// For CDI the reference always starts after the stored pregap, so the checksum covers only the
// track's own sectors.
TEST_F(DiscHashTest, CdiTrackOneCrc)
{
    CdiOptions extra;
    extra.extraWords = true;
    const struct {
        const char *what;
        uint32_t version;
        CdiOptions opt;
        uint32_t pregap, sectors;
        bool dataSession;
    } cases[] = {
        {"version 2, one sector", kCdiV2, {}, 0, 1, false},
        {"version 2, optional fields", kCdiV2, extra, 2, 130, false},
        {"version 3, pregap", kCdiV3, {}, 2, 130, false},
        {"version 3, optional fields", kCdiV3, extra, 0, 64, true},
        {"version 3.5, one chunk and one sector", kCdiV35, {}, 150, 65, false},
        {"version 3.5, optional fields", kCdiV35, extra, 0, 129, true},
    };
    for (const auto &c : cases) {
        // The audio track holds pregap plus sectors frames; for 150 and 65 that is 215, summed
        // from sector 150. A data track in session 2 is added where the case asks for one.
        std::vector<Track> tracks = {MakeTrack(0, 1, c.pregap + c.sectors, c.pregap, 21)};
        if (c.dataSession)
            tracks.push_back(MakeTrack(1, 2, 10, 0, 22));
        const std::string path = WriteImage("disc.cdi", CdiImage(c.version, tracks, CdiData(tracks), c.opt));
        uint32_t crc = 0;
        EXPECT_TRUE(cx::lib::crcOfCdiTrack1(path, crc)) << c.what;
        EXPECT_EQ(crc, DiscHashReferenceCrc(tracks[0], c.pregap)) << c.what;
    }
}

// Each case edits one word of a valid image or builds one with a refused layout; all must fail
// with crc untouched.
TEST_F(DiscHashTest, CdiImagesThatGiveNoCrc)
{
    const std::vector<Track> tracks = {MakeTrack(0, 1, 20, 2, 31)};
    const std::vector<uint8_t> data = CdiData(tracks);
    // The image is laid out as track data first, then the descriptor, so the descriptor begins
    // where the data ends.
    const size_t descriptor = data.size();
    const std::vector<uint8_t> v3 = CdiImage(kCdiV3, tracks, data);
    const std::vector<uint8_t> v35 = CdiImage(kCdiV35, tracks, data);
    // Checks that the track mark falls where the block offset assumes; if the layout changed, the
    // patches below would hit the wrong bytes.
    ASSERT_EQ(v3[descriptor + 8 + 2], 1u) << "the track mark is not where the block offset assumes";
    const size_t block = descriptor + kDiscHashCdiBlock;
    // The last eight bytes hold the version word and then the descriptor offset word, as the
    // patches at trailer and trailer + 4 use them.
    const size_t trailer = v3.size() - 8;

    struct Patch {
        size_t at;
        uint32_t value;
    };
    const struct {
        const char *what;
        std::vector<uint8_t> image;
        std::vector<Patch> patches;
    } cases[] = {
        {"data track first", CdiImage(kCdiV3, {MakeTrack(1, 1, 20, 0, 32)}, CdiData({MakeTrack(1, 1, 20, 0, 32)})), {}},
        {"track mode 1", v3, {{block + 14, 1}}},
        {"sector-size code 1", v3, {{block + 54, 1}}},
        {"track length 0", v3, {{block + 4, 0}}},
        {"track length 405001", v3, {{block + 4, 405001}}},
        {"more sectors than the file holds", v3, {{block + 4, 200}}},
        {"pregap beyond the file", v3, {{block, 100}}},
        {"track data cut short", CdiImage(kCdiV3, tracks, std::vector<uint8_t>(data.begin(), data.begin() + data.size() / 2)), {}},
        {"unknown version", v3, {{trailer, 0x80000007u}}},
        {"descriptor past the end", v3, {{trailer + 4, (uint32_t)v3.size()}}},
        {"descriptor far past the end", v3, {{trailer + 4, 0xFFFFFFF0u}}},
        {"version 3.5 descriptor before the start", v35, {{trailer + 4, (uint32_t)v35.size() + 1}}},
        {"version 3.5 descriptor at the end", v35, {{trailer + 4, 0}}},
        {"descriptor read runs into the end", v35, {{trailer + 4, 8}}},
        {"no sessions", v3, {{descriptor, 0x00010000u}}},
        {"no tracks", v3, {{descriptor, 0x00000001u}}},
        {"first track mark broken", v3, {{descriptor + 8, 0x00010001u}}},
        {"second track mark broken", v3, {{descriptor + 18, 0x00010001u}}},
    };
    // The image is copied so each case patches its own bytes and the shared v3 and v35 stay
    // unchanged.
    for (const auto &c : cases) {
        std::vector<uint8_t> image = c.image;
        for (const Patch &p : c.patches)
            DiscHashPutLe32(image, p.at, p.value);
        uint32_t crc = 0x12345678u;
        EXPECT_FALSE(cx::lib::crcOfCdiTrack1(WriteImage("disc.cdi", image), crc)) << c.what;
        EXPECT_EQ(crc, 0x12345678u) << c.what;
    }
    // The unpatched image passes, so each failure above comes from its patch alone.
    uint32_t crc = 0;
    EXPECT_TRUE(cx::lib::crcOfCdiTrack1(WriteImage("disc.cdi", v3), crc)) << "the unpatched image";
}

TEST_F(DiscHashTest, CdiFilesTooSmallOrMissing)
{
    // Fifteen bytes put the trailer at offset 7 (15 − 8), so the version word is valid and only
    // the size of the file can make the read fail.
    std::vector<uint8_t> tiny(15, 0);
    DiscHashPutLe32(tiny, 7, kCdiV3);
    uint32_t crc = 0x12345678u;
    EXPECT_FALSE(cx::lib::crcOfCdiTrack1(WriteImage("tiny.cdi", tiny), crc));
    EXPECT_FALSE(cx::lib::crcOfCdiTrack1(WriteImage("empty.cdi", {}), crc));
    EXPECT_FALSE(cx::lib::crcOfCdiTrack1(Path("missing.cdi"), crc));
    EXPECT_EQ(crc, 0x12345678u);
}

TEST_F(DiscHashTest, CdiCancelFlag)
{
    // A version 3.5 image of 100 audio sectors, read once while cancelled and once with the flag
    // cleared.
    const std::vector<Track> tracks = {MakeTrack(0, 1, 100, 0, 41)};
    const std::string path = WriteImage("disc.cdi", CdiImage(kCdiV35, tracks, CdiData(tracks)));
    std::atomic<bool> cancel{true};
    uint32_t crc = 0x12345678u;
    EXPECT_FALSE(cx::lib::crcOfCdiTrack1(path, crc, &cancel));
    EXPECT_EQ(crc, 0x12345678u);
    cancel = false;
    EXPECT_TRUE(cx::lib::crcOfCdiTrack1(path, crc, &cancel));
    EXPECT_EQ(crc, DiscHashReferenceCrc(tracks[0], 0));
}

// ---- Kinds of failure ------------------------------------------------------

TEST_F(DiscHashTest, FailuresTellAnUnreadableFileFromARefusedLayout)
{
    using Failure = cx::lib::DiscHashFailure;
    // Without CHSE records the two audio tracks form a layout that must be refused rather than
    // unreadable.
    ChdOptions noSessions;
    noSessions.sessionItems = false;
    const std::vector<Track> cdiTracks = {MakeTrack(0, 1, 20, 0, 41)};
    const std::string goodChd = WriteImage("good.chd", ChdImage({MakeTrack(1, 1, 20)}));
    const std::string twoAudio =
        WriteImage("two.chd", ChdImage({MakeTrack(0, 1, 12, 0, 3), MakeTrack(0, 1, 8, 0, 4)}, noSessions));
    const std::string goodCdi = WriteImage("good.cdi", CdiImage(kCdiV35, cdiTracks, CdiData(cdiTracks), {}));
    // 4096 bytes of text are used as both a CHD and a CDI, both must be refused.
    const std::string text = WriteImage("text.bin", std::vector<uint8_t>(4096, 'x'));
    const struct {
        const char *what;
        bool chd;
        std::string path;
        bool ok;
        Failure failure;
    } cases[] = {
        {"missing CHD", true, Path("missing.chd"), false, Failure::Unreadable},
        {"text as CHD", true, text, false, Failure::Refused},
        {"all-audio CHD without sessions", true, twoAudio, false, Failure::Refused},
        {"good CHD", true, goodChd, true, Failure::None},
        {"missing CDI", false, Path("missing.cdi"), false, Failure::Unreadable},
        {"text as CDI", false, text, false, Failure::Refused},
        {"good CDI", false, goodCdi, true, Failure::None},
    };
    for (const auto &c : cases) {
        uint32_t crc = 0;
        // Preset to Unreadable so that the good cases prove the call writes None on success.
        Failure failure = Failure::Unreadable;
        // nullptr for the cancel flag; the fourth argument receives the kind of failure.
        const bool ok = c.chd ? cx::lib::crcOfChdTrack1(c.path, crc, nullptr, &failure)
                              : cx::lib::crcOfCdiTrack1(c.path, crc, nullptr, &failure);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(failure, c.failure) << c.what;
    }
    // A cancelled read is not a verdict on the layout.
    std::atomic<bool> cancel{true};
    uint32_t crc = 0;
    // Preset to None so that the Unreadable written by a cancelled read can be seen.
    Failure failure = Failure::None;
    EXPECT_FALSE(cx::lib::crcOfChdTrack1(goodChd, crc, &cancel, &failure));
    EXPECT_EQ(failure, Failure::Unreadable);
    failure = Failure::None;
    // The CDI reader sorts a cancelled read the same way as the CHD reader.
    EXPECT_FALSE(cx::lib::crcOfCdiTrack1(goodCdi, crc, &cancel, &failure));
    EXPECT_EQ(failure, Failure::Unreadable);
}

}  // namespace
