// Fixture of the CD controller tests: a two-session CUE disc opened for the
// controller, the controller reset, and helpers that talk to BUTCH through
// its registers the way the console does.
//
// The disc: session 1 holds track 1, 100 sectors of a 1 kHz stereo tone;
// session 2 (after the 11400-sector gap, so from LBA 11500) holds tracks 2,
// 3 and 4 of 60, 30 and 20 sectors of pattern bytes.
#pragma once

#include "cd/cdintf.h"
#include "cd/cdrom_internal.h"
#include "tests/support/content_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"

#include <math.h>

#include <string>
#include <vector>

namespace cdtest {

constexpr uint32_t kTrack2 = 11500, kTrack3 = 11560, kTrack4 = 11590, kDiscEnd = 11610;

// Left sample n of the tone; the right channel is its negation.
inline int16_t ToneSample(uint32_t n) { return (int16_t)lround(12000.0 * sin(2.0 * M_PI * 1000.0 * n / 44100.0)); }

inline disc_fixture::Track ToneTrack(uint32_t sectors)
{
    disc_fixture::Track t;
    t.type = 0;
    t.session = 1;
    t.bytes.resize((size_t)sectors * disc_fixture::kSector);
    for (size_t n = 0; n < t.bytes.size() / 4; n++) {
        uint16_t l = (uint16_t)ToneSample((uint32_t)n), r = (uint16_t)-ToneSample((uint32_t)n);
        t.bytes[4 * n + 0] = (uint8_t)l;  // BIN order: low byte first
        t.bytes[4 * n + 1] = (uint8_t)(l >> 8);
        t.bytes[4 * n + 2] = (uint8_t)r;
        t.bytes[4 * n + 3] = (uint8_t)(r >> 8);
    }
    return t;
}

class CdromTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        using namespace disc_fixture;
        tracks = {ToneTrack(100), MakeTrack(0, 2, 60, 0, 2), MakeTrack(0, 2, 30, 0, 3), MakeTrack(0, 2, 20, 0, 4)};
        ASSERT_TRUE(CDIntfOpenImage(WriteCueMulti(dir, "disc", tracks).c_str()));
        ASSERT_EQ(CDROMInit(), 2);
        cdTraceEnabled = false;
        CDROMReset();
        currentState = 0;
        content_test::CapturedLog().clear();
    }

    void TearDown() override
    {
        CDROMDone();
        CDROMReset();
        cdTraceEnabled = false;
        TempDirTest::TearDown();
    }

    // The bytes of a disc sector in BIN order (silence outside the tracks).
    std::vector<uint8_t> Sector(uint32_t lba) const
    {
        static const uint32_t starts[] = {0, kTrack2, kTrack3, kTrack4};
        for (size_t i = 0; i < tracks.size(); i++) {
            uint32_t n = tracks[i].Sectors();
            if (lba >= starts[i] && lba < starts[i] + n) {
                auto at = tracks[i].bytes.begin() + (ptrdiff_t)(lba - starts[i]) * disc_fixture::kSector;
                return std::vector<uint8_t>(at, at + disc_fixture::kSector);
            }
        }
        return std::vector<uint8_t>(disc_fixture::kSector, 0);
    }

    // The console's view of a word of a sector: each BIN word swapped.
    uint16_t SectorWord(uint32_t lba, uint32_t byte) const
    {
        std::vector<uint8_t> s = Sector(lba);
        return (uint16_t)((s[byte + 1] << 8) | s[byte]);
    }

    static void Command(uint16_t word) { CDROMWriteWord(0xDFFF0A, word, 0); }

    static void Tick(uint32_t n = 1)
    {
        for (uint32_t i = 0; i < n; i++)
            BUTCHExec(0);
    }

    // Waits (at most `limit` ticks) for a response, reads it and acknowledges
    // it as the console does; -1 when none became ready.
    static int32_t NextResponse(uint32_t limit = 16)
    {
        for (uint32_t i = 0; i <= limit; i++) {
            if (dsaResponseReady) {
                int32_t w = CDROMReadWord(0xDFFF0A, 0);
                CDROMReadWord(0xDFFF04, 0);
                return w;
            }
            Tick();
        }
        return -1;
    }

    static std::vector<int32_t> Responses(uint32_t most)
    {
        std::vector<int32_t> words;
        for (uint32_t i = 0; i < most; i++) {
            int32_t w = NextResponse();
            if (w < 0)
                break;
            words.push_back(w);
        }
        return words;
    }

    // Goto minutes, seconds and frames (which starts the seek).
    static void Goto(uint32_t m, uint32_t s, uint32_t f)
    {
        Command((uint16_t)(0x1000 | m));
        Command((uint16_t)(0x1100 | s));
        Command((uint16_t)(0x1200 | f));
    }

    static void GotoLba(uint32_t lba)
    {
        uint32_t msf = lba + 150;
        Goto(msf / 4500, msf / 75 % 60, msf % 75);
    }

    // A seek to lba run to its end with the FIFO feeding the 68000, its found
    // answer read.
    static void SeekAndPlay(uint32_t lba)
    {
        CDROMWriteWord(0xDFFF12, I2S_FIFO_BIT, 0);
        GotoLba(lba);
        Tick(seekDelay);
        NextResponse();
    }

    std::vector<disc_fixture::Track> tracks;
    content_test::LogCapture capture;
};

}  // namespace cdtest
