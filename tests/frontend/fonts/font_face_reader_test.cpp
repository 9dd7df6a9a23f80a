/*
 * Tests cx::fonts::readFaceInfo against small synthetic font files built by the fontfix helpers
 * and against installed DejaVu fonts. Most cases go through the fixture's Read, which writes the
 * bytes to a fresh file in the test's temporary folder and resets the output record to a sentinel.
 * It then checks that any refusal leaves that record unchanged. The cases pin down the accepted
 * file sizes, the face and table counts, directory bounds and required tables. They also cover how
 * name records are ranked and decoded, and how weight, italic and fixed pitch are derived.
 * Truncated or randomly damaged files must be refused or give a record within those same limits.
 */
#include "fonts/fonts_system.h"
#include "tests/frontend/fonts/font_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using cx::fonts::SystemFont;
using fontfix::FaceTables;
using fontfix::FamilyTables;
using fontfix::MacName;
using fontfix::NameRecord;
using fontfix::SingleFont;
using fontfix::Table;
using fontfix::WinName;

// A record no reader result looks like, to see that a refusal leaves the
// output alone.
SystemFont FaceReaderSentinel()
{
    // Each field gets a value that none of the tests' fonts produce, so any field a refused read
    // writes is caught by FaceReaderIsSentinel.
    SystemFont s;
    s.path = "untouched";
    s.face = 77;
    s.family = "Sentinel";
    s.style = "Sentinel style";
    s.fullName = "Sentinel full";
    s.weight = 123;
    s.italic = true;
    s.mono = true;
    return s;
}

// Compares field by field against a fresh sentinel; a field added to SystemFont must be added here
// and in FaceReaderSentinel, or a refused read that writes it goes unnoticed.
bool FaceReaderIsSentinel(const SystemFont &s)
{
    const SystemFont w = FaceReaderSentinel();
    return s.path == w.path && s.face == w.face && s.family == w.family && s.style == w.style &&
           s.fullName == w.fullName && s.weight == w.weight && s.italic == w.italic && s.mono == w.mono;
}

// Builds on TempDirTest, whose Path, WriteFile, ReadFile and dir give every test its own folder
// for the font files written below.
class FontFaceReader : public TempDirTest
{
protected:
    // Writes the bytes to a file and reads one face of it; a refusal must
    // leave the record untouched.
    bool Read(const std::string &bytes, int face = 0, int *count = nullptr)
    {
        // A new name per call (font0.ttf, font1.ttf, ...) means no read sees an earlier variant's
        // file; path keeps the last name for the tests that compare out.path or out.id().
        path = Path("font" + std::to_string(files++) + ".ttf");
        WriteFile(path, bytes);
        // Resetting before every read makes the check below see only what this call did.
        out = FaceReaderSentinel();
        const bool ok = cx::fonts::readFaceInfo(path, face, out, count);
        if (!ok) {
            // EXPECT rather than ASSERT, so the caller still gets the result and can compare it
            // with its own expected outcome.
            EXPECT_TRUE(FaceReaderIsSentinel(out)) << "a refused face changed the record";
        }
        return ok;
    }

    // The family of face 0 of the bytes, or "(refused)".
    std::string FamilyOf(const std::string &bytes)
    {
        return Read(bytes) ? out.family : "(refused)";
    }

    // The record of the last Read; its contents mean something only when that Read returned true.
    SystemFont out;
    std::string path;
    // Counts the files written in this test, to make their names unique.
    int files = 0;
};

// A font of exactly `size` bytes: the given tables and a filler table.
std::string FaceReaderFontOfSize(std::vector<Table> tables, size_t size)
{
    // The filler goes in empty first, so that bare includes its 16-byte directory entry; it is
    // then given size - bare zero bytes. If bare is 208 and size is 256, that is 48 bytes. A size
    // below bare would wrap the unsigned subtraction.
    tables.push_back({"zpad", ""});
    const size_t bare = fontfix::Sfnt(tables).size();
    tables.back().data.assign(size - bare, '\0');
    return fontfix::Sfnt(tables);
}

std::vector<Table> FaceReaderWithout(std::vector<Table> tables, const std::string &tag)
{
    // Erase-remove: every table with the tag goes, not just the first.
    tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const Table &t) { return t.tag == tag; }),
                 tables.end());
    return tables;
}

void FaceReaderReplace(std::vector<Table> &tables, const std::string &tag, const std::string &data)
{
    // Every table with the tag gets the data; an absent tag leaves the list as it was.
    for (Table &t : tables)
        if (t.tag == tag)
            t.data = data;
}

TEST_F(FontFaceReader, ReadsASingleFont)
{
    // FaceTables defaults to weight 400, no selection flags and no fixed pitch, which the checks
    // below expect.
    ASSERT_TRUE(Read(SingleFont(FaceTables({WinName(1, "Foo Sans"), WinName(2, "Regular")})), 0));
    EXPECT_EQ(out.path, path);
    EXPECT_EQ(out.face, 0);
    EXPECT_EQ(out.family, "Foo Sans");
    // A subfamily of exactly "Regular" is dropped, so the style is empty and the full name is the
    // family alone.
    EXPECT_EQ(out.style, "");
    EXPECT_EQ(out.fullName, "Foo Sans");
    EXPECT_EQ(out.weight, 400u);
    EXPECT_FALSE(out.italic);
    EXPECT_FALSE(out.mono);
    // The id joins the path and the face index with '|'.
    EXPECT_EQ(out.id(), path + "|0");
}

TEST_F(FontFaceReader, SizeLimits)
{
    // With OS/2 the bare font plus filler entry is 320 bytes; without its 96 bytes it is 208, so
    // it can be padded to both 255 and 256.
    const std::vector<Table> tables = FaceReaderWithout(FamilyTables("Tiny"), "OS/2");
    // 255 bytes is refused and 256 accepted, so 256 is the smallest file read.
    EXPECT_FALSE(Read(FaceReaderFontOfSize(tables, 255)));
    EXPECT_TRUE(Read(FaceReaderFontOfSize(tables, 256)));
    EXPECT_EQ(out.family, "Tiny");
    // Empty files and files of junk are refused, even at the 256-byte minimum, since they lack a
    // valid header.
    EXPECT_FALSE(Read(""));
    EXPECT_FALSE(Read(std::string(255, 'x')));
    EXPECT_FALSE(Read(std::string(256, 'x')));

    // A file above 48 MiB is given up after the size query (a sparse file).
    const std::string big = Path("big.ttf");
    WriteFile(big, SingleFont(FamilyTables("Big")));
    // resize_file appends zeros, so this is 50331649 bytes; the refusal comes from the size alone.
    std::filesystem::resize_file(big, 48u * 1024 * 1024 + 1);
    SystemFont record = FaceReaderSentinel();
    EXPECT_FALSE(cx::fonts::readFaceInfo(big, 0, record, nullptr));
    EXPECT_TRUE(FaceReaderIsSentinel(record));
    // Exactly 48 MiB (50331648 bytes) is still accepted, so the limit is inclusive and the
    // trailing zeros do not disturb the face.
    std::filesystem::resize_file(big, 48u * 1024 * 1024);
    EXPECT_TRUE(cx::fonts::readFaceInfo(big, 0, record, nullptr));
    EXPECT_EQ(record.family, "Big");
}

TEST_F(FontFaceReader, MissingFileIsRefused)
{
    SystemFont record = FaceReaderSentinel();
    int count = -5;
    // A missing file is refused with the count left as given.
    EXPECT_FALSE(cx::fonts::readFaceInfo(Path("absent.ttf"), 0, record, &count));
    EXPECT_TRUE(FaceReaderIsSentinel(record));
    EXPECT_EQ(count, -5);
    // dir is the test's folder itself; a directory is refused like a missing file.
    EXPECT_FALSE(cx::fonts::readFaceInfo(dir, 0, record, nullptr)); // a folder
}

TEST_F(FontFaceReader, SingleFontHasOneFace)
{
    const std::string font = SingleFont(FamilyTables("One"));
    int count = 0;
    EXPECT_TRUE(Read(font, 0, &count));
    // A plain font, not a collection, reports one face.
    EXPECT_EQ(count, 1);
    count = 0;
    EXPECT_FALSE(Read(font, 1, &count));
    EXPECT_EQ(count, 0); // refused before the face count is known
    EXPECT_FALSE(Read(font, -1));
}

TEST_F(FontFaceReader, CollectionFaces)
{
    const std::string ttc = fontfix::Collection({
        FaceTables({WinName(2, "Regular")}), // no family: unusable
        FamilyTables("Second", "Bold"),
        FamilyTables("Third", "Italic"),
    });
    int count = 0;
    // Face 0 is refused for lacking a family, yet the count is set. Once the collection header is
    // read, the count is reported whether or not the asked face is usable.
    EXPECT_FALSE(Read(ttc, 0, &count));
    EXPECT_EQ(count, 3);
    count = 0;
    ASSERT_TRUE(Read(ttc, 1, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out.face, 1);
    EXPECT_EQ(out.family, "Second");
    EXPECT_EQ(out.style, "Bold");
    EXPECT_EQ(out.fullName, "Second Bold");
    ASSERT_TRUE(Read(ttc, 2));
    EXPECT_EQ(out.family, "Third");
    EXPECT_TRUE(out.italic);
    EXPECT_EQ(out.id(), path + "|2");
    // Valid faces run from 0 to count - 1.
    EXPECT_FALSE(Read(ttc, 3)); // face == count
    EXPECT_FALSE(Read(ttc, -1));
}

TEST_F(FontFaceReader, CollectionCountMustBe1To64)
{
    // The face only makes the file larger than the 256-byte minimum; the header built below is the
    // 'ttcf' tag, version 1.0 and a face count.
    const std::string face = fontfix::Sfnt(FamilyTables("Any"), 0);
    for (uint32_t faces : {0u, 65u, 0xFFFFFFFFu}) {
        std::string ttc = "ttcf";
        fontfix::Put32(ttc, 0x00010000);
        fontfix::Put32(ttc, faces);
        // Room for 65 zeroed offset entries (12 + 4 * 65 = 272 bytes), so a count of 65 cannot
        // fail for lack of bytes.
        ttc.resize(12 + 4 * 65, '\0');
        ttc += face;
        int count = -1;
        EXPECT_FALSE(Read(ttc, 0, &count)) << faces;
        // An out-of-range count is never reported to the caller.
        EXPECT_EQ(count, -1) << faces;
    }
}

TEST_F(FontFaceReader, CollectionOffsetOutsideTheFile)
{
    std::string ttc = fontfix::Collection({FamilyTables("A"), FamilyTables("B")});
    // Byte 16 is the second face's offset entry (12 + 4 * 1); leaving 11 bytes is one short of a
    // 12-byte offset table.
    fontfix::Set32(ttc, 16, (uint32_t)ttc.size() - 11); // face 1's offset table would end past the file
    int count = 0;
    EXPECT_FALSE(Read(ttc, 1, &count));
    // The count is not written when the asked face's offset table lies outside the file.
    EXPECT_EQ(count, 0);
    // Adding the 12-byte offset table to this offset would wrap a 32-bit sum.
    fontfix::Set32(ttc, 16, 0xFFFFFFF0u);
    EXPECT_FALSE(Read(ttc, 1));
    // Face 0's entry is untouched, so that face still reads.
    EXPECT_TRUE(Read(ttc, 0));
}

TEST_F(FontFaceReader, Signatures)
{
    const struct {
        uint32_t version;
        bool ok;
    } cases[] = {
        {0x00010000, true},
        {0x4F54544F, true},  // "OTTO"
        {0x74727565, true},  // "true"
        {0x74797031, false}, // "typ1"
        {0x774F4646, false}, // "wOFF"
        {0x00020000, false},
    };
    for (const auto &c : cases) {
        std::vector<Table> tables = FamilyTables("Sig");
        // Sfnt alone adds no filler; the 200 bytes take the file past the 256-byte minimum, so
        // only the version decides.
        tables.push_back({"zpad", std::string(200, '\0')});
        EXPECT_EQ(Read(fontfix::Sfnt(tables, 0, c.version)), c.ok) << std::hex << c.version;
    }
}

TEST_F(FontFaceReader, TableCountMustBe1To64)
{
    const std::string font = SingleFont(FamilyTables("Count"));
    for (uint32_t tables : {0u, 65u}) {
        std::string bad = font;
        // Bytes 4-5 of the offset table hold the table count.
        fontfix::Set16(bad, 4, tables);
        // Grows the file to at least 12 + 16 * 65 + 64 = 1116 bytes, so a count of 65 is refused
        // for the count itself, not for a short file.
        bad.resize(std::max<size_t>(bad.size(), 12 + 16 * 65 + 64), '\0');
        EXPECT_FALSE(Read(bad)) << tables;
    }
    // 64 tables: the face's own, fillers and the padding table.
    std::vector<Table> many = FamilyTables("Many");
    // FamilyTables gives 6 tables, filled up to 63 here; SingleFont's filler makes 64. Filler tags
    // repeat, as the letter cycles by size mod 26.
    while (many.size() < 63)
        many.push_back({"fil" + std::string(1, (char)('A' + many.size() % 26)), "x"});
    EXPECT_EQ(FamilyOf(SingleFont(many)), "Many");
    // 65 tables with the filler: refused.
    many.push_back({"more", "y"});
    EXPECT_EQ(FamilyOf(SingleFont(many)), "(refused)");
}

TEST_F(FontFaceReader, RequiredTables)
{
    // The cases show that outlines must come from glyf with loca or from CFF; CFF2 alone is
    // refused, and OS/2 and post are optional.
    const std::vector<Table> base = FamilyTables("Req");
    std::vector<Table> cff = FaceReaderWithout(FaceReaderWithout(base, "glyf"), "loca");
    std::vector<Table> cff2 = cff;
    cff.push_back({"CFF ", std::string(4, '\0')});
    cff2.push_back({"CFF2", std::string(4, '\0')});
    std::vector<Table> both = base;
    both.push_back({"CFF ", std::string(4, '\0')});
    const struct {
        const char *what;
        std::vector<Table> tables;
        bool ok;
    } cases[] = {
        {"glyf and loca", base, true},
        {"CFF without glyf", cff, true},
        {"glyf, loca and CFF", both, true},
        {"CFF2 alone", cff2, false},
        {"glyf without loca", FaceReaderWithout(base, "loca"), false},
        {"loca without glyf", FaceReaderWithout(base, "glyf"), false},
        {"no cmap", FaceReaderWithout(base, "cmap"), false},
        {"no name", FaceReaderWithout(base, "name"), false},
        {"no OS/2 or post", FaceReaderWithout(FaceReaderWithout(base, "OS/2"), "post"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(SingleFont(c.tables)), c.ok) << c.what;
}

TEST_F(FontFaceReader, DirectoryEntriesOutsideTheFileAreRefused)
{
    const std::string font = SingleFont(FamilyTables("Dir"));
    const uint32_t size = (uint32_t)font.size();
    // Entry 5 is post (cmap, glyf, loca, name, OS/2, post, zpad); its offset
    // and length sit at 12 + 5 * 16 + 8 and + 12.
    const size_t entry = 12 + 5 * 16;
    const struct {
        uint32_t offset;
        uint32_t length;
        bool ok;
    } cases[] = {
        {size, 0, true},          // empty table at the very end
        {size + 1, 0, false},     // starts past the end
        {size - 4, 4, true},      // the last four bytes
        {size - 4, 5, false},     // one byte too long
        {0, size, true},          // the whole file
        {0, size + 1, false},
        {16, 0xFFFFFFFFu, false}, // would wrap a 32-bit sum
        {0xFFFFFFFFu, 1, false},
    };
    // Each case must fit as offset + length <= file size with no wrap; 16 + 0xFFFFFFFF taken mod
    // 2^32 is 15, which a 32-bit sum would let through.
    for (const auto &c : cases) {
        std::string bad = font;
        fontfix::Set32(bad, entry + 8, c.offset);
        fontfix::Set32(bad, entry + 12, c.length);
        EXPECT_EQ(Read(bad), c.ok) << c.offset << "+" << c.length;
    }
    // Directory itself cut off by the end of the file.
    std::string cut = font.substr(0, 12 + 16 * 3);
    fontfix::Set16(cut, 4, 64); // 64 entries need 1036 bytes: the read comes up short
    // Padding to 300 bytes passes the 256-byte minimum, so the refusal comes from the short
    // directory read.
    cut.resize(300, '\0');
    EXPECT_FALSE(Read(cut));
}

TEST_F(FontFaceReader, NameTableSize)
{
    // Below the 6 bytes of a naming table's header.
    std::vector<Table> tables = FamilyTables("Names");
    // Five bytes is one short of the 6-byte name table header.
    FaceReaderReplace(tables, "name", std::string(5, '\0'));
    EXPECT_FALSE(Read(SingleFont(tables)));

    // The largest naming table read is 1 MiB.
    std::string names = fontfix::NameTable({WinName(1, "Large")});
    // Zero bytes after the records pad the table to exactly 1048576 bytes, which is accepted; the
    // byte pushed below makes it one over the limit.
    names.resize(1024 * 1024, '\0');
    // FaceTables with no records gives a name table to overwrite with the one built above.
    tables = FaceTables({});
    FaceReaderReplace(tables, "name", names);
    EXPECT_EQ(FamilyOf(SingleFont(tables)), "Large");
    names.push_back('\0');
    FaceReaderReplace(tables, "name", names);
    EXPECT_FALSE(Read(SingleFont(tables)));
}

TEST_F(FontFaceReader, HiddenAndEmptyFamiliesAreRefused)
{
    const struct {
        std::vector<NameRecord> names;
        const char *family;
    } cases[] = {
        {{WinName(1, ".SF NS"), WinName(2, "Regular")}, "(refused)"},
        {{WinName(1, "SF NS"), WinName(16, ".Hidden")}, "(refused)"},
        {{WinName(2, "Bold")}, "(refused)"},
        {{WinName(1, "")}, "(refused)"},
        {{WinName(1, "Dot.In.Name")}, "Dot.In.Name"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FamilyOf(SingleFont(FaceTables(c.names))), c.family);
}

TEST_F(FontFaceReader, NameRecordRanking)
{
    const NameRecord mac = MacName(1, "Foo");
    const NameRecord win = WinName(1, "Foo Pro");
    NameRecord german = WinName(1, "Foo X");
    german.language = 0x0407;
    std::vector<NameRecord> order = {mac, win, german};
    // next_permutation walks from the sorted order, so sorting first makes the loop visit all six
    // orders of the three records.
    std::sort(order.begin(), order.end(), [](const NameRecord &a, const NameRecord &b) { return a.bytes < b.bytes; });
    do {
        // The Windows US English family wins in every order, over Mac English and Windows German.
        EXPECT_EQ(FamilyOf(SingleFont(FaceTables(order))), "Foo Pro");
    } while (std::next_permutation(order.begin(), order.end(),
                                   [](const NameRecord &a, const NameRecord &b) { return a.bytes < b.bytes; }));

    // Fields are platform, encoding, language, name ID and bytes: a Unicode-platform record and a
    // platform-2 record.
    NameRecord unicode = {0, 3, 0, 1, fontfix::Utf16("Uni")};
    NameRecord iso = {2, 0, 0, 1, "Iso"};
    NameRecord macFrench = MacName(1, "Mac French");
    macFrench.language = 2;
    const struct {
        std::vector<NameRecord> names;
        const char *family;
    } cases[] = {
        {{iso, unicode}, "Uni"},                 // Unicode platform beats other platforms
        {{macFrench, german}, "Foo X"},          // Windows in another language beats it too
        {{german, mac}, "Foo"},                  // Mac English beats Windows German
        {{iso, macFrench}, "Iso"},               // same rank: the first wins
        {{macFrench, iso}, "Mac French"},
        {{{3, 1, 0x0409, 1, fontfix::Utf16("\x01")}, iso}, "Iso"}, // empty after decoding: not taken
    };
    for (const auto &c : cases)
        EXPECT_EQ(FamilyOf(SingleFont(FaceTables(c.names))), c.family);
}

TEST_F(FontFaceReader, TypographicNamesComeFirst)
{
    ASSERT_TRUE(Read(SingleFont(FaceTables(
        {WinName(1, "Foo Light"), WinName(2, "Regular"), WinName(16, "Foo"), WinName(17, "Light")}))));
    EXPECT_EQ(out.family, "Foo");
    EXPECT_EQ(out.style, "Light");
    EXPECT_EQ(out.fullName, "Foo Light");

    // When ID 4 is present it is the full name as is.
    ASSERT_TRUE(Read(SingleFont(FaceTables({WinName(1, "Foo"), WinName(2, "Bold"), WinName(4, "Foo Heavy Display")}))));
    EXPECT_EQ(out.style, "Bold");
    EXPECT_EQ(out.fullName, "Foo Heavy Display");

    ASSERT_TRUE(Read(SingleFont(FaceTables({WinName(1, "Foo"), WinName(2, "regular")}))));
    EXPECT_EQ(out.style, "regular"); // only the exact word is dropped
    EXPECT_EQ(out.fullName, "Foo regular");
}

TEST_F(FontFaceReader, NameDecoding)
{
    const struct {
        const char *what;
        NameRecord record;
        std::string family;
    } cases[] = {
        {"single bytes keep printable ASCII", MacName(1, "Caf\x8E"), "Caf"},
        {"single bytes drop controls", MacName(1, std::string("A\tB\x7F" "C\0D", 7)), "ABCD"},
        {"two-byte UTF-8", {3, 1, 0x409, 1, std::string("\0A\0\xE9\x07\xFF", 6)}, "A\xC3\xA9\xDF\xBF"},
        {"three-byte UTF-8", {3, 1, 0x409, 1, std::string("\x20\xAC", 2)}, "\xE2\x82\xAC"},
        {"surrogate pair", {3, 1, 0x409, 1, std::string("\xD8\x3D\xDE\x00", 4)}, "\xF0\x9F\x98\x80"},
        {"lone high surrogate", {3, 1, 0x409, 1, std::string("\0A\xD8\x00\0B", 6)}, "A\xED\xA0\x80" "B"},
        {"high surrogate at the end", {3, 1, 0x409, 1, std::string("\0A\xDB\xFF", 4)}, "A\xED\xAF\xBF"},
        {"lone low surrogate", {3, 1, 0x409, 1, std::string("\xDC\x00\0Z", 4)}, "\xED\xB0\x80Z"},
        {"controls dropped", {3, 1, 0x409, 1, std::string("\0\x01\0Q\0\x1F", 6)}, "Q"},
        {"odd last byte ignored", {3, 1, 0x409, 1, std::string("\0O\0K\0", 5)}, "OK"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FamilyOf(SingleFont(FaceTables({c.record}))), c.family) << c.what;
}

TEST_F(FontFaceReader, RecordsOutsideTheTableAreSkipped)
{
    std::string names = fontfix::NameTable({WinName(1, "Past"), WinName(1, "Kept"), MacName(1, "Mac")});
    // The first record's string runs past the table: skipped, the second wins.
    fontfix::Set16(names, 6 + 8, 0xFFFF);
    std::vector<Table> tables = FaceTables({});
    FaceReaderReplace(tables, "name", names);
    EXPECT_EQ(FamilyOf(SingleFont(tables)), "Kept");

    // A record count above what the table holds stops at the table's end.
    names = fontfix::NameTable({MacName(1, "Only")});
    // Bytes 2-3 hold the record count, now 65535 with one real record.
    fontfix::Set16(names, 2, 0xFFFF);
    FaceReaderReplace(tables, "name", names);
    EXPECT_EQ(FamilyOf(SingleFont(tables)), "Only");

    // Storage offset past the table: every string is skipped.
    fontfix::Set16(names, 2, 1);
    // Bytes 4-5 hold the storage offset; with the count back at 1, the single string starts past
    // the table.
    fontfix::Set16(names, 4, 0xFFF0);
    FaceReaderReplace(tables, "name", names);
    EXPECT_EQ(FamilyOf(SingleFont(tables)), "(refused)");
}

TEST_F(FontFaceReader, WeightAndSlant)
{
    const struct {
        uint32_t weight;
        uint32_t selection;
        size_t os2Length; // 0: no OS/2 table
        const char *style;
        uint32_t expectWeight;
        bool expectItalic;
    } cases[] = {
        {700, 0, 96, "Bold", 700, false},
        {0, 0, 96, "Regular", 400, false},
        {1001, 0, 96, "Regular", 400, false},
        {1000, 0, 96, "Black", 1000, false},
        {1, 0, 96, "Hairline", 1, false},
        {700, 0, 5, "Regular", 400, false},         // too short for a weight
        {700, 0, 6, "Regular", 700, false},         // just long enough
        {700, 1, 63, "Bold", 700, false},           // selection flags not reached
        {700, 1, 64, "Bold", 700, true},            // italic bit
        {400, 2, 96, "Regular", 400, false},        // another bit
        {700, 0, 10, "Bold Oblique", 700, true},    // from the style name
        {400, 0, 96, "Italic", 400, true},
        {400, 0, 0, "Condensed Italic", 400, true}, // no OS/2 at all
        {400, 0, 96, "italic", 400, false},         // case-sensitive
    };
    for (const auto &c : cases) {
        std::vector<Table> tables = FaceTables({WinName(1, "W"), WinName(2, c.style)});
        // A length of 0 builds an empty table, which the next lines remove.
        FaceReaderReplace(tables, "OS/2", fontfix::Os2Table(c.weight, c.selection, c.os2Length));
        if (c.os2Length == 0)
            tables = FaceReaderWithout(tables, "OS/2");
        ASSERT_TRUE(Read(SingleFont(tables))) << c.weight << " " << c.style;
        EXPECT_EQ(out.weight, c.expectWeight) << c.weight << " " << c.os2Length;
        EXPECT_EQ(out.italic, c.expectItalic) << c.style << " " << c.selection << " " << c.os2Length;
    }
}

TEST_F(FontFaceReader, FixedPitch)
{
    const struct {
        std::string post;
        bool mono;
    } cases[] = {
        {fontfix::PostTable(true), true},
        {fontfix::PostTable(false), false},
        {fontfix::PostTable(true).substr(0, 16), true},
        {fontfix::PostTable(true).substr(0, 15), false}, // too short to say
    };
    for (const auto &c : cases) {
        std::vector<Table> tables = FamilyTables("Mono");
        // isFixedPitch is the 32-bit value at bytes 12-15 of post, so 16 bytes suffice and 15 are
        // read as not fixed.
        FaceReaderReplace(tables, "post", c.post);
        ASSERT_TRUE(Read(SingleFont(tables)));
        EXPECT_EQ(out.mono, c.mono) << c.post.size();
    }
}

// Every shorter copy of a font leaves one of its tables (or its header)
// outside the file, so each is refused, without reading past the data.
TEST_F(FontFaceReader, EveryTruncationIsRefused)
{
    const std::string font = SingleFont(FaceTables({WinName(1, "Cut"), WinName(2, "Bold"), WinName(4, "Cut Bold")}));
    ASSERT_TRUE(Read(font));
    // SingleFont's filler reaches the last byte, so every shorter copy cuts into a table; copies
    // below 256 bytes fail on size first.
    for (size_t size = 0; size < font.size(); size++)
        EXPECT_FALSE(Read(font.substr(0, size))) << size;

    // The second face's tables end the collection.
    const std::string ttc = fontfix::Collection({FamilyTables("A"), FamilyTables("B")});
    // Collection pads only below 300 bytes; a larger file ends with face B's tables, so each cut
    // reaches into them.
    ASSERT_GT(ttc.size(), 300u); // not padded
    ASSERT_TRUE(Read(ttc, 1));
    for (size_t size = 0; size < ttc.size(); size++)
        EXPECT_FALSE(Read(ttc.substr(0, size), 1)) << size;
}

// Random damage to a small font: the reader either refuses it, leaving the
// record alone, or answers a record within its own rules.
TEST_F(FontFaceReader, DamagedFontsAreRefusedOrSane)
{
    const std::string font = fontfix::Collection(
        {FaceTables({WinName(1, "Dmg"), WinName(2, "Italic"), MacName(4, "Dmg It")}, 700, 1, true),
         FamilyTables("Other")});
    // A 32-bit xorshift from a fixed seed makes every run damage the same bytes.
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    int accepted = 0;
    for (int round = 0; round < 600; round++) {
        std::string bad = font;
        // One to four bytes per round are overwritten with random values.
        const int flips = 1 + (int)(next() % 4);
        for (int i = 0; i < flips; i++)
            bad[next() % bad.size()] = (char)next();
        int count = -1;
        // Face 2 is past the two faces unless the damage raised the collection's face count.
        if (Read(bad, (int)(next() % 3), &count)) {
            accepted++;
            EXPECT_FALSE(out.family.empty());
            EXPECT_NE(out.family[0], '.');
            // "Regular" is always dropped from the style, even after damage.
            EXPECT_NE(out.style, "Regular");
            EXPECT_FALSE(out.fullName.empty());
            EXPECT_GE(out.weight, 1u);
            EXPECT_LE(out.weight, 1000u);
            EXPECT_GE(count, 1);
            EXPECT_LE(count, 64);
            EXPECT_LT(out.face, count);
        }
    }
    // Most single-byte damage misses the few bytes that matter.
    EXPECT_GT(accepted, 0);
}

TEST_F(FontFaceReader, InstalledDejaVuFonts)
{
    const std::string sans = fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf");
    const std::string mono = fontfix::InstalledFont(cx::fonts::Role::Mono, "DejaVuSansMono.ttf");
    // Without the DejaVu files installed there is nothing to read, so the test is skipped rather
    // than failed.
    if (sans.empty() || mono.empty())
        GTEST_SKIP() << "DejaVuSans.ttf / DejaVuSansMono.ttf are not installed (scripts/deps.sh installs "
                        "fonts-dejavu-core)";
    SystemFont font;
    int count = 0;
    ASSERT_TRUE(cx::fonts::readFaceInfo(sans, 0, font, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(font.family, "DejaVu Sans");
    EXPECT_EQ(font.style, "Book"); // DejaVu calls its upright face Book
    EXPECT_EQ(font.fullName, "DejaVu Sans");
    EXPECT_FALSE(font.italic);
    EXPECT_FALSE(font.mono);
    EXPECT_GE(font.weight, 1u);
    EXPECT_LE(font.weight, 1000u);

    ASSERT_TRUE(cx::fonts::readFaceInfo(mono, 0, font, nullptr));
    EXPECT_EQ(font.family, "DejaVu Sans Mono");
    EXPECT_TRUE(font.mono);
    EXPECT_FALSE(font.italic);
    // DejaVuSansMono.ttf is a single font, so face 1 is out of range.
    EXPECT_FALSE(cx::fonts::readFaceInfo(mono, 1, font, nullptr));
}

TEST_F(FontFaceReader, InstalledFontCutShort)
{
    const std::string sans = fontfix::InstalledFont(cx::fonts::Role::Ui, "DejaVuSans.ttf");
    if (sans.empty())
        GTEST_SKIP() << "DejaVuSans.ttf is not installed (scripts/deps.sh installs fonts-dejavu-core)";
    const std::string whole = ReadFile(sans);
    ASSERT_GT(whole.size(), 4096u);
    for (size_t size : {(size_t)0, (size_t)12, (size_t)255, (size_t)256, (size_t)300, (size_t)1024,
                        whole.size() / 2, whole.size() - 1}) {
        // Longer cuts may still hold every table a read needs, so they are not required to be
        // refused; if one is read, the family must be the real one.
        if (Read(whole.substr(0, size))) {
            EXPECT_EQ(out.family, "DejaVu Sans") << size;
        }
    }
    // Up to the directory's end nothing can be read.
    for (size_t size : {(size_t)0, (size_t)12, (size_t)255, (size_t)256, (size_t)300})
        EXPECT_FALSE(Read(whole.substr(0, size))) << size;
}

}  // namespace
