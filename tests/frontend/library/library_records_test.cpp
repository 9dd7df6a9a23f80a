// The library's records: entries, the CRC-32 helper and file titles.
#include "library/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every field holds a value other than its default: a size above 32 bits, a negative mtime, and
// texts on every string. A move that dropped or cut any of them would show up.
cx::lib::Entry recordsFullEntry()
{
    cx::lib::Entry entry;
    entry.file.path = "/games/Saga/Saga (Disc 1).cue";
    entry.file.kind = 1;
    entry.file.size = 123456789012ull;
    entry.file.mtime = -5;
    entry.file.crc = 0xDEADBEEFu;
    entry.file.crc2 = 0x01020304u;
    entry.file.valid = true;
    entry.playlist = "/games/Saga/Saga.m3u";
    entry.section = cx::lib::Cd;
    entry.bios.role = cx::lib::CdBios;
    entry.bios.known = true;
    entry.bios.label = "Jaguar CD BIOS (retail)";
    entry.title = "Saga";
    entry.datName = "Saga (USA) (Disc 1)";
    entry.region = "USA";
    entry.match = 2;
    entry.matchedBy = "CRC32 of the file";
    return entry;
}

void recordsExpectNumbersOfFull(const cx::lib::Entry &entry)
{
    EXPECT_EQ(entry.file.kind, 1);
    EXPECT_EQ(entry.file.size, 123456789012ull);
    EXPECT_EQ(entry.file.mtime, -5);
    EXPECT_EQ(entry.file.crc, 0xDEADBEEFu);
    EXPECT_EQ(entry.file.crc2, 0x01020304u);
    EXPECT_TRUE(entry.file.valid);
    EXPECT_EQ(entry.section, cx::lib::Cd);
    EXPECT_EQ(entry.bios.role, cx::lib::CdBios);
    EXPECT_TRUE(entry.bios.known);
    EXPECT_EQ(entry.match, 2);
}

void recordsExpectTextsOfFull(const cx::lib::Entry &entry)
{
    EXPECT_EQ(entry.file.path, "/games/Saga/Saga (Disc 1).cue");
    EXPECT_EQ(entry.playlist, "/games/Saga/Saga.m3u");
    EXPECT_EQ(entry.bios.label, "Jaguar CD BIOS (retail)");
    EXPECT_EQ(entry.title, "Saga");
    EXPECT_EQ(entry.datName, "Saga (USA) (Disc 1)");
    EXPECT_EQ(entry.region, "USA");
    EXPECT_EQ(entry.matchedBy, "CRC32 of the file");
}

void recordsExpectTextsEmpty(const cx::lib::Entry &entry)
{
    EXPECT_TRUE(entry.file.path.empty());
    EXPECT_TRUE(entry.playlist.empty());
    EXPECT_TRUE(entry.bios.label.empty());
    EXPECT_TRUE(entry.title.empty());
    EXPECT_TRUE(entry.datName.empty());
    EXPECT_TRUE(entry.region.empty());
    EXPECT_TRUE(entry.matchedBy.empty());
}

// The moved-from entry must have empty texts but unchanged numbers, for both move construction and
// move assignment.
TEST(LibraryRecords, AMovedEntryLeavesItsTextsEmptyAndItsNumbers)
{
    cx::lib::Entry source = recordsFullEntry();
    const cx::lib::Entry moved(std::move(source));
    recordsExpectTextsOfFull(moved);
    recordsExpectNumbersOfFull(moved);
    recordsExpectTextsEmpty(source);
    recordsExpectNumbersOfFull(source);

    cx::lib::Entry again = recordsFullEntry();
    // The target already holds a title, so the assignment must replace it, not keep it.
    cx::lib::Entry target;
    target.title = "Replaced";
    target = std::move(again);
    recordsExpectTextsOfFull(target);
    recordsExpectNumbersOfFull(target);
    recordsExpectTextsEmpty(again);

    // Long texts (not kept inside the string object) move the same way.
    cx::lib::Entry longer = recordsFullEntry();
    // 300 characters is more than a string keeps inside its own object, so this move goes through
    // the heap buffer.
    longer.title.assign(300, 'x');
    cx::lib::Entry taken;
    taken = std::move(longer);
    EXPECT_EQ(taken.title, std::string(300, 'x'));
    EXPECT_TRUE(longer.title.empty());
}

TEST(LibraryRecords, AnEntryKeepsTheScannedFileItWasMadeFrom)
{
    cx::lib::ScanFile file;
    file.path = "/games/Ball.j64";
    file.kind = 0;
    file.size = 2097152;
    file.mtime = 1700000000;
    file.crc = 0x11223344u;
    file.crc2 = 0;
    file.valid = true;
    cx::lib::Entry entry;
    entry.file = file;
    std::vector<cx::lib::Entry> list;
    list.push_back(std::move(entry));
    // Growing the capacity after the push moves the entry into new storage. Its file must come
    // through intact.
    list.reserve(64); // moved again when the list grows
    const cx::lib::ScanFile &kept = list[0].file;
    EXPECT_EQ(kept.path, file.path);
    EXPECT_EQ(kept.kind, file.kind);
    EXPECT_EQ(kept.size, file.size);
    EXPECT_EQ(kept.mtime, file.mtime);
    EXPECT_EQ(kept.crc, file.crc);
    EXPECT_EQ(kept.crc2, file.crc2);
    EXPECT_EQ(kept.valid, file.valid);
    // Fields the entry never set keep their defaults: role None and match 0.
    EXPECT_EQ(list[0].bios.role, cx::lib::None);
    EXPECT_EQ(list[0].match, 0);
}

TEST(LibraryRecords, Crc32IsTheStandardOneAndContinues)
{
    const char *check = "123456789";
    // 0xCBF43926 is the standard check value of CRC-32 over "123456789".
    EXPECT_EQ(cx::lib::crc32Update(0, check, 9), 0xCBF43926u);
    // Split runs from 0 to 9 inclusive, which covers an empty first part and an empty second part.
    // Feeding the first result back in must continue the same checksum.
    for (size_t split = 0; split <= 9; ++split) {
        const unsigned first = cx::lib::crc32Update(0, check, split);
        EXPECT_EQ(cx::lib::crc32Update(first, check + split, 9 - split), 0xCBF43926u) << split;
    }
    // Zero bytes leave a start value of 0 unchanged, even with a null pointer.
    EXPECT_EQ(cx::lib::crc32Update(0, nullptr, 0), 0u);
    const char *fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(cx::lib::crc32Update(0, fox, strlen(fox)), 0x414FA339u);
}

// Underscores become spaces, and spaces, tabs, newlines and underscores are cut from both ends.
// For example, "  __Doom (World)__ " gives "Doom (World)". Runs inside the stem stay as they are,
// and UTF-8 bytes pass through.
TEST(LibraryRecords, TitlesOfFileStems)
{
    const struct {
        const char *stem;
        const char *title;
    } cases[] = {
        {"Tempest_2000", "Tempest 2000"},
        {"  __Doom (World)__ ", "Doom (World)"},
        {"a  b", "a  b"},
        {"\t\n", ""},
        {"", ""},
        {"caf\xc3\xa9_", "caf\xc3\xa9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cx::lib::titleFromFileStem(c.stem), c.title) << "'" << c.stem << "'";
}

// Trimming removes the six ASCII white-space characters and nothing else. Lowering changes only A
// to Z and leaves bytes such as 0xA0 and UTF-8 sequences alone.
TEST(LibraryText, TrimAndLowerTouchOnlyAsciiWhiteSpaceAndLetters)
{
    struct Case {
        const char *in;
        const char *trimmed;
        const char *lowered;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t\r\n\v\f", "", " \t\r\n\v\f"},
        {"  Tempest 2000\r", "Tempest 2000", "  tempest 2000\r"},
        {"\xa0" "Caf\xc3\xa9\xa0", "\xa0" "Caf\xc3\xa9\xa0", "\xa0" "caf\xc3\xa9\xa0"},
        {"FILE \"A.BIN\"", "FILE \"A.BIN\"", "file \"a.bin\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cx::lib::trimStr(c.in), c.trimmed) << "'" << c.in << "'";
        EXPECT_EQ(cx::lib::lowerStr(c.in), c.lowered) << "'" << c.in << "'";
    }
}

}  // namespace
