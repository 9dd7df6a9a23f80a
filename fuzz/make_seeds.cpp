// Writes the seed corpora of the fuzz targets into the folder given (one
// subfolder per target). Small, valid-looking inputs of every kind each
// target reads; the disc images come from the tests' own fixture writers.
//
//   make_seeds fuzz/corpus
#include "tests/support/disc_fixtures.h"
#include "tests/support/png_fixture.h"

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

    // JSON texts: a profile-like object, escapes and odd numbers, an error.
    Put("json_parse", "object", "{\"name\":\"Corvane\",\"list\":[1,-2.5e3,true,false,null],\"o\":{}}");
    Put("json_parse", "escapes", "[\"\\ud83d\\ude00\\u00e9\\n\\/\",\"\\ud800x\",+5,.5,007,1e999]");
    Put("json_parse", "nested", std::string(32, '[') + "0" + std::string(32, ']'));
    Put("json_parse", "broken", "{\"a\":[1,2,}");
    return 0;
}
