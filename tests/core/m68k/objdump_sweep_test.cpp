// Sweep of all 65,536 opcode words against an independent decoder: the
// words our table gives a handler must be the words Debian's
// m68k-linux-gnu-objdump decodes as valid 68000 instructions, apart from the
// expected differences listed below. Only "valid or not" is read from
// objdump's output, so a new spelling of a mnemonic changes nothing.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/core/m68k/handler_fixture.h"
#include "tests/support/m68k_objdump.h"

using namespace m68ktest;

namespace {

// Each opcode sits at a 16-byte stride: the word, four zero words (a
// harmless value for every kind of extension word of the 68000, which has
// at most four), then three NOPs. The zero words left over after the
// instruction decode as ORI.B #0,D0 (possibly eating one NOP), so decoding
// is back in step at the next stride.
constexpr uint32_t kStride = 16;

enum class Side { OursOnly, ObjdumpOnly };

struct ExpectedDifference {
    const char *pattern;  // 16 bits from bit 15: 0, 1, or . for any
    Side side;
    const char *why;
};

// Words on which we and objdump disagree on purpose.
const ExpectedDifference kExpected[] = {
    // ---- 68000 handlers for encodings the 68000 manual does not define, run
    // ---- on purpose (later-processor forms the templates place at level 0).
    { "0100 1010 ..00 1...", Side::OursOnly, "TST.W/TST.L An (68020 form)" },
    { "0100 1010 ..11 1010", Side::OursOnly, "TST (d16,PC) (68020 form)" },
    { "0100 1010 ..11 1011", Side::OursOnly, "TST (d8,PC,Xn) (68020 form)" },
    { "0100 1010 ..11 1100", Side::OursOnly, "TST #imm (68020 form)" },
    { "0100 1110 0111 0100", Side::OursOnly, "RTD (68010)" },
    { "0001 .... ..00 1...", Side::OursOnly, "MOVE.B An,<ea>: moves the low byte of An" },
    { "0000 1100 ..11 1010", Side::OursOnly, "CMPI #imm,(d16,PC) (68020 form)" },
    { "0000 1100 ..11 1011", Side::OursOnly, "CMPI #imm,(d8,PC,Xn) (68020 form)" },
    { "0000 1000 0011 1100", Side::OursOnly, "BTST #n,#imm" },
    { "0000 1000 ..11 1010", Side::OursOnly, "BCHG/BCLR/BSET #n,(d16,PC): writes the computed address" },
    { "0000 1000 ..11 1011", Side::OursOnly, "BCHG/BCLR/BSET #n,(d8,PC,Xn)" },
    { "0000 ...1 ..11 1010", Side::OursOnly, "BCHG/BCLR/BSET Dn,(d16,PC)" },
    { "0000 ...1 ..11 1011", Side::OursOnly, "BCHG/BCLR/BSET Dn,(d8,PC,Xn)" },
    // ---- valid for objdump, not a 68000 instruction group here.
    { "0100 1010 1111 1100", Side::ObjdumpOnly, "ILLEGAL: the template defines nothing; IllegalOpcode raises vector 4" },
    // ---- objdump accepts more than the 68000 executes.
    { "0100 1010 1111 1101", Side::ObjdumpOnly, "$4AFD: objdump's SWBEG switch-table marker, not an instruction" },
    { "0101 ...1 0000 1...", Side::ObjdumpOnly, "SUBQ.B #q,An: byte size with An is not a 68000 form" },
    { "1111 .... .... ....", Side::ObjdumpOnly, "line F: 68851/68881 coprocessor forms trap to vector 11 here" },
};

TEST(ObjdumpSweep, HandlerSetMatchesAnIndependentDecoder)
{
    const std::string objdump = FindM68kObjdump();
    if (objdump.empty())
        GTEST_SKIP() << "m68k-linux-gnu-objdump not installed (Debian package binutils-m68k-linux-gnu); sweep skipped";
    ensureRealTable();

    char path[] = "/tmp/corvane_m68k_sweep_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> image(65536 * kStride);
    for (uint32_t op = 0; op < 65536; op++) {
        uint8_t *w = &image[op * kStride];
        w[0] = uint8_t(op >> 8);
        w[1] = uint8_t(op);
        for (int i = 10; i < 16; i += 2) {
            w[i] = 0x4E;
            w[i + 1] = 0x71;
        }
    }
    ASSERT_EQ(write(fd, image.data(), image.size()), ssize_t(image.size()));
    close(fd);

    const std::string cmd = objdump + " -b binary -m m68k:68000 -EB -z -D " + path + " 2>/dev/null";
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<int8_t> valid(65536, -1);
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        // "  <hex address>:\t<hex words>\t<instruction>"
        char *end;
        const unsigned long address = strtoul(line, &end, 16);
        if (end == line || *end != ':' || address % kStride || address / kStride >= 65536)
            continue;
        const char *text = strchr(end + 2, '\t');
        if (!text)
            continue;
        text++;
        valid[address / kStride] = !(text[0] == '.' || strncmp(text, "(bad)", 5) == 0);
    }
    const int status = pclose(pipe);
    unlink(path);
    ASSERT_EQ(status, 0) << cmd;

    std::vector<int> ruleHits(std::size(kExpected), 0);
    int unexpected = 0, notDecoded = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        if (valid[op] < 0) {
            if (notDecoded++ < 10)
                ADD_FAILURE() << std::hex << "objdump output has no line for $" << op;
            continue;
        }
        const bool ours = cpuFunctionTable[op] != IllegalOpcode;
        if (ours == bool(valid[op]))
            continue;
        const Side side = ours ? Side::OursOnly : Side::ObjdumpOnly;
        bool explained = false;
        for (size_t r = 0; r < std::size(kExpected); r++)
            if (kExpected[r].side == side && OpcodePatternMatches(kExpected[r].pattern, op)) {
                ruleHits[r]++;
                explained = true;
                break;
            }
        if (!explained && unexpected++ < 40)
            ADD_FAILURE() << std::hex << "$" << op << (ours ? ": we run it, objdump rejects it"
                                                             : ": objdump decodes it, we raise an illegal instruction");
    }
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(notDecoded, 0);
    for (size_t r = 0; r < std::size(kExpected); r++)
        printf("  %5d  %s\n", ruleHits[r], kExpected[r].why);
}

} // namespace
