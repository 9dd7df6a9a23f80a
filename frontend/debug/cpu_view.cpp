// Code listings of the three processors from the core's table.
#include "debug/cpu_view.h"

#include "debug/cx_m68kdasm.h"
#include "debug/debug_table.h"

#include <algorithm>
#include <cstring>

namespace cx::cpuview {

namespace {

// The end of the 24-bit bus; reads are clamped so they never run past it.
constexpr uint32_t kBusEnd = 0x1000000;
// Read limits in bytes for one 68000 and one GPU/DSP instruction.
constexpr uint32_t kMaxM68kRead = 16;
constexpr uint32_t kMaxRiscRead = 6;

// Reads up to `want` bytes at addr, fewer (by words) when the end of them
// cannot be read; the count read, 0 when nothing could be.
uint32_t readCode(const cx_debug_iface *iface, uint32_t addr, uint8_t *out, uint32_t want)
{
    const auto peek = debugTableSlot(iface, &cx_debug_iface::peek);
    if (!peek)
        return 0;
    // Tries the whole length, then shorter by a word each time, so code near unreadable memory
    // still decodes from what can be read; e.g. 16, 14, ..., 2.
    for (uint32_t n = want; n >= 2; n -= 2)
        if (peek(addr, out, n) == (int)n)
            return n;
    return 0;
}

Line disasmM68k(const cx_debug_iface *iface, Line line)
{
    uint8_t buffer[kMaxM68kRead] = {};
    // Near the top of the bus the read shrinks; at 0xFFFFF8 only 8 bytes are asked for.
    const uint32_t n = readCode(iface, line.addr, buffer, std::min(kMaxM68kRead, kBusEnd - line.addr));
    if (n == 0)
        return line;
    char text[kDebugDisasmText] = {};
    const int length = cx_m68k_disasm(buffer, line.addr, text, kDebugDisasmText, n);
    // The length is capped at the bytes actually read, so the byte dump never claims more than was
    // read.
    line.len = std::min(length, (int)n);
    line.text = text;
    line.bytes = codeBytes(buffer, (uint32_t)line.len);
    line.ok = true;
    return line;
}

Line disasmRisc(const cx_debug_iface *iface, int32_t target, Line line)
{
    const auto disasm = debugTableSlot(iface, &cx_debug_iface::disasm_risc);
    if (!disasm)
        return line;
    char text[kDebugDisasmText] = {};
    uint32_t length = 2;
    if (disasm(target, line.addr, text, kDebugDisasmText, &length) == 0)
        return line;
    text[kDebugDisasmText - 1] = '\0';
    // Lengths outside 2–6 bytes are treated as 2, so the walk always advances by whole words.
    if (length < 2 || length > kMaxRiscRead)
        length = 2;
    line.len = (int32_t)length;
    line.text = tidyRiscSpacing(stripRiscPrefix(text, line.len));
    uint8_t buffer[kMaxRiscRead] = {};
    const uint32_t n = readCode(iface, line.addr, buffer, std::min(kMaxRiscRead, kBusEnd - line.addr));
    line.bytes = codeBytes(buffer, std::min(length, n));
    line.ok = true;
    return line;
}

}  // namespace

Line disasmOne(const cx_debug_iface *iface, int32_t target, uint32_t addr)
{
    Line line;
    // Instruction addresses are made even and limited to 24 bits before any decoding.
    line.addr = addr & 0xFFFFFE;
    if (!iface)
        return line;
    if (target == 0)
        return disasmM68k(iface, line);
    if (target == 1 || target == 2)
        return disasmRisc(iface, target, line);
    return line;
}

CodeShape codeShape(const cx_debug_iface *iface, int32_t target, uint32_t addr)
{
    CodeShape shape;
    if (target != 0) {
        const Line line = disasmOne(iface, target, addr);
        shape.length = line.ok ? (uint32_t)line.len : 0;
        return shape;
    }
    // The 68000's text and bytes are not kept: this runs a few times per
    // step of every walk.
    addr &= 0xFFFFFE;
    uint8_t buffer[kMaxM68kRead] = {};
    const uint32_t n = iface ? readCode(iface, addr, buffer, std::min(kMaxM68kRead, kBusEnd - addr)) : 0;
    if (n == 0)
        return shape;
    char text[kDebugDisasmText] = {};
    shape.length = (uint32_t)std::min(cx_m68k_disasm(buffer, addr, text, kDebugDisasmText, n), (int)n);
    // Weak evidence: the first word is 0000, or the decoder gave only a dc.w data word.
    shape.weak = (buffer[0] == 0 && buffer[1] == 0) || strncmp(text, "dc.w", 4) == 0;
    return shape;
}

uint32_t nextAddr(const cx_debug_iface *iface, int32_t target, uint32_t addr)
{
    const Line line = disasmOne(iface, target, addr);
    // Wraps at the bus end: an instruction of 2 bytes at 0xFFFFFE is followed by address 0.
    return (line.addr + (uint32_t)line.len) & 0xFFFFFF;
}

std::vector<Line> disasmForward(const cx_debug_iface *iface, int32_t target, uint32_t addr, int32_t count)
{
    std::vector<Line> lines;
    if (count <= 0)
        return lines;
    lines.reserve((size_t)count);
    addr &= 0xFFFFFE;
    for (int32_t i = 0; i < count; ++i) {
        lines.push_back(disasmOne(iface, target, addr));
        // An undecoded line keeps length 2, so the walk still moves forward.
        addr = (addr + (uint32_t)lines.back().len) & 0xFFFFFF;
    }
    return lines;
}

std::vector<DisasmLine> disasmRows(const cx_debug_iface *iface, uint32_t target, uint32_t addr, uint32_t rows)
{
    std::vector<DisasmLine> out;
    out.reserve(rows);
    // The row count is capped to the int32 range, and targets above 3 are folded to 3, which
    // disasmOne answers with undecoded lines.
    const int32_t count = (int32_t)std::min<uint32_t>(rows, 0x7FFFFFFF);
    for (Line &line : disasmForward(iface, (int32_t)std::min<uint32_t>(target, 3), addr, count)) {
        DisasmLine row;
        row.addr = line.addr;
        // Undecoded rows are reported with length 0.
        row.len = line.ok ? (uint32_t)line.len : 0;
        row.text = std::move(line.text);
        row.bytes = std::move(line.bytes);
        out.push_back(std::move(row));
    }
    return out;
}

CallSite stepOverTarget(const cx_debug_iface *iface, int32_t target, uint32_t pc)
{
    CallSite site;
    const auto peek = debugTableSlot(iface, &cx_debug_iface::peek);
    // Only the 68000 has calls to step over; other targets get isCall false.
    if (target != 0 || !peek)
        return site;
    uint8_t bytes[2] = {};
    if (peek(pc & 0xFFFFFE, bytes, 2) != 2)
        return site;
    const uint32_t word = (uint32_t)bytes[0] << 8 | bytes[1];
    // Opcode patterns for JSR (any effective address), BSR (any displacement) and TRAP #0–15.
    if ((word & 0xFFC0) == 0x4E80)
        site.mnemonic = "jsr";
    else if ((word & 0xFF00) == 0x6100)
        site.mnemonic = "bsr";
    else if ((word & 0xFFF0) == 0x4E40)
        site.mnemonic = "trap";
    else
        return site;
    site.isCall = true;
    // The return point is the address after the whole call instruction, including its extension
    // words.
    site.next = nextAddr(iface, 0, pc);
    return site;
}

}  // namespace cx::cpuview
