// Names, register decoders, the hex entry and the text clean-up of the CPU
// view: pure functions.
#include "debug/cpu_view.h"

#include "host/text_util.h"

#include <cctype>

namespace cx::cpuview {

namespace {

bool isSpace(char c)
{
    // The cast keeps negative char values within the range std::isspace accepts.
    return std::isspace((unsigned char)c) != 0;
}

bool isHex(char c)
{
    return text::hexDigit(c) >= 0;
}

// Bits `shift`..`shift`+4 as interrupts 0-4; for the DSP `dspBit` adds 5.
uint32_t interruptSet(uint32_t value, int shift, bool isDsp, int dspBit)
{
    // Example: value 0x10030, shift 4, a DSP and dspBit 16 give bits 4 to 8 as 0x03, and bit 16
    // adds 0x20, so 0x23.
    uint32_t set = (value >> shift) & 0x1F;
    if (isDsp && (value >> dspBit & 1))
        set |= 0x20;
    return set;
}

}  // namespace

std::string targetName(int32_t target)
{
    return dbgTargetName(target);
}

std::string stopReasonName(int32_t reason)
{
    return dbgReasonName(reason);
}

const char *reg68kName(int32_t index)
{
    static const char *const names[20] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "A0",  "A1",
                                          "A2", "A3", "A4", "A5", "A6", "A7", "PC", "SR", "USP", "SSP"};
    // Indexes 0 to 19 follow D0-D7, A0-A7, PC, SR, USP, SSP; any other index gives "?".
    return index >= 0 && index < 20 ? names[index] : "?";
}

std::vector<Flag> decodeSr(uint32_t sr)
{
    // Returns the seven flags in the fixed order T, S, X, N, Z, V, C, each marked from its mask.
    static const Flag bits[] = {{"T", false, 0x8000}, {"S", false, 0x2000}, {"X", false, 0x10}, {"N", false, 0x8},
                                {"Z", false, 0x4},    {"V", false, 0x2},    {"C", false, 0x1}};
    std::vector<Flag> flags;
    for (Flag flag : bits) {
        flag.set = (sr & flag.mask) != 0;
        flags.push_back(flag);
    }
    return flags;
}

std::string srFlagString(uint32_t sr)
{
    std::string text;
    for (const Flag &flag : decodeSr(sr)) {
        // Only the condition codes (masks within the low five bits) are listed, so T and S are
        // skipped; e.g. sr 0x2715 gives "X Z C", and none set gives "-".
        if (!flag.set || (flag.mask & 0x1F) == 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += flag.name;
    }
    return text.empty() ? "-" : text;
}

RiscFlags decodeRiscFlags(uint32_t flags, bool isDsp)
{
    // Bit layout: Z 0, C 1, N 2, IMASK 3, interrupt enables 4 to 8, interrupt clears 9 to 13,
    // register page 14, DMA enable 15; the DSP's sixth interrupt adds bit 16 to the enables and
    // bit 17 to the clears.
    RiscFlags out;
    out.zero = flags & 1;
    out.carry = flags >> 1 & 1;
    out.negative = flags >> 2 & 1;
    out.imask = flags >> 3 & 1;
    out.intEnable = interruptSet(flags, 4, isDsp, 16);
    out.intClear = interruptSet(flags, 9, isDsp, 17);
    out.regPage = flags >> 14 & 1;
    out.dmaEn = flags >> 15 & 1;
    return out;
}

RiscCtrl decodeRiscCtrl(uint32_t ctrl, bool isDsp)
{
    // Bit layout: go 0, single step 3, single go 4, interrupt latches 6 to 10 (bit 16 for the
    // DSP's sixth), bus hog 11, version 12 to 15.
    RiscCtrl out;
    out.go = ctrl & 1;
    out.singleStep = ctrl >> 3 & 1;
    out.singleGo = ctrl >> 4 & 1;
    out.intLatch = interruptSet(ctrl, 6, isDsp, 16);
    out.busHog = ctrl >> 11 & 1;
    out.version = ctrl >> 12 & 0xF;
    return out;
}

std::string intList(uint32_t bits, bool isDsp)
{
    std::string text;
    // Interrupts 0 to 4, or 0 to 5 for the DSP, are listed as digits and higher bits are ignored;
    // e.g. 0x23 on the DSP gives "0 1 5", and none set gives "none".
    const int last = isDsp ? 5 : 4;
    for (int n = 0; n <= last; ++n) {
        if (!(bits >> n & 1))
            continue;
        if (!text.empty())
            text += ' ';
        text += (char)('0' + n);
    }
    return text.empty() ? "none" : text;
}

bool parseHex(const char *text, uint32_t &out, bool mask24)
{
    // Accepts surrounding spaces, an optional '#', then an optional "$" or "0x" prefix, and one to
    // eight hex digits; e.g. "#$FF8000" yields 0xFF8000, while "$" alone or "12 x" fails.
    if (!text)
        return false;
    const char *p = text;
    while (isSpace(*p))
        ++p;
    if (*p == '#')
        ++p;
    if (*p == '$')
        ++p;
    else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    uint32_t value = 0;
    int digits = 0;
    for (; isHex(*p); ++p) {
        // Nine or more digits fail rather than shifting high digits out of the 32-bit value.
        if (++digits > 8)
            return false;
        value = value << 4 | (uint32_t)text::hexDigit(*p);
    }
    if (digits == 0)
        return false;
    while (isSpace(*p))
        ++p;
    if (*p != '\0')
        return false;
    // out is written only on success; with mask24, "$12345678" gives 0x345678.
    out = mask24 ? value & 0xFFFFFF : value;
    return true;
}

std::string stripRiscPrefix(const std::string &text, int32_t len)
{
    // "$" and one to eight hex digits, then the colon.
    size_t colon = 1;
    // The colon must follow one to eight hex digits after the "$"; colon stays 1 when there are
    // none.
    while (colon < text.size() && colon <= 8 && isHex(text[colon]))
        ++colon;
    // Text not of that shape comes back unchanged.
    if (text.empty() || text[0] != '$' || colon < 2 || colon >= text.size() || text[colon] != ':')
        return text;
    // At most len/2 code words are removed, so a mnemonic that reads as four hex digits, such as
    // addc, is not taken for a code word.
    const int32_t words = len / 2;
    if (words <= 0)
        return text;
    size_t at = colon + 1;
    size_t end = 0; // just after the last code word taken
    for (int32_t taken = 0; taken < words; ++taken) {
        size_t group = at;
        while (group < text.size() && text[group] == ' ')
            ++group;
        if (group + 4 > text.size())
            break;
        bool hex = true;
        for (size_t i = group; i < group + 4; ++i)
            hex = hex && isHex(text[i]);
        // A group counts only as exactly four hex digits followed by a space or the end of the
        // text.
        if (!hex || (group + 4 < text.size() && text[group + 4] != ' '))
            break;
        at = end = group + 4;
    }
    if (end == 0)
        return text;
    while (end < text.size() && text[end] == ' ')
        ++end;
    // Spaces after the last word are dropped too; e.g. "$F03000: 9801 0000 movei" with len 4 gives
    // "movei".
    return text.substr(end);
}

std::string tidyRiscSpacing(const std::string &text)
{
    // Pads the mnemonic to eight columns, e.g. "move r1,r2" becomes "move    r1,r2"; one of eight
    // or more characters gets one space, a line without spaces is unchanged, and trailing spaces
    // alone leave just the mnemonic.
    const size_t space = text.find(' ');
    if (space == std::string::npos)
        return text;
    const size_t operands = text.find_first_not_of(' ', space);
    std::string mnemonic = text.substr(0, space);
    if (operands == std::string::npos)
        return mnemonic;
    if (mnemonic.size() < 8)
        mnemonic.resize(8, ' ');
    else
        mnemonic += ' ';
    return mnemonic + text.substr(operands);
}

}  // namespace cx::cpuview
