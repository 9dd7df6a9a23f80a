// Cheat files: entries, names and order, parts joined into one cheat, memory
// cheats, value ranges and named choices, stable keys, the cartridge-revision
// guard, reading from disk, and text that is no cheat file at all.
#include "cheats/cheats.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Seeds the vector with one default cheat, then returns whatever parseCht left there, ignoring its
// bool result; tests that check that result call parseCht directly.
std::vector<cx::ChtCheat> ChtParsed(const std::string &text)
{
    std::vector<cx::ChtCheat> cheats = {cx::ChtCheat()};  // replaced, not added to
    cx::parseCht(text, cheats);
    return cheats;
}

// One line per cheat: name, parts, writes and code, or the reason.
std::string ChtSummary(const std::vector<cx::ChtCheat> &cheats)
{
    std::string out;
    // Unsupported cheats print "! " and their reason where the code would go, so one expected
    // summary can mix both forms; an empty vector gives an empty string.
    for (const cx::ChtCheat &c : cheats) {
        out += c.desc + " | " + std::to_string(c.parts) + " | " + std::to_string(c.writes) + " | " +
               (c.supported ? c.code : "! " + c.reason) + "\n";
    }
    return out;
}

// The cases show several rules: entries come out ordered by entry number (2, 7, 10), not file
// order; cheat1000000 is dropped while cheat0999999, with its leading zero, is kept; an unnamed
// entry N is called "Cheat N+1" (cheat4 gives "Cheat 5"); and field keys are case-sensitive and
// need the exact cheatN_field form.
TEST(ChtParse, EntriesNamesOrderAndParts)
{
    // name labels the trace; summary is the expected ChtSummary output, and an empty summary also
    // means parseCht must return false. Entries with equal names, or with "(Part k)" suffixes
    // compared ignoring case, join into one cheat whose codes are chained with '+'; one bad part
    // makes the joined cheat unsupported.
    const struct {
        const char *name;
        std::string text, summary;
    } cases[] = {
        {"plain", "cheats = 2\ncheat0_desc = Infinite lives\ncheat0_code = 00007D3D:05\ncheat0_enable = false\n",
         "Infinite lives | 1 | 1 | 00007D3D:05\n"},
        {"ascending entry numbers, too large ones ignored",
         "cheat10_desc = Ten\ncheat10_code = 00001010:01\ncheat2_desc = Two\ncheat2_code = 00001002:01\n"
         "cheat7_desc = Seven\ncheat7_code = 00001007:01\ncheat1000000_desc = Huge\ncheat1000000_code = 00001000:01\n"
         "cheat0999999_desc = Last\n",
         "Two | 1 | 1 | 00001002:01\nSeven | 1 | 1 | 00001007:01\nTen | 1 | 1 | 00001010:01\n"
         "Last | 1 | 0 | ! no code or address\n"},
        {"a code without a name", "cheat4_code = 00001000:01+00001002:0203\n", "Cheat 5 | 1 | 2 | 00001000:01+00001002:0203\n"},
        {"a name alone", "cheat0_desc = Moon jump\n", "Moon jump | 1 | 0 | ! no code or address\n"},
        {"only ignored fields", "cheat0_enable = true\ncheat0_Desc = Case\nCheat1_desc = Case\ncheat_desc = x\n"
                                "cheatx_desc = y\ncheat3desc = z\n# cheat5_desc = comment\ncheat6_desc\n",
         ""},
        {"a later line wins", "cheat0_desc = One\ncheat0_code = 00001000:01\ncheat0_desc = Two\n",
         "Two | 1 | 1 | 00001000:01\n"},
        {"equal names join",
         "cheat0_desc = Max health\ncheat0_code = 00001000:63\ncheat1_desc = Max health\ncheat1_code = 00001002:0063\n",
         "Max health | 2 | 2 | 00001000:63+00001002:0063\n"},
        {"names differing in case stay apart",
         "cheat0_desc = Max health\ncheat0_code = 00001000:63\ncheat1_desc = max health\ncheat1_code = 00001002:63\n",
         "Max health | 1 | 1 | 00001000:63\nmax health | 1 | 1 | 00001002:63\n"},
        {"parts join ignoring case",
         "cheat0_desc = Ammo (Part 1)\ncheat0_code = 00002000:09\ncheat1_desc = ammo (part 2)\ncheat1_code = 00002001:09\n"
         "cheat2_desc = Ammo (Part 3)\ncheat2_code = 00002002:09\ncheat3_desc = Other\ncheat3_code = 00003000:01\n",
         "Ammo | 3 | 3 | 00002000:09+00002001:09+00002002:09\nOther | 1 | 1 | 00003000:01\n"},
        {"a later unsupported part",
         "cheat0_desc = Ammo (Part 1)\ncheat0_code = 00002000:09\ncheat1_desc = Ammo (Part 2)\ncheat1_code = zz\n"
         "cheat2_desc = Ammo (Part 3)\ncheat2_code = 00002002:09\n",
         "Ammo | 3 | 0 | ! a later part is not supported: the core cannot read 'zz' (expected hex ADDRESS:VALUE, e.g. "
         "00007D3D:05)\n"},
        {"not part suffixes", "cheat0_desc = Ammo (Part)\ncheat0_code = 00002000:09\ncheat1_desc = Ammo (Part 2b)\n"
                              "cheat1_code = 00002001:09\n",
         "Ammo (Part) | 1 | 1 | 00002000:09\nAmmo (Part 2b) | 1 | 1 | 00002001:09\n"},
        {"guard line and other keys", "cx_rom_crc32 = 0A1B2C3D\ncheats = 1\ncheat0_code = 00001000:01\n",
         "Cheat 1 | 1 | 1 | 00001000:01\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cx::ChtCheat> cheats = {cx::ChtCheat()};
        // The seed cheat must be gone even when nothing parses ("only ignored fields"), and the
        // return value must be true exactly when at least one cheat came out.
        EXPECT_EQ(cx::parseCht(c.text, cheats), !c.summary.empty());
        EXPECT_EQ(ChtSummary(cheats), c.summary);
        for (const cx::ChtCheat &cheat : cheats) {
            // An adjustable value (nonzero width) may appear only on a single-part supported
            // cheat; joined or refused entries must not carry one.
            if (cheat.value.width) {
                EXPECT_TRUE(cheat.parts == 1 && cheat.supported) << cheat.desc;
            }
            // Every cheat gets a key of eight characters, supported or not.
            EXPECT_EQ(cheat.key.size(), 8u);
        }
    }
}

TEST(ChtParse, ByteOrderMarkCrLfAndQuotesReadLikeThePlainFile)
{
    const std::string plain = "cheat0_desc = Lives (3 Normal, 9 Many)\ncheat0_code = 00007D3D:03\n"
                              "cheat1_desc = Health\ncheat1_address = 0x101\ncheat1_value = 0x1234\n"
                              "cheat1_memory_search_size = 4\n";
    // Same content as plain, dressed with a UTF-8 byte order mark, leading spaces and a tab,
    // double quotes around values, CRLF endings, a blank line and no spaces around '='.
    const std::string dressed = "\xEF\xBB\xBF  cheat0_desc = \"Lives (3 Normal, 9 Many)\"  \r\n"
                                "cheat0_code=\"00007D3D:03\"\r\n\r\n\tcheat1_desc = \"Health\"\r\n"
                                "cheat1_address = \"0x101\"\r\ncheat1_value = 0x1234\r\ncheat1_memory_search_size = \"4\"\r\n";
    const std::vector<cx::ChtCheat> a = ChtParsed(plain), b = ChtParsed(dressed);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    // Equal keys here show that the quotes and line endings never reach the hashed name or code.
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].desc, b[i].desc);
        EXPECT_EQ(a[i].code, b[i].code);
        EXPECT_EQ(a[i].key, b[i].key);
        EXPECT_EQ(a[i].value.width, b[i].value.width);
        EXPECT_EQ(a[i].value.choices.size(), b[i].value.choices.size());
    }
    // Two choices survive because the code's value 3 is one of them.
    EXPECT_EQ(a[0].value.choices.size(), 2u);
    // A 16-bit memory value 0x1234 at 0x101 becomes two byte writes, low byte first: 34 at 0x101,
    // then 12 at 0x102.
    EXPECT_EQ(a[1].code, "00000101:34+00000102:12");
    // A lone quote is kept.
    EXPECT_EQ(ChtParsed("cheat0_desc = \"\ncheat0_code = 00001000:01\n")[0].desc, "\"");
}

// Prefixes a name so each case is a single entry 0; the given fields must use the cheat0_ prefix.
std::string ChtMemoryEntry(const std::string &fields)
{
    return "cheat0_desc = Memory\n" + fields;
}

// memory_search_size 3, 4 and 5 select 8, 16 and 32 bit. A 16-bit value becomes two byte writes,
// swapped by big_endian, which accepts true, TRUE and 1 but not "yes". A 32-bit value is one
// write, byte-reversed when not big-endian (0x11223344 gives 44332211). The last byte written must
// lie below 0x200000: 0x1FFFFC is the highest 32-bit address, and 0x1FFFFF works only for 8 bit.
TEST(ChtParse, MemoryCheats)
{
    // result is the generated code for a supported cheat, or "! " followed by the refusal reason.
    // 256 overflows 8 bit and 2^64-1 overflows 32 bit, but 2^64 itself, a 40-digit address, a bare
    // "0x", trailing junk or a missing value count as not a number.
    const struct {
        std::string fields, result;
    } cases[] = {
        {"cheat0_address = 0x101\ncheat0_value = 0x1234\ncheat0_memory_search_size = 4\ncheat0_big_endian = true\n",
         "00000101:12+00000102:34"},
        {"cheat0_address = 0x101\ncheat0_value = 0x1234\ncheat0_memory_search_size = 4\n", "00000101:34+00000102:12"},
        {"cheat0_address = 257\ncheat0_value = 4660\ncheat0_memory_search_size = 4\ncheat0_big_endian = TRUE\n",
         "00000101:12+00000102:34"},
        {"cheat0_address = 0x100\ncheat0_value = 0x11223344\ncheat0_memory_search_size = 5\ncheat0_big_endian = 1\n"
         "cheat0_handler = 1\ncheat0_cheat_type = 1\ncheat0_repeat_count = 0\n",
         "00000100:11223344"},
        {"cheat0_address = 0x100\ncheat0_value = 0x11223344\ncheat0_memory_search_size = 5\ncheat0_big_endian = yes\n"
         "cheat0_handler = \ncheat0_repeat_count = 1\n",
         "00000100:44332211"},
        {"cheat0_address = 0x1FFFFF\ncheat0_value = 255\ncheat0_memory_search_size = 3\n", "001FFFFF:FF"},
        {"cheat0_address = 0x1FFFFC\ncheat0_value = 1\ncheat0_memory_search_size = 5\n", "001FFFFC:01000000"},
        {"cheat0_address = 0x10\ncheat0_value = 256\ncheat0_memory_search_size = 3\n",
         "! value does not fit the memory width"},
        {"cheat0_address = 0x10\ncheat0_value = 18446744073709551615\ncheat0_memory_search_size = 5\n",
         "! value does not fit the memory width"},
        {"cheat0_address = 0x1FFFFE\ncheat0_value = 1\ncheat0_memory_search_size = 5\n",
         "! address is outside the 2 MB main RAM"},
        {"cheat0_address = 0x1FFFFF\ncheat0_value = 1\ncheat0_memory_search_size = 4\n",
         "! address is outside the 2 MB main RAM"},
        {"cheat0_address = 0x10\ncheat0_value = 18446744073709551616\ncheat0_memory_search_size = 5\n",
         "! address or value is not a number"},
        {"cheat0_address = 0x" + std::string(40, 'F') + "\ncheat0_value = 1\ncheat0_memory_search_size = 3\n",
         "! address or value is not a number"},
        {"cheat0_address = 0x10\ncheat0_value = 0x\ncheat0_memory_search_size = 3\n", "! address or value is not a number"},
        {"cheat0_address = 16z\ncheat0_value = 1\ncheat0_memory_search_size = 3\n", "! address or value is not a number"},
        {"cheat0_address = 0x10\ncheat0_memory_search_size = 3\n", "! address or value is not a number"},
        {"cheat0_address = 0x10\ncheat0_value = 1\ncheat0_memory_search_size = 6\n",
         "! memory width '6' is not supported (8, 16 and 32 bit are)"},
        {"cheat0_address = 0x10\ncheat0_value = 1\n", "! memory width '' is not supported (8, 16 and 32 bit are)"},
        {"cheat0_address = 0x10\ncheat0_value = 1\ncheat0_memory_search_size = 3\ncheat0_handler = 2\n",
         "! cheat handler 2 is not a memory cheat"},
        {"cheat0_address = 0x10\ncheat0_value = 1\ncheat0_memory_search_size = 3\ncheat0_cheat_type = 3\n",
         "! cheat type 3 is not supported (only 'set to value')"},
        {"cheat0_address = 0x10\ncheat0_value = 1\ncheat0_memory_search_size = 3\ncheat0_repeat_count = 2\n",
         "! repeat count 2 is not supported"},
        // The first refusal wins, in the order handler, type, repeat count, width.
        {"cheat0_address = zz\ncheat0_memory_search_size = 9\ncheat0_repeat_count = 5\ncheat0_cheat_type = 2\n",
         "! cheat type 2 is not supported (only 'set to value')"},
        // A code wins over an address.
        {"cheat0_code = 00001000:01\ncheat0_address = zz\n", "00001000:01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fields);
        const std::vector<cx::ChtCheat> cheats = ChtParsed(ChtMemoryEntry(c.fields));
        ASSERT_EQ(cheats.size(), 1u);
        // Every case must still yield exactly one cheat, refused or not; refusal never drops the
        // entry.
        EXPECT_EQ(cheats[0].supported ? cheats[0].code : "! " + cheats[0].reason, c.result);
    }

    const cx::ChtCheat health = ChtParsed(ChtMemoryEntry(
        "cheat0_address = 0x101\ncheat0_value = 0x1234\ncheat0_memory_search_size = 4\n"))[0];
    // width is in bytes (size 4 means 2), and max follows from it: 0xFFFF for 2 bytes.
    EXPECT_EQ(health.value.width, 2u);
    EXPECT_EQ(health.value.address, 0x101u);
    EXPECT_EQ(health.value.defaultValue, 0x1234u);
    EXPECT_EQ(health.value.max, 0xFFFFu);
    EXPECT_FALSE(health.value.bigEndian);
    // Feeding the default back through value.code must rebuild the very code the parser produced,
    // so an adjusted value is written the same way.
    EXPECT_EQ(health.value.code(health.value.defaultValue), health.code);
    // Two writes because the little-endian 16-bit value is split into single bytes.
    EXPECT_EQ(health.writes, 2u);
}

// The adjustable value an entry leaves: range, step and named choices.
std::string ChtValueOf(const cx::ChtCheat &c)
{
    const cx::CheatValue &v = c.value;
    if (!v.width)
        return "none";
    std::string out = std::to_string(v.width) + " " + std::to_string(v.min) + ".." + std::to_string(v.max) + "/" +
                      std::to_string(v.step) + (v.explicitRange ? " explicit" : "");
    for (const cx::CheatChoice &choice : v.choices)
        out += " [" + std::to_string(choice.value) + " " + choice.label + "]";
    return out;
}

// Builds "0 N0, 1 N1, ..." with n items; the code's value 3 is always among them once n exceeds 3,
// so only the count decides whether choices are kept.
std::string ChtChoiceItems(int n)
{
    std::string list;
    for (int i = 0; i < n; i++)
        list += (i ? ", " : "") + std::to_string(i) + " N" + std::to_string(i);
    return list;
}

// Width comes from the code's value digits: 2 give 1 byte, 4 give 2 and 8 give 4, with or without
// the colon. An explicit range needs both min and max (hex allowed), a nonzero step, max within
// the width, min <= max, and the code's value on the grid: min 1 step 4 allows 1, 5, 9, not 3. Any
// failure drops the whole value but keeps the cheat.
TEST(ChtParse, ValueRangesAndChoices)
{
    const std::string byteCode = "cheat0_code = 00001000:03\n";
    const struct {
        std::string text, value;
    } cases[] = {
        {byteCode, "1 0..255/1"},
        {"cheat0_code = 00001000:1234\n", "2 0..65535/1"},
        {"cheat0_code = 0000100012345678\n", "4 0..4294967295/1"},
        {"cheat0_code = 001FFFFF:00001234\n", "none"},  // beyond main RAM: no value
        {byteCode + "cheat0_cx_value_min = 0\ncheat0_cx_value_max = 99\ncheat0_cx_value_step = 3\n", "1 0..99/3 explicit"},
        {byteCode + "cheat0_cx_value_min = 0x1\ncheat0_cx_value_max = 0x9\n", "1 1..9/1 explicit"},
        {byteCode + "cheat0_cx_value_min = 1\ncheat0_cx_value_max = 9\ncheat0_cx_value_step = 4\n", "none"},
        {"cheat0_code = 00001000:00\ncheat0_cx_value_min = 1\ncheat0_cx_value_max = 9\n", "none"},
        {byteCode + "cheat0_cx_value_min = 0\ncheat0_cx_value_max = 9\ncheat0_cx_value_step = 0\n", "none"},
        {byteCode + "cheat0_cx_value_max = 9\n", "none"},
        {byteCode + "cheat0_cx_value_step = 1\n", "none"},
        {byteCode + "cheat0_cx_value_min = 0\ncheat0_cx_value_max = 256\n", "none"},
        {byteCode + "cheat0_cx_value_min = 5\ncheat0_cx_value_max = 4\n", "none"},
        {byteCode + "cheat0_cx_value_min = a\ncheat0_cx_value_max = 9\n", "none"},
        {"cheat0_desc = Lives (3 Normal, 9 Many, 99 Max)\ncheat0_code = 00001000:03\n",
         "1 0..255/1 [3 Normal] [9 Many] [99 Max]"},
        {"cheat0_desc = Lives (3  Two words ,\t0x09\tMany)\ncheat0_code = 00001000:03\n",
         "1 0..255/1 [3 Two words] [9 Many]"},
        {"cheat0_desc = Lives (3 A, 3 B)\ncheat0_code = 00001000:03\n", "1 0..255/1"},
        {"cheat0_desc = Lives (3 A, 9)\ncheat0_code = 00001000:03\n", "1 0..255/1"},
        {"cheat0_desc = Lives (3 A, 9 B,)\ncheat0_code = 00001000:03\n", "1 0..255/1"},
        {"cheat0_desc = Lives (3 A)\ncheat0_code = 00001000:03\n", "1 0..255/1"},
        {"cheat0_desc = Lives (4 A, 9 B)\ncheat0_code = 00001000:03\n", "1 0..255/1"},  // the default is not one
        {"cheat0_desc = Lives (3 A, 256 B)\ncheat0_code = 00001000:03\n", "1 0..255/1"},
        {"cheat0_desc = Lives (3 A, x B)\ncheat0_code = 00001000:03\n", "1 0..255/1"},
        {"cheat0_desc = Lives (3 A, 9 B)\ncheat0_code = 00001000:03\ncheat0_cx_value_min = 0\ncheat0_cx_value_max = 8\n",
         "1 0..8/1 explicit"},
        {"cheat0_desc = Lives (3 A, 6 B)\ncheat0_code = 00001000:03\ncheat0_cx_value_min = 0\ncheat0_cx_value_max = 9\n"
         "cheat0_cx_value_step = 3\n",
         "1 0..9/3 explicit [3 A] [6 B]"},
        // A value dropped by its range reads no choices.
        {"cheat0_desc = Lives (3 A, 9 B)\ncheat0_code = 00001000:03\ncheat0_cx_value_min = 4\ncheat0_cx_value_max = 9\n",
         "none"},
        {"cheat0_desc = Many (" + ChtChoiceItems(64) + ")\ncheat0_code = 00001000:03\n",
         "1 0..255/1" + [] {
             std::string s;
             for (int i = 0; i < 64; i++)
                 s += " [" + std::to_string(i) + " N" + std::to_string(i) + "]";
             return s;
         }()},
        {"cheat0_desc = Too many (" + ChtChoiceItems(65) + ")\ncheat0_code = 00001000:03\n", "1 0..255/1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<cx::ChtCheat> cheats = ChtParsed(c.text);
        ASSERT_EQ(cheats.size(), 1u);
        // Dropping a value or its choices never makes a cheat unsupported.
        EXPECT_TRUE(cheats[0].supported);
        EXPECT_EQ(ChtValueOf(cheats[0]), c.value);
    }
    // A dropped value leaves the code writing the file's value.
    const cx::ChtCheat dropped = ChtParsed("cheat0_code = 00001000:00\ncheat0_cx_value_min = 1\ncheat0_cx_value_max = 9\n")[0];
    // The value is dropped yet its fields keep defaults: step 1, big-endian set and no explicit
    // flag, so the file's min and max leave no trace.
    EXPECT_EQ(dropped.code, "00001000:00");
    EXPECT_EQ(dropped.value.step, 1u);
    EXPECT_TRUE(dropped.value.bigEndian);
    EXPECT_FALSE(dropped.value.explicitRange);
}

TEST(ChtParse, KeysHashNameAndCode)
{
    // The second entry has no code, so its key is taken from the unsupported form shown in the
    // comment below.
    const std::string text = "cheat0_desc = Infinite lives\ncheat0_code = 00007D3D:05\ncheat1_desc = Broken\n";
    // Parsing twice shows the key depends only on the text, not on the run.
    const std::vector<cx::ChtCheat> first = ChtParsed(text), again = ChtParsed(text);
    ASSERT_EQ(first.size(), 2u);
    // FNV-1a of "Infinite lives\n00007D3D:05" and of "Broken\nunsupported:no code or address".
    EXPECT_EQ(first[0].key, "5a0ea069");
    EXPECT_EQ(first[1].key, "cffae934");
    EXPECT_EQ(again[0].key, first[0].key);
    EXPECT_EQ(again[1].key, first[1].key);

    // One changed letter case in the name, or one changed code digit, must give a different key.
    const std::string renamed = "cheat0_desc = Infinite Lives\ncheat0_code = 00007D3D:05\n";
    const std::string recoded = "cheat0_desc = Infinite lives\ncheat0_code = 00007D3D:06\n";
    EXPECT_NE(ChtParsed(renamed)[0].key, first[0].key);
    EXPECT_NE(ChtParsed(recoded)[0].key, first[0].key);
}

TEST(ChtGuard, RevisionGuardLine)
{
    const std::string cheat = "cheat0_code = 00001000:01\n";
    // crc is checked only when error is false. The guard may sit anywhere, even on a last line
    // without a newline, may be quoted, mixed-case hex or behind a byte order mark. Exactly eight
    // hex digits without 0x are accepted; a second guard line is an error even with the same
    // value, and a key differing in case or length is ignored.
    const struct {
        std::string text;
        bool hasGuard;
        uint32_t crc;
        bool error;
    } cases[] = {
        {cheat, false, 0, false},
        {"cx_rom_crc32 = 0A1B2C3D\n" + cheat, true, 0x0A1B2C3D, false},
        {"\xEF\xBB\xBF cx_rom_crc32=\"deadBEEF\"\r\n" + cheat, true, 0xDEADBEEF, false},
        {cheat + "cx_rom_crc32 = 0A1B2C3D", true, 0x0A1B2C3D, false},
        {"cx_rom_crc32 = 0A1B2C3D\ncx_rom_crc32 = 0A1B2C3D\n" + cheat, true, 0, true},
        {"cx_rom_crc32 = 0A1B2C3\n" + cheat, true, 0, true},
        {"cx_rom_crc32 = 0A1B2C3G\n" + cheat, true, 0, true},
        {"cx_rom_crc32 = 0A1B2C3D0\n" + cheat, true, 0, true},
        {"cx_rom_crc32 = 0x0A1B2C\n" + cheat, true, 0, true},
        {"cx_rom_crc32\n" + cheat, true, 0, true},
        {"CX_ROM_CRC32 = 0A1B2C3D\n# cx_rom_crc32 = 1\ncx_rom_crc32x = 1\n" + cheat, false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cx::ChtSet set;
        // Stale cheats and an old error show that loading replaces both.
        set.cheats.resize(3);
        set.error = "old";
        // Loading succeeds whenever a cheat exists, even with an invalid guard; the set name is
        // the file name without folder and ".cht".
        EXPECT_TRUE(cx::loadChtText(c.text, "/cheats/Game (World).cht", set));
        EXPECT_EQ(set.name, "Game (World)");
        EXPECT_EQ(set.path, "/cheats/Game (World).cht");
        EXPECT_EQ(set.hasGuard, c.hasGuard);
        EXPECT_EQ(set.error, c.error ? "Invalid or duplicate cartridge revision guard." : "");
        if (!c.error) {
            EXPECT_EQ(set.guardCrc, c.crc);
        }
        ASSERT_EQ(set.cheats.size(), 1u);  // the guard never becomes a cheat
        EXPECT_EQ(set.cheats[0].code, "00001000:01");
    }
    cx::ChtSet guardOnly;
    // A guard with no cheats returns false, yet the guard is still recorded.
    EXPECT_FALSE(cx::loadChtText("cx_rom_crc32 = 0A1B2C3D\n", "g.cht", guardOnly));
    EXPECT_TRUE(guardOnly.hasGuard);
    EXPECT_TRUE(guardOnly.cheats.empty());
}

using ChtFileTest = TempDirTest;

TEST_F(ChtFileTest, LoadsFilesAndReportsMissingOnes)
{
    cx::ChtSet set;
    set.name = "stale";
    set.cheats.resize(2);
    // A missing file fails and clears name, path and cheats left from earlier.
    EXPECT_FALSE(cx::loadChtFile(Path("missing.cht"), set));
    EXPECT_EQ(set.name, "");
    EXPECT_EQ(set.path, "");
    EXPECT_TRUE(set.cheats.empty());

    // Comments, a count line and a guard alone give no cheat, so loading fails while name and
    // guard are still filled in.
    WriteFile(Path("empty.cht"), "# nothing here\ncheats = 0\ncx_rom_crc32 = 12345678\n");
    EXPECT_FALSE(cx::loadChtFile(Path("empty.cht"), set));
    EXPECT_EQ(set.name, "empty");
    EXPECT_EQ(set.guardCrc, 0x12345678u);
    EXPECT_TRUE(set.cheats.empty());

    WriteFile(Path("Tempest 2000.v2.cht"), "cheat0_desc = Lives\ncheat0_code = 00007D3D:05\n");
    EXPECT_TRUE(cx::loadChtFile(Path("Tempest 2000.v2.cht"), set));
    // Only the final ".cht" is removed; inner dots stay in the name.
    EXPECT_EQ(set.name, "Tempest 2000.v2");
    EXPECT_EQ(set.path, Path("Tempest 2000.v2.cht"));
    ASSERT_EQ(set.cheats.size(), 1u);
    EXPECT_EQ(set.cheats[0].desc, "Lives");
}

// Whatever comes out of junk holds together: a supported cheat has a valid
// code, an unsupported one a reason.
void ChtExpectConsistent(const std::vector<cx::ChtCheat> &cheats)
{
    for (const cx::ChtCheat &c : cheats) {
        if (c.supported) {
            uint32_t count = 0;
            // validateCode must accept a supported code and count the same number of writes the
            // parser stored.
            EXPECT_TRUE(cx::validateCode(c.code, &count));
            EXPECT_EQ(count, c.writes);
        } else {
            EXPECT_FALSE(c.reason.empty());
            EXPECT_TRUE(c.code.empty());
        }
    }
}

TEST(ChtBadInput, JunkGivesReasonsOrNothing)
{
    using namespace std::string_literals;
    // A fixed seed keeps the 10 MiB of random bytes the same on every run.
    std::mt19937 rng(1108);
    std::string noise(10u * 1024 * 1024, '\0');
    for (char &c : noise)
        c = (char)rng();
    const std::string &random = noise;
    // The s suffix keeps the embedded NUL bytes, which a plain C string would cut off.
    const std::string nuls = "cheat0_desc = A\0B\ncheat0_code = 0000\0" "1000:01\ncheat1_code = 00001000:01\0\n"
                             "cheat2_address = \0\ncheat2_memory_search_size = 3\n"s;
    // The entry numbered with 400 nines is ignored; the others carry a 100000-character name and
    // choice number, a code of only '+' and a 5000-digit address without a size.
    const std::string overlong = "cheat" + std::string(400, '9') + "_desc = x\ncheat1_desc = " + std::string(100000, 'n') +
                                 " (" + std::string(100000, '1') + " a, 2 b)\ncheat1_code = 00001000:01\ncheat2_code = " +
                                 std::string(100000, '+') + "\ncheat3_address = " + std::string(5000, '9') + "\n";
    const std::string binary = "\xFF\xFE\x00\x01=\x80\x81" "cheat=\n=\n\n====\ncheat_=x\ncheat00_=\ncheat0_=y\n"s;
    // For each input, parsed cheats must hold together, loadChtText must report true exactly when
    // it kept a cheat, and the whole text must fail as a code with a message.
    for (const std::string *text : {&random, &nuls, &overlong, &binary}) {
        std::vector<cx::ChtCheat> cheats;
        cx::parseCht(*text, cheats);
        ChtExpectConsistent(cheats);
        cx::ChtSet set;
        const bool any = cx::loadChtText(*text, "junk.cht", set);
        EXPECT_EQ(any, !set.cheats.empty());
        std::string message;
        EXPECT_FALSE(cx::validateCode(*text, nullptr, &message));
        EXPECT_FALSE(message.empty());
    }
    const std::vector<cx::ChtCheat> fromNuls = ChtParsed(nuls);
    ASSERT_EQ(fromNuls.size(), 3u);
    // The NUL inside a name is kept; codes containing a NUL are refused.
    EXPECT_EQ(fromNuls[0].desc, std::string("A\0B", 3));
    EXPECT_FALSE(fromNuls[0].supported);
    EXPECT_FALSE(fromNuls[1].supported);
    EXPECT_EQ(fromNuls[2].reason, "address or value is not a number");
    const std::vector<cx::ChtCheat> fromOverlong = ChtParsed(overlong);
    // Three cheats because the 400-nines entry is dropped; the oversized choice number leaves no
    // choices.
    ASSERT_EQ(fromOverlong.size(), 3u);
    EXPECT_TRUE(fromOverlong[0].value.choices.empty());
    EXPECT_EQ(fromOverlong[1].reason, "empty code");
    // The width refusal comes before the number check, so the 5000-digit address never gets
    // judged.
    EXPECT_EQ(fromOverlong[2].reason, "memory width '' is not supported (8, 16 and 32 bit are)");
}

}  // namespace
