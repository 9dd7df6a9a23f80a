// GameDrive host calls as a game makes them: the call number and the
// 68000's D0, D1, A0 and A1, with a path string and a buffer in main RAM,
// over an SD card folder of its own. A path from the game never leaves the
// card: after every input nothing but the card folder may exist beside it.
//
// The input is a list of calls: call byte, flag byte, D0, D1, A0, A1 (big-
// endian longs), a string length byte and the string.
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "common/byteorder.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/fuzz_util.h"
#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>

static const uint32_t kString = 0x10000, kBuffer = 0x20000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace fs = std::filesystem;
    fuzzutil::LoadedMachine();
    static const std::string parent = fuzzutil::ScratchDir() + "/card", root = parent + "/jaggd-sd";
    static bool ready = [] {
        fs::create_directories(root);
        JGDFSSetRoot(root.c_str());
        JGDFSSetAccess(2);
        return true;
    }();
    (void)ready;
    if (size > 4096)
        return 0;

    for (size_t pos = 0; pos + 19 <= size;) {
        const uint8_t *c = data + pos;
        const uint32_t op = 8 + c[0] % 20;
        const uint8_t flags = c[1];
        uint32_t d0 = GetBE32(c + 2), d1 = GetBE32(c + 6), a0 = GetBE32(c + 10), a1 = GetBE32(c + 14);
        size_t len = c[18];
        pos += 19;
        if (len > size - pos)
            len = size - pos;
        memcpy(jaguarMainRAM + kString, data + pos, len);
        jaguarMainRAM[kString + len] = 0;
        pos += len;
        // Mostly the places a game would use; raw values now and then.
        if (!(flags & 1))
            a0 = (flags & 4) ? kBuffer : kString;
        if (!(flags & 2))
            a1 = kBuffer;
        if (!(flags & 8))
            d1 &= 0x3FFF;  // counts a test can afford every time
        m68k_set_reg(0, d0);
        m68k_set_reg(1, d1);
        m68k_set_reg(8, a0);
        m68k_set_reg(9, a1);
        JGDHostCall(op);
    }
    JGDFSCloseAll();

    for (const auto &e : fs::directory_iterator(parent))
        if (e.path().filename() != "jaggd-sd")
            abort();  // a file or folder beside the card
    for (const auto &e : fs::directory_iterator(fuzzutil::ScratchDir()))
        if (e.path().filename() != "card")
            abort();  // or above it
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(root, ec))
        fs::remove_all(e.path(), ec);
    return 0;
}
