// The deliberate differences between objdump's 68000 text and ours, one rule
// per entry of kRules below, applied in order to objdump's mnemonic and
// operands. A binutils release that spells something anew gets a rule here;
// the comparison itself (equal lengths, equal texts) is never loosened.
#include "tests/core/debug/objdump_rules.h"

#include "tests/support/content_helpers.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <utility>

namespace dasm_test {

using content_test::Format;

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool objdumpListing(const std::string &objdump, const std::string &binary, uint32_t base,
                    std::vector<ObjdumpInsn> *out, std::string *error, uint32_t start, uint32_t stop)
{
    // Without -z objdump skips runs of zero bytes.
    std::string options = Format(" -D -b binary -m m68k:68000 -EB -z --adjust-vma=0x%x", base);
    if (stop > start)
        options += Format(" --start-address=0x%x --stop-address=0x%x", start, stop);
    const std::string cmd = objdump + options + " '" + binary + "' 2>&1";
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        *error = "cannot run " + cmd;
        return false;
    }
    out->clear();
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        // "  <hex address>:\t<hex bytes>\t<text>"; a continuation line has
        // more bytes and no text.
        char *end;
        const unsigned long address = strtoul(line, &end, 16);
        if (end == line || *end != ':' || end[1] != '\t')
            continue;
        const char *p = end + 2;
        std::vector<uint8_t> bytes;
        while (*p && *p != '\t' && *p != '\n') {
            if (*p == ' ') {
                p++;
                continue;
            }
            const int hi = hexValue(p[0]);
            const int lo = hexValue(p[1]);
            if (hi < 0 || lo < 0)
                break;
            bytes.push_back(uint8_t(hi * 16 + lo));
            p += 2;
        }
        std::string text;
        if (*p == '\t') {
            text = p + 1;
            while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                text.pop_back();
        }
        if (text.empty() && !out->empty()) {
            out->back().bytes.insert(out->back().bytes.end(), bytes.begin(), bytes.end());
            continue;
        }
        out->push_back({ uint32_t(address), std::move(bytes), std::move(text) });
    }
    const int status = pclose(pipe);
    if (status != 0 || out->empty()) {
        *error = "objdump failed (status " + std::to_string(status) + "): " + cmd;
        return false;
    }
    return true;
}

namespace {

// objdump's instruction while the rules turn it into ours.
struct Insn
{
    const ObjdumpInsn *source;
    std::string mnemonic;
    char size = 0;  // 'b', 'w' or 'l' from objdump's mnemonic, 0 when it has none
    bool sized = false;  // whether our mnemonic carries the size
    std::vector<std::string> operands;
    std::string comment;  // our "; ($target)" after a (d16,PC) operand
    std::string whole;    // set when a rule gives the whole line

    uint32_t word(size_t offset) const
    {
        const std::vector<uint8_t> &b = source->bytes;
        return offset + 1 < b.size() ? uint32_t(b[offset] << 8 | b[offset + 1]) : 0;
    }
    bool has(const char *operand) const
    {
        for (const std::string &o : operands)
            if (o == operand)
                return true;
        return false;
    }
};

std::string signedHex(int64_t v)
{
    return v < 0 ? Format("-$%llx", (unsigned long long)-v) : Format("$%llx", (unsigned long long)v);
}

int64_t atSize(uint64_t value, char size)
{
    return size == 'b' ? int8_t(value) : size == 'w' ? int16_t(value) : int32_t(value);
}

uint64_t sizeMask(char size)
{
    return size == 'b' ? 0xFF : size == 'w' ? 0xFFFF : 0xFFFFFFFF;
}

bool isBranch(const std::string &m)
{
    static const std::set<std::string> names = { "bra", "bsr", "bhi", "bls", "bcc", "bcs", "bne", "beq", "bvc",
                                                 "bvs", "bpl", "bmi", "bge", "blt", "bgt", "ble" };
    return names.count(m) != 0;
}

bool isDbcc(const std::string &m)
{
    return m.size() >= 3 && m.compare(0, 2, "db") == 0;
}

// objdump's register name in ours: %d0 D0, %a0 A0, %fp A6, %sp A7.
std::string registerName(const std::string &r)
{
    if (r == "%fp")
        return "A6";
    if (r == "%sp")
        return "A7";
    if (r == "%sr")
        return "SR";
    if (r == "%ccr")
        return "CCR";
    if (r == "%usp")
        return "USP";
    if (r == "%pc")
        return "PC";
    if (r.size() == 3 && r[0] == '%' && (r[1] == 'd' || r[1] == 'a') && r[2] >= '0' && r[2] <= '7')
        return std::string(1, char(toupper(r[1]))) + r[2];
    return "";
}

// "%d1:w:2" → "D1.w*2"
std::string indexName(const std::string &x)
{
    const size_t colon = x.find(':');
    std::string out = registerName(x.substr(0, colon)) + "." + x.substr(colon + 1, 1);
    if (x.size() > colon + 2 && x[colon + 2] == ':')
        out += "*" + x.substr(colon + 3);
    return out;
}

// A register number 0-15 (D0-D7, A0-A7) of a MOVEM list, or -1.
int listRegister(const std::string &r)
{
    const std::string ours = registerName(r);
    if (ours.size() != 2 || (ours[0] != 'D' && ours[0] != 'A'))
        return -1;
    return (ours[0] == 'A' ? 8 : 0) + (ours[1] - '0');
}

// ---------------------------------------------------------------------------
// The rules

// Undefined words: objdump's "illegal" and ".short 0x…" are our three dc.w
// lines; 60FF and the 6xFF words, a 32-bit branch of later processors, are
// ILLEGAL for us while objdump reads a short branch of the same length.
void undefinedWords(Insn &in)
{
    const uint32_t op = in.word(0);
    const bool shortBranchFF = isBranch(in.mnemonic.substr(0, 3)) && in.mnemonic.size() == 4 && in.mnemonic[3] == 's' &&
                               in.source->bytes.size() == 2 && (op & 0xF0FF) == 0x60FF;
    if (in.mnemonic != "illegal" && in.mnemonic != ".short" && !shortBranchFF)
        return;
    if ((op & 0xF000) == 0xA000)
        in.whole = Format("dc.w    $%04x; opcode 1010", op);
    else if ((op & 0xF000) == 0xF000)
        in.whole = Format("dc.w    $%04x; opcode 1111", op);
    else
        in.whole = Format("dc.w $%04x; ILLEGAL", op);
}

// The 68851 branches, which we decode in every class: PBcc's target in plain
// hex without "$" ("pbbs 12", objdump "pbbs 0x12"); PDBcc prints as
// "pb<cc> <target>" without its data register, the target counted from the
// condition word after the opcode, 2 bytes before the displacement word that
// objdump counts from ("pbbc 0" for objdump "pdbbc %d0,0x2").
void mmuBranches(Insn &in)
{
    const std::string &m = in.mnemonic;
    const bool pdbcc = m.compare(0, 3, "pdb") == 0;
    const bool pbcc = m.size() == 4 && m.compare(0, 2, "pb") == 0;
    if ((!pdbcc && !pbcc) || in.operands.empty() || in.operands.back().compare(0, 2, "0x") != 0)
        return;
    const uint32_t target = uint32_t(strtoull(in.operands.back().c_str(), nullptr, 16));
    in.whole = Format("pb%s %x", m.c_str() + (pdbcc ? 3 : 2), pdbcc ? target - 2 : target);
}

// The size after a dot ("move.w", objdump "movew"); branches carry no size
// ("bra", objdump "bras", "braw"); nor do "link" (objdump "linkw") and the
// moves and immediates to or from SR, CCR and USP.
void sizeSuffix(Insn &in)
{
    static const std::set<std::string> sized = {
        "add",  "adda", "addi", "addq", "addx", "and",  "andi",  "asl",   "asr",   "chk",  "clr",  "cmp",  "cmpa",
        "cmpi", "cmpm", "divs", "divu", "eor",  "eori", "ext",   "lsl",   "lsr",   "move", "movea", "movem", "movep",
        "muls", "mulu", "neg",  "negx", "not",  "or",   "ori",   "rol",   "ror",   "roxl", "roxr", "sub",  "suba",
        "subi", "subq", "subx", "tst",
    };
    std::string &m = in.mnemonic;
    if (m.size() < 2)
        return;
    const std::string base = m.substr(0, m.size() - 1);
    const char last = m.back();
    if ((last == 's' || last == 'w' || last == 'l') && isBranch(base)) {
        m = base;
    } else if ((last == 'b' || last == 'w' || last == 'l') && (sized.count(base) || base == "link")) {
        m = base;
        in.size = last;
        in.sized = base != "link" && !in.has("%sr") && !in.has("%ccr") && !in.has("%usp");
    }
}

// DBF is "dbra".
void dbraForDbf(Insn &in)
{
    if (in.mnemonic == "dbf")
        in.mnemonic = "dbra";
}

// MOVEM lists: ranges never run from D7 into A0 (objdump "%d0-%fp" for
// D0-D7/A0-A6, "%d7-%a0"), and the empty list prints as nothing (objdump "#0").
void movemList(Insn &in)
{
    if (in.mnemonic != "movem" || in.operands.size() != 2)
        return;
    // Bit 10 of the opcode: memory to registers, the list second.
    std::string &list = in.operands[(in.word(0) & 0x400) ? 1 : 0];
    uint32_t mask = 0;
    if (list != "#0") {
        size_t start = 0;
        while (start <= list.size()) {
            size_t slash = list.find('/', start);
            if (slash == std::string::npos)
                slash = list.size();
            const std::string item = list.substr(start, slash - start);
            const size_t dash = item.find('-');
            const int first = listRegister(item.substr(0, dash));
            const int last = dash == std::string::npos ? first : listRegister(item.substr(dash + 1));
            if (first < 0 || last < first)
                return;  // not a list objdump writes: leave it to fail the comparison
            for (int r = first; r <= last; r++)
                mask |= 1u << r;
            start = slash + 1;
        }
    }
    std::string ours;
    for (int group = 0; group < 2; group++) {
        const char letter = group ? 'A' : 'D';
        for (int i = 0; i < 8; i++) {
            if (!(mask & (1u << (group * 8 + i))))
                continue;
            int last = i;
            while (last < 7 && (mask & (1u << (group * 8 + last + 1))))
                last++;
            ours += Format("%s%c%d", ours.empty() ? "" : "/", letter, i);
            if (last > i)
                ours += Format("-%c%d", letter, last);
            i = last;
        }
    }
    list = ours;
}

// Immediates in "$" hex (objdump decimal): unsigned at the operation's size
// for ORI, ANDI, EORI, the bit numbers, the EA immediate and the rest
// ("#$8000", objdump "#-32768"); signed for ADDI, SUBI, CMPI, LINK, STOP and
// MOVEQ ("#-$8000"); the quick data of ADDQ, SUBQ and shift counts stays
// decimal ("#8"); TRAP's vector is hex.
void immediates(Insn &in)
{
    static const std::set<std::string> quick = { "addq", "subq", "asl", "asr", "lsl", "lsr", "rol", "ror", "roxl", "roxr" };
    static const std::set<std::string> signedOnes = { "addi", "subi", "cmpi", "link", "stop", "moveq" };
    static const std::set<std::string> byteOnes = { "btst", "bchg", "bclr", "bset", "moveq" };
    char size = in.size;
    if (in.has("%ccr") || byteOnes.count(in.mnemonic))
        size = 'b';
    else if (in.has("%sr") || in.mnemonic == "stop")
        size = 'w';
    for (std::string &o : in.operands) {
        if (o.size() < 2 || o[0] != '#' || quick.count(in.mnemonic))
            continue;
        const int64_t n = strtoll(o.c_str() + 1, nullptr, 10);
        if (in.mnemonic == "trap")
            o = Format("#$%llx", (unsigned long long)n);
        else if (signedOnes.count(in.mnemonic))
            o = "#" + signedHex(atSize(uint64_t(n), size ? size : 'l'));
        else
            o = Format("#$%llx", (unsigned long long)(uint64_t(n) & sizeMask(size ? size : 'l')));
    }
}

// The target of a (d16,PC) operand stands in a "; ($target)" comment and the
// operand shows the displacement that reaches it ("(-$10,PC)", objdump
// "%pc@(0x…)"); the displacement is the extension word of this instruction
// that, counted from its own address, gives objdump's target. The same for
// the brief form, whose displacement is its extension word's low byte.
void pcRelative(Insn &in)
{
    for (std::string &o : in.operands) {
        if (o.compare(0, 7, "%pc@(0x") != 0)
            continue;
        const uint32_t target = uint32_t(strtoull(o.c_str() + 5, nullptr, 16));
        const size_t comma = o.find(',');
        for (size_t k = 2; k + 2 <= in.source->bytes.size(); k += 2) {
            const uint32_t at = in.source->address + uint32_t(k);
            const uint32_t ext = in.word(k);
            if (comma == std::string::npos) {
                if (at + uint32_t(int32_t(int16_t(ext))) != target)
                    continue;
                o = "(" + signedHex(int16_t(ext)) + ",PC)";
                in.comment = Format("; ($%x)", target);
                break;
            }
            if (at + uint32_t(int32_t(int8_t(ext & 0xFF))) != target)
                continue;
            const std::string index = indexName(o.substr(comma + 1, o.size() - comma - 2));
            o = (ext & 0xFF) ? "(" + signedHex(int8_t(ext & 0xFF)) + ",PC," + index + ")" : "(PC," + index + ")";
            break;
        }
    }
}

// Address-register operands as "(A0)", "(A0)+", "-(A0)", "(d16,A0)" and
// "(d8,A0,Xn.w*s)" with signed hex displacements (objdump "%a0@",
// "%a0@(-16)", and "%a0@(ffffffffffffff80,%d1:w:2)": a negative brief
// displacement as a 64-bit hex number). MOVEP's displacement is unsigned.
void addressRegisterForms(Insn &in)
{
    for (std::string &o : in.operands) {
        const size_t at = o.find('@');
        if (at == std::string::npos || o.compare(0, 3, "%pc") == 0)
            continue;
        const std::string reg = registerName(o.substr(0, at));
        const std::string rest = o.substr(at + 1);
        if (rest.empty()) {
            o = "(" + reg + ")";
        } else if (rest == "+") {
            o = "(" + reg + ")+";
        } else if (rest == "-") {
            o = "-(" + reg + ")";
        } else if (rest.front() == '(' && rest.back() == ')') {
            const std::string inside = rest.substr(1, rest.size() - 2);
            const size_t comma = inside.find(',');
            if (comma == std::string::npos) {
                const int64_t d = strtoll(inside.c_str(), nullptr, 10);
                o = in.mnemonic == "movep" ? Format("($%llx,%s)", (unsigned long long)(uint64_t(d) & 0xFFFF), reg.c_str())
                                           : "(" + signedHex(int16_t(d)) + "," + reg + ")";
            } else {
                const int8_t d = int8_t(strtoull(inside.substr(0, comma).c_str(), nullptr, 16));
                const std::string index = indexName(inside.substr(comma + 1));
                o = d ? "(" + signedHex(d) + "," + reg + "," + index + ")" : "(" + reg + "," + index + ")";
            }
        }
    }
}

// Absolute addresses: a short address as its word, "$8000.w" (objdump the
// sign-extended 0xffff8000), a long one as "$fc0000.l". objdump writes both
// alike, so the corpus keeps long addresses outside the short range. Branch
// targets are plain "$" hex.
void addresses(Insn &in)
{
    const bool branch = isBranch(in.mnemonic) || isDbcc(in.mnemonic);
    for (std::string &o : in.operands) {
        if (o.compare(0, 2, "0x") != 0)
            continue;
        const uint32_t v = uint32_t(strtoull(o.c_str(), nullptr, 16));
        if (branch)
            o = Format("$%x", v);
        else if (v <= 0x7FFF || v >= 0xFFFF8000)
            o = Format("$%x.w", v & 0xFFFF);
        else
            o = Format("$%x.l", v);
    }
}

// Register names in upper case: D0, A0, A6 for %fp, A7 for %sp, SR, CCR, USP.
void registerNames(Insn &in)
{
    for (std::string &o : in.operands) {
        const std::string ours = registerName(o);
        if (!ours.empty())
            o = ours;
    }
}

// The rules in the order they apply; each is described above.
void (*const kRules[])(Insn &) = {
    undefinedWords, mmuBranches, sizeSuffix, dbraForDbf, movemList, immediates, pcRelative, addressRegisterForms, addresses, registerNames,
};

// objdump's operands, split at the commas outside parentheses.
std::vector<std::string> splitOperands(const std::string &text)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    int depth = 0;
    std::string current;
    for (char c : text) {
        if (c == '(')
            depth++;
        else if (c == ')')
            depth--;
        if (c == ',' && depth == 0) {
            out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(current);
    return out;
}

}  // namespace

// The mnemonic padded to 8 columns and the operands joined by ", " (objdump
// one blank and ","), then the comment.
std::string rewriteObjdump(const ObjdumpInsn &source)
{
    Insn in;
    in.source = &source;
    const size_t blank = source.text.find(' ');
    in.mnemonic = source.text.substr(0, blank);
    if (blank != std::string::npos)
        in.operands = splitOperands(source.text.substr(blank + 1));
    for (auto rule : kRules) {
        rule(in);
        if (!in.whole.empty())
            return in.whole;
    }
    std::string text = in.mnemonic;
    if (in.sized)
        text += std::string(".") + in.size;
    if (in.operands.empty())
        return text;
    while (text.size() < 8)
        text += ' ';
    for (size_t i = 0; i < in.operands.size(); i++)
        text += (i ? ", " : "") + in.operands[i];
    return text + in.comment;
}

}  // namespace dasm_test
