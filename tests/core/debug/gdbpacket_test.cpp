// Framing of the GDB remote protocol: checksums, encoding, decoding, run
// lengths and hex fields, one table each.
#include "debug/gdbhex.h"
#include "debug/gdbstub.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes into a zeroed 64-byte buffer, so any capacity passed here must stay at or below 64. The
// result is written through the pointer and the payload string is built only when it is positive,
// so an empty packet (0) and every error code (negative) both give an empty string.
std::string Decoded(const std::string &in, int capacity, int *result)
{
    char out[64] = {};
    *result = GDBDecodePacket((const uint8_t *)in.data(), (int)in.size(), out, capacity);
    // The length comes from the result, not from a terminator, because the decoder is not shown to
    // add a NUL after the payload.
    return *result > 0 ? std::string(out, (size_t)*result) : std::string();
}

}  // namespace

// Each sum is the bytes added and kept to 8 bits. "OK" is 0x4f + 0x4b = 0x9a. Three 0xff bytes are
// 0x2fd, which leaves 0xfd.
TEST(GdbPacketTest, ChecksumIsTheByteSumModulo256)
{
    const struct
    {
        std::string data;
        int sum;
    } cases[] = {{"", 0}, {"OK", 0x9a}, {"g", 0x67}, {std::string(3, '\xff'), 0xfd}, {"qSupported", 0x37}};
    for (const auto &c : cases)
        EXPECT_EQ(GDBChecksum(c.data.data(), (int)c.data.size()), c.sum) << c.data;
    // A negative length is read as no bytes at all, so the sum is that of the empty string.
    EXPECT_EQ(GDBChecksum("abc", -1), 0);
}

TEST(GdbPacketTest, EncodeFramesThePayloadWithALowerCaseChecksum)
{
    char out[16];
    // A frame is the payload plus 4 bytes ("$", "#" and two checksum digits). "OK" therefore needs
    // exactly 6, the empty payload needs 4, and one byte less than that fails with -1.
    EXPECT_EQ(GDBEncodePacket("OK", 2, out, 6), 6);
    EXPECT_EQ(std::string(out, 6), "$OK#9a");
    EXPECT_EQ(GDBEncodePacket("", 0, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "$#00");
    EXPECT_EQ(GDBEncodePacket("OK", 2, out, 5), -1) << "one byte short";
    EXPECT_EQ(GDBEncodePacket("", 0, out, 3), -1);
}

// The result codes are the payload length on success, 0 for the empty packet, -1 for any framing
// fault, -2 for a wrong checksum and -3 when the payload exceeds the capacity. The payload is
// checked only against the capacity given, so the 64-byte buffer in Decoded is never reached by
// these cases.
TEST(GdbPacketTest, DecodeResults)
{
    const struct
    {
        const char *in;
        int capacity;
        int result;
        const char *payload;
    } cases[] = {
        {"$OK#9a", 16, 2, "OK"},
        {"$OK#9A", 16, 2, "OK"},       // upper-case checksum
        {"$#00", 16, 0, ""},           // the empty packet
        {"$OK#9b", 16, -2, ""},        // checksum mismatch
        {"$OK#9", 16, -1, ""},         // incomplete checksum
        {"$OK9a", 16, -1, ""},         // no "#"
        {"OK#9a", 16, -1, ""},         // no "$"
        {"$OK#zz", 16, -1, ""},        // checksum not hex
        {"$#0", 16, -1, ""},           // shorter than 4 bytes
        {"$OK#9a", 1, -3, ""},         // payload above the capacity
        {"$g#67+$m0,1#2a", 16, 1, "g"}, // the first "#" ends the payload
    };
    for (const auto &c : cases) {
        int result;
        const std::string payload = Decoded(c.in, c.capacity, &result);
        EXPECT_EQ(result, c.result) << c.in;
        EXPECT_EQ(payload, c.payload) << c.in;
    }
}

// A count byte stands for itself minus 29 further copies of the byte before it. ' ' (32) gives 3
// more, so "0*" followed by ' ' yields "0000". '#' (35) gives 6 more, which makes 7 in all: that
// fits a capacity of 7 but not 4. A count below 29, a leading "*" or a missing count gives -1.
TEST(GdbPacketTest, RunLengthExpansion)
{
    const struct
    {
        std::string in;
        int capacity;
        int result;
        const char *out;
    } cases[] = {
        {"0* ", 16, 4, "0000"},            // ' ' is 32: three more
        {std::string("a*\x1d") + "b", 16, 2, "ab"},  // count byte 29: no repeat
        {std::string("a*\x1c"), 16, -1, ""},         // count byte 28
        {"*a", 16, -1, ""},                // "*" first
        {"a*", 16, -1, ""},                // count missing
        {"x*#", 4, -1, ""},                // '#' is 35: six more, above the capacity
        {"x*#", 7, 7, "xxxxxxx"},
        {"abc", 2, -1, ""},
    };
    for (const auto &c : cases) {
        // Every capacity in the table is at most 16, the size of this buffer. The buffer is zeroed
        // so a short result compares cleanly.
        char out[16] = {};
        const int n = GDBExpandRLE((const uint8_t *)c.in.data(), (int)c.in.size(), out, c.capacity);
        EXPECT_EQ(n, c.result) << c.in;
        if (n >= 0) {
            EXPECT_EQ(std::string(out, (size_t)n), c.out) << c.in;
        }
    }
}

// One to eight hex digits are accepted in either case, and the result is the number of digits
// read. Zero digits, nine digits or a non-hex character give -1, and the value is compared only
// when the parse succeeded.
TEST(GdbPacketTest, HexFieldsOfOneToEightDigits)
{
    const struct
    {
        const char *text;
        uint32_t digits;
        int result;
        uint32_t value;
    } cases[] = {
        {"f", 1, 1, 0xf},         {"12345678", 8, 8, 0x12345678}, {"DeadBeef", 8, 8, 0xdeadbeef},
        {"123456789", 9, -1, 0},  {"", 0, -1, 0},                 {"1g", 2, -1, 0},
        {"00ff", 4, 4, 0xff},
    };
    for (const auto &c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(GDBParseHexU32(c.text, c.digits, &v), c.result) << c.text;
        if (c.result > 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The last pc line and the two closing tags together are 73 characters (50 + 13 + 10), so the
// rfind position proves they end the 1042-character document.
TEST(GdbPacketTest, TargetDescriptionsHaveTheirLengths)
{
    int length = 0;
    const std::string m68k = GDBTarget68KXML(&length);
    EXPECT_EQ(length, 1042);
    EXPECT_EQ((int)m68k.size(), length);
    EXPECT_NE(m68k.find("  <architecture>m68k</architecture>\n"), std::string::npos);
    EXPECT_NE(m68k.find("    <reg name=\"fp\" bitsize=\"32\" type=\"data_ptr\"/>\n"), std::string::npos);
    EXPECT_EQ(m68k.rfind("    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n  </feature>\n</target>\n"),
              m68k.size() - 73);
    // The two returned pointers are compared, so a second call, even with a null length pointer,
    // must hand back the same document that was built the first time.
    EXPECT_EQ(GDBTarget68KXML(nullptr), GDBTarget68KXML(&length)) << "built once";

    // The GPU and DSP descriptions have the same length and header. Only the feature names checked
    // below tell them apart.
    for (auto xml : {GDBGpuTargetXML, GDBDspTargetXML}) {
        const std::string doc = xml(nullptr, &length);
        EXPECT_EQ(length, 1795);
        EXPECT_EQ(doc.find("<?xml version=\"1.0\"?>\n<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n<target>\n"), 0u);
        EXPECT_NE(doc.find("    <reg name=\"r31\" bitsize=\"32\" type=\"uint32\"/>\n    <reg name=\"pc\""),
                  std::string::npos);
    }
    EXPECT_NE(std::string(GDBGpuTargetXML(nullptr, &length)).find("org.atari.jaguar.gpu"), std::string::npos);
    EXPECT_NE(std::string(GDBDspTargetXML(nullptr, &length)).find("org.atari.jaguar.dsp"), std::string::npos);
}
