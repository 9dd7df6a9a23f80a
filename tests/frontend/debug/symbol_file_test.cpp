// The symbol reader over COFF and DRI executables the tests write byte by
// byte, its refusals of damaged files, and the two COFF executables of the
// shared homebrew, both stripped.
#include "debug/symbol_file.h"

#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/support/homebrew.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct SymFileWant {
    std::string name;
    uint32_t value;
    bool absolute;
};

struct SymFileCase {
    const char *what;
    symfix::Bytes bytes;
    std::vector<SymFileWant> symbols;
    std::string status;
};

void SymFileCheck(const SymFileCase &c, const std::string &fileName)
{
    const cx::SymbolFileResult r = cx::readSymbolFile(c.bytes.data(), c.bytes.size(), fileName);
    EXPECT_EQ(r.status, c.status) << c.what;
    ASSERT_EQ(r.symbols.size(), c.symbols.size()) << c.what;
    for (size_t i = 0; i < c.symbols.size(); ++i) {
        EXPECT_EQ(r.symbols[i].name, c.symbols[i].name) << c.what << " #" << i;
        EXPECT_EQ(r.symbols[i].value, c.symbols[i].value) << c.what << " #" << i;
        EXPECT_EQ(r.symbols[i].absolute, c.symbols[i].absolute) << c.what << " #" << i;
    }
}

const uint16_t kSymFileText = symfix::kDriDefined | symfix::kDriText | symfix::kDriGlobal;

} // namespace

TEST(SymbolFile, CoffEntriesKeptAndSkipped)
{
    const symfix::Bytes text = symfix::loopProgram();
    std::vector<symfix::CoffEntry> entries = {
        {".file", 0, -2, 103, 1},               // a file name and its auxiliary entry
        {".text", 0x4000, 1, 3, 1},             // a section name
        {"start", 0x4000, 1, 2},                // external, inline name
        {"an_exactly_long_name", 0x4002, 1, 2}, // external, string-table name
        {"SIZE", 0x20, -1, 2},                  // absolute
        {"printf", 0, 0, 2},                    // undefined
        {"local", 0x4001, 1, 3},                // static without auxiliary entries
        {"lbl", 0x4003, 1, 6},                  // label
        {"dbg", 0x10, -2, 2},                   // debugging
        {"eightchr", 0x4004, 2, 2},             // exactly 8 characters, no NUL
        {"main", 0x4000, 1, 2},                 // same value as start, later in the table
    };
    const SymFileCase cases[] = {
        {"mixed",
         symfix::coffFile(text, 0x4000, entries),
         {{"start", 0x4000, false},
          {"an_exactly_long_name", 0x4002, false},
          {"SIZE", 0x20, true},
          {"local", 0x4001, false},
          {"lbl", 0x4003, false},
          {"eightchr", 0x4004, false},
          {"main", 0x4000, false}},
         "7 symbols from prog.cof"},
        {"only skipped entries", symfix::coffFile(text, 0x4000, {{".file", 0, -2, 103, 1}, {"ext", 0, 0, 2}}), {},
         "0 symbols from prog.cof"},
    };
    for (const SymFileCase &c : cases)
        SymFileCheck(c, "/home/dev/build/prog.cof");
}

TEST(SymbolFile, DriEntriesKeptAndSkipped)
{
    const symfix::Bytes table = symfix::driEntries({
        {"start", kSymFileText, 0x4000},
        {"table", symfix::kDriDefined | symfix::kDriData, 0x5000},
        {"buffer", symfix::kDriDefined | symfix::kDriBss, 0x6000},
        {"SIZE", symfix::kDriDefined | symfix::kDriEquated, 0x20},
        {"ext", symfix::kDriExternal | symfix::kDriText, 0x4000},
        {"d0reg", symfix::kDriDefined | symfix::kDriRegister | symfix::kDriEquated, 0},
        {"undef", symfix::kDriText, 0x4000},
        {"twenty_two_chars_long!", kSymFileText, 0x4002},
        {"nine_char", symfix::kDriDefined | symfix::kDriEquated, 0x1234},
    });
    const SymFileCase cases[] = {
        {"mixed",
         symfix::driFile(symfix::loopProgram(), 0x4000, table),
         {{"start", 0x4000, false},
          {"table", 0x5000, false},
          {"buffer", 0x6000, false},
          {"SIZE", 0x20, true},
          {"twenty_two_chars_long!", 0x4002, false},
          {"nine_char", 0x1234, true}},
         "6 symbols from prog.abs"},
    };
    for (const SymFileCase &c : cases)
        SymFileCheck(c, "prog.abs");
}

TEST(SymbolFile, DamagedFilesGiveAStatusAndKeepWhatIsWhole)
{
    const symfix::Bytes text = symfix::loopProgram();
    const std::vector<symfix::CoffEntry> two = {{"start", 0x4000}, {"loop", 0x4002}};
    const symfix::Bytes good = symfix::coffFile(text, 0x4000, two);
    const size_t tableAt = 0xA8 + text.size();

    // The table cut in the middle of its second entry.
    const symfix::Bytes cut(good.begin(), good.begin() + (long)(tableAt + 18 + 9));
    // The header names 4 billion entries; the file holds two and no strings.
    const symfix::Bytes huge = symfix::coffFile(text, 0x4000, {{"start", 0x4000}, {"long_name_here", 0x4002}}, false, 0xFFFFFFFFu);
    // A table that begins where the file ends: what a linker leaves when
    // it strips a program.
    symfix::Bytes stripped = symfix::coffFile(text, 0x4000, two);
    stripped.resize(tableAt);
    // A table that begins one byte past the end, and one whose first entry
    // the file holds only ten bytes of.
    symfix::Bytes pastEnd = stripped;
    symfix::put32(pastEnd, 8, (uint32_t)tableAt + 1);
    symfix::Bytes partEntry = symfix::coffFile(text, 0x4000, two);
    partEntry.resize(tableAt + 10);
    // String offsets: inside the size field, past the table, at its last
    // byte (no terminator), and a good one.
    symfix::Bytes offsets = symfix::coffFile(text, 0x4000,
                             {{"", 0x4000, 1, 2, 0, 2},
                              {"", 0x4002, 1, 2, 0, 400},
                              {"", 0x4004, 1, 2, 0, 0},
                              {"fine_long_name", 0x4006}});
    symfix::Bytes unterminated = symfix::coffFile(text, 0x4000, {{"long_name_cut", 0x4000}, {"ok", 0x4002}});
    unterminated.pop_back(); // the last name loses its NUL
    // The string table's size field claims more than the file holds.
    symfix::Bytes claims = symfix::coffFile(text, 0x4000, {{"long_name_one", 0x4000}});
    symfix::put32(claims, tableAt + 18, 0x7FFFFFFF);
    // Names of control characters or empty.
    symfix::Bytes unprintable = symfix::coffFile(text, 0x4000, {{"ab\x01" "c", 0x4000}, {"ok", 0x4002}});
    symfix::Bytes empty = symfix::coffFile(text, 0x4000, {{"x", 0x4000}, {"ok", 0x4002}});
    empty[tableAt] = 0;
    empty[tableAt + 1] = 'y'; // first four bytes not all zero: an inline name that is empty

    const symfix::Bytes dri = symfix::driEntries({{"start", kSymFileText, 0x4000}, {"loop", kSymFileText, 0x4002}});
    symfix::Bytes lastLong = symfix::driEntries({{"start", kSymFileText, 0x4000}, {"flagged", kSymFileText, 0x4002}});
    symfix::put16(lastLong, 14 + 8, kSymFileText | symfix::kDriLong);
    symfix::Bytes odd = dri;
    odd.resize(odd.size() + 5, 0);

    const SymFileCase cases[] = {
        {"COFF header cut short", symfix::Bytes(good.begin(), good.begin() + 19), {},
         "t.bin is not a COFF (.cof) or DRI (.abs) executable"},
        {"DRI header cut short", symfix::Bytes{0x60, 0x1B, 0, 0, 0, 4}, {},
         "t.bin is not a COFF (.cof) or DRI (.abs) executable"},
        {"relocated program", symfix::Bytes{0x60, 0x1A, 0, 0, 0, 4, 0, 0, 0, 0}, {},
         "t.bin is not a COFF (.cof) or DRI (.abs) executable"},
        {"empty file", symfix::Bytes{}, {}, "t.bin is not a COFF (.cof) or DRI (.abs) executable"},
        {"COFF without a table", symfix::coffFile(text, 0x4000, {}), {}, "t.bin has no symbol table"},
        {"DRI without a table", symfix::driFile(text, 0x4000, {}), {}, "t.bin has no symbol table"},
        {"table cut short", cut, {{"start", 0x4000, false}}, "1 symbols from t.bin; table cut short after 1 of 2 entries"},
        {"count of $FFFFFFFF", huge, {{"start", 0x4000, false}},
         "1 symbols from t.bin; 1 damaged entries skipped; table cut short after 2 of 4294967295 entries"},
        {"table pointer at the end of the file", stripped, {}, "t.bin has no symbol table (built without symbols)"},
        {"table pointer past the end of the file", pastEnd, {},
         "t.bin names 2 symbol entries at offset " + std::to_string(tableAt + 1) + " but holds only " +
             std::to_string(tableAt) + " bytes"},
        {"first entry cut by the end of the file", partEntry, {},
         "t.bin names 2 symbol entries at offset " + std::to_string(tableAt) + " but holds only " +
             std::to_string(tableAt + 10) + " bytes"},
        {"string offsets", offsets, {{"fine_long_name", 0x4006, false}},
         "1 symbols from t.bin; 3 damaged entries skipped"},
        {"name without a terminator", unterminated, {{"ok", 0x4002, false}},
         "1 symbols from t.bin; 1 damaged entries skipped"},
        {"string table larger than the file", claims, {{"long_name_one", 0x4000, false}}, "1 symbols from t.bin"},
        {"unprintable name", unprintable, {{"ok", 0x4002, false}}, "1 symbols from t.bin; 1 damaged entries skipped"},
        {"empty name", empty, {{"ok", 0x4002, false}}, "1 symbols from t.bin; 1 damaged entries skipped"},
        {"DRI long name on the last entry", symfix::driFile(text, 0x4000, lastLong), {{"start", 0x4000, false}},
         "1 symbols from t.bin; 1 damaged entries skipped"},
        {"DRI size no multiple of 14", symfix::driFile(text, 0x4000, odd), {{"start", 0x4000, false}, {"loop", 0x4002, false}},
         "2 symbols from t.bin; 1 damaged entries skipped"},
        {"DRI table past the end", symfix::driFile(text, 0x4000, dri, 280), {{"start", 0x4000, false}, {"loop", 0x4002, false}},
         "2 symbols from t.bin; table cut short after 2 of 20 entries"},
        {"DRI table outside the file", symfix::driFile(text, 0x4000, {}, 28), {},
         "t.bin names 2 symbol entries at offset 40 but holds only 40 bytes"},
    };
    for (const SymFileCase &c : cases)
        SymFileCheck(c, "t.bin");
}

TEST(SymbolFile, ANullBufferReadsAsEmpty)
{
    const cx::SymbolFileResult r = cx::readSymbolFile(nullptr, 100, "x.cof");
    EXPECT_TRUE(r.symbols.empty());
    EXPECT_EQ(r.status, "x.cof is not a COFF (.cof) or DRI (.abs) executable");
}

// Both were linked without symbols: their headers name three entries at an
// offset equal to the file's size.
TEST(SymbolFile, TheHomebrewExecutablesAreBuiltWithoutSymbols)
{
    struct Case {
        const char *file;
        const char *status;
    };
    const Case cases[] = {
        {"waves.cof", "waves.cof has no symbol table (built without symbols)"},
        {"jag_ball.cof", "jag_ball.cof has no symbol table (built without symbols)"},
    };
    for (const Case &c : cases) {
        REQUIRE_HOMEBREW(c.file);
        std::ifstream in(kHomebrew + "/" + c.file, std::ios::binary);
        const symfix::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << c.file;
        const cx::SymbolFileResult r = cx::readSymbolFile(bytes.data(), bytes.size(), kHomebrew + "/" + c.file);
        EXPECT_TRUE(r.symbols.empty()) << c.file;
        EXPECT_EQ(r.format, cx::SymbolFileResult::Coff) << c.file;
        EXPECT_EQ(r.status, c.status);
    }
}
