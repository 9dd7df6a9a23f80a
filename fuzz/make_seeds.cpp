// Writes the seed corpora of the fuzz targets into the folder given (one
// subfolder per target). Small, valid-looking inputs of every kind each
// target reads; the disc images come from the tests' own fixture writers.
//
//   make_seeds fuzz/corpus
#include "tests/support/disc_fixtures.h"
#include "tests/support/png_fixture.h"
#include "tests/frontend/debug/symbol_file_fixture.h"
#include "tests/frontend/fonts/font_outline_fixture.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using namespace disc_fixture;

static std::string root;

static void Put(const std::string &target, const std::string &name, const Bytes &b)
{
    mkdir(root.c_str(), 0777);
    mkdir((root + "/" + target).c_str(), 0777);
    WriteBytes(root + "/" + target + "/" + name, b);
}

static void Put(const std::string &target, const std::string &name, const std::string &text)
{
    Put(target, name, Bytes(text.begin(), text.end()));
}

static void Be16(Bytes &b, size_t at, uint32_t v) { b[at] = (uint8_t)(v >> 8), b[at + 1] = (uint8_t)v; }
static void Be32(Bytes &b, size_t at, uint32_t v) { PutBE32(b.data() + at, v); }

// A short program body: NOPs and an RTS.
static Bytes Code(size_t n)
{
    Bytes b;
    for (size_t i = 0; i + 2 <= n; i += 2)
        b.push_back(0x4E), b.push_back(0x71);
    if (n >= 2)
        b[n - 2] = 0x4E, b[n - 1] = 0x75;
    return b;
}

static Bytes Abs(uint32_t text, uint32_t data, uint32_t load)
{
    Bytes b(0x24, 0);
    b[0] = 0x60, b[1] = 0x1B;
    Be32(b, 0x02, text), Be32(b, 0x06, data), Be32(b, 0x16, load);
    Bytes c = Code(text + data);
    b.insert(b.end(), c.begin(), c.end());
    return b;
}

static Bytes Coff(uint32_t text, uint32_t data, uint32_t entry, uint32_t textStart)
{
    Bytes b(0xA8, 0);
    b[0] = 0x01, b[1] = 0x50;
    Be32(b, 0x18, text), Be32(b, 0x1C, data), Be32(b, 0x24, entry), Be32(b, 0x28, textStart);
    Bytes c = Code(text + data);
    b.insert(b.end(), c.begin(), c.end());
    return b;
}

static Bytes Jag(uint16_t format, uint32_t load, uint32_t lenOrEntry, uint32_t body)
{
    Bytes b(format == 2 ? 0x2A : 0x2E, 0);
    b[0] = 0x60, b[1] = 0x1A, b[0x1C] = 'J', b[0x1D] = 'A', b[0x1E] = 'G';
    Be16(b, 0x20, format), Be32(b, 0x22, load), Be32(b, format == 2 ? 0x26 : 0x2A, lenOrEntry);
    Bytes c = Code(body);
    b.insert(b.end(), c.begin(), c.end());
    return b;
}

static Bytes Prg(uint32_t text, uint32_t data, uint32_t bss, uint32_t syms, const Bytes &reloc)
{
    Bytes b(0x1C, 0);
    b[0] = 0x60, b[1] = 0x1A;
    Be32(b, 0x02, text), Be32(b, 0x06, data), Be32(b, 0x0A, bss), Be32(b, 0x0E, syms);
    Be16(b, 0x1A, reloc.empty() ? 1 : 0);
    Bytes c = Code(text + data);
    b.insert(b.end(), c.begin(), c.end());
    b.insert(b.end(), syms, 0xEE);
    b.insert(b.end(), reloc.begin(), reloc.end());
    return b;
}

// Headerless code that calls routines at absolute addresses past base.
static Bytes RawCode(uint32_t len, uint32_t base)
{
    Bytes b(len, 0);
    for (int k = 0; k < 8; k++) {
        uint32_t r = 0x100 + 8 * k;
        Be16(b, r - 2, 0x4E75);
        Be16(b, 6 * k, 0x4EB9);
        Be32(b, 6 * k + 2, base + r);
    }
    return b;
}

// The first 4 KB of a cartridge image: vectors, the header marker at $400.
static Bytes CartStart()
{
    Bytes b(0x1000, 0xFF);
    Be32(b, 0x400, 0x04040404);
    Be32(b, 0x404, 0x00802000);
    return b;
}

// ---- 68000 test vectors (little-endian records) ----------------------------

struct Le
{
    Bytes b;
    void u32(uint32_t v) { for (int i = 0; i < 4; i++) b.push_back((uint8_t)(v >> (8 * i))); }
    void u16(uint32_t v) { b.push_back((uint8_t)v), b.push_back((uint8_t)(v >> 8)); }
    void patch32(size_t at, uint32_t v) { for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i)); }
};

static void VecState(Le &o, uint32_t pc, uint16_t ir)
{
    size_t start = o.b.size();
    o.u32(0), o.u32(0x01234567);
    for (int i = 0; i < 17; i++)
        o.u32(i);
    o.u32(0x2700), o.u32(pc), o.u32(ir), o.u32(0x4E71);
    o.u32(1), o.u32(pc - 4), o.u16(ir);
    o.patch32(start, (uint32_t)(o.b.size() - start));
}

static void VecTest(Le &o, const char *name, uint32_t transactions)
{
    size_t start = o.b.size();
    o.u32(0), o.u32(0xABC12367);
    size_t ns = o.b.size();
    o.u32(0), o.u32(0x89ABCDEF), o.u32((uint32_t)strlen(name));
    o.b.insert(o.b.end(), name, name + strlen(name));
    o.patch32(ns, (uint32_t)(o.b.size() - ns));
    VecState(o, 0x1004, 0x7001);
    VecState(o, 0x1006, 0x7001);
    size_t ts = o.b.size();
    o.u32(0), o.u32(0x456789AB), o.u32(4), o.u32(transactions);
    for (uint32_t i = 0; i < transactions; i++) {
        o.b.push_back(i == 0 ? 0 : 2);
        o.u32(4);
        if (i != 0)
            o.u32(6), o.u32(0x1006), o.u32(0x4E71), o.u32(1), o.u32(1);
    }
    o.patch32(ts, (uint32_t)(o.b.size() - ts));
    o.patch32(start, (uint32_t)(o.b.size() - start));
}

static Bytes Vectors(uint32_t tests, uint32_t transactions)
{
    Le o;
    o.u32(0x1A3F5D71), o.u32(tests);
    for (uint32_t i = 0; i < tests; i++)
        VecTest(o, "e502 [ASL.b Q, D2] 1", transactions);
    return o.b;
}

// ---- inputs of the machine-level and network targets -----------------------

static void Add(Bytes &b, std::initializer_list<uint32_t> bytes)
{
    for (uint32_t v : bytes)
        b.push_back((uint8_t)v);
}
static void AddBe32(Bytes &b, uint32_t v) { Add(b, {v >> 24, v >> 16, v >> 8, v}); }
static void AddText(Bytes &b, const std::string &t) { b.insert(b.end(), t.begin(), t.end()); }

// A "CXVC" voice packet: version 1, flags, sequence, sender, 160 mu-law bytes.
static Bytes Voice(uint8_t flags, uint16_t seq, uint32_t sender)
{
    Bytes b;
    AddText(b, "CXVC");
    Add(b, {1, flags, (uint32_t)seq >> 8, seq});
    AddBe32(b, sender);
    for (int i = 0; i < 160; i++)
        b.push_back((uint8_t)(0x80 + (i * 7 & 0x3F)));
    return b;
}

static Bytes Beacon(int device, uint16_t port, const std::string &name)
{
    Bytes b;
    AddText(b, "CORV");
    Add(b, {1, (uint32_t)device, (uint32_t)port >> 8, port});
    Bytes n(32, 0);
    memcpy(n.data(), name.data(), name.size() < 31 ? name.size() : 31);
    b.insert(b.end(), n.begin(), n.end());
    return b;
}

static Bytes NegHello(uint32_t id)
{
    Bytes b;
    AddText(b, "CXNG");
    Add(b, {1, 0, 0, 0, id, id >> 8, id >> 16, id >> 24});
    return b;
}

// A framed list: per item a header byte, a length byte, the item.
static void Frame(Bytes &out, uint8_t head, const Bytes &item)
{
    Add(out, {head, (uint32_t)item.size()});
    out.insert(out.end(), item.begin(), item.end());
}

// A GameDrive host call step of the jaggd_hostcall target.
static void HostCall(Bytes &b, uint32_t op, uint8_t flags, uint32_t d0, uint32_t d1, const std::string &text)
{
    Add(b, {op - 8, flags});
    AddBe32(b, d0), AddBe32(b, d1), AddBe32(b, 0), AddBe32(b, 0);
    Add(b, {(uint32_t)text.size()});
    AddText(b, text);
}

// Memory Track steps: a bus write or read, or a BIOS call (code, arguments).
static void MtBus(Bytes &b, uint8_t kind, uint8_t where, uint32_t offset, uint16_t value)
{
    Add(b, {kind, (uint32_t)where << 6 | (offset >> 16 & 0x3F), offset >> 8, offset, (uint32_t)value >> 8, value});
}
static void MtBios(Bytes &b, uint16_t code, std::initializer_list<uint32_t> args, const std::string &text)
{
    Bytes stack;
    Add(stack, {(uint32_t)code >> 8, code});
    for (uint32_t a : args)
        AddBe32(stack, a);
    stack.resize(16, 0);
    Add(b, {6});
    b.insert(b.end(), stack.begin(), stack.end());
    Add(b, {(uint32_t)text.size() + 1});
    AddText(b, text);
    b.push_back(0);
}

// CD unit steps: a kind byte and six argument bytes.
static void CdStep(Bytes &b, uint8_t kind, uint32_t arg, uint16_t word)
{
    Add(b, {kind});
    AddBe32(b, arg);
    Add(b, {(uint32_t)word >> 8, word});
}

static void MachineSeeds()
{
    // Save states: every version the loader knows, at its stream length,
    // one with a field run after the load, and one with patched blocks.
    for (uint32_t v = 1; v <= 17; v++)
        Put("savestate", "v" + std::to_string(v), Bytes{(uint8_t)v, (uint8_t)(v <= 8 ? 1 : 0)});
    Put("savestate", "v17_run", Bytes{17, 0x80});
    {
        Bytes b{17, 0};
        Add(b, {0x00, 0x10, 0x00, 8});
        AddBe32(b, 0xFFFFFFFF), AddBe32(b, 0x80000000);
        Add(b, {0x06, 0x00, 0x00, 4});
        AddBe32(b, 0x7FFFFFFF);
        Put("savestate", "patched", b);
        // Reproducer: 68000 cycle counts of about -900 million in the state
        // once kept the next field running for many seconds.
        Bytes cycles{15, 0x80, 0x00, 0x00, 120, 12};
        cycles.insert(cycles.end(), 12, 0xC8);
        Put("savestate", "regress_cycle_counts", cycles);
    }

    // Hook files (after the CRC the target reads them for).
    {
        Bytes b;
        AddBe32(b, 0x12345678);
        AddText(b, "# a comment\ncrc=0x12345678\nhook=fix 0x10 A5A5 0102\nhook=two 32 a5 ff\n"
                   "crc=DEADBEEF\nhook=other 0 00 01\n");
        Put("hook_file", "matching", b);
        Bytes other;
        AddBe32(other, 0xCAFEBABE);
        other.insert(other.end(), b.begin() + 4, b.end());
        Put("hook_file", "no_section", other);
        Bytes many;
        AddBe32(many, 1);
        AddText(many, "crc=1\n");
        for (int i = 0; i < 5; i++)
            AddText(many, "hook=h" + std::to_string(i) + " " + std::to_string(i * 2) + " A5 00\n");
        Put("hook_file", "too_many", many);
        Bytes bad;
        AddBe32(bad, 1);
        AddText(bad, "crc=1\nhook=x 0x1FFE A5A5A5A5 01020304\nhook=broken 12 A5\n");
        Put("hook_file", "malformed", bad);
    }

    // Cheat codes: each width and form, several in one text, a bad one.
    Put("cheat", "byte", "00FF1234");
    Put("cheat", "split_ten", "00FF12 3456");
    Put("cheat", "list", "00001001\n00001002+00120011223344\r\n1234567890ABCDEF");
    Put("cheat", "separators", "00-FF-12:34.56");
    Put("cheat", "bad", "G0001234+  +00FF12345");

    // GDB requests: kind, target, address (3 bytes), size, then the text.
    {
        auto gdb = [](uint8_t kind, uint8_t target, uint32_t address, uint8_t size, const std::string &text) {
            Bytes b{kind, target, (uint8_t)(address >> 16), (uint8_t)(address >> 8), (uint8_t)address, size};
            b.insert(b.end(), text.begin(), text.end());
            return b;
        };
        Put("gdb_target_ops", "monitor_disasm", gdb(0, 0, 0, 64, "disasm gpu f03000 8"));
        Put("gdb_target_ops", "monitor_regs", gdb(0, 0, 0, 4, "regs dsp"));
        Put("gdb_target_ops", "monitor_trace", gdb(0, 0, 0, 255, "trace 1024"));
        Put("gdb_target_ops", "monitor_watch", gdb(0, 0, 0, 2, "watch 1000 r"));
        Put("gdb_target_ops", "write_regs", gdb(1, 0, 0, 0, std::string(143, '0') + "1" + "ffff"));
        Put("gdb_target_ops", "write_mem", gdb(2, 0, 0x1000, 0, "0102030405"));
        Put("gdb_target_ops", "read_mem", gdb(3, 1, 0xF03000, 16, ""));
        Put("gdb_target_ops", "read_regs", gdb(4, 2, 0, 5, ""));
        Put("gdb_target_ops", "watch_insert", gdb(5, 0, 0x2000, 3, "\x04"));
        // Breakpoints (kind 5, bit 7 a removal; the size byte's low bits pick
        // the type, its bit 7 fills the host's table and arms its watchpoint
        // first): set and cleared, at odd addresses, on a full table, a
        // watchpoint armed elsewhere and one the GPU does not have.
        Put("gdb_target_ops", "break_insert", gdb(5, 1, 0xF03000, 2, "\x02"));
        Put("gdb_target_ops", "break_remove", gdb(0x83, 0, 0x802000, 1, "\x02"));
        Put("gdb_target_ops", "break_odd_68k", gdb(5, 0, 0x802001, 1, "\x02"));
        Put("gdb_target_ops", "break_odd_dsp", gdb('_', 'n', 0x756D6F, 'd', "\x1f_tapkb"));
        Put("gdb_target_ops", "break_table_full", gdb(5, 2, 0xF1B000, 0x82, "\x02"));
        Put("gdb_target_ops", "watch_elsewhere", gdb(5, 0, 0x2000, 0x83, "\x04"));
        Put("gdb_target_ops", "watch_gpu", gdb(5, 1, 0xF03000, 3, "\x04"));
    }

    // A GDB client's session on the stub's socket (the first byte also
    // picks where the input is split in two writes).
    {
        auto frame = [](const std::string &payload) {
            unsigned sum = 0;
            for (unsigned char c : payload)
                sum += c;
            char cs[4];
            snprintf(cs, sizeof cs, "#%02x", sum & 0xFF);
            return "$" + payload + cs;
        };
        Put("gdb_packets", "handshake",
            frame("qSupported:multiprocess+;swbreak+") + "+" + frame("vMustReplyEmpty") + "+" +
                frame("QStartNoAckMode") + "+" + frame("Hg0") + frame("qXfer:features:read:target.xml:0,ffb") +
                frame("qfThreadInfo") + frame("qsThreadInfo") + frame("qC") + frame("?") + frame("g"));
        Put("gdb_packets", "memory",
            frame("m1000,40") + frame("M1000,4:01020304") + frame("mffffff,2") + frame("m1000,0") +
                frame("M2000,2:zz"));
        Put("gdb_packets", "breaks",
            frame("Z0,802000,2") + frame("Z2,1000,2") + frame("Z4,1000,2") + frame("z2,1000,2") + frame("Hg2") +
                frame("Z0,f03000,2") + frame("z0,802000,2") + frame("c") + "\x03" + frame("vCont;s:1;c"));
        Put("gdb_packets", "monitor",
            frame("qRcmd,72656773") + frame("qRcmd,7472616365203130") + frame("qRcmd,6469736173") + frame("D"));
        Put("gdb_packets", "bad_frames",
            std::string("+-\x03$qC#FF$qC#zz$g") + "#6" + "$" + std::string(4200, 'a') + "#00" + frame("k"));
        // Packets given up half-sent, each followed by a whole one.
        Put("gdb_packets", "unfinished",
            "$" + std::string(9000, 'C') + frame("vCont?") + "$qfThr" + frame("qC") + "$qC#b" + frame("qC"));
        Put("gdb_packets", "rle", std::string("$m1000,4* #00") + frame("X1000,1:a") + frame("vKill;1"));
    }

    // Netplay packets (first byte: 0x80 puts the Voice Modem on the port).
    {
        Bytes b{0};
        Bytes data{1};
        AddText(data, "link bytes");
        Frame(b, 0x41, data);
        Bytes hello{3, 'V', 'C', 1, 1};
        AddBe32(hello, 0x11223344);
        Frame(b, 2, hello);
        Bytes answer{3, 'V', 'C', 1, 3};
        AddBe32(answer, 0x55667788);
        Frame(b, 3, answer);
        Bytes voice{2};
        Bytes v = Voice(0, 7, 0x11223344);
        voice.insert(voice.end(), v.begin(), v.end());
        Frame(b, 0x42, voice);
        Frame(b, 4, Bytes{9, 1, 2});
        Put("link_netpacket", "session", b);
        Bytes flood{0x80};
        for (int i = 0; i < 3; i++)
            Frame(flood, 1, Bytes(200, 0x41));
        flood[3] = 1, flood[3 + 202] = 1, flood[3 + 404] = 1;
        Put("link_netpacket", "modem_flood", flood);
    }

    // Discovery datagrams: beacons, a wire-speed hello, voice, junk.
    {
        Bytes b;
        Frame(b, 0x01, Beacon(0, 42171, "jaguar-one"));
        Frame(b, 0x12, Beacon(1, 42172, std::string("bad\x01name", 8)));
        Frame(b, 0x03, NegHello(0xA5A5A5A5));
        Frame(b, 0x84, Voice(0, 1, 0x1234));
        Frame(b, 0x85, Voice(1, 2, 0x1235));
        Bytes junk;
        AddText(junk, "CXZZjunk");
        Frame(b, 0x06, junk);
        Put("link_datagram", "mixed", b);
        Bytes many;
        for (int i = 0; i < 12; i++)
            Frame(many, (uint8_t)((i & 0x0F) | (i & 1) << 4), Beacon(i & 1, (uint16_t)(5000 + i), "host"));
        Put("link_datagram", "many_hosts", many);
    }

    // TCP link streams: the cable's raw bytes, the Voice Modem's commands.
    {
        Bytes cable{0x02};
        for (int i = 0; i < 600; i++)
            cable.push_back((uint8_t)i);
        Put("link_tcp_stream", "cable", cable);
        Bytes modem{0x05};
        AddText(modem, "ATZ\rATDT5551234\r+++ATH\rRING\rCONNECT\r");
        Put("link_tcp_stream", "modem", modem);
    }

    // GameDrive host calls: card check, open for writing, write, close,
    // stat, a folder listing, a debug line, and paths that try to leave.
    {
        Bytes b;
        HostCall(b, 9, 0, 0, 0, "");
        HostCall(b, 10, 0, 0x0A, 0, "save.dat");
        HostCall(b, 14, 4, 0, 16, "");
        HostCall(b, 12, 0, 0, 4, "");
        HostCall(b, 13, 4, 0, 8, "");
        HostCall(b, 15, 0, 0, 0, "");
        HostCall(b, 16, 0, 0, 0, "");
        HostCall(b, 11, 0, 0, 0, "");
        HostCall(b, 20, 0, 1, 0, "save.dat");
        HostCall(b, 21, 0, 0, 0, "/");
        HostCall(b, 22, 4, 0x10000, 0, "");
        HostCall(b, 23, 0, 0, 0, "");
        HostCall(b, 26, 0, 0, 0, "hello from the game");
        Put("jaggd_hostcall", "session", b);
        Bytes escape;
        HostCall(escape, 10, 0, 0x0A, 0, "../escape.txt");
        HostCall(escape, 10, 0, 0x0A, 0, "/tmp/corvane-escape.txt");
        HostCall(escape, 10, 0, 0x0A, 0, "sub/../../x");
        HostCall(escape, 21, 0, 0, 0, "..");
        HostCall(escape, 20, 0, 0, 0, "../../..");
        Put("jaggd_hostcall", "escapes", escape);
    }

    // Memory Track: product identification, a programmed byte, then the
    // BIOS: initialise, create, open, write, seek, read, search, inquire.
    {
        Bytes b;
        MtBus(b, 1, 0, 0, 0xAA), MtBus(b, 1, 1, 0, 0x55), MtBus(b, 1, 0, 0, 0x90);
        MtBus(b, 3, 3, 0, 0), MtBus(b, 3, 3, 4, 0);  // $800000 and $800004
        MtBus(b, 1, 0, 0, 0xAA), MtBus(b, 1, 1, 0, 0x55), MtBus(b, 1, 0, 0, 0xF0);
        MtBus(b, 1, 0, 0, 0xAA), MtBus(b, 1, 1, 0, 0x55), MtBus(b, 1, 0, 0, 0xA0);
        MtBus(b, 0, 2, 0x10, 0x12), MtBus(b, 2, 2, 0x10, 0), MtBus(b, 4, 2, 0x1FFFE, 0);
        MtBios(b, 0, {0x30000}, "GAME");
        MtBios(b, 1, {0x30000, 1000}, "SAVE1");
        MtBios(b, 2, {0x30000}, "SAVE1");
        MtBios(b, 6, {0x00000003, 0x40000, 16}, "");
        MtBios(b, 9, {0x00000000, 0x00040000}, "");
        MtBios(b, 5, {0x00000000, 0x40000, 16}, "");
        MtBios(b, 3, {0}, "");
        MtBios(b, 7, {0x40000, 1}, "");
        MtBios(b, 8, {0x40000}, "");
        MtBios(b, 10, {0x40000, 0x40004}, "");
        MtBios(b, 4, {0, 0x30000}, "SAVE1");
        MtBios(b, 11, {}, "");
        Put("memtrack", "session", b);
    }

    // CD unit: status, TOC and play commands with the clock run between,
    // then reads and the TOC copy; once more over a hostile TOC.
    {
        Bytes steps;
        for (uint16_t cmd : {0x5000, 0x0301, 0x1401, 0x1500, 0x5400, 0x7012, 0x1000, 0x0100, 0x0200})
            CdStep(steps, 0, 0, cmd), CdStep(steps, 3, 20000, 0), CdStep(steps, 2, 0x0A, 0);
        CdStep(steps, 5, 0x00000002, 0x0100);     // read near the start
        CdStep(steps, 6, 0x0200004A, 0x4000);     // into session 2
        CdStep(steps, 0x25, 0x80000010, 0x0010);  // an audio start
        CdStep(steps, 7, 0, 0), CdStep(steps, 8, 45, 0), CdStep(steps, 9, 100, 0x0102);
        Bytes plain{0};
        plain.insert(plain.end(), steps.begin(), steps.end());
        Put("cd_unit", "commands", plain);
        Bytes hostile{0x85};
        Add(hostile, {0, 0}), AddBe32(hostile, 0xFFFFFFF0);  // track 1 starts near the top
        Add(hostile, {1, 2}), AddBe32(hostile, 0xFFFFFFFF);  // track 2 never ends
        Add(hostile, {2, 5}), AddBe32(hostile, 200);         // track 3 numbered 200
        Add(hostile, {0, 7}), AddBe32(hostile, 98);          // 99 tracks
        Add(hostile, {1, 3}), AddBe32(hostile, 7);           // session 7
        hostile.insert(hostile.end(), steps.begin(), steps.end());
        Put("cd_unit", "hostile_toc", hostile);
    }
}

// What a byte of selection and the rest make: the first byte picks the
// reader where one target serves several.
static Bytes Picked(uint8_t pick, const Bytes &rest)
{
    Bytes b{pick};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

static Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The files the front-end reads that users and other copies of the program
// write, and the answers of the update server.
static void FrontendFileSeeds()
{
    Put("theme_file", "dark",
        "# A theme\ncxtheme=1\nname = Night Blue \nbase=dark\ncolor.accent=#3366CC\ncolor.text = #F0F0F0\r\n"
        "style.rounding=4.5\nstyle.spacing=1.25\n");
    Put("theme_file", "light", "\xEF\xBB\xBF" "cxtheme=1\nname=Paper/..\\x\nbase=light\ncolor.window=#fafafa\n");
    Put("theme_file", "bad_color", "cxtheme=1\nname=N\nbase=dark\ncolor.accent=#12345\nstyle.spacing=nan\n");
    Put("theme_file", "newer", "cxtheme=2\nname=N\nbase=dark\n");

    Put("settings_file", "config",
        "; Corvane settings\nvideo.scale=3\naudio.volume = 0.8\ninput.kb.port=0\n"
        "input.bind.global.kb.a=k4,k29~hold\ninput.bind.game.1234ABCD.pad0.b=ba,a-leftx,a+righty\n"
        "input.dev.deadzone=0.25\ninput.dev.game.1234ABCD.deadzone=2\n# comment\n=empty key\nnoequals\n");
    Put("settings_file", "crlf", "recent.1=/a b/c.j64\r\nrecent.10=x\r\ninput.bind.global.pad.up=none\r\nbad=k999,bz,a*leftx\r\n");

    Put("release_answer", "version", Picked(1, Text("1.22.333")));
    Put("release_answer", "version_big", Picked(1, Text("4294967296.0.1")));
    // The answers are read against the build's own version: each names a
    // release far below or far above any real one, so that every build
    // reaches the branch its seed was written for (update_check_test.cpp
    // checks that). The package of either platform ends the list.
    Put("release_answer", "release",
        Picked(0, Text("{\"tag_name\":\"v99.1.0\",\"assets\":[{\"name\":\"Corvane-99.1.0-windows-x64.zip\"},"
                       "{\"name\":3},null,{\"name\":\"Corvane-99.1.0-linux-x86_64.zip\"}]}")));
    Put("release_answer", "older", Picked(0, Text("{\"tag_name\":\"v0.0.1\",\"assets\":{}}")));
    Put("release_answer", "newer_assets_object", Picked(0, Text("{\"tag_name\":\"v4294967295.0.0\",\"assets\":{}}")));

    Put("dat_file", "games",
        "clrmamepro (\n\tname \"Atari - Jaguar\"\n\tversion 20240101\n)\n\n"
        "game (\n\tname \"Alien vs Predator (World)\"\n\tregion \"World\"\n\tserial \"J9000\"\n"
        "\trom ( name \"Alien vs Predator (World).j64\" size 2097152 crc 1234ABCD md5 00 )\n)\n"
        "game ( name \"Baldies (Europe) (Track 02)\" rom ( name t2.bin size 2352 crc DEADBEEF ) )\n"
        "game ( name \"Broken ( rom ( name x crc 0 ) )\n");
    Put("dat_file", "deep", std::string(200, '(') + "game ( name x )");

    Put("library_lists", "user",
        Picked(1, Text("# Corvane favourites and recently played\n# kind\tkey\tpath\ttitle\tcrc\ttime\n"
                       "F\tAlien vs Predator\t/games/avp.j64\tAvP\t1234ABCD\t1700000000\n"
                       "R\t\t/games/cd/Myst.cue\tMyst\t0\t1700000500\nR\tx\n")));
    Put("library_lists", "scan",
        Picked(0, Text("CXLIB2\n/games/avp.j64\tC\t2097152\t1700000000\t1234ABCD\t0\n"
                       "/games/cd/m.cue\tD\t1234\t-5\tDEADBEEF\tzz\nbad\tX\t1\t2\t3\t4\n")));
    Put("library_lists", "scan_old", Picked(0, Text("CXLIB1\n/a\tD\t1\t2\t0\t0\n")));

    Put("disc_lists", "cue",
        "REM GENRE Game\nFILE \"Track 01.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "file track2.bin BINARY\nFILE \"unclosed\n");
    Put("disc_lists", "m3u", "\xEF\xBB\xBF#EXTM3U\na.cue|Disc 1\r\n  b.chd  \n.\\a.cue\n");

    const std::vector<Track> tracks = {MakeTrack(0, 1, 1, 0, 1), MakeTrack(0, 2, 1, 0, 2)};
    Put("disc_hash", "cdi", Picked(0, CdiImage(kCdiV2, tracks, CdiData(tracks))));
    ChdOptions chd;
    chd.hunkFrames = 1;
    Put("disc_hash", "chd", Picked(1, ChdImage(tracks, chd)));

    using namespace pngfix;
    Put("cover_png", "rgba", File(Ihdr(3, 2, 6), Raw(Bytes(24, 0x90), 12, 2)));
    Put("cover_png", "wide", File(Ihdr(600, 2, 2), Raw(Bytes(3600, 0x40), 1800, 2)));

    // Reproducers: a picture within the side limit but of 64 megapixels,
    // which stb_image decodes with over half a gigabyte, and a 1 x 1
    // picture whose image data inflates to 300 MB of zeros.
    Put("cover_png", "regress_over_pixel_limit", File(Ihdr(8192, 8192, 0), Raw(Bytes(8192 * 8192, 0x80), 8192)));
    {
        Bytes bomb = Signature();
        Chunk(bomb, "IHDR", Ihdr(1, 1, 6));
        Chunk(bomb, "IDAT", ZlibZeros((size_t)300 << 20));
        Chunk(bomb, "IEND", {});
        Put("cover_png", "regress_inflates_past_limit", bomb);
    }

    Put("slang_preset", "chain",
        "#reference \"b.slangp\"\nshaders = 2\nshader0 = s.slang\nshader1 = \"s.slang\" # comment\n"
        "textures = \"t\"\nt = t.png\n" + std::string(1, '\0') +
            "#reference c.slangp\nshaders=1\nshader0=s.slang\nscale0=2.0\n" + std::string(1, '\0') +
            "shaders = 1\nshader0 = /nowhere.slang\n");
    {
        // Reproducer: a file referenced many times at each level reads the
        // files below it as often; the chain stops at its reference limit.
        std::string a, b;
        for (int i = 0; i < 20; ++i)
            a += "#reference b.slangp\n", b += "#reference c.slangp\n";
        Put("slang_preset", "regress_fan_out", a + std::string(1, '\0') + b + std::string(1, '\0') + "shaders=0\n");
    }
    Put("slang_preset", "loop", "#reference b.slangp\nshaders=1\n" + std::string(1, '\0') + "#reference a.slangp\n");

    const std::string guid = "03000000de280000ff11000001000000";
    Put("settings_bindings", "layers",
        "input.kb.port=1\ninput.kb.a=k4,k29~hold\ninput.kb.up=k82\ninput.pad.a=ba\ninput.pad.pause=bstart,bback~hold\n"
        "input.padguid." + guid + ".a=bb,a+lefttrigger\ninput.padguid." + guid + ".left=a-leftx,bdpleft\n"
        "input.game.1234ABCD.kb.up=none\ninput.game.1234ABCD.pad.b=a-leftx\n"
        "input.game.1234ABCD.padguid." + guid + ".c=by~hold\n");
    Put("settings_bindings", "slots",
        "input.slot.0=kb\ninput.slot.1=pad:" + guid + "#0\ninput.slot.2=auto\n"
        "input.game.1234ABCD.slot.1=pad:" + guid + "#1\ninput.game.1234ABCD.slot.2=none\n"
        "input.game.1234ABCD.slot.9=kb\ninput.port.0=1\ninput.game.1234ABCD.port.1=257\nport.1=1\n");
    Put("settings_bindings", "damaged",
        "input.kb.a=k999,,kx,b,a*leftx\ninput.slot.3=pad:#2\ninput.slot.4=pad:a#b#8\ninput.kb.port=7\n"
        "input.game..pad.a=ba\ninput.padguid..b=bb\n");

    Put("server_list", "list",
        Picked(0, Text("[{\"name\":\"Home RomM\",\"origin\":\"https://RomM.example.net:443/\",\"protocol\":\"romm\","
                       "\"system\":1,\"search\":\"tempest\"},{\"name\":\"Attic\",\"origin\":\"http://192.168.1.20:8080\","
                       "\"protocol\":\"tks\",\"system\":0,\"search\":\"\",\"library\":\"lib-1\"},"
                       "{\"name\":\"Again\",\"origin\":\"https://romm.example.net\",\"protocol\":\"romm\"},"
                       "{\"name\":7,\"origin\":\"https://x.example\",\"protocol\":\"tks\"},{\"protocol\":\"ftp\"},null]")));
    Put("server_list", "settings",
        Picked(1, Text("video.scale=3\ncontent_servers=[{\"name\":\"Attic\",\"origin\":\"http://attic.local\","
                       "\"protocol\":\"tks\",\"system\":1}]\n")));
    Put("server_list", "older_keys",
        Picked(1, Text("tks.server.0=http://attic.local:8080\ntks.server.1=https://user@bad.example\n"
                       "tks.server.2=http://attic.local:8080/\ntks.last_server=0\n")));

    // Answers in the order the client asks, split at NUL bytes.
    const std::string sha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const auto answers = [](uint8_t pick, const std::vector<std::string> &bodies) {
        std::string all;
        for (size_t i = 0; i < bodies.size(); ++i)
            all += (i ? std::string(1, '\0') : std::string()) + bodies[i];
        return Picked(pick, Text(all));
    };
    Put("server_answers", "tovik_item",
        answers(0, {"{\"protocol\":{\"major\":1,\"minor\":2}}",
                    "{\"items\":[{\"id\":\"lib-1\",\"name\":\"Jaguar carts\"}]}",
                    "{\"items\":[{\"id\":\"it-7\",\"entityType\":\"item\",\"systemId\":\"com.marrowgate.jaguar\","
                    "\"name\":\"Tempest 2000\",\"previewAsset\":{\"id\":\"as-3\"},\"item\":{\"title\":\"Tempest 2000\"}},"
                    "{\"id\":\"s-1\",\"entityType\":\"source\",\"systemId\":\"com.marrowgate.jaguar\",\"name\":\"T2K\","
                    "\"source\":{\"name\":\"Tempest 2000.j64\",\"availability\":\"local\",\"size\":2097152,"
                    "\"artworkAvailable\":true}}],\"nextCursor\":\"c2\"}",
                    "{\"items\":[],\"nextCursor\":null}",
                    "{\"items\":[{\"id\":\"p1\",\"kind\":\"patch\",\"filename\":\"fix.ips\",\"format\":\"IPS\","
                    "\"sizeBytes\":120,\"sha256\":\"" + sha + "\",\"contentPath\":\"/api/v1/items/it-7/companions/p1/content\","
                    "\"base\":{\"sizeBytes\":2097152,\"crc32\":\"1234ABCD\"}}]}",
                    "{\"files\":[{\"id\":\"f1\",\"required\":true,\"sha256\":\"" + sha + "\","
                    "\"relativePath\":\"Tempest 2000.j64\",\"size\":2097152,\"kind\":\"rom\"},"
                    "{\"id\":\"f2\",\"required\":false,\"relativePath\":\"manual.pdf\"}]}",
                    "#404",
                    "{\"items\":[{\"id\":\"s-9\",\"relativePath\":\"x\"}]}"}));
    Put("server_answers", "tovik_disc_group",
        answers(2, {"{\"protocol\":{\"major\":1}}", "{\"items\":[{\"id\":\"cd\",\"name\":\"Discs\"}]}",
                    "{\"items\":[{\"id\":\"s-2\",\"entityType\":\"source\",\"systemId\":\"com.marrowgate.jaguarcd\","
                    "\"name\":\"Myst\",\"source\":{\"name\":\"Myst.cue\",\"availability\":\"local\"}}],\"nextCursor\":null}",
                    "#404",
                    "{\"error\":null,\"files\":[{\"id\":\"s-2\",\"relativePath\":\"Myst/Myst.cue\",\"availability\":\"local\","
                    "\"size\":300},{\"id\":\"s-3\",\"name\":\"Myst/Track 01.bin\",\"availability\":\"local\","
                    "\"size\":7000000}]}"}));
    Put("server_answers", "romm",
        answers(1, {"[{\"id\":4,\"slug\":\"jaguar\",\"name\":\"Atari Jaguar\"},{\"id\":5,\"slug\":\"atari-jaguar-cd\"},"
                    "{\"id\":9,\"slug\":\"snes\"}]",
                    "{\"items\":[{\"id\":12,\"platform_id\":4,\"name\":\"Tempest 2000\",\"fs_name\":\"Tempest 2000.j64\","
                    "\"path_cover_small\":\"/assets/romm/resources/roms/4/12/cover/small.webp?ts=1\","
                    "\"has_file_on_disk\":true},{\"id\":13,\"platform_id\":9,\"name\":\"Other\"}],\"total\":150}",
                    "{\"items\":[],\"total\":150}",
                    "{\"id\":12,\"files\":[{\"id\":99,\"file_name\":\"t2k.ips\",\"category\":\"patch\","
                    "\"file_size_bytes\":500,\"sha256\":\"" + sha + "\"},{\"id\":100,\"file_name\":\"t2k.j64\"}]}",
                    "{\"id\":12,\"fs_path\":\"roms/jaguar\",\"fs_name\":\"Tempest 2000.j64\",\"files\":[{\"id\":100,"
                    "\"file_name\":\"Tempest 2000.j64\",\"full_path\":\"roms/jaguar/Tempest 2000.j64\","
                    "\"file_size_bytes\":2097152,\"category\":null}]}"}));
    Put("server_answers", "romm_gateway",
        answers(3, {"[{\"id\":5,\"slug\":\"jaguarcd\",\"tks_system_id\":\"com.marrowgate.jaguarcd\"}]",
                    "{\"items\":[{\"id\":40,\"platform_id\":5,\"fs_name\":\"Myst.m3u\"}],\"total\":1}",
                    "{\"items\":[]}",
                    "{\"id\":40,\"fs_name\":\"Myst\"}",
                    "{\"items\":[{\"id\":\"" + sha + "\",\"relativePath\":\"Myst.m3u\",\"sizeBytes\":20}]}"}));

    const std::string latin = fontfix::LatinFont();
    Put("font_data", "latin", Picked(0, Text(latin)));
    Put("font_data", "collection",
        Picked(1, Text(fontfix::Collection({fontfix::OutlineTables({'A', 'e'}), fontfix::OutlineTables({'A', 'e', 0xE9})}))));
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
        return 2;
    }
    root = argv[1];

    const Bytes abs = Abs(0x40, 0x10, 0x4000), coff = Coff(0x40, 0x10, 0x4000, 0x4000);
    const Bytes jag2 = Jag(2, 0x5000, 0x40, 0x40), jag1 = Jag(1, 0x5000, 0x5000, 0x40);
    const Bytes prg = Prg(0x40, 0x10, 0x20, 8, Bytes{0, 0, 0, 2, 4, 1, 8, 0});
    const Bytes prgPlain = Prg(0x40, 0, 0, 0, Bytes{});
    const Bytes raw = RawCode(0x200, 0x4000), headerless = RawCode(0x200, 0x802000);
    Bytes raw601a(0x60, 0x4E);
    raw601a[0] = 0x60, raw601a[1] = 0x1A, raw601a[0x1C] = 0x00, raw601a[0x1D] = 0x50, raw601a[0x1E] = 0, raw601a[0x1F] = 0;
    memset(&raw601a[2], 0, 0x10);

    for (const char *t : {"parse_file_type", "load_file", "load_game"}) {
        Put(t, "abs", abs), Put(t, "coff", coff), Put(t, "jag2", jag2), Put(t, "prg", prg);
        Put(t, "raw", raw), Put(t, "headerless", headerless), Put(t, "601a", raw601a);
    }
    Put("parse_file_type", "cart", CartStart());
    Put("load_abs", "abs", abs), Put("load_abs", "abs_data_only", Abs(0, 0x20, 0x8000));
    Put("load_coff", "coff", coff), Put("load_coff", "coff_high", Coff(0x20, 0, 0x1F0000, 0x1F0000));
    Put("load_jag", "jag2", jag2), Put("load_jag", "jag1", jag1);
    Put("load_prg", "prg_reloc", prg), Put("load_prg", "prg_plain", prgPlain);

    // Texture-pack PNGs: each colour type, a palette, several filters.
    {
        using namespace pngfix;
        Put("png_decode", "rgb", File(Ihdr(4, 3, 2), Raw(Bytes(36, 0x40), 12, 1)));
        Put("png_decode", "rgba_paeth", File(Ihdr(2, 2, 6), Raw(Bytes(16, 0x80), 8, 4)));
        Put("png_decode", "grey_alpha_avg", File(Ihdr(3, 2, 4), Raw(Bytes(12, 0x11), 6, 3)));
        Put("png_decode", "grey_up", File(Ihdr(5, 2, 0), Raw(Bytes(10, 0x22), 5, 2)));
        Put("png_decode", "palette", File(Ihdr(2, 2, 3), Raw(Bytes{0, 1, 2, 9}, 2), {{"PLTE", Bytes(9, 0x33)}}));
        // Reproducer: an empty IDAT before any data once reached memcpy with
        // the still-null data buffer.
        Bytes emptyIdat = Signature();
        Chunk(emptyIdat, "IHDR", Ihdr(2, 2, 2));
        Chunk(emptyIdat, "IDAT", {});
        Chunk(emptyIdat, "IDAT", Zlib(Raw(Bytes(12, 0x55), 6)));
        Chunk(emptyIdat, "IEND", {});
        Put("png_decode", "regress_empty_idat", emptyIdat);

        // Downloaded covers and achievement pictures: a good one, a header
        // stating more than the edge limit, and a first chunk that is not IHDR.
        Put("png_small", "rgba", File(Ihdr(3, 2, 6), Raw(Bytes(24, 0x90), 12, 2)));
        Put("png_small", "too_wide", File(Ihdr(4096, 16, 6), Raw(Bytes(64, 0x10), 16, 1)));
        Bytes late = Signature();
        Chunk(late, "gAMA", Bytes(4, 0));
        Chunk(late, "IHDR", Ihdr(2, 2, 2));
        Chunk(late, "IDAT", Zlib(Raw(Bytes(12, 0x55), 6)));
        Chunk(late, "IEND", {});
        Put("png_small", "ihdr_second", late);
    }

    Bytes rom(0x20000, 0);
    Be32(rom, 0, 0x00004000), Be32(rom, 4, 0x00E00008);
    Put("boot_rom_file", "boot_rom", rom), Put("boot_rom_file", "short", Bytes(rom.begin(), rom.begin() + 64));

    // Disc images: one sector of data per track keeps them small. The CUE
    // target's sheets name "track.bin", which the target writes itself.
    Put("disc_cue", "single",
        "FILE \"track.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:02\n    INDEX 01 00:00:03\n");
    Put("disc_cue", "sessions",
        "REM SESSION 1\nFILE \"track.bin\" BINARY\n  TRACK 01 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
        "REM SESSION 2\n  TRACK 02 AUDIO\n    INDEX 01 00:00:01\n  TRACK 03 AUDIO\n    INDEX 01 00:00:02\n");
    const std::vector<Track> tracks = {MakeTrack(0, 1, 1, 0, 1), MakeTrack(0, 2, 1, 0, 2)};
    Put("disc_cdi", "v2", CdiImage(kCdiV2, tracks, CdiData(tracks)));
    Put("disc_cdi", "v35", CdiImage(kCdiV35, tracks, CdiData(tracks), CdiOptions{true, true}));
    ChdOptions chd;
    chd.hunkFrames = 1;
    Put("disc_chd", "two_sessions", ChdImage(tracks, chd));
    chd.oldTrackItems = true, chd.sessionItems = false;
    Put("disc_chd", "old_items", ChdImage({MakeTrack(1, 1, 1, 0, 3)}, chd));

    Put("m68k_vectors", "one", Vectors(1, 2)), Put("m68k_vectors", "three", Vectors(3, 1));
    {
        // Reproducer: a name block of only size and magic, then a length the
        // buffer does not hold, once copied past the end.
        Le o;
        o.b = Vectors(1, 1);
        o.patch32(16, 8);
        o.patch32(24, 0x10000);
        Put("m68k_vectors", "regress_name_block_too_small", o.b);
    }

    // 68000 code for the disassembler: the first four bytes also give the
    // address. A MOVE between two full-format operands (22 bytes), MOVEM,
    // branches and PC-relative operands, undefined words, and a MOVE cut short.
    Put("m68k_disasm", "forms",
        Bytes{0x00, 0xFF, 0xFF, 0xF0, 0x31, 0xB0, 0x8F, 0x33, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x8F, 0x33,
              0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x48, 0xE7, 0xFF, 0xFE, 0x60, 0x00, 0xFF, 0xF0, 0x32, 0x3A,
              0xFF, 0xF0, 0x32, 0x3B, 0x10, 0xFC, 0x4A, 0xFC, 0xA0, 0x00, 0xF2, 0x00, 0x60, 0xFF, 0x4E, 0x71});
    Put("m68k_disasm", "cut_short", Bytes{0x21, 0xFC, 0x12});
    Put("m68k_disasm", "later_forms",
        Bytes{0xF0, 0x48, 0x00, 0x01, 0xFF, 0xFE, 0xFA, 0x48, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFE, 0x00, 0x03, 0xF2, 0x27,
              0xE0, 0xC0, 0x4E, 0x7A, 0x08, 0x01, 0xE9, 0xE8, 0x39, 0x66, 0x00, 0x10, 0xF0, 0x3C, 0x20, 0x00, 0x12, 0x34,
              0x56, 0x78, 0xF2, 0x00, 0x5D, 0x32, 0xF4, 0xF8, 0xF6, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0E, 0xFC, 0x91, 0x42,
              0x31, 0x07, 0x4C, 0x40, 0x0C, 0x01, 0xF0, 0xC2, 0x00, 0x00, 0x00, 0x10});

    // JSON texts: a profile-like object, escapes and odd numbers, an error.
    Put("json_parse", "object", "{\"name\":\"Corvane\",\"list\":[1,-2.5e3,true,false,null],\"o\":{}}");
    Put("json_parse", "escapes", "[\"\\ud83d\\ude00\\u00e9\\n\\/\",\"\\ud800x\",+5,.5,007,1e999]");
    Put("json_parse", "nested", std::string(32, '[') + "0" + std::string(32, ']'));
    Put("json_parse", "broken", "{\"a\":[1,2,}");

    // Games dashboard texts: a games list, a progress list, a refused reply
    // and a games cache file.
    Put("ra_dash", "games",
        "{\"Success\":true,\"Response\":[{\"ID\":4000,\"Title\":\"Mock Game\",\"NumAchievements\":1,"
        "\"NumLeaderboards\":0,\"Points\":5,\"ImageUrl\":\"https://x/1.png\",\"SupportedHashes\":[\"AB\",null]},"
        "{\"ID\":0},{\"ID\":7,\"Title\":\"a\\tb\\nc\"}]}");
    Put("ra_dash", "progress",
        "{\"Success\":true,\"Response\":{\"4000\":{\"Achievements\":1,\"Unlocked\":1,\"UnlockedHardcore\":0},"
        "\"017\":{},\"5\":{\"Unlocked\":1e99}}}");
    Put("ra_dash", "error", "{\"Success\":false,\"Error\":\"bad \\\"key\\\"\"}");
    Put("ra_dash", "cache",
        "CXRA1\t1700000000\r\n4000\t17\t1\t0\t5\thttps://x/1.png\tMock Game\tab,,cd\n\n7\t77\tx\t\t\t\t\t\n");

    // Netplay texts: the core's statistics line, hosts typed for Join and
    // the host option's choices as value, tab, label.
    Put("netplay_text", "stats",
        "[NETLINK] link stats 5s: hops/s=812 hop=1.23ms wait/hop=0.40ms slipped=3% (120/4060) timeouts=2 "
        "budget_cut=1 budget_us=-250 (emu=9000us margin_adj=+12us) wait/frame=300us idle_wait=7/9");
    Put("netplay_text", "stats_broken", "link stats 5s: hops/s=1e999 hop=ms slipped=5% (7/) idle_wait=4/");
    Put("netplay_text", "host_numeric", "010.000.0.01");
    Put("netplay_text", "host_name", "box-2.lan");
    Put("netplay_text", "hosts",
        "127.0.0.1\t127.0.0.1 (localhost)\n127.0.0.1\tDen - 127.0.0.1\n192.168.1.7\tBob - 192.168.1.7 (Voice "
        "Modem)\n192.168.1.9\t%s%n - 192.168.1.9\ncx_netlink.txt\tFrom file");

    // RAM searches: a typed number, then options, window, block and steps
    // (begin, next, undo, a changed byte, a resized block). The typed line
    // also goes to the --break and --watch parsers.
    {
        const Bytes search{'-', '$', '1', 'F', '\n', 0x05, 0, 0, 16, 0x00, 0x7F, 0x80, 0xFF, 0x01, 0x02, 0x03, 0x04,
                           0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 1, 0, 0, 3, 1, 2, 0, 1, 9, 0, 0,
                           1, 11, 1, 0, 2, 0, 0, 0, 1, 6, 0, 0, 4, 0, 7, 1, 1, 7, 0, 0};
        Put("cheat_scan", "search", search);
        Put("cheat_scan", "refusals", Bytes{'0', 'x', '\n', 0x03, 5, 6, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 0,
                                            0, 7, 0, 0, 0, 6, 0x80, 0x81, 1, 0, 0, 0, 2, 0, 0, 0});
        Put("cheat_scan", "aligned_longs", Bytes{' ', '4', '2', ' ', '\n', 0x0E, 3, 0, 40, 0xFF, 0xFF, 0xFF, 0xF0,
                                                 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 1, 2, 3, 4, 5, 6,
                                                 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 6, 0xF0, 0x82,
                                                 3, 1, 4, 0, 1, 9, 0, 0, 1, 10, 1, 0});
        Put("cheat_scan", "break_text", "GPU:main+1A:x\n");
        Put("cheat_scan", "watch_text", "buf:16:Rw\n");
        Put("cheat_scan", "watch_refused", "buf:r:w:4\n");
    }

    // Texture dump manifests: a header, tile rows of both kinds, a palette
    // row, a second run's repeat, CRLF, and lines the reader refuses; the
    // first line doubles as a pack file name.
    Put("texdump_manifest", "dump",
        "# texdump v1\tcrc=1a2b3c4d\ttitle=Some Game\n"
        "00000000000000a1\t320x240\t16\tframe=3\tsrc=100000\tclut=-\tflags=-\n"
        "00000000000000b2\t8x8\t4\tframe=9\tsrc=abcdef\tclut=12345678\tflags=bcompen,dcompen\n"
        "00000000000000b2\tclut=87654321\tframe=12\n"
        "00000000000000a1\t320x240\t16\tframe=70\tsrc=100000\tclut=-\tflags=-\n");
    Put("texdump_manifest", "crlf_and_bad",
        "# texdump v1\tcrc=00000000\ttitle=unknown\r\n00000000000000c3\t0x1\t16\tframe=0\tsrc=0\tclut=-\tflags=-\r\n"
        "0000000000000c3\tclut=1\tframe=1\r\ngarbage\r\n");
    Put("texdump_manifest", "pack_name", "0123456789ABCDEF.png\n");

    // Memory tool texts: a write (address, length, flags) and a typed text.
    {
        auto write = [](uint32_t address, uint16_t length, uint8_t flags, const std::string &text) {
            Bytes b{(uint8_t)(address >> 16), (uint8_t)(address >> 8), (uint8_t)address, (uint8_t)(length >> 8),
                    (uint8_t)length, flags};
            b.insert(b.end(), text.begin(), text.end());
            return b;
        };
        Put("memory_view_text", "palette", write(0xF005FE, 4, 0x13, " $DE,$AD 0xBEEF "));
        Put("memory_view_text", "blocked", write(0xF0223A, 4, 0x05, "0xDE0xAD"));
        Put("memory_view_text", "unmapped", write(0x1FFFFF, 2, 0x09, "00000000FF"));
        Put("memory_view_text", "registers", write(0xF00000, 64, 0xE0, "F00400"));
        Put("memory_view_text", "refusals", write(0xFFFFFF, 0, 0x01, "DE-AD B 123456789"));
    }

    // Symbol files: the reader's fixtures (COFF entries of every kind with
    // inline and string-table names, DRI entries with a 22-character name),
    // damaged tables, a header like waves.cof's, whose table pointer is the
    // file's size (stripped), and the same pointer one byte further.
    {
        const Bytes text = symfix::loopProgram();
        Put("symbol_file", "loop_cof", symfix::loopCoff());
        Put("symbol_file", "loop_abs", symfix::loopAbs());
        Put("symbol_file", "coff_kinds",
            symfix::coffFile(text, 0x4000,
                             {{".file", 0, -2, 103, 1}, {".text", 0x4000, 1, 3, 1}, {"a_string_table_name", 0x4002},
                              {"SIZE", 0x20, -1}, {"undef", 0, 0}, {"lbl", 0x4003, 1, 6}, {"", 0x4004, 1, 2, 0, 400}}));
        const uint16_t textSym = symfix::kDriDefined | symfix::kDriText | symfix::kDriGlobal;
        Put("symbol_file", "dri_kinds",
            symfix::driFile(text, 0x4000,
                            symfix::driEntries({{"start", textSym, 0x4000},
                                                {"SIZE", symfix::kDriDefined | symfix::kDriEquated, 0x20},
                                                {"ext", symfix::kDriExternal, 0},
                                                {"twenty_two_chars_long!", textSym, 0x4002}})));
        Bytes waves = symfix::coffFile(Bytes(0x6E8, 0x4E), 0x4000, {}, false);
        symfix::put32(waves, 8, (uint32_t)waves.size());
        symfix::put32(waves, 12, 3);
        Put("symbol_file", "waves_like", waves);
        symfix::put32(waves, 8, (uint32_t)waves.size() + 1);
        Put("symbol_file", "past_end", waves);
        Put("symbol_file", "cut_short",
            symfix::coffFile(text, 0x4000, {{"start", 0x4000}, {"long_name_here", 0x4002}}, false, 0xFFFFFFFFu));
        Bytes lastLong = symfix::driEntries({{"flagged", textSym, 0x4002}});
        symfix::put16(lastLong, 8, textSym | symfix::kDriLong);
        lastLong.resize(lastLong.size() + 5);
        Put("symbol_file", "dri_damaged", symfix::driFile(text, 0x4000, lastLong));
    }

    // WebSocket server bytes: the first byte picks the chunk size the target
    // feeds them in; then frames of every kind, and faults.
    {
        auto frame = [](uint8_t first, const std::string &payload) {
            std::string f(1, (char)first);
            if (payload.size() < 126) {
                f += (char)payload.size();
            } else {
                f += (char)126;
                f += (char)(payload.size() >> 8);
                f += (char)payload.size();
            }
            return f + payload;
        };
        Put("ws_frames", "messages",
            "\x07" + frame(0x81, "{\"command\":\"action\"}") + frame(0x89, "ping") + frame(0x8A, "") +
                frame(0x01, "frag") + frame(0x89, "mid") + frame(0x80, "ment") + frame(0x81, std::string(300, 'x')));
        Put("ws_frames", "close", std::string(1, '\0') + frame(0x81, "bye") +
                                      frame(0x88, std::string("\x03\xe8" "done", 6)) + frame(0x81, "after"));
        Put("ws_frames", "binary", "\x03" + frame(0x82, "bin"));
        Put("ws_frames", "masked", std::string("\x01\x81\x84\x01\x02\x03\x04" "abcd", 11));
        Put("ws_frames", "huge_length", std::string("\x02\x81\x7f\x00\x00\x01\x00\x00\x00\x00\x00", 11));
    }

    // Discord IPC frames: a READY event with a ping and a close, an ERROR
    // split across reads, and a header announcing more than 64 KiB.
    {
        auto frame = [](uint32_t op, const std::string &payload) {
            std::string f;
            for (uint32_t v : {op, (uint32_t)payload.size()})
                for (int shift = 0; shift < 32; shift += 8)
                    f += (char)(uint8_t)(v >> shift);
            return f + payload;
        };
        Put("discord_frames", "ready",
            "\x05" + frame(1, "{\"cmd\":\"DISPATCH\",\"data\":{\"v\":1},\"evt\":\"READY\",\"nonce\":null}") +
                frame(3, "{\"ping\":1}") + frame(2, "{\"code\": 4000,\"message\":\"Invalid Client ID\"}"));
        Put("discord_frames", "error", "\x02" + frame(1, "{\"evt\":\"ERROR\",\"data\":{\"code\":4000,\"message\":"
                                                  "\"caf\xC3\xA9 \\\"quoted\\\" \\u0041\"}}") + frame(1, "{\"evt\":null}"));
        Put("discord_frames", "huge_length", std::string("\x01\x01\0\0\0\x01\0\x01\0{}", 11));
        // A payload that starts with a long run of stray continuation bytes:
        // cutting it once dropped the whole run instead of at most three bytes.
        static const char kStray[] =
            "\x05\x01\x00\x00\x00\x3C\x00\x00\x00\x7B\x1E\x63\x6D\x64\x22\x3A\x23\x48\x43\x55\x22\x44\x49\xD3"
            "\x50\x41\x54\x43\x48\x22\x2C\x22\x64\x61\x74\x61\x22\x3A\x7B\x22\x76\x22\x3A\x31\x7D\x2C\x03\x65"
            "\x10\xA2\xAB\xE4\xFF\x7F\x00\x00\x00\x00\x01\x00\x01\x00\x6F\x6E\x63\x65\x22\x3A\x6E\x75\x6C\x6C"
            "\x7D\x03\x00\x00\x00\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87"
            "\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87\x87"
            "\x87\x87\x87\x87\x22\x7D";
        Put("discord_frames", "regress_stray_continuation", std::string(kStray, sizeof kStray - 1));
    }

    // Server origins and relative paths, good and bad.
    Put("server_paths", "origin", "HTTP://192.168.1.10:08473//");
    Put("server_paths", "ipv6", "HTTPS://[FD00::1]:443");
    Put("server_paths", "refused_origin", "http://user@[fe80::1%eth0]:0/x?y#z");
    Put("server_paths", "path", "Game (USA)/Track 01.bin");
    Put("server_paths", "refused_path", "a/../Con.txt/lpt1.bin\\x:y");

    // Cheat files: plain entries, a memory cheat with its value keys and
    // choices, parts, a guard line, odd keys; and a bare code.
    Put("cht_parse", "plain", "cheats = 2\n\ncheat0_desc = \"Infinite lives\"\ncheat0_code = \"00007D3D:05\"\n"
                              "cheat0_enable = false\ncheat1_desc = Max health\ncheat1_code = 0000A000:FF+0000A002:1234\n");
    Put("cht_parse", "memory", "\xEF\xBB\xBF" "cx_rom_crc32 = \"0A1B2C3D\"\r\ncheat0_desc = Lives (3 Normal, 9 Many, 99 Max)\r\n"
                               "cheat0_address = 0x101\r\ncheat0_value = 3\r\ncheat0_memory_search_size = 4\r\n"
                               "cheat0_big_endian = true\r\ncheat0_cx_value_min = 0\r\ncheat0_cx_value_max = 99\r\n");
    Put("cht_parse", "parts", "cheat2_desc = Ammo (Part 1)\ncheat2_code = 00001000:01\ncheat3_desc = ammo (part 2)\n"
                              "cheat3_code = 00001001:02\ncheat4_desc = Ammo (Part 3)\ncheat4_address = 0x1FFFFE\n"
                              "cheat4_memory_search_size = 5\ncheat4_value = 1\ncheat1000000_code = 00000000:00\n");
    Put("cht_parse", "odd", "cx_rom_crc32 = 123\ncx_rom_crc32=0A1B2C3D\ncheat7_handler = 2\ncheat7_address = 12\n"
                            "cheat8_desc\ncheat9_code = 00007D3D:05++\r\n# cheat10_code = 1\ncheat11_value = 0x\n");
    Put("cht_parse", "code", "00007D3D:05++0000A000:FF\r\n00001001:12345678+001FFFFE:0000");
    // Community store manifests and packs: a full entry, rejected and
    // repeated entries, an incomplete one, and a pack bound to 1234ABCD.
    Put("cheat_manifest", "full",
        "{\"format\":1,\"packs\":[{\"crc32\":\"1234abcd\",\"file\":\"packs/a-1_b.cht\",\"sha256\":\"" +
            std::string(64, 'A') + "\",\"bytes\":100,\"title\":\"\",\"name\":\"N\",\"cheats\":5e9,"
            "\"writes\":-1,\"partial\":true,\"notes\":[{\"setting\":\"s\",\"reason\":\"r\"},1],"
            "\"messages\":[\"hi\",\"\",2],\"extra\":{\"k\":[null]}}]}");
    Put("cheat_manifest", "skipped",
        "{\"format\":1,\"packs\":[{\"crc32\":\"0000000A\",\"file\":\"../x\",\"sha256\":\"" +
            std::string(64, 'b') + "\",\"bytes\":1},{\"crc32\":\"0000000b\",\"file\":\"y\",\"sha256\":\"" +
            std::string(64, 'b') + "\",\"bytes\":1.5},{\"crc32\":\"0000000B\",\"file\":\"z\",\"sha256\":\"" +
            std::string(64, 'c') + "\",\"bytes\":2}]}");
    Put("cheat_manifest", "incomplete", "{\"format\":1,\"packs\":[{\"crc32\":\"0000000A\",\"bytes\":\"1\"}]}");
    Put("cheat_manifest", "pack", "cx_rom_crc32 = 1234ABCD\ncheats = 1\ncheat0_desc = Lives\ncheat0_code = 00007D3D:05\n");
    // IPS patches (after the byte that sizes the base): records of both
    // kinds, a final size, records that run past the patch's end, and bytes
    // after "EOF".
    Put("ips_apply", "records", std::string("\x20PATCH\x00\x00\x02\x00\x03" "abc\x00\x00\x10\x00\x00\x00\x04R" "EOF", 24));
    Put("ips_apply", "final_size", std::string("\x08PATCH\x00\x00\x00\x00\x01ZEOF\x00\x01\x00", 18));
    Put("ips_apply", "past_the_end", std::string("\x01PATCH\x00\x00\x05\xFF\xFF" "ab", 13));
    Put("ips_apply", "run_cut", std::string("\x01PATCH\x00\x00\x00\x00\x00\x00\x05", 13));
    Put("ips_apply", "limit", std::string("\x00PATCH\xFF\xFF\xFF\x00\x01ZEOF", 15));
    Put("ips_apply", "after_eof", std::string("\x10PATCHEOF\x01\x02", 11));
    // Neuro game profiles: every member, a broken watch, a broken action.
    Put("neuro_profile", "full",
        "{\"game_name\":\"Tempest 2000\",\"titles\":[\"Tempest 2000\"],\"crc32\":[1234,\"89ABCDEF\"],"
        "\"about\":\"Steer.\",\"watch\":[{\"name\":\"score\",\"address\":\"0x1000\",\"size\":4,"
        "\"format\":\"bcd\",\"note\":\"points\"},{\"name\":\"lives\",\"address\":8192}],"
        "\"actions\":[{\"name\":\"fire\",\"description\":\"Fire.\",\"steps\":[{\"buttons\":[\"b\"],"
        "\"frames\":3}],\"gap\":3,\"max_times\":30}],\"generic_actions\":false}");
    Put("neuro_profile", "bad_watch",
        "{\"game_name\":\"G\",\"titles\":[\"G\"],\"watch\":[{\"name\":\"s\",\"address\":\"0x1FFFFE\",\"size\":4}]}");
    Put("neuro_profile", "bad_action",
        "{\"game_name\":\"G\",\"crc32\":[\"0000ABCD\"],\"actions\":[{\"name\":\"Fire\",\"steps\":[{}]}]}");

    // Neuro server messages, separated by zero bytes: actions of every kind
    // with their parameters as text and as objects, refusals, re-registering,
    // other commands and texts that are not objects.
    Put("neuro_link", "session",
        std::string("{\"command\":\"action\",\"data\":{\"id\":\"1\",\"name\":\"press_buttons\","
                    "\"data\":\"{\\\"buttons\\\":[\\\"a\\\"],\\\"frames\\\":600}\"}}") +
            '\0' +
            "{\"command\":\"action\",\"data\":{\"id\":2,\"name\":\"button_sequence\",\"data\":"
            "{\"steps\":[{\"buttons\":[\"up\"],\"frames\":2},{\"frames\":10}]}}}" +
            '\0' + "{\"command\":\"action\",\"data\":{\"name\":\"fire\",\"data\":{\"times\":30}}}" + '\0' +
            "{\"command\":\"action\",\"data\":{\"name\":\"hold_buttons\",\"data\":{\"buttons\":[\"b\"]}}}" +
            '\0' + "{\"command\":\"actions/reregister_all\"}" + '\0' +
            "{\"command\":\"action\",\"data\":{\"name\":\"release_all\"}}" + '\0' + "{\"command\":\"x\"}" +
            '\0' + "[1]" + '\0' + "not json");

    MachineSeeds();
    FrontendFileSeeds();
    return 0;
}
