// The texture dump's manifest as the Textures window reads it, the pack's
// file-name rule, the art checks and the pack check's verdicts over
// pictures built byte by byte, and art written into the pack.
#include "debug/texture_pack.h"

#include "tests/support/no_permission_override.h"
#include "tests/support/open_watch.h"
#include "tests/support/png_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <SDL3/SDL_thread.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {


// Runs the texture pack helpers on text and pictures built in memory or written into a temporary
// folder, with no core involved. readManifest turns dump rows into one Tile per hash and counts
// the 16-bit tiles, the palette rows and the lines it cannot read. The file-name rule links a hash
// to its pack file. A PackCheck started on a folder and a Manifest then steps through the files
// and gives each a verdict, a picture size and a kind. readArtFile, writeArt and loadManifest are
// checked against the file system, including size bounds and files that are not regular.
// kTpHeader, the header row most cases start with, carries crc 1A2B3C4D and title "Some Game".
const char kTpHeader[] = "# texdump v1\tcrc=1a2b3c4d\ttitle=Some Game\n";

// An 8-bit RGB picture of w x h.
pngfix::Bytes TpRgb(uint32_t w, uint32_t h)
{
    // Color type 2 in the PNG header is 8-bit RGB, so each row is w*3 bytes and every byte is
    // 0x40; an 8x4 picture has 96 pixel bytes. The size_t cast keeps w * h * 3 from being computed
    // in 32 bits.
    return pngfix::File(pngfix::Ihdr(w, h, 2), pngfix::Raw(pngfix::Bytes((size_t)w * h * 3, 0x40), w * 3));
}

// Only hash, size and bits are set; 16 bits is the one depth the verdicts treat as replaceable, so
// art written for this tile is judged by size alone.
cx::texpack::Tile TpSixteen(uint64_t hash, uint32_t w, uint32_t h)
{
    cx::texpack::Tile t;
    t.hash = hash;
    t.width = w;
    t.height = h;
    t.bits = 16;
    return t;
}

TEST(TexturePackManifest, RowsBecomeOneTilePerHashWithTheirPaletteSightings)
{
    struct Case {
        const char *name;
        std::string text;
        size_t tiles, sixteen, palettes, bad;
        bool header;
    };
    // A direct row has hash, WxH, bits, frame, hex source, and clut and flags as "-".
    const std::string direct = "00000000000000a1\t320x240\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n";
    const std::string indexed = "00000000000000b2\t8x8\t4\tframe=9\tsrc=ABCDEF\tclut=12345678\tflags=bcompen,dcompen\n";
    // A palette row has only a hash, a clut and a frame, and counts as a sighting on the tile that
    // hash names.
    const std::string palette = "00000000000000b2\tclut=87654321\tframe=12\n";
    // "a second run merged" repeats a1 and b2, which still gives 2 tiles, so repeated rows merge
    // by hash. The 8 bad lines are the garbage line, the 15-digit hash, width 0, bits 3, clut=xyz,
    // the palette row with a 4-digit clut, the "# texdump v2" line and the 1100-character line.
    // The header stays true because the v1 header came first.
    const Case cases[] = {
        {"empty", "", 0, 0, 0, 0, false},
        {"header only", kTpHeader, 0, 0, 0, 0, true},
        {"direct and indexed", kTpHeader + direct + indexed, 2, 1, 0, 0, true},
        {"palette rows per tile", kTpHeader + indexed + palette + palette, 1, 0, 2, 0, true},
        {"a second run merged", kTpHeader + direct + indexed + direct + indexed + palette, 2, 1, 1, 0, true},
        {"CRLF line ends", "# texdump v1\tcrc=1a2b3c4d\ttitle=Some Game\r\n00000000000000a1\t320x240\t16\tframe=3\t"
                           "src=100000\tclut=-\tflags=-\r\n",
         1, 1, 0, 0, true},
        {"bad lines counted",
         kTpHeader + direct + "garbage\n" + "00000000000000a\t1x1\t16\tframe=0\tsrc=0\tclut=-\tflags=-\n" +
             "00000000000000c3\t0x1\t16\tframe=0\tsrc=0\tclut=-\tflags=-\n" +
             "00000000000000c3\t1x1\t3\tframe=0\tsrc=0\tclut=-\tflags=-\n" +
             "00000000000000c3\t1x1\t8\tframe=0\tsrc=0\tclut=xyz\tflags=-\n" +
             "00000000000000c3\tclut=1234\tframe=1\n" + "# texdump v2\n" + std::string(1100, 'a') + "\n",
         1, 1, 0, 8, true},
    };
    for (const Case &c : cases) {
        const cx::texpack::Manifest m = cx::texpack::readManifest(c.text);
        EXPECT_EQ(m.tiles.size(), c.tiles) << c.name;
        EXPECT_EQ(m.sixteenBit, c.sixteen) << c.name;
        EXPECT_EQ(m.paletteRows, c.palettes) << c.name;
        EXPECT_EQ(m.notUnderstood, c.bad) << c.name;
        EXPECT_EQ(m.header, c.header) << c.name;
    }

    // The indexed row comes first, so tiles[0] is b2. The palette row after a1 still attaches to
    // b2. The second b2 row is a repeat: it adds no palette and does not replace frame 9.
    const cx::texpack::Manifest m = cx::texpack::readManifest(kTpHeader + indexed + direct + palette + indexed);
    // The crc is read as hex from the header's crc= field.
    EXPECT_EQ(m.crc, 0x1A2B3C4Du);
    EXPECT_EQ(m.title, "Some Game");
    ASSERT_EQ(m.tiles.size(), 2u);
    const cx::texpack::Tile &t = m.tiles[0];
    EXPECT_EQ(t.hash, 0xB2u);
    EXPECT_EQ(t.width, 8u);
    EXPECT_EQ(t.height, 8u);
    EXPECT_EQ(t.bits, 4u);
    EXPECT_EQ(t.frame, 9u) << "the first row's frame";
    EXPECT_EQ(t.source, 0xABCDEFu);
    EXPECT_TRUE(t.indexed);
    EXPECT_EQ(t.clut, 0x12345678u);
    EXPECT_EQ(t.flags, "bcompen,dcompen");
    EXPECT_EQ(t.palettes, 1u);
    EXPECT_FALSE(m.tiles[1].indexed);
    // sixteenBitTiles returns positions in m.tiles, not hashes: only a1, at index 1, has 16 bits.
    EXPECT_EQ(cx::texpack::sixteenBitTiles(m), std::vector<size_t>{1});
}

TEST(TexturePackNames, SixteenHexDigitsAndPngOnly)
{
    struct Case {
        const char *name;
        bool ok;
        uint64_t hash;
    };
    // Accepted names are exactly 16 hex digits in either case, then lowercase ".png". A wrong
    // length, a non-hex digit, a slash or "..", a doubled extension or ".PNG" are refused.
    const Case cases[] = {
        {"0123456789abcdef.png", true, 0x0123456789ABCDEFull},
        {"0123456789ABCDEF.png", true, 0x0123456789ABCDEFull},
        {"0123456789abcdef.PNG", false, 0},
        {"0123456789abcde.png", false, 0},
        {"0123456789abcdef0.png", false, 0},
        {"../3456789abcdef.png", false, 0},
        {"a/23456789abcdef.png", false, 0},
        {"0123456789abcdeg.png", false, 0},
        {"0123456789abcdef.png.png", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        // hash starts at 0 and refused cases expect 0, so packFileHash must write it only on
        // success.
        uint64_t hash = 0;
        EXPECT_EQ(cx::texpack::packFileHash(c.name, hash), c.ok) << c.name;
        EXPECT_EQ(hash, c.hash) << c.name << ": a refused name leaves the hash alone";
    }
    // hashText left-pads with zeros to 16 lowercase digits, the same form packFileHash accepts.
    EXPECT_EQ(cx::texpack::hashText(0xABCull), "0000000000000abc");
}

class TexturePackFiles : public TempDirTest
{
protected:
    // Writes the bytes as given, under the fixture's pack/ folder.
    void Put(const std::string &name, const pngfix::Bytes &bytes)
    {
        WriteFile(Path("pack/" + name), std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(TexturePackFiles, ArtChecksAndVerdictsSayWhatTheCoreWouldDo)
{
    std::filesystem::create_directories(Path("pack"));
    // The dump: 16-bit tiles 1-9 of 8x4, and an 8-bit tile 0xA.
    std::string text = kTpHeader;
    // Hashes 1 to 9 come from appending one decimal digit to 15 zeros, which is also their hex
    // value. Tile 0xA has 8 bits, for the verdict that refuses non-16-bit tiles.
    for (int i = 1; i <= 9; ++i)
        text += "000000000000000" + std::to_string(i) + "\t8x4\t16\tframe=0\tsrc=000000\tclut=-\tflags=-\n";
    text += "000000000000000a\t8x4\t8\tframe=0\tsrc=000000\tclut=00000000\tflags=-\n";
    const cx::texpack::Manifest m = cx::texpack::readManifest(text);
    ASSERT_EQ(m.tiles.size(), 10u);

    // Color type 3 is paletted: one byte per pixel (row stride 8), plus a PLTE chunk of 6 bytes,
    // which is two RGB entries.
    pngfix::Bytes palette = pngfix::File(pngfix::Ihdr(8, 4, 3), pngfix::Raw(pngfix::Bytes(32, 0), 8), {{"PLTE", pngfix::Bytes(6, 9)}});
    // 9 MiB of zeros, over the 8 MiB size bound, so its content is never judged.
    pngfix::Bytes nine(9u << 20, 0);
    struct Case {
        const char *file;
        pngfix::Bytes bytes;
        const char *picture;
        const char *verdict;
        cx::texpack::Verdict kind;
    };
    // 16x8 art for an 8x4 tile is Ready at 2x. 16-bit depth, interlacing and color type 5 are
    // refused from the header. Gray with alpha (type 4, 2 bytes a pixel) is accepted.
    // 000000000000000A.png and 000000000000000a.png name the same tile: one is judged and the
    // other is reported as its duplicate, with no picture. A hash absent from the dump is only a
    // Warning, and ".PNG" is Ignored.
    const Case cases[] = {
        {"0000000000000001.png", TpRgb(8, 4), "8x4", "ready", cx::texpack::Verdict::Ready},
        {"0000000000000002.png", TpRgb(16, 8), "16x8", "ready at 2x (Internal Resolution 2x)",
         cx::texpack::Verdict::Ready},
        {"0000000000000003.png", pngfix::File(pngfix::Ihdr(8, 4, 2, 16), pngfix::Raw(pngfix::Bytes(8 * 4 * 6, 0), 48)), "",
         "not usable as pack art: bit depth != 8", cx::texpack::Verdict::Problem},
        {"0000000000000004.png", pngfix::File(pngfix::Ihdr(8, 4, 2, 8, 1), pngfix::Raw(pngfix::Bytes(8 * 4 * 3, 0), 24)), "",
         "not usable as pack art: interlaced", cx::texpack::Verdict::Problem},
        {"0000000000000005.png", palette, "8x4", "ready", cx::texpack::Verdict::Ready},
        {"0000000000000006.png", pngfix::File(pngfix::Ihdr(8, 4, 4), pngfix::Raw(pngfix::Bytes(8 * 4 * 2, 0), 16)), "8x4",
         "ready", cx::texpack::Verdict::Ready},
        {"0000000000000007.png", TpRgb(9, 4), "9x4",
         "the picture is 9x4; art for this tile is 8x4, or 16x8 for Internal Resolution 2x",
         cx::texpack::Verdict::Problem},
        {"0000000000000008.png", nine, "", "the file is empty or over 8 MiB", cx::texpack::Verdict::Problem},
        {"0000000000000009.png", pngfix::Bytes(), "", "the file is empty or over 8 MiB", cx::texpack::Verdict::Problem},
        {"000000000000000A.png", TpRgb(8, 4), "8x4", "only 16-bit tiles are replaced; this tile has 8 bits per pixel",
         cx::texpack::Verdict::Problem},
        {"000000000000000a.png", TpRgb(8, 4), "", "the same tile as 000000000000000A.png: the core keeps one",
         cx::texpack::Verdict::Problem},
        {"00000000000000ff.png", TpRgb(8, 4), "8x4", "no such tile in this title's dump", cx::texpack::Verdict::Warning},
        {"0000000000000001.PNG", TpRgb(8, 4), "", "ignored: pack files are named with 16 hex digits and .png",
         cx::texpack::Verdict::Ignored},
        {"0000000000000012.png", pngfix::File(pngfix::Ihdr(8, 4, 5), pngfix::Bytes(1, 0)), "",
         "not usable as pack art: unsupported color type", cx::texpack::Verdict::Problem},
    };
    for (const Case &c : cases)
        Put(c.file, c.bytes);
    // A folder and a FIFO without a writer: not listed, and never opened.
    std::filesystem::create_directories(Path("pack/0000000000000013.png"));
    // A FIFO with no writer would block an open for reading. total() below equals the 14 cases, so
    // neither this FIFO nor the folder above is listed.
    ASSERT_EQ(mkfifo(Path("pack/0000000000000014.png").c_str(), 0644), 0);

    cx::texpack::PackCheck check;
    check.begin(Path("pack"), &m);
    // total() is known right after begin, before any step has run.
    ASSERT_EQ(check.total(), std::size(cases));
    size_t steps = 0;
    // step returns true once every file is judged. For 14 files at 3 a step, the calls end after
    // 3, 6, 9, 12 and 14 files, so 4 calls return false: (14 - 1) / 3.
    while (!check.step(3))
        ++steps;
    EXPECT_EQ(steps, (std::size(cases) - 1) / 3) << "three files a step";
    EXPECT_EQ(check.ready(), 4u);
    // problems() counts every file that is not ready: the 8 Problem verdicts plus the Warning and
    // the Ignored file make 14 - 4 = 10.
    EXPECT_EQ(check.problems(), std::size(cases) - 4);
    for (const Case &c : cases) {
        // Files are matched by name because this test does not assert the order of files().
        const cx::texpack::PackFile *found = nullptr;
        for (const cx::texpack::PackFile &f : check.files())
            if (f.name == c.file)
                found = &f;
        ASSERT_NE(found, nullptr) << c.file;
        EXPECT_EQ(found->verdict, c.verdict) << c.file;
        EXPECT_EQ(found->picture, c.picture) << c.file;
        EXPECT_EQ(found->kind, c.kind) << c.file;
    }

    // The Art column from the pictures' headers.
    const cx::texpack::PackIndex index = cx::texpack::indexPack(Path("pack"));
    EXPECT_EQ(cx::texpack::artState(index, m.tiles[0]), cx::texpack::ArtState::Art);
    EXPECT_EQ(cx::texpack::artState(index, m.tiles[1]), cx::texpack::ArtState::Art2x);
    EXPECT_EQ(cx::texpack::artState(index, m.tiles[6]), cx::texpack::ArtState::WrongSize);
    cx::texpack::Tile missing = TpSixteen(0x77, 8, 4);
    EXPECT_EQ(cx::texpack::artState(index, missing), cx::texpack::ArtState::None);
    EXPECT_STREQ(cx::texpack::artStateText(cx::texpack::ArtState::Art2x), "2x art");

    // Read as art, each is refused with what it is.
    for (const char *name : {"0000000000000013.png", "0000000000000014.png"}) {
        std::vector<uint8_t> bytes;
        std::string problem;
        EXPECT_FALSE(cx::texpack::readArtFile(Path("pack/") + name, bytes, problem)) << name;
        EXPECT_EQ(problem, Path("pack/") + name + " is not a regular file");
        EXPECT_TRUE(bytes.empty()) << name;
    }
}

// Art is read for the checks and for thumbnails; a file past 8 MiB is
// refused from its size, without being opened, let alone read whole.
TEST_F(TexturePackFiles, ArtOverEightMiBIsRefusedUnread)
{
    std::filesystem::create_directories(Path("pack"));
    // A picture the decoder takes, followed by zeroes up to the size.
    const pngfix::Bytes art = TpRgb(8, 4);
    const struct {
        const char *file;
        size_t size;
        bool read;
    } cases[] = {
        {"0000000000000001.png", 8u << 20, true},
        {"0000000000000002.png", (8u << 20) + 1, false},
        {"0000000000000003.png", 9u << 20, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        pngfix::Bytes bytes = art;
        bytes.resize(c.size, 0);
        Put(c.file, bytes);
        OpenWatch watch(Path(std::string("pack/") + c.file));
        ASSERT_TRUE(watch.watching());
        // got starts as {1}, so a refused read is shown to leave the vector as it was instead of
        // clearing it.
        std::vector<uint8_t> got{1};
        std::string problem;
        EXPECT_EQ(cx::texpack::readArtFile(Path(std::string("pack/") + c.file), got, problem), c.read);
        if (c.read) {
            EXPECT_EQ(got, bytes);
            EXPECT_GT(watch.events(), 0);
            continue;
        }
        // On refusal the problem is the bare size message with no path, unlike the
        // not-a-regular-file message, which carries the path.
        EXPECT_EQ(problem, "the file is empty or over 8 MiB");
        EXPECT_EQ(got, std::vector<uint8_t>{1}) << "untouched";
        EXPECT_EQ(watch.events(), 0) << "opened";
        EXPECT_TRUE(watch.seesAnOpen()) << "the watch sees an open";
    }
}

TEST_F(TexturePackFiles, PastTheCoresLimitPicturesAreNotLoaded)
{
    // Names only matter here: every file is listed, the ones past the limit
    // are refused before they are read.
    std::filesystem::create_directories(Path("pack"));
    // Each file is a valid 2x2 picture, so the verdicts differ only by position against
    // kPackMaxPictures.
    const pngfix::Bytes art = TpRgb(2, 2);
    for (size_t i = 0; i < cx::texpack::kPackMaxPictures + 2; ++i)
        Put(cx::texpack::hashText(i + 1) + ".png", art);
    cx::texpack::PackCheck check;
    // With no manifest, every file within the limit gets "no such tile".
    check.begin(Path("pack"), nullptr);
    // One large step finishes the check in few calls, since slicing is not under test here.
    while (!check.step(4096)) {
    }
    EXPECT_EQ(check.files()[cx::texpack::kPackMaxPictures - 1].verdict, "no such tile in this title's dump");
    EXPECT_EQ(check.files()[cx::texpack::kPackMaxPictures].verdict, "the core loads at most 12,288 pictures");
    EXPECT_EQ(check.files()[cx::texpack::kPackMaxPictures + 1].verdict, "the core loads at most 12,288 pictures");
}

TEST_F(TexturePackFiles, WritesMakeTheFolderAndReplaceOnlyWhenAsked)
{
    const cx::texpack::Tile tile = TpSixteen(0xABCDEF0123456789ull, 8, 4);
    const std::string pack = Path("sys/cx_texpacks/1a2b3c4d");
    const std::string file = pack + "/abcdef0123456789.png";
    std::string message;

    // 7x4 fits neither 8x4 nor 16x8, so the art is refused before the pack folder is created.
    EXPECT_EQ(cx::texpack::writeArt(pack, tile, TpRgb(7, 4), false, message), cx::texpack::WriteResult::Refused);
    EXPECT_EQ(message, "the picture is 7x4; art for this tile is 8x4, or 16x8 for Internal Resolution 2x");
    EXPECT_FALSE(std::filesystem::exists(pack)) << "nothing made for refused art";

    const pngfix::Bytes first = TpRgb(8, 4);
    EXPECT_EQ(cx::texpack::writeArt(pack, tile, first, false, message), cx::texpack::WriteResult::Saved);
    EXPECT_EQ(message, "Saved art for abcdef0123456789: Reload pack to see it");
    EXPECT_EQ(ReadFile(file), std::string(first.begin(), first.end())) << "the picture's own bytes";

    const pngfix::Bytes second = TpRgb(16, 8);
    // With replace false, an existing file gives Exists and its bytes are kept.
    EXPECT_EQ(cx::texpack::writeArt(pack, tile, second, false, message), cx::texpack::WriteResult::Exists);
    EXPECT_EQ(message, "Replace the art of abcdef0123456789?");
    EXPECT_EQ(ReadFile(file), std::string(first.begin(), first.end())) << "kept until Replace";
    EXPECT_EQ(cx::texpack::writeArt(pack, tile, second, true, message), cx::texpack::WriteResult::Saved);
    EXPECT_EQ(ReadFile(file), std::string(second.begin(), second.end()));

    // A read-only pack folder.
    ASSERT_EQ(chmod(pack.c_str(), 0555), 0);
    cx::texpack::WriteResult result = cx::texpack::WriteResult::Saved;
    const std::string why = RunWithoutPermissionOverride(
        [&] { result = cx::texpack::writeArt(pack, tile, first, true, message); }, SDL_CleanupTLS);
    // The mode is restored before any ASSERT can return early, so the temporary folder can still
    // be removed.
    chmod(pack.c_str(), 0755);
    ASSERT_EQ(why, "");
    EXPECT_EQ(result, cx::texpack::WriteResult::Failed);
    EXPECT_EQ(message, "cannot write " + file);
    EXPECT_EQ(ReadFile(file), std::string(second.begin(), second.end())) << "the old file unchanged";

    // A pack folder whose path runs through a regular file cannot be made.
    WriteFile(Path("sys/plain"), "x");
    const std::string blocked = Path("sys/plain/1a2b3c4d");
    // Creating the folder fails because one path part is a regular file. The message carries the
    // system's text for ENOTDIR.
    EXPECT_EQ(cx::texpack::writeArt(blocked, tile, first, false, message), cx::texpack::WriteResult::Failed);
    EXPECT_EQ(message, "cannot make " + blocked + ": Not a directory");
}

TEST_F(TexturePackFiles, AManifestOverTheBoundIsReadToItsLastWholeLine)
{
    // Tile a1; then a line of zero bytes (a hole in the file) too long to be
    // a row, ending 10 bytes before the bound; tile b2 runs across the bound
    // and c3 lies beyond it.
    const size_t bound = cx::texpack::kManifestMaxBytes;
    const std::string file = Path("dump/manifest.tsv");
    std::filesystem::create_directories(Path("dump"));
    WriteFile(file, std::string(kTpHeader) + "00000000000000a1\t2x2\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n");
    // resize_file fills up to bound - 11 with zero bytes. These bytes join with nothing after the
    // a1 row's newline, forming one line far too long to be a row.
    std::filesystem::resize_file(file, bound - 11);
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "\n00000000000000b2\t2x2\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n"
               "00000000000000c3\t2x2\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n";
    }
    ASSERT_GT(std::filesystem::file_size(file), bound + 50);

    cx::texpack::Manifest m;
    std::string error;
    ASSERT_TRUE(cx::texpack::loadManifest(Path("dump"), m, error)) << error;
    EXPECT_TRUE(m.cut);
    ASSERT_EQ(m.tiles.size(), 1u);
    EXPECT_EQ(m.tiles[0].hash, 0xA1u);
    // c3 is never seen, and cut records that the file went past kManifestMaxBytes.
    EXPECT_EQ(m.notUnderstood, 2u) << "the long line, and the one cut";
}

TEST_F(TexturePackFiles, TheManifestFileAndThePreviewsAreFoundInTheDumpFolder)
{
    std::string error;
    cx::texpack::Manifest m;
    std::filesystem::create_directories(Path("dump"));
    // Without manifest.tsv, loadManifest fails, and the error names the folder it looked in.
    EXPECT_FALSE(cx::texpack::loadManifest(Path("dump"), m, error));
    EXPECT_EQ(error, "no manifest.tsv in " + Path("dump"));
    WriteFile(Path("dump/manifest.tsv"),
              std::string(kTpHeader) + "00000000000000a1\t2x2\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n");
    ASSERT_TRUE(cx::texpack::loadManifest(Path("dump"), m, error)) << error;
    EXPECT_EQ(m.tiles.size(), 1u);

    // The previews are checked in order of preference. A plain "<hash>.png" wins over "-cry",
    // which wins over "-rgb", and "" means none exists.
    EXPECT_EQ(cx::texpack::previewPath(Path("dump"), 0xA1), "");
    WriteFile(Path("dump/00000000000000a1-rgb.png"), "x");
    EXPECT_EQ(cx::texpack::previewPath(Path("dump"), 0xA1), Path("dump/00000000000000a1-rgb.png"));
    WriteFile(Path("dump/00000000000000a1-cry.png"), "x");
    EXPECT_EQ(cx::texpack::previewPath(Path("dump"), 0xA1), Path("dump/00000000000000a1-cry.png"));
    WriteFile(Path("dump/00000000000000a1.png"), "x");
    EXPECT_EQ(cx::texpack::previewPath(Path("dump"), 0xA1), Path("dump/00000000000000a1.png"));
}

}  // namespace
