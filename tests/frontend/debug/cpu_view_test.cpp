// The CPU view's producers over the fake debugger table: 68000 lines from
// the core's disassembler with their code bytes, the ends of readable
// memory, GPU and DSP text clean-up, the walk back through code, step-over
// call detection; and the pure decoders and the hex entry.
#include "debug/cpu_view.h"

#include "debug/cx_m68kdasm.h"
#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

// A bus where only [cpuBusFirst, cpuBusEnd) can be read (bytes from
// cpuBusBytes, else 0x4E, 0x71: nops); every peek is recorded.
uint32_t cpuBusFirst = 0;
// Exclusive end of the readable window: with UseBus(0xFFFF00, 0x1000000) the last byte a peek may
// reach is 0xFFFFFF.
uint32_t cpuBusEnd = 0;
// Bytes placed by UseBus, keyed by address; a readable address missing here reads 0x4E when even
// and 0x71 when odd, so an empty map makes the whole window a run of nops.
std::map<uint32_t, uint8_t> cpuBusBytes;
// Every request as (address, count), refused ones included, so a test can check how far back and
// how often the view read.
std::vector<std::pair<uint32_t, uint32_t>> cpuBusPeeks;

// All or nothing: a request that starts outside the window or runs past its end returns -1 and
// fills nothing. With the window 0x2000 to 0x2004, a peek of 2 at 0x2002 succeeds but a peek of 4
// there fails, so a partial instruction can only be read if the view asks again with a shorter
// count.
int CpuBusPeek(uint32_t address, uint8_t *out, uint32_t count)
{
    cpuBusPeeks.push_back({address, count});
    // The end test is count > end - address rather than address + count > end, so a large count
    // cannot wrap past 32 bits; address < end is checked first, so the subtraction cannot
    // underflow.
    if (!out || address < cpuBusFirst || address >= cpuBusEnd || count > cpuBusEnd - address)
        return -1;
    for (uint32_t i = 0; i < count; ++i) {
        const auto found = cpuBusBytes.find(address + i);
        out[i] = found != cpuBusBytes.end() ? found->second : ((address + i) & 1 ? 0x71 : 0x4E);
    }
    // A successful read always reports the full count; there is no short read.
    return (int)count;
}

class CpuViewTest : public testing::Test
{
protected:
    // The fake table is shared global state, so each test starts from a fresh one.
    void SetUp() override { fakedebug::reset(); }
    void TearDown() override
    {
        fakedebug::reset();
        // The bus map and the peek log belong to this file, not to fakedebug, so they are cleared
        // here; the window bounds are set again by each UseBus.
        cpuBusBytes.clear();
        cpuBusPeeks.clear();
    }

    // Points into the fake state, so later edits to fakedebug::state().table, such as peek or
    // size, are seen by every call given this pointer.
    const cx_debug_iface *Table() const { return &fakedebug::state().table; }

    // Big-endian words into the fake table's memory.
    static void PutWords(uint32_t address, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            // High byte first, as the 68000 reads words: 0x4EB9 puts 0x4E at address and 0xB9 at
            // address + 1.
            fakedebug::state().memory[address++] = (uint8_t)(w >> 8);
            fakedebug::state().memory[address++] = (uint8_t)w;
        }
    }

    // Only [first, end) readable, with these words at `address`.
    void UseBus(uint32_t first, uint32_t end, uint32_t address = 0, std::initializer_list<uint16_t> words = {})
    {
        cpuBusFirst = first;
        cpuBusEnd = end;
        for (uint16_t w : words) {
            // Same byte order as PutWords; these bytes only fill the map, while first and end
            // alone decide what can be read.
            cpuBusBytes[address++] = (uint8_t)(w >> 8);
            cpuBusBytes[address++] = (uint8_t)w;
        }
        // From here on every read through the table goes to CpuBusPeek instead of the fake table's
        // memory.
        fakedebug::state().table.peek = CpuBusPeek;
    }

    static std::string CoreText(std::vector<uint8_t> bytes, uint32_t pc)
    {
        char text[128] = {};
        // The core's own disassembler on exactly these bytes, so a test can compare against its
        // text without spelling it out; the zeroed buffer gives an empty string if nothing is
        // written.
        cx_m68k_disasm(bytes.data(), pc, text, sizeof text, bytes.size());
        return text;
    }
};

TEST_F(CpuViewTest, A68000LineTakesTheCoresTextLengthAndCodeBytes)
{
    PutWords(0x1000, {0x4EB9, 0x0080, 0x2100, 0x4E75, 0x0000});
    // Asked at the odd 0x1001, the line is expected at 0x1000.
    const cx::cpuview::Line jsr = cx::cpuview::disasmOne(Table(), 0, 0x1001);
    EXPECT_TRUE(jsr.ok);
    EXPECT_EQ(jsr.addr, 0x1000u) << "instruction addresses are even";
    EXPECT_EQ(jsr.len, 6);
    EXPECT_EQ(jsr.text, "jsr     $802100.l");
    EXPECT_EQ(jsr.bytes, "4EB9 0080 2100");
    // nextAddr is the line's address plus its length: 0x1000 + 6 = 0x1006.
    EXPECT_EQ(cx::cpuview::nextAddr(Table(), 0, 0x1000), 0x1006u);

    const std::vector<cx::cpuview::Line> lines = cx::cpuview::disasmForward(Table(), 0, 0x1000, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].addr, 0x1006u);
    EXPECT_EQ(lines[1].text, "rts");
    EXPECT_EQ(lines[1].bytes, "4E75");
    EXPECT_EQ(lines[2].addr, 0x1008u);
    // The third line starts with 0x0000 and reads on into whatever the fake memory holds at 0x100A
    // and 0x100B, so the expected text is built from those same bytes.
    EXPECT_EQ(lines[2].text, CoreText({0x00, 0x00, fakedebug::state().memory[0x100A], fakedebug::state().memory[0x100B]},
                                      0x1008));

    // Bytes are grouped in pairs as four-digit words joined by single spaces; an odd last byte
    // stands alone, as the second case shows.
    EXPECT_EQ(cx::codeBytes(std::vector<uint8_t>{0x4E, 0x75, 0x00, 0x00}.data(), 4), "4E75 0000");
    EXPECT_EQ(cx::codeBytes(std::vector<uint8_t>{0x01, 0x02, 0x03}.data(), 3), "0102 03");
}

TEST_F(CpuViewTest, The68000ReadsNoFurtherThanTheEndOfTheBusOrOfReadableMemory)
{
    // A JSR.L in the bus's last word: only 2 bytes exist.
    UseBus(0xFFFF00, 0x1000000, 0xFFFFFE, {0x4EB9});
    // 0xFFFFFF rounds down to 0xFFFFFE; a JSR.L needs six bytes, but only the two up to the bus
    // end exist.
    const cx::cpuview::Line last = cx::cpuview::disasmOne(Table(), 0, 0xFFFFFF);
    EXPECT_EQ(last.addr, 0xFFFFFEu);
    EXPECT_TRUE(last.ok);
    EXPECT_EQ(last.len, 2) << "cut to the bytes read";
    EXPECT_EQ(last.bytes, "4EB9");
    for (const auto &peek : cpuBusPeeks)
        EXPECT_LE(peek.first + peek.second, 0x1000000u) << "nothing read past the 24-bit bus";
    // 0xFFFFFE + 2 reaches 0x1000000, which the 24-bit bus expects back as 0.
    EXPECT_EQ(cx::cpuview::nextAddr(Table(), 0, 0xFFFFFE), 0u) << "the next address wraps";

    // The same JSR with its last word unreadable keeps the bytes it read.
    cpuBusBytes.clear();
    // Readable from 0x2000 up to 0x2004: the first two words of the JSR, but not its third.
    UseBus(0x2000, 0x2004, 0x2000, {0x4EB9, 0x0080});
    const cx::cpuview::Line cut = cx::cpuview::disasmOne(Table(), 0, 0x2000);
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.len, 4);
    EXPECT_EQ(cut.bytes, "4EB9 0080");
    // The text comes from the four bytes that were read, not from a full six.
    EXPECT_EQ(cut.text, CoreText({0x4E, 0xB9, 0x00, 0x80}, 0x2000));
}

TEST_F(CpuViewTest, UnreadableCodeIsAQuestionMarkLineAndTheListingGoesOnTwoBytesLater)
{
    // The window starts at 0x3004, so reads at 0x3000 and 0x3002 are refused while 0x3004 onward
    // reads as nops.
    UseBus(0x3004, 0x3100);
    const cx::cpuview::Line bad = cx::cpuview::disasmOne(Table(), 0, 0x3000);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.text, "??");
    EXPECT_EQ(bad.len, 2);
    EXPECT_EQ(bad.bytes, "");

    // Unlike disasmOne, rows for unreadable code carry length 0, yet the address still moves on by
    // two per row.
    const std::vector<cx::DisasmLine> rows = cx::cpuview::disasmRows(Table(), 0, 0x3000, 4);
    ASSERT_EQ(rows.size(), 4u);
    const uint32_t addrs[] = {0x3000, 0x3002, 0x3004, 0x3006};
    const uint32_t lens[] = {0, 0, 2, 2};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].addr, addrs[i]) << i;
        EXPECT_EQ(rows[i].len, lens[i]) << i;
    }
    EXPECT_EQ(rows[0].text, "??");
    EXPECT_EQ(rows[2].text, "nop");
    EXPECT_EQ(rows[2].bytes, "4E71");
}

TEST_F(CpuViewTest, ANullTableOrAnUnknownTargetGivesDefaultAnswers)
{
    // Even with no table the address is rounded down to even.
    const cx::cpuview::Line none = cx::cpuview::disasmOne(nullptr, 0, 0x1235);
    EXPECT_EQ(none.addr, 0x1234u);
    EXPECT_EQ(none.len, 2);
    EXPECT_EQ(none.text, "??");
    EXPECT_FALSE(none.ok);
    // Target 3 is unknown, as targetName(3) gives "?".
    EXPECT_FALSE(cx::cpuview::disasmOne(Table(), 3, 0x1000).ok);
    EXPECT_EQ(cx::cpuview::backStart(nullptr, 0, 0x1000, 5), 0x1000u);
    EXPECT_EQ(cx::cpuview::prevAddr(nullptr, 1, 0x1000), 0x1000u);
    EXPECT_FALSE(cx::cpuview::stepOverTarget(nullptr, 0, 0x1000).isCall);
    fakedebug::state().table.size = 16; // a table that ends before peek
    EXPECT_FALSE(cx::cpuview::disasmOne(Table(), 0, 0x1000).ok);
    EXPECT_FALSE(cx::cpuview::stepOverTarget(Table(), 0, 0x1000).isCall);
}

TEST_F(CpuViewTest, RiscLinesLoseTheAddressAndCodeWordsAndAreRespaced)
{
    // Fake disassembler lines keyed by address: the text as the core would give it and the length
    // it reports.
    fakedebug::state().lines[0x3000] = {"$003000: 9800 1234 5678  movei   #$56781234, r0", 6};
    fakedebug::state().lines[0x3006] = {"$003006: E400  nop   ", 2};
    fakedebug::state().lines[0x3008] = {"add    r1, r2", 2};
    // Length 9 lies outside 2 to 6, so the view takes one code word.
    fakedebug::state().lines[0x300A] = {"$00300A: 4400  addc          r1, r2", 9};
    PutWords(0x3000, {0x9800, 0x1234, 0x5678, 0xE400, 0x0000, 0x4400});

    const cx::cpuview::Line movei = cx::cpuview::disasmOne(Table(), 1, 0x3000);
    EXPECT_TRUE(movei.ok);
    EXPECT_EQ(movei.len, 6);
    EXPECT_EQ(movei.bytes, "9800 1234 5678");
    EXPECT_EQ(movei.text, "movei   #$56781234, r0");

    const cx::cpuview::Line nop = cx::cpuview::disasmOne(Table(), 2, 0x3006);
    EXPECT_EQ(nop.text, "nop") << "no blanks after a lone mnemonic";
    EXPECT_EQ(nop.bytes, "E400");
    // This line has no address prefix; only the spacing changes, padding the mnemonic to eight
    // columns.
    EXPECT_EQ(cx::cpuview::disasmOne(Table(), 1, 0x3008).text, "add     r1, r2") << "no prefix: only re-spaced";
    const cx::cpuview::Line odd = cx::cpuview::disasmOne(Table(), 1, 0x300A);
    EXPECT_EQ(odd.len, 2) << "a length outside 2 to 6 counts as 2";
    // "addc" is made of hex digits, but with the length counted as 2 only the one word 4400 is
    // stripped.
    EXPECT_EQ(odd.text, "addc    r1, r2") << "one code word taken, the hex-looking mnemonic kept";

    // No fake line exists at 0x3002, the middle of the movei.
    const cx::cpuview::Line undecoded = cx::cpuview::disasmOne(Table(), 1, 0x3002);
    EXPECT_FALSE(undecoded.ok);
    EXPECT_EQ(undecoded.text, "??");
    // disasmRows gives the same undecoded row length 0.
    EXPECT_EQ(cx::cpuview::disasmRows(Table(), 1, 0x3002, 1)[0].len, 0u);

    // Far outside the fake memory: the text without bytes.
    fakedebug::state().lines[0xF03000] = {"$F03000: E400  nop", 2};
    const cx::cpuview::Line far = cx::cpuview::disasmOne(Table(), 1, 0xF03000);
    EXPECT_TRUE(far.ok);
    EXPECT_EQ(far.bytes, "");
    EXPECT_EQ(far.text, "nop");
}

TEST_F(CpuViewTest, StripAndTidyFollowTheirRulesCaseByCase)
{
    struct Case {
        const char *text;
        int32_t len;
        const char *stripped;
    };
    // By these cases a prefix is stripped only when it is "$", one to eight hex digits and a
    // colon, followed by at least one word of exactly four hex digits; at most len / 2 such words
    // are taken, and with len 0 or 1 none are. Any other shape comes back unchanged.
    const Case strip[] = {
        {"$F03000: 9800  movei         #$12345678, r0", 6, "movei         #$12345678, r0"},
        {"$F03000: 9800 1234 5678  movei   #1, r0", 6, "movei   #1, r0"},
        {"$F03000: 9800 1234 5678", 6, ""},
        {"$1: 4E71 nop", 2, "nop"},
        {"$F03000: E400  nop", 0, "$F03000: E400  nop"},
        {"$F03000: E400  nop", 1, "$F03000: E400  nop"},
        {"$: E400  nop", 2, "$: E400  nop"},
        {"$123456789: E400 nop", 2, "$123456789: E400 nop"},
        {"F03000: E400 nop", 2, "F03000: E400 nop"},
        {"$F03000: E40 nop", 2, "$F03000: E40 nop"},
        {"$F03000: E4001 nop", 2, "$F03000: E4001 nop"},
        {"$F03000:", 2, "$F03000:"},
        {"", 2, ""},
    };
    for (const Case &c : strip)
        EXPECT_EQ(cx::cpuview::stripRiscPrefix(c.text, c.len), c.stripped) << c.text;

    // The mnemonic is padded with spaces to eight columns, a longer one keeps a single space
    // before its operands, and trailing blanks go: "loadbyte" has eight letters and "storebyte"
    // nine, so each is followed by one space.
    const std::pair<const char *, const char *> tidy[] = {
        {"nop", "nop"},
        {"nop    ", "nop"},
        {"add    r1, r2", "add     r1, r2"},
        {"add r1, r2", "add     r1, r2"},
        {"loadbyte (r1), r2", "loadbyte (r1), r2"},
        {"storebyte     r1, (r2)", "storebyte r1, (r2)"},
        {"", ""},
    };
    for (const auto &c : tidy)
        EXPECT_EQ(cx::cpuview::tidyRiscSpacing(c.first), c.second) << c.first;
}

// Predecessors on the 68000: before $4010 lie move.w #$203C,D0 at $4008,
// whose immediate starts move.l #0,D0 at $400A, whose zero words read as
// ori.b #0,D0 at $400C. Nothing before $4008 can be read.
TEST_F(CpuViewTest, TheWalkBackPrefersNonZeroLeadsAndTheLongestChain)
{
    UseBus(0x4008, 0x4100, 0x4008, {0x303C, 0x203C, 0x0000, 0x0000, 0x4E71});
    // Both $400A (a 6-byte move.l) and $400C (a 4-byte ori.b) end at $4010; the move.l wins
    // because its first word is not zero.
    EXPECT_EQ(cx::cpuview::prevAddr(Table(), 0, 0x4010), 0x400Au) << "move.l before ori.b at equal distance";
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x4010, 1), 0x400Au) << "chains of one: the non-zero lead";
    // Nothing ends at $400A, since the move.w at $4008 is four bytes long and ends at $400C, so
    // only $4008, $400C, $4010 goes back two.
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x4010, 2), 0x4008u)
        << "only the ori.b reading goes back two instructions";
    // The chain stops at $4008 because nothing below it can be read.
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x4010, 10), 0x4008u) << "as far as the chain goes";

    const std::vector<cx::cpuview::Line> forward = cx::cpuview::disasmForward(Table(), 0, 0x4008, 3);
    EXPECT_EQ(forward[1].addr, 0x400Cu);
    // Forward from $4008: four bytes to $400C, four more to $4010.
    EXPECT_EQ(forward[2].addr, 0x4010u) << "listed forward, the walk ends exactly on the address";

    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x4008, 5), 0x4008u) << "no decodable predecessor";
    EXPECT_EQ(cx::cpuview::prevAddr(Table(), 0, 0x4008), 0x4008u);
    // With n = 0 the odd 0x4011 comes back rounded down, unwalked.
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x4011, 0), 0x4010u) << "n = 0: the address";
    // Address 1 rounds to 0, below which nothing lies.
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 1, 4), 0u);
    EXPECT_EQ(cx::cpuview::prevAddr(Table(), 0, 0), 0u);
}

// jag_ball's code before its wait for the GPU, as the assembler wrote it
// (readable from $80255C only). Before $8025A4 both $8025A2 (FE66, the
// move.l's displacement, a line-F word) and $8025A0 end there; before
// $8025A0 both $80259E (2110, the lea's last word, a move.l of its own) and
// the lea at $80259A do, but only the lea has real instructions behind it.
TEST_F(CpuViewTest, TheWalkBackListsTheInstructionsTheAssemblerWrote)
{
    // Bytes from 0x80255C up to the window end at 0x8025B2; reads below the window fail.
    UseBus(0x80255C, 0x8025B2, 0x80255C,
           {0xD642, 0xC444, 0xC644, 0x20F1, 0x3000, 0x20F1, 0x2000, 0xE549, 0x363C, 0x0080, 0xD641, 0xC244,
            0xC644, 0x20F1, 0x3000, 0x20F1, 0x1000, 0xE548, 0x363C, 0x0080, 0xD640, 0xC044, 0xC644, 0x20F1,
            0x3000, 0x20F1, 0x0000, 0x20EE, 0x020E, 0x20EE, 0x021C, 0x41F9, 0x00F0, 0x2110, 0x20FA, 0xFE66,
            0x303C, 0x0001, 0x2080, 0x2010, 0xE248, 0x65FA, 0x4E75});
    const std::vector<uint32_t> starts = {
        0x80255C, 0x80255E, 0x802560, 0x802562, 0x802566, 0x80256A, 0x80256C, 0x802570, 0x802572,
        0x802574, 0x802576, 0x80257A, 0x80257E, 0x802580, 0x802584, 0x802586, 0x802588, 0x80258A,
        0x80258E, 0x802592, 0x802596, 0x80259A, 0x8025A0, 0x8025A4, 0x8025A8, 0x8025AA};
    // Index of 0x8025AA, the last start: n instructions back from it must be starts[pc - n].
    const int32_t pc = (int32_t)starts.size() - 1;
    for (int32_t n = 1; n <= pc; ++n)
        EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x8025AA, n), starts[(size_t)(pc - n)]) << "back " << n;
    // Asking for more than the code holds stops at the first start.
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x8025AA, pc + 5), starts.front()) << "as far as the code goes";
    // One step back from each start must land on the start before it.
    for (int32_t i = pc; i > 0; --i)
        EXPECT_EQ(cx::cpuview::prevAddr(Table(), 0, starts[(size_t)i]), starts[(size_t)(i - 1)])
            << "one step back from $" << std::hex << starts[(size_t)i];

    // Four instructions back from 0x8025AA is the lea, and listing forward from there gives the
    // assembler's instructions with their words.
    const std::vector<cx::cpuview::Line> rows =
        cx::cpuview::disasmForward(Table(), 0, cx::cpuview::backStart(Table(), 0, 0x8025AA, 4), 4);
    EXPECT_EQ(rows[0].bytes, "41F9 00F0 2110");
    EXPECT_EQ(rows[1].bytes, "20FA FE66");
    EXPECT_EQ(rows[2].bytes, "303C 0001");
    EXPECT_EQ(rows[3].bytes, "2080");
}

// Where only data words or zero words lie before an address, they are still
// the way back: weak candidates rank last but are not refused.
TEST_F(CpuViewTest, TheWalkBackCrossesDataWhenNothingElseEndsThere)
{
    UseBus(0x5000, 0x5010, 0x5000, {0xFFFF, 0xA000, 0xFFFF, 0x0000, 0x0000, 0xF123, 0x4E71, 0x4E75});
    EXPECT_EQ(cx::cpuview::codeShape(Table(), 0, 0x5000).weak, true) << "line-F";
    EXPECT_EQ(cx::cpuview::codeShape(Table(), 0, 0x5002).weak, true) << "line-A";
    EXPECT_EQ(cx::cpuview::codeShape(Table(), 0, 0x5006).length, 4u) << "ori.b #0, D0";
    EXPECT_EQ(cx::cpuview::codeShape(Table(), 0, 0x5006).weak, true) << "a leading 0000";
    EXPECT_EQ(cx::cpuview::codeShape(Table(), 0, 0x500C).weak, false) << "nop";
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x500E, 2), 0x500Au) << "dc.w $f123, then the nop";
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x500C, 4), 0x5002u) << "dc.w, dc.w, ori.b, dc.w";
}

TEST_F(CpuViewTest, TheWalkStopsAtTheStartOfAShortRiscChain)
{
    fakedebug::state().lines[0xF03000] = {"$F03000: 9800 1234 5678  movei #1, r0", 6};
    fakedebug::state().lines[0xF03006] = {"$F03006: E400  nop", 2};
    fakedebug::state().lines[0xF03008] = {"$F03008: E400  nop", 2};
    EXPECT_EQ(cx::cpuview::backStart(Table(), 1, 0xF0300A, 10), 0xF03000u) << "three instructions, then nothing";
    EXPECT_EQ(cx::cpuview::backStart(Table(), 2, 0xF0300A, 2), 0xF03006u);
    EXPECT_EQ(cx::cpuview::prevAddr(Table(), 1, 0xF03006), 0xF03000u) << "the 6-byte movei ends there";
    EXPECT_EQ(cx::cpuview::prevAddr(Table(), 1, 0xF03000), 0xF03000u);
}

TEST_F(CpuViewTest, AWalkDecodesEachAddressOnceAndLooksAtMostTenBytesBack)
{
    UseBus(0x5000, 0x5400); // nothing but nops
    // Forty nops at two bytes each: 0x5100 - 80 = 0x50B0.
    EXPECT_EQ(cx::cpuview::backStart(Table(), 0, 0x5100, 40), 0x5100u - 80);
    std::map<uint32_t, int> decoded;
    uint32_t lowest = 0xFFFFFFFF;
    for (const auto &peek : cpuBusPeeks) {
        // Only 16-byte peeks count as decodes of an address; reads of other sizes do not enter the
        // map.
        if (peek.second == 16)
            ++decoded[peek.first];
        // The lowest address read at all, whatever the size of the read.
        lowest = std::min(lowest, peek.first);
    }
    // Each address is decoded at most once in the walk.
    for (const auto &entry : decoded)
        EXPECT_EQ(entry.second, 1) << std::hex << entry.first;
    // The run weighed at the chain's start reaches four nops further, and
    // candidates lie within ten bytes of that.
    EXPECT_GE(lowest, 0x5100u - 80 - 8 - 10) << "candidates lie within ten bytes of the runs weighed";
    // The chain's 40 addresses, the 4 further nops weighed, and a margin of 5.
    EXPECT_LE(decoded.size(), 40u + 4 + 5);
}

TEST_F(CpuViewTest, StepOverFindsCallsAndTheAddressAfterTheWholeInstruction)
{
    struct Case {
        std::initializer_list<uint16_t> words;
        bool call;
        const char *mnemonic;
        uint32_t next;
    };
    // next is 0x6000 plus the instruction's length: six for jsr with an absolute long address, two
    // for a one-word jsr, bsr or trap.
    const Case cases[] = {
        {{0x4EB9, 0x0080, 0x2100}, true, "jsr", 0x6006},
        {{0x4E90}, true, "jsr", 0x6002},
        {{0x4EA8, 0x0010}, true, "jsr", 0x6004},
        {{0x6100, 0x0010}, true, "bsr", 0x6004},
        {{0x6108}, true, "bsr", 0x6002},
        {{0x4E41}, true, "trap", 0x6002},
        {{0x4E4F}, true, "trap", 0x6002},
        {{0x4E75}, false, "", 0},
        {{0x4ED0}, false, "", 0},
        {{0x6000, 0x0010}, false, "", 0},
        {{0x4E71}, false, "", 0},
    };
    for (const Case &c : cases) {
        PutWords(0x6000, c.words);
        // Asked at the odd 0x6001, each call is expected from the instruction at 0x6000.
        const cx::cpuview::CallSite site = cx::cpuview::stepOverTarget(Table(), 0, 0x6001);
        EXPECT_EQ(site.isCall, c.call) << std::hex << *c.words.begin();
        EXPECT_EQ(site.mnemonic, c.mnemonic) << std::hex << *c.words.begin();
        // next is checked only for calls.
        if (c.call) {
            EXPECT_EQ(site.next, c.next) << std::hex << *c.words.begin();
        }
    }
    PutWords(0x6000, {0x4E90});
    // The same jsr word on target 1 is no call.
    EXPECT_FALSE(cx::cpuview::stepOverTarget(Table(), 1, 0x6000).isCall) << "the GPU has no call";
    EXPECT_FALSE(cx::cpuview::stepOverTarget(Table(), 0, 0x300000).isCall) << "unreadable";
}

TEST_F(CpuViewTest, NamesAndStatusRegisterFlags)
{
    EXPECT_EQ(cx::cpuview::targetName(0), "68000");
    EXPECT_EQ(cx::cpuview::targetName(2), "DSP");
    EXPECT_EQ(cx::cpuview::targetName(3), "?");
    EXPECT_EQ(cx::cpuview::stopReasonName(4), "watchpoint");
    EXPECT_EQ(cx::cpuview::stopReasonName(0), "");
    const char *const regs[] = {"D0", "D7", "A0", "A7", "PC", "SR", "USP", "SSP"};
    const int indices[] = {0, 7, 8, 15, 16, 17, 18, 19};
    // Indices 0 to 7 are D0 to D7, 8 to 15 A0 to A7, then 16 PC, 17 SR, 18 USP and 19 SSP.
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(cx::cpuview::reg68kName(indices[i]), regs[i]);
    // Past 19, or negative, gives "?".
    EXPECT_STREQ(cx::cpuview::reg68kName(20), "?");
    EXPECT_STREQ(cx::cpuview::reg68kName(-1), "?");

    // 0x2700 has none of the five low bits set, so the string is "-".
    EXPECT_EQ(cx::cpuview::srFlagString(0x2700), "-");
    EXPECT_EQ(cx::cpuview::srFlagString(0x001F), "X N Z V C");
    // Of 0xA715 only the low five bits count here: 0x15 is X (0x10), Z (0x4) and C (0x1).
    EXPECT_EQ(cx::cpuview::srFlagString(0xA715), "X Z C");
    // 0xA005 sets T (0x8000), S (0x2000), Z and C; the seven flags come in this order with these
    // masks.
    const std::vector<cx::cpuview::Flag> flags = cx::cpuview::decodeSr(0xA005);
    const char *const names[] = {"T", "S", "X", "N", "Z", "V", "C"};
    const uint32_t masks[] = {0x8000, 0x2000, 0x10, 0x8, 0x4, 0x2, 0x1};
    const bool set[] = {true, true, false, false, true, false, true};
    ASSERT_EQ(flags.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(flags[i].name, names[i]);
        EXPECT_EQ(flags[i].mask, masks[i]);
        EXPECT_EQ(flags[i].set, set[i]) << names[i];
    }
}

TEST_F(CpuViewTest, RiscFlagsControlAndInterruptLists)
{
    EXPECT_EQ(cx::cpuview::intList(0, false), "none");
    // Bit 5 is listed only when the second argument is true: 0x21 gives "0 5" then, and "0"
    // otherwise.
    EXPECT_EQ(cx::cpuview::intList(0x21, true), "0 5");
    EXPECT_EQ(cx::cpuview::intList(0x21, false), "0");
    EXPECT_EQ(cx::cpuview::intList(0x09, false), "0 3");
    EXPECT_EQ(cx::cpuview::intList(0x20, false), "none");

    // Z, N, IMASK, interrupts 1 and 4 enabled, 0 cleared, REGPAGE; 16 and 17.
    const uint32_t flags = 0x1 | 0x4 | 0x8 | (0x12u << 4) | (0x1u << 9) | 0x4000 | 0x30000;
    const cx::cpuview::RiscFlags gpu = cx::cpuview::decodeRiscFlags(flags, false);
    EXPECT_TRUE(gpu.zero);
    EXPECT_FALSE(gpu.carry);
    EXPECT_TRUE(gpu.negative);
    EXPECT_TRUE(gpu.imask);
    EXPECT_TRUE(gpu.regPage);
    EXPECT_FALSE(gpu.dmaEn);
    EXPECT_EQ(gpu.intEnable, 0x12u);
    EXPECT_EQ(gpu.intClear, 0x1u);
    // 0x8002 adds carry and DMAEN, and the DSP reading moves bits 16 and 17 into interrupt 5.
    const cx::cpuview::RiscFlags dsp = cx::cpuview::decodeRiscFlags(flags | 0x8002, true);
    EXPECT_TRUE(dsp.carry);
    EXPECT_TRUE(dsp.dmaEn);
    EXPECT_EQ(dsp.intEnable, 0x32u) << "bit 16 adds interrupt 5";
    EXPECT_EQ(dsp.intClear, 0x21u) << "bit 17 adds interrupt 5";

    // GO, SINGLE_STEP, interrupts 0 and 2 latched, BUSHOG, version 2, bit 16.
    const uint32_t ctrl = 0x1 | 0x8 | (0x5u << 6) | 0x800 | 0x2000 | 0x10000;
    const cx::cpuview::RiscCtrl g = cx::cpuview::decodeRiscCtrl(ctrl, false);
    EXPECT_TRUE(g.go);
    EXPECT_TRUE(g.singleStep);
    EXPECT_FALSE(g.singleGo);
    EXPECT_TRUE(g.busHog);
    EXPECT_EQ(g.intLatch, 0x5u);
    EXPECT_EQ(g.version, 2u);
    // 0x10 is SINGLE_GO here; the DSP reading folds bit 16 into latched interrupt 5: 0x5 | 0x20 =
    // 0x25.
    const cx::cpuview::RiscCtrl d = cx::cpuview::decodeRiscCtrl(ctrl | 0x10, true);
    EXPECT_TRUE(d.singleGo);
    EXPECT_EQ(d.intLatch, 0x25u);
}

TEST_F(CpuViewTest, HexEntryAcceptsItsPrefixesAndRejectsTheRest)
{
    const std::pair<const char *, uint32_t> good[] = {
        {"$F00400", 0xF00400}, {"0x1F", 0x1F},        {"0X1f", 0x1F},     {"#$10", 0x10},
        {"  $802000  ", 0x802000}, {"\t12ab\n", 0x12AB}, {"FFFFFFFF", 0xFFFFFFFF}, {"#7", 7},
    };
    for (const auto &c : good) {
        uint32_t value = 0xDEAD;
        EXPECT_TRUE(cx::cpuview::parseHex(c.first, value, false)) << c.first;
        EXPECT_EQ(value, c.second) << c.first;
    }
    // Refused: empty or blank text, a prefix without digits, nine digits, a non-hex digit, inner
    // blanks, two prefixes, a sign and a point.
    const char *const bad[] = {"", "   ", "$", "0x", "#", "123456789", "12G", "$12 34", "$0x10", "-1", "1.5"};
    for (const char *text : bad) {
        uint32_t value = 0xDEAD;
        EXPECT_FALSE(cx::cpuview::parseHex(text, value, false)) << text;
        EXPECT_EQ(value, 0xDEADu) << "untouched on failure: " << text;
    }
    uint32_t value = 0;
    EXPECT_FALSE(cx::cpuview::parseHex(nullptr, value, false));
    // The third argument cuts the value to 24 bits: 0xFFFFFFFF becomes 0xFFFFFF.
    EXPECT_TRUE(cx::cpuview::parseHex("FFFFFFFF", value, true));
    EXPECT_EQ(value, 0xFFFFFFu);
}

}  // namespace
