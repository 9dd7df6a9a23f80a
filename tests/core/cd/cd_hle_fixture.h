// Fixture of the high-level CD service tests: the whole machine with a
// two-session CUE disc in a temporary folder.
//
// The disc: session 1 holds track 1, 100 sectors of pattern bytes; session 2
// (after the 11400-sector gap, from LBA 11500) holds the boot track 2 (20
// sectors, the boot header and stub at its start) and the game track 3 (60
// sectors of pattern bytes, the longest of the session).
#pragma once

#include "cd/cdintf.h"
#include "cd/cdrom_internal.h"
#include "tests/support/content_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "cd/jagcd_hle_internal.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace hletest {

constexpr uint32_t kBootTrack = 11500, kGameTrack = 11520, kGameSectors = 60, kStubAddr = 0x5000;

// 68000 register indexes of m68k_get_reg / m68k_set_reg.
enum { D0 = 0, D1 = 1, A0 = 8, A1 = 9, A7 = 15, PC = 16 };

// minutes:seconds:frames of an LBA as the read entry takes it in D0.
inline uint32_t MsfD0(uint32_t lba)
{
    const uint32_t m = lba + 150;
    return (m / 4500) << 16 | (m / 75 % 60) << 8 | (m % 75);
}

class HleTest : public TempDirFixture<machinetest::MachineTest>
{
protected:
    void SetUp() override
    {
        TempDirFixture<machinetest::MachineTest>::SetUp();
        content_test::CapturedLog().clear();
        cxs.cdReadSpeed = 2;
    }

    void TearDown() override
    {
        CDIntfCloseImage();
        CDROMDone();
        CDROMReset();
        cdTraceEnabled = false;
        bootConfig = BootConfig{};
        TempDirFixture<machinetest::MachineTest>::TearDown();
    }

    // Writes the disc (the game track may be given) and opens it for the CD
    // unit; false when it did not open.
    bool OpenDisc(const std::vector<uint8_t> &stub = {0x60, 0xFE}, const disc_fixture::Track *game = nullptr)
    {
        using namespace disc_fixture;
        tracks = {MakeTrack(0, 1, 100, 0, 1), BootTrack(20, 0, kStubAddr, stub), MakeTrack(0, 2, kGameSectors, 0, 3)};
        if (game)
            tracks[2] = *game;
        cuePath = WriteCueMulti(dir, "disc", tracks);
        if (!CDIntfOpenImage(cuePath.c_str()))
            return false;
        CDROMInit();
        CDROMReset();
        return true;
    }

    // Opens the disc and boots it through the HLE strategy.
    bool Boot(const std::vector<uint8_t> &stub = {0x60, 0xFE}, const disc_fixture::Track *game = nullptr)
    {
        if (!OpenDisc(stub, game))
            return false;
        bootConfig = {1, 0, 0, &cd_boot_strategy_hle};
        return cd_boot_strategy_hle.boot(nullptr);
    }

    // Byte `at` of the disc from the start of sector lba, in the console's
    // order (each BIN word swapped); zero outside the tracks.
    uint8_t DiscByte(uint32_t lba, uint64_t at) const
    {
        static const uint32_t starts[] = {0, kBootTrack, kGameTrack};
        const uint64_t abs = (uint64_t)lba * disc_fixture::kSector + at;
        const uint32_t sector = (uint32_t)(abs / disc_fixture::kSector);
        const uint32_t offset = (uint32_t)(abs % disc_fixture::kSector) ^ 1;
        for (size_t i = 0; i < tracks.size(); i++)
            if (sector >= starts[i] && sector < starts[i] + tracks[i].Sectors())
                return tracks[i].bytes[(size_t)(sector - starts[i]) * disc_fixture::kSector + offset];
        return 0;
    }

    std::vector<uint8_t> DiscBytes(uint32_t lba, uint64_t at, uint32_t n) const
    {
        std::vector<uint8_t> out(n);
        for (uint32_t i = 0; i < n; i++)
            out[i] = DiscByte(lba, at + i);
        return out;
    }

    static std::vector<uint8_t> RamBytes(uint32_t at, uint32_t n)
    {
        return std::vector<uint8_t>(jaguarMainRAM + at, jaguarMainRAM + at + n);
    }

    // Serves the call table entry at pc with the given registers.
    static bool Call(uint32_t pc, uint32_t d0 = 0, uint32_t d1 = 0, uint32_t a0 = 0, uint32_t a1 = 0)
    {
        m68k_set_reg(D0, d0);
        m68k_set_reg(D1, d1);
        m68k_set_reg(A0, a0);
        m68k_set_reg(A1, a1);
        return JaguarCDHLEHook(pc);
    }

    static uint32_t Reg(int index) { return m68k_get_reg(nullptr, index); }

    // Half-lines of streaming until the stream stops, at most `limit`.
    static uint32_t RunStream(uint32_t limit = 100000)
    {
        uint32_t n = 0;
        while (JaguarCDHLEStreamActive() && n < limit) {
            JaguarCDHLEStreamTick();
            n++;
        }
        return n;
    }

    static bool Logged(int level, const std::string &text) { return content_test::Logged(level, text + "\n"); }

    std::vector<disc_fixture::Track> tracks;
    std::string cuePath;
    content_test::LogCapture capture;
};

}  // namespace hletest
