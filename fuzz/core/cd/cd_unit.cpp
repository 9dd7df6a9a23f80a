// The CD unit as a game drives it, over a disc whose table of contents
// holds hostile values: the controller's registers and command queue
// (commands written to $0A, the clock run between them, results and the
// FIFO read back), and the high-level CD read service and TOC copy with the
// 68000's registers as a game passes them.
//
// The input: a count byte and that many TOC patches (track, field, long),
// then steps (a kind byte and six bytes of arguments).
#include "cd/cdintf.h"
#include "cd/cdintf_internal.h"
#include "cd/cdrom.h"
#include "cd/jagcd_hle.h"
#include "cd/jagcd_hle_internal.h"
#include "common/byteorder.h"
#include "fuzz/fuzz_machine.h"
#include "fuzz/fuzz_util.h"
#include "m68k/m68kinterface.h"
#include "machine/jaguar.h"
#include "tests/support/disc_fixtures.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static CDIntfDisc *pristine;

static void Open(void)
{
    using namespace disc_fixture;
    const std::vector<Track> tracks = {MakeTrack(0, 1, 40, 0, 1), MakeTrack(1, 2, 30, 0, 2),
                                       MakeTrack(0, 2, 50, 0, 3)};
    const std::string cue = WriteCueMulti(fuzzutil::ScratchDir(), "disc", tracks);
    if (!CDIntfOpenImage(cue.c_str()))
        abort();
    CDROMInit();
    CDROMReset();
    pristine = new CDIntfDisc(disc);
}

static void PatchToc(uint8_t track, uint8_t field, uint32_t v)
{
    if (field % 8 == 7) {
        disc.numTracks = 1 + v % CDINTF_MAX_TRACKS;
        return;
    }
    if (field % 8 == 6) {
        CDIntfSession &s = disc.sessions[track & 1];
        (track & 2 ? s.leadoutLBA : track & 4 ? s.lastTrack : s.firstTrack) = v;
        return;
    }
    CDIntfTrack &t = disc.tracks[track % CDINTF_MAX_TRACKS];
    switch (field % 8) {
    case 0: t.startLBA = v; break;
    case 1: t.index1LBA = v; break;
    case 2: t.length = v; break;
    case 3: t.session = v; break;
    case 4: t.type = v; break;
    case 5: t.number = v; break;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzutil::LoadedMachine();
    static bool ready = (Open(), true);
    (void)ready;
    if (size < 1 || size > 4096)
        return 0;
    memcpy(&disc, pristine, sizeof disc);

    size_t pos = 1;
    for (unsigned i = 0; i < data[0] % 16 && pos + 6 <= size; i++, pos += 6)
        PatchToc(data[pos], data[pos + 1], GetBE32(data + pos + 2));
    if (data[0] & 0x80)
        CDIntfFinalizeSessions();  // as a reader would leave it

    uint8_t sector[CDINTF_SECTOR_BYTES];
    int reads = 0;
    for (; pos + 7 <= size; pos += 7) {
        const uint8_t *s = data + pos;
        const uint32_t arg = GetBE32(s + 1);
        const uint16_t word = (uint16_t)(s[5] << 8 | s[6]);
        switch (s[0] % 10) {
        case 0: CDROMWriteWord(0x0A, word, WHO_M68K); break;  // a command
        case 1: CDROMWriteWord(s[1], word, WHO_M68K); break;
        case 2: (void)CDROMReadWord(s[1], WHO_M68K), (void)CDROMReadFifoByte(); break;
        case 3: BUTCHExec(arg % 200000); break;
        case 4: (void)GetWordFromButchSSI(0xDFFF00 + (s[1] & 0x3F)); break;
        case 5:
        case 6: {
            // A read may search hundreds of sectors for its marker: a few
            // per input keep the target quick.
            if (++reads > 2)
                break;
            // The read service: D0 MSF (or audio), D1 marker, A0/A1 window.
            const uint32_t a0 = s[0] & 0x10 ? arg : 0x10000 + (arg & 0xFFFF) * 4;
            m68k_set_reg(HLE_D0, s[0] & 0x20 ? arg : (uint32_t)(s[1] % 80) << 16 | (s[2] % 60) << 8 | s[3] % 75);
            m68k_set_reg(HLE_D1, s[0] & 0x40 ? word : arg ^ 0x1F2E3D4Cu);
            m68k_set_reg(HLE_A0, a0);
            m68k_set_reg(HLE_A1, s[0] & 0x80 ? (uint32_t)word << 8 : a0 + 4 * word);
            HLEHandleCDRead();
            for (int t = 0; t < (s[6] & 15) && JaguarCDHLEStreamActive(); t++)
                JaguarCDHLEStreamTick();
            break;
        }
        case 7: HLEPopulateTOC(s[0] & 0x10 ? arg : 0x2C00 + (arg & 0xFFF)); break;
        case 8: (void)CDIntfReadBlock(arg % 100000, sector); break;
        case 9: {
            uint32_t track, index, rel, isData;
            (void)CDIntfGetQPosition(arg % 100000, &track, &index, &rel, &isData);
            (void)CDIntfGetTrackInfo(s[5], s[6]), (void)CDIntfGetSessionInfo(s[5], s[6]);
            (void)CDIntfGetSession2GameDataLBA(), (void)CDIntfGetDiscTotalSectors();
            break;
        }
        }
    }
    if (JaguarCDHLEStreamActive())
        HLEStreamFinish();
    HLEResetReadState(true);
    CDROMReset();
    return 0;
}
