// Expansion of the instruction templates into the decoded table and merging
// of opcodes into handler groups. Linked into the core and into the handler
// generator, so it uses nothing of the machine.
#include "m68k/readcpu.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds the 65536-entry 68000 decode table from the instruction template rows and groups opcodes
// for shared handlers. Each row's text is parsed into mnemonic(s), a size and up to two operands,
// and every combination of the row's variable opcode bits is then decoded into the table entry for
// that opcode, with later rows overwriting earlier ones. read_table68k must run first: build_insn
// and do_merges do nothing without a table. do_merges then collects opcodes that differ only in
// operand field values under the lowest such opcode. Parse errors go through the replaceable
// readcpu_fatal hook, which by default prints and aborts.
struct instr *table68k = nullptr;
int nr_cpuop_funcs = 0;
// Counts every opcode visited in a leader's field sweep that did not join that leader's group,
// including those below the leader.
int mismatch = 0;

static void defaultFatal(int row, const char *opcstr, const char *message)
{
    fprintf(stderr, "[m68k] instruction template row %d \"%s\": %s\n", row, opcstr ? opcstr : "", message);
    abort();
}

// Replaceable error hook; build_insn_from skips the row if a replacement returns.
void (*readcpu_fatal)(int row, const char *opcstr, const char *message) = defaultFatal;
// Allocator for the table, zero-filling by default; read_table68k aborts when it returns null.
void *(*table68k_alloc)(size_t count, size_t size) = calloc;

namespace {

// lookupMode returns an index here, and evalOperand compares that index with decoded mode values,
// so this order must match the mode numbering (index 7 absw through 11 Immd, which is what absw +
// reg relies on).
const char *const modeNames[12] = {
    "Dreg", "Areg", "Aind", "Aipi", "Apdi", "Ad16", "Ad8r", "absw", "absl", "PC16", "PC8r", "Immd",
};

// One operand of a template, as parsed from its text.
enum OperandForm {
    opNone,
    opEa,        // s or d: mode and register fields
    opDreg,      // Dr, DR
    opAreg,      // Ar, AR, with p or P: -(An) or (An)+
    opAregExt,   // Ax: register held in an extension word
    opAbsl,      // L
    opImmSize,   // #z: immediate of the operation size
    opImmFixed,  // #0, #1, #2
    opImmField,  // #i, #j, #J, #k, #K, #p: immediate held in the opcode
};

struct TemplateOperand {
    OperandForm form = opNone;
    int modeKind = 0;    // opEa: bit_s or bit_d
    int regKind = 0;     // opEa: bit_S or bit_D; opDreg/opAreg: bit_r or bit_R; opImmField: its kind
    int mode = am_none;  // opAreg/opAregExt/opImmFixed: the fixed mode
    bool letterD = false;  // an ea written as d (PC-relative and immediate modes rejected)
    bool bracket = false;
    bool negated = false;
    // Number of used from/to pairs in a bracket list, at most 12; a pair with to equal to from
    // only admits the mode, otherwise it converts it.
    int nlist = 0;
    int from[12] = {};
    int to[12] = {};
};

struct TemplateForm {
    // For a mnemonic containing f, mnemo[0] is looked up with that letter replaced by R and
    // mnemo[1] with L.
    int mnemo[2] = {};   // by shift direction (0 right, 1 left); equal without f
    bool isMove = false;
    bool isBitOp = false;
    int size = sz_long;  // -1: from the z field
    int nops = 0;
    TemplateOperand op[2];
};

struct ParseError {
    char text[160];
};

// Linear scan of the row's variable-bit kinds.
bool hasKind(const instr_def *def, int kind)
{
    for (int i = 0; i < def->n_variable; i++)
        if (def->bitpos[i] == kind)
            return true;
    return false;
}

int lookupMnemonic(const char *name, size_t len)
{
    for (const mnemolookup *m = lookuptab; m->name[0]; m++)
        if (strlen(m->name) == len && memcmp(m->name, name, len) == 0)
            return m->mnemo;
    return -1;
}

int lookupMode(const char *name, size_t len)
{
    for (int i = 0; i < 12; i++)
        if (strlen(modeNames[i]) == len && memcmp(modeNames[i], name, len) == 0)
            return i;
    return -1;
}

// Always returns false, so parsers can return its result directly; the argument is cut to len
// characters, and to at most 63 by the buffer.
bool fail(ParseError &err, const char *fmt, const char *arg, size_t len)
{
    char piece[64];
    snprintf(piece, sizeof piece, "%.*s", int(len), arg);
    snprintf(err.text, sizeof err.text, fmt, piece);
    return false;
}

bool isModeChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Accepts [ optional !, then name or name-name pairs separated by commas, then ]; conversions are
// refused in a ! list, and an empty or unknown name fails in lookupMode.
bool parseBracket(const char *&p, const char *end, TemplateOperand &op, ParseError &err)
{
    const char *start = p;
    p++;  // '['
    op.bracket = true;
    if (p < end && *p == '!') {
        op.negated = true;
        p++;
    }
    for (;;) {
        const char *n = p;
        while (p < end && isModeChar(*p))
            p++;
        int from = lookupMode(n, size_t(p - n));
        if (from < 0)
            return fail(err, "unknown mode name \"%s\"", n, size_t(p - n));
        int to = from;
        if (p < end && *p == '-') {
            if (op.negated)
                return fail(err, "a mode conversion in a rejecting list \"%s\"", start, size_t(end - start));
            const char *m = ++p;
            while (p < end && isModeChar(*p))
                p++;
            to = lookupMode(m, size_t(p - m));
            if (to < 0)
                return fail(err, "unknown mode name \"%s\"", m, size_t(p - m));
        }
        if (op.nlist == 12)
            return fail(err, "mode list too long \"%s\"", start, size_t(end - start));
        op.from[op.nlist] = from;
        op.to[op.nlist] = to;
        op.nlist++;
        if (p < end && *p == ',') {
            p++;
            continue;
        }
        if (p < end && *p == ']') {
            p++;
            return true;
        }
        return fail(err, "malformed mode list \"%s\"", start, size_t(end - start));
    }
}

bool needKind(const instr_def *def, int kind, const char *text, size_t len, ParseError &err)
{
    if (hasKind(def, kind))
        return true;
    return fail(err, "operand \"%s\" names a field the pattern does not have", text, len);
}

// The whole text from p to end must be consumed, so a valid operand followed by stray characters
// is rejected.
bool parseOperand(const instr_def *def, const char *p, const char *end, TemplateOperand &op, ParseError &err)
{
    const char *text = p;
    size_t len = size_t(end - p);
    if (len == 0)
        return fail(err, "empty operand%s", "", 0);
    char c = *p++;
    if (c == '#') {
        if (p >= end)
            return fail(err, "malformed immediate \"%s\"", text, len);
        char k = *p++;
        switch (k) {
        case 'z':
            op.form = opImmSize;
            op.mode = Immd;
            break;
        case '0': case '1': case '2':
            op.form = opImmFixed;
            op.mode = imm0 + (k - '0');
            break;
        case 'i':
            op.form = opImmField;
            op.mode = immi;
            // #i prefers an i field and falls back to I; needKind then fails if the row has
            // neither.
            op.regKind = hasKind(def, bit_i) ? bit_i : bit_I;
            if (!needKind(def, op.regKind, text, len, err))
                return false;
            break;
        case 'j': case 'J': case 'k': case 'K': case 'p': {
            op.form = opImmField;
            op.mode = immi;
            op.regKind = k == 'j' ? bit_j : k == 'J' ? bit_J : k == 'k' ? bit_k : k == 'K' ? bit_K : bit_p;
            if (!needKind(def, op.regKind, text, len, err))
                return false;
            break;
        }
        default:
            return fail(err, "unknown immediate form \"%s\"", text, len);
        }
    } else if (c == 'D' || c == 'A') {
        if (p >= end)
            return fail(err, "malformed register operand \"%s\"", text, len);
        char f = *p++;
        if (f == 'r' || f == 'R') {
            op.regKind = f == 'r' ? bit_r : bit_R;
            if (!needKind(def, op.regKind, text, len, err))
                return false;
            op.form = c == 'D' ? opDreg : opAreg;
            op.mode = c == 'D' ? Dreg : Areg;
        } else if (f == 'x' && c == 'A') {
            op.form = opAregExt;
            op.mode = Areg;
        } else {
            return fail(err, "unknown register operand \"%s\"", text, len);
        }
        // A trailing p makes the register operand -(An) and P makes it (An)+, only after A.
        if (c == 'A' && p < end && (*p == 'p' || *p == 'P')) {
            op.mode = *p == 'p' ? Apdi : Aipi;
            p++;
        }
    } else if (c == 'L') {
        op.form = opAbsl;
        op.mode = absl;
    } else if (c == 's' || c == 'd') {
        op.form = opEa;
        op.letterD = c == 'd';
        op.modeKind = c == 's' ? bit_s : bit_d;
        op.regKind = c == 's' ? bit_S : bit_D;
        if (!needKind(def, op.modeKind, text, len, err) || !needKind(def, op.regKind, text, len, err))
            return false;
        if (p < end && *p == '[' && !parseBracket(p, end, op, err))
            return false;
    } else {
        return fail(err, "unknown operand \"%s\"", text, len);
    }
    if (p != end)
        return fail(err, "unknown operand \"%s\"", text, len);
    return true;
}

// Template syntax is mnemonic, optional .B/.W/.L/.z, then up to two comma-separated operands;
// leading spaces before the mnemonic and after the size are skipped.
bool parseTemplate(const instr_def *def, TemplateForm &form, ParseError &err)
{
    const char *p = def->opcstr;
    if (!p)
        return fail(err, "no template text%s", "", 0);
    while (*p == ' ')
        p++;
    const char *name = p;
    while (*p && *p != ' ' && *p != '.')
        p++;
    size_t nameLen = size_t(p - name);
    // The 15-character limit keeps the name inside buf[16]; buf needs no terminator because
    // lookupMnemonic compares by length.
    if (nameLen == 0 || nameLen > 15)
        return fail(err, "malformed mnemonic \"%s\"", name, nameLen);

    const char *dir = (const char *)memchr(name, 'f', nameLen);
    if (dir && !hasKind(def, bit_f))
        return fail(err, "mnemonic \"%s\" has a direction but the pattern has no f field", name, nameLen);
    for (int d = 0; d < 2; d++) {
        char buf[16];
        memcpy(buf, name, nameLen);
        if (dir)
            buf[dir - name] = d ? 'L' : 'R';
        int m = lookupMnemonic(buf, nameLen);
        if (m < 0)
            return fail(err, "unknown mnemonic \"%s\"", buf, nameLen);
        form.mnemo[d] = m;
    }
    // Only the exact mnemonic MOVE counts, which later lets it take byte-sized address-register
    // operands.
    form.isMove = nameLen == 4 && memcmp(name, "MOVE", 4) == 0;
    form.isBitOp = form.mnemo[0] == i_BTST || form.mnemo[0] == i_BCHG || form.mnemo[0] == i_BCLR ||
                   form.mnemo[0] == i_BSET;

    // Without a size suffix the operation is long.
    form.size = sz_long;
    if (*p == '.') {
        p++;
        switch (*p) {
        case 'B': form.size = sz_byte; break;
        case 'W': form.size = sz_word; break;
        case 'L': form.size = sz_long; break;
        case 'z':
            if (!hasKind(def, bit_z))
                return fail(err, "size from a z field the pattern does not have%s", "", 0);
            form.size = -1;
            break;
        default: return fail(err, "unknown size \"%s\"", p, *p ? 1 : 0);
        }
        p++;
        if (*p && *p != ' ')
            return fail(err, "unknown size \"%s\"", p - 1, strcspn(p - 1, " "));
    }
    while (*p == ' ')
        p++;

    form.nops = 0;
    while (*p) {
        if (form.nops == 2)
            return fail(err, "more than two operands \"%s\"", p, strlen(p));
        const char *start = p;
        int depth = 0;
        // Commas inside a bracket list do not split operands because depth counts open brackets.
        while (*p && (depth > 0 || *p != ',')) {
            if (*p == '[')
                depth++;
            else if (*p == ']')
                depth--;
            p++;
        }
        const char *end = p;
        // Trailing spaces of an operand are trimmed before parsing.
        while (end > start && end[-1] == ' ')
            end--;
        if (!parseOperand(def, start, end, form.op[form.nops], err))
            return false;
        form.nops++;
        if (*p == ',') {
            p++;
            if (!*p)
                return fail(err, "missing operand after a comma%s", "", 0);
        }
    }
    return true;
}

// Per field kind, the value assembled from its bits in opcode order (most significant first) and
// the lowest opcode bit it occupies.
struct Fields {
    int value[bit_kinds];
    int pos[bit_kinds];   // lowest bit position, -1 when absent
};

struct Operand {
    int mode = am_none;
    int reg = -1;
    int use = 0;
    int pos = -1;
    int width = 3;
};

// Opcode bits taken by an immediate field; do_merges sweeps 2 to the power of this many source
// values.
int fieldWidth(int kind)
{
    switch (kind) {
    case bit_i: case bit_I: return 8;
    case bit_J: return 4;
    case bit_K: return 6;
    case bit_p: return 2;
    default: return 3;
    }
}

// Decodes one operand for one opcode; false rejects the opcode.
bool evalOperand(const TemplateOperand &t, const Fields &f, Operand &o)
{
    // Mode field 7 selects by register: 7/0 becomes absw (7), 7/2 becomes 7+2 = PC16 (9), 7/4
    // becomes Immd (11), and registers 5 to 7 reject the opcode.
    switch (t.form) {
    case opNone:
        return true;
    case opEa: {
        int mode = f.value[t.modeKind];
        int reg = f.value[t.regKind];
        if (mode == 7) {
            if (reg > 4)
                return false;
            mode = absw + reg;
        }
        // In a bracket list the last pair whose from matches decides the converted mode; an
        // accepting list rejects unlisted modes and a ! list rejects listed ones.
        if (t.bracket) {
            bool listed = false;
            int to = mode;
            for (int i = 0; i < t.nlist; i++)
                if (t.from[i] == mode) {
                    listed = true;
                    to = t.to[i];
                }
            if (t.negated ? listed : !listed)
                return false;
            mode = to;
        }
        // A d operand refuses PC-relative and immediate modes unless an accepting bracket list let
        // them through.
        if (t.letterD && (mode == PC16 || mode == PC8r || mode == Immd) && (!t.bracket || t.negated))
            return false;
        o.mode = mode;
        // Only modes up to Ad8r carry a register field; the others keep reg -1 and use 0, so
        // do_merges leaves their bits alone.
        if (mode <= Ad8r) {
            o.reg = reg;
            o.use = 1;
            o.pos = f.pos[t.regKind];
        }
        return true;
    }
    case opDreg:
    case opAreg:
        o.mode = t.mode;
        o.reg = f.value[t.regKind];
        o.use = 1;
        o.pos = f.pos[t.regKind];
        return true;
    case opImmField:
        o.mode = immi;
        o.reg = f.value[t.regKind];
        o.use = 1;
        o.pos = f.pos[t.regKind];
        o.width = fieldWidth(t.regKind);
        return true;
    // Fixed forms (Ax, L, #z, #0..#2) take no opcode bits, only a mode.
    default:
        o.mode = t.mode;
        return true;
    }
}

// Variable bits are assigned, in row order, to the bits clear in mask from bit 15 downward;
// position[i] is the opcode bit of variable bit i.
void expand(const instr_def *def, int row, const TemplateForm &form)
{
    const int n = def->n_variable;
    int position[16];
    for (int i = 0, bit = 15; i < n; i++) {
        while (def->mask & (1u << bit))
            bit--;
        position[i] = bit--;
    }
    const bool hasI = hasKind(def, bit_I);
    const bool hasC = hasKind(def, bit_C);
    const bool hasc = hasKind(def, bit_c);

    // Each v gives one opcode, its top bit feeding the row's first variable bit, so v counts
    // through the fields in order.
    for (uint32_t v = 0; v < (1u << n); v++) {
        Fields f;
        for (int k = 0; k < bit_kinds; k++) {
            f.value[k] = 0;
            f.pos[k] = -1;
        }
        uint32_t opcode = def->bits;
        for (int i = 0; i < n; i++) {
            int b = (v >> (n - 1 - i)) & 1;
            int kind = def->bitpos[i];
            opcode |= uint32_t(b) << position[i];
            f.value[kind] = (f.value[kind] << 1) | b;
            f.pos[kind] = position[i];  // positions fall, so the last is the lowest
        }
        opcode &= 0xFFFF;
        if (f.pos[bit_z] >= 0 && f.value[bit_z] == 3)
            continue;
        if (hasC && f.value[bit_C] == 1)
            continue;
        if (hasI && (f.value[bit_I] == 0x00 || f.value[bit_I] == 0xFF))
            continue;

        int size = form.size < 0 ? f.value[bit_z] : form.size;
        Operand ops[2];
        bool ok = true;
        // A byte-sized operation on an address register rejects the opcode, except for MOVE.
        for (int k = 0; k < form.nops && ok; k++) {
            ok = evalOperand(form.op[k], f, ops[k]);
            if (ok && ops[k].mode == Areg && size == sz_byte && !form.isMove)
                ok = false;
        }
        if (!ok)
            continue;

        instr &e = table68k[opcode];
        e.group = -1;
        // The f bit picks the direction mnemonic; with no f field its value is 0 and mnemo[0] is
        // used.
        e.mnemonic = uint8_t(form.mnemo[f.value[bit_f] & 1]);
        // Bit operations are long on a data register destination and byte otherwise, whatever the
        // template size.
        if (form.isBitOp)
            size = ops[1].mode == Dreg ? sz_long : sz_byte;
        e.size = uint8_t(size);
        e.cond = uint8_t(hasC ? f.value[bit_C] : hasc ? f.value[bit_c] : 0);
        e.cpuLevel = uint8_t(def->cpulevel);
        e.privLevel = uint8_t(def->plevel);
        e.smode = uint8_t(ops[0].mode);
        e.sreg = int16_t(ops[0].reg);
        e.suse = uint8_t(ops[0].use);
        e.spos = int8_t(ops[0].pos);
        e.sfieldWidth = uint8_t(ops[0].width);
        e.dmode = uint8_t(ops[1].mode);
        e.dreg = int16_t(ops[1].reg);
        e.duse = uint8_t(ops[1].use);
        e.dpos = int8_t(ops[1].pos);
        e.defRow = uint8_t(row);
    }
}

// Resets an entry to an ungrouped ILLEGAL opcode with no operands, the state for opcodes no row
// fills.
void clearEntry(instr &e)
{
    memset(&e, 0, sizeof e);
    e.group = -1;
    e.mnemonic = i_ILLEGAL;
    e.smode = e.dmode = am_none;
    e.sreg = e.dreg = -1;
    e.spos = e.dpos = -1;
    e.sfieldWidth = 3;
}

} // namespace

// Does nothing before read_table68k has allocated the table.
void build_insn_from(const struct instr_def *def, int row)
{
    if (!table68k)
        return;
    TemplateForm form;
    ParseError err;
    if (!parseTemplate(def, form, err)) {
        readcpu_fatal(row, def->opcstr, err.text);
        return;
    }
    expand(def, row, form);
}

// Rows outside the definition table are ignored.
void build_insn(int row)
{
    if (row < 0 || row >= n_defs68k)
        return;
    build_insn_from(&defs68k[row], row);
}

// Drops any previous table, so calling it again rebuilds from scratch.
void read_table68k(void)
{
    free_table68k();
    table68k = static_cast<instr *>(table68k_alloc(65536, sizeof(instr)));
    if (!table68k) {
        fprintf(stderr, "[m68k] out of memory: cannot allocate the 68000 decoding table (%zu bytes)\n",
                size_t(65536) * sizeof(instr));
        abort();
    }
    for (int i = 0; i < 65536; i++)
        clearEntry(table68k[i]);
    for (int row = 0; row < n_defs68k; row++)
        build_insn(row);
}

// A candidate joins when mnemonic, size and operand usage match and every used operand has the
// same mode and field position (and source field width); only the field values may differ.
static bool joins(const instr &leader, const instr &c)
{
    if (c.mnemonic == i_ILLEGAL || c.mnemonic != leader.mnemonic || c.size != leader.size ||
        c.suse != leader.suse || c.duse != leader.duse)
        return false;
    if (leader.suse && (c.smode != leader.smode || c.sfieldWidth != leader.sfieldWidth || c.spos != leader.spos))
        return false;
    if (leader.duse && (c.dmode != leader.dmode || c.dpos != leader.dpos))
        return false;
    return true;
}

// Scanning upward, each valid opcode not yet in a group leads a new group, counted as one handler,
// and its group stays -1. Every combination of its source field (2^width values) and destination
// field (8 values) is substituted into it; for source width 3 and a destination field, that gives
// 64 codes, 63 of them candidates.
void do_merges(void)
{
    nr_cpuop_funcs = 0;
    mismatch = 0;
    if (!table68k)
        return;
    for (uint32_t x = 0; x < 65536; x++) {
        instr &leader = table68k[x];
        if (leader.mnemonic == i_ILLEGAL || leader.group != -1)
            continue;
        nr_cpuop_funcs++;
        uint32_t srcCount = 1, srcMask = 0, dstCount = 1, dstMask = 0;
        if (leader.suse) {
            srcCount = 1u << leader.sfieldWidth;
            srcMask = (srcCount - 1) << leader.spos;
        }
        if (leader.duse) {
            dstCount = 8;
            dstMask = 7u << leader.dpos;
        }
        for (uint32_t sv = 0; sv < srcCount; sv++) {
            for (uint32_t dv = 0; dv < dstCount; dv++) {
                uint32_t code = x;
                if (leader.suse)
                    code = (code & ~srcMask) | ((sv << leader.spos) & srcMask);
                if (leader.duse)
                    code = (code & ~dstMask) | ((dv << leader.dpos) & dstMask);
                code &= 0xFFFF;
                if (code == x)
                    continue;
                instr &c = table68k[code];
                // Everything below x is already settled; a candidate there
                // can only be a member of an earlier group.
                if (code > x && c.group == -1 && joins(leader, c))
                    c.group = int32_t(x);
                else
                    mismatch++;
            }
        }
    }
}

// Valid only after do_merges, which resets the count.
int get_no_mismatches(void) { return mismatch; }

// Resetting the pointer makes later build_insn and do_merges calls return early until the table is
// read again.
void free_table68k(void)
{
    free(table68k);
    table68k = nullptr;
}
