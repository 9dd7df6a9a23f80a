// The CD boot strategies: the HLE boot and its call table, the real CD BIOS
// boot from a staged image, the cartridge boot, and the "CDB1" block.
#include "tests/core/cd/cd_hle_fixture.h"

#include "machine/dac.h"
#include "cd/jagcd_bios.h"
#include "cd/jagcd_cart.h"

#include <string.h>

namespace {

using namespace hletest;
using content_test::Format;
using machinetest::RamLong;
using machinetest::RamWord;

// Checks the three CD boot strategies and the small state block of the BIOS strategy, using the
// HleTest fixture's disc images, log capture and call helpers. The HLE strategy extracts a boot
// stub from a disc with more than one session and loads it into RAM. It sets up vectors, exception
// stubs and a call table of RTS entries, fills the table of contents and the cartridge window,
// then starts the 68000 at the stub. While hle_active is set, its instruction hook serves calls
// into that table and into the empty cartridge window. A failed HLE boot parks the 68000 instead.
// The BIOS strategy copies an external CD BIOS image into the cartridge ROM and starts at its run
// address, and the cartridge strategy loads a ROM given by its path.
constexpr uint32_t kSector = disc_fixture::kSector;

class HleBootTest : public HleTest
{
protected:
    // Shared checks after a failed HLE boot: the reset vectors give stack $200000 and PC $400,
    // $400 holds a branch to itself ($60FE), the 68000 sits there, and hle_active is cleared.
    void ExpectParked(const char *why)
    {
        EXPECT_TRUE(Logged(RETRO_LOG_WARN, "[CD-HLE] Parked 68K on halt loop at $00000400")) << why;
        EXPECT_TRUE(Logged(RETRO_LOG_ERROR, "[CD-HLE] HLE boot failed -- falling back to diagnostic screen")) << why;
        EXPECT_EQ(RamLong(0), 0x200000u) << why;
        EXPECT_EQ(RamLong(4), 0x400u) << why;
        EXPECT_EQ(RamWord(0x400), 0x60FE) << why;
        EXPECT_EQ(Reg(PC), 0x400u) << why;
        EXPECT_EQ(Reg(A7), 0x200000u) << why;
        EXPECT_FALSE(hle_active) << why;
    }
};

TEST_F(HleBootTest, BootLoadsTheStubAndPreparesMemory)
{
    const std::vector<uint8_t> stub = disc_fixture::MakeStub(0x300);
    // A marker just past the 446-sector limit; the copy into the cartridge window must stop before
    // it.
    jaguarMainROM[446 * kSector] = 0x5A;
    ASSERT_TRUE(Boot(stub)) << content_test::DumpLog();
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-HLE] Injected boot stub: $300 bytes at $005000"));
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-HLE] Boot complete -- PC=$005000 SP=$200000"));
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD] Boot path: HLE (no external CD BIOS)"));
    EXPECT_TRUE(hle_active);
    EXPECT_TRUE(JaguarCDHLEActive());
    EXPECT_EQ(Reg(PC), kStubAddr);
    EXPECT_EQ(Reg(A7), 0x200000u);
    EXPECT_EQ(RamBytes(kStubAddr, 0x300), stub);
    EXPECT_EQ(jaguarCartInserted, 0);

    EXPECT_EQ(RamLong(0), 0x200000u);
    EXPECT_EQ(RamLong(4), kStubAddr);
    // Every vector from 2 up points at the RTE at $400 except vector 4, the illegal-instruction
    // vector, which goes to $402. There the ADDQ adds 2 to the stacked PC, so the return skips the
    // 2-byte ILLEGAL opcode.
    for (uint32_t v = 2; v < 256; v++)
        ASSERT_EQ(RamLong(v * 4), v == 4 ? 0x402u : 0x400u) << "vector " << v;
    EXPECT_EQ(RamWord(0x400), 0x4E73);  // RTE
    EXPECT_EQ(RamWord(0x402), 0x54AF);  // ADDQ.L #2,2(SP)
    EXPECT_EQ(RamWord(0x404), 0x0002);
    EXPECT_EQ(RamWord(0x406), 0x4E73);
    // Each 2-byte slot from $3000 to $3DFE holds an RTS, so a call to any entry returns at once
    // when the hook does not serve it.
    for (uint32_t a = 0x3000; a < 0x3E00; a += 2)
        if (a != 0x3072) {  // the read mode bytes share the table
            ASSERT_EQ(RamWord(a), 0x4E75) << std::hex << a;
        }
    EXPECT_EQ(RamWord(0x3E00), 0);
    EXPECT_EQ(jaguarMainRAM[0x3072], 0xFF);
    EXPECT_EQ(jaguarMainRAM[0x3073], 0);
    EXPECT_EQ(RamWord(0x3727C), 0xFFFF);
    EXPECT_EQ(jaguarMainRAM[0x2C03], 3) << "the table of contents";
    EXPECT_EQ(sclk, 19);
    EXPECT_EQ(smode, 21u);

    // The cartridge window holds the game session from its first sector, in
    // the console's order, 446 sectors at most.
    EXPECT_EQ(std::vector<uint8_t>(jaguarMainROM, jaguarMainROM + 80 * kSector), DiscBytes(kBootTrack, 0, 80 * kSector));
    EXPECT_EQ(jaguarMainROM[446 * kSector], 0x5A);
}

TEST_F(HleBootTest, StubEndingAboveRamIsCut)
{
    uint8_t spare[16];
    memcpy(spare, jaguarMainRAM + 0x200000, sizeof spare);
    const std::vector<uint8_t> stub = disc_fixture::MakeStub(0x200);
    ASSERT_TRUE(OpenDisc());
    // The boot track asks for the stub at $1FFF00, so a $200-byte stub would run $100 bytes past
    // the end of RAM at $200000.
    tracks[1] = disc_fixture::BootTrack(20, 0, 0x1FFF00, stub);
    cuePath = disc_fixture::WriteCueMulti(dir, "disc", tracks);
    ASSERT_TRUE(CDIntfOpenImage(cuePath.c_str()));
    bootConfig = {1, 0, 0, &cd_boot_strategy_hle};
    ASSERT_TRUE(cd_boot_strategy_hle.boot(nullptr));
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD-HLE] Injected boot stub: $200 bytes at $1FFF00"));
    // Only the $100 bytes below $200000 are copied, though the log reports the full size, and the
    // bytes above stay as saved in spare.
    EXPECT_EQ(RamBytes(0x1FFF00, 0x100), std::vector<uint8_t>(stub.begin(), stub.begin() + 0x100));
    EXPECT_EQ(memcmp(jaguarMainRAM + 0x200000, spare, sizeof spare), 0);
    EXPECT_EQ(Reg(PC), 0x1FFF00u);
    EXPECT_TRUE(hle_active);
}

TEST_F(HleBootTest, FailedBootsParkThe68000)
{
    using namespace disc_fixture;
    struct Case { const char *name; std::vector<Track> tracks; const char *error; };
    const Case cases[] = {
        {"no disc", {}, "[CD-HLE] No disc image loaded -- HLE boot aborted"},
        {"one session", {MakeTrack(0, 1, 100, 0, 1)}, "[CD-HLE] Boot stub extraction failed"},
        {"no boot header", {MakeTrack(0, 1, 100, 0, 1), MakeTrack(0, 2, 40, 0, 2)}, "[CD-HLE] Boot stub extraction failed"},
    };
    for (const Case &c : cases) {
        // Each case starts with an empty log and no image, so "no disc" really has none and
        // earlier messages cannot satisfy Logged.
        content_test::CapturedLog().clear();
        CDIntfCloseImage();
        if (!c.tracks.empty()) {
            ASSERT_TRUE(CDIntfOpenImage(WriteCueMulti(dir, "bad", c.tracks).c_str())) << c.name;
        }
        bootConfig = {1, 0, 0, &cd_boot_strategy_hle};
        EXPECT_FALSE(cd_boot_strategy_hle.boot(nullptr)) << c.name;
        EXPECT_TRUE(Logged(RETRO_LOG_ERROR, c.error)) << c.name << content_test::DumpLog();
        ExpectParked(c.name);
    }
}

TEST_F(HleBootTest, TableOfContentsOfATwoSessionDisc)
{
    using namespace disc_fixture;
    // Tracks 1-3 form session 1 with 10 + 20 + 30 = 60 sectors; the boot track and track 5 are in
    // session 2.
    const std::vector<Track> discTracks = {MakeTrack(0, 1, 10, 0, 1), MakeTrack(0, 1, 20, 0, 2), MakeTrack(0, 1, 30, 0, 3),
                                           BootTrack(40, 0, kStubAddr, {0x60, 0xFE}), MakeTrack(0, 2, 50, 0, 5)};
    ASSERT_TRUE(CDIntfOpenImage(WriteCueMulti(dir, "toc", discTracks).c_str()));
    bootConfig = {1, 0, 0, &cd_boot_strategy_hle};
    ASSERT_TRUE(cd_boot_strategy_hle.boot(nullptr));

    // Session 2 starts 11400 sectors after session 1 ends (LBA 60).
    const uint8_t want[48] = {
        0, 0, 1, 5, 0, 0, 0, 0,       //
        1, 0, 2, 0, 0, 0, 0, 10,      // LBA 0 = 00:02:00, 10 sectors
        2, 0, 2, 10, 0, 0, 0, 20,     // LBA 10
        3, 0, 2, 30, 0, 0, 0, 30,     // LBA 30
        4, 2, 34, 60, 1, 0, 0, 40,    // LBA 11460 = 02:34:60
        5, 2, 35, 25, 1, 0, 0, 50,    // LBA 11500
    };
    // The times carry a 150-frame lead, as LBA 0 = 00:02:00 shows: 11460 + 150 = 11610 frames,
    // which is 154 s and 60 frames at 75 frames a second, or 02:34:60.
    struct Case { const char *name; uint32_t a0; uint32_t at; };
    const Case cases[] = {
        {"at boot", 0, 0x2C00},
        {"$305A into RAM", 0x10000, 0x10000},
        {"$305A too near the top goes to $2C00", 0x1FFF00, 0x2C00},
    };
    for (const Case &c : cases) {
        // Filling 1024 bytes with $EE first proves that the table call writes the 48 entry bytes
        // and zeroes the rest of the 1024.
        memset(jaguarMainRAM + c.at, 0xEE, 1024);
        if (c.a0) {
            // For the near-top A0, $1FFF00 + 1024 passes $200000, so the table goes to $2C00 and
            // the bytes at A0 must stay $EE.
            if (c.at != c.a0)
                memset(jaguarMainRAM + c.a0, 0xEE, 0x100);
            ASSERT_TRUE(Call(0x305A, 0, 0, c.a0)) << c.name;
            if (c.at != c.a0) {
                EXPECT_EQ(RamBytes(c.a0, 0x100), std::vector<uint8_t>(0x100, 0xEE)) << c.name;
            }
        } else {
            // At boot the table is written straight to $2C00 rather than through the call.
            HLEPopulateTOC(0x2C00);
        }
        EXPECT_EQ(RamBytes(c.at, 48), std::vector<uint8_t>(want, want + 48)) << c.name;
        EXPECT_EQ(RamBytes(c.at + 48, 1024 - 48), std::vector<uint8_t>(1024 - 48, 0)) << c.name;
    }

    // A0 = 0 writes nothing; without a disc the table is all zeros.
    std::vector<uint8_t> low = RamBytes(0, 0x4000);
    ASSERT_TRUE(Call(0x305A, 0, 0, 0));
    EXPECT_EQ(RamBytes(0, 0x4000), low);
    CDIntfCloseImage();
    Call(0x305A, 0, 0, 0x10000);
    EXPECT_EQ(RamBytes(0x10000, 1024), std::vector<uint8_t>(1024, 0));
}

TEST_F(HleBootTest, CallTableEntries)
{
    ASSERT_TRUE(Boot());
    struct Case
    {
        const char *name;
        uint32_t pc, d0, a0, postLba;
        bool served;
        int32_t flag3E00;  // -1: left at 7
        int playing;       // -1: left as it was (off)
        int32_t mode3072;  // -1: left at $FF
        uint32_t d1;
    };
    const Case cases[] = {
        {"$3000 names the GPU data area", 0x3000, 0, 0xF03F00, HLE_NO_LBA, true, -1, -1, 0, 5},
        {"$3060 with the marker search", 0x3060, 0, 0xF03F00, HLE_NO_LBA, true, -1, -1, 0xFF, 5},
        {"$3066", 0x3066, 0, 0xF03F00, HLE_NO_LBA, true, -1, -1, 1, 5},
        {"$3006 clears D1", 0x3006, 0, 0, HLE_NO_LBA, true, -1, -1, -1, 0},
        {"$300C clears D1", 0x300C, 0, 0, HLE_NO_LBA, true, -1, -1, -1, 0},
        {"$3012 without a position", 0x3012, 0, 0, HLE_NO_LBA, true, -1, -1, -1, 5},
        {"$3012 plays from the last position", 0x3012, 0, 0, kGameTrack, true, -1, 1, -1, 5},
        {"$3018 sets the flag", 0x3018, 1, 0, HLE_NO_LBA, true, 1, -1, -1, 5},
        {"$3018 with a zero low word", 0x3018, 0x10000, 0, HLE_NO_LBA, true, -1, -1, -1, 5},
        {"$301E stops and sets", 0x301E, 1, 0, HLE_NO_LBA, true, 1, 0, -1, 5},
        {"$3030 stops and clears", 0x3030, 1, 0, HLE_NO_LBA, true, 0, 0, -1, 5},
        {"$3036 plays and clears", 0x3036, 1, 0, HLE_NO_LBA, true, 0, 1, -1, 5},
        {"$3024 is not served", 0x3024, 1, 0, HLE_NO_LBA, false, -1, -1, -1, 5},
        {"beyond the served range", 0x306C, 0, 0, HLE_NO_LBA, false, -1, -1, -1, 5},
    };
    for (const Case &c : cases) {
        // Each case starts from known values: flag word $3E00 at 7, mode byte $3072 at $FF and the
        // GPU base at 0, so every expectation sees only that call's effect.
        SetBE16(jaguarMainRAM + 0x3E00, 7);
        jaguarMainRAM[0x3072] = 0xFF;
        SetBE32(jaguarMainRAM + 0x3074, 0);
        cdPlaying = c.playing == 0;  // a stop has something to stop
        // $3012 plays only when a last read position was recorded; with HLE_NO_LBA playback stays
        // off.
        hle_post_read_lba = c.postLba;
        hle_gpu_data_base = 0;
        // D1 is preset to 5, so an entry that leaves D1 alone reads 5 and the entries that clear
        // it read 0.
        EXPECT_EQ(Call(c.pc, c.d0, 5, c.a0), c.served) << c.name;
        // Only the low word of D0 sets the flag: 1 writes 1, while $10000 has a zero low word and
        // leaves the 7.
        EXPECT_EQ(RamWord(0x3E00), c.flag3E00 < 0 ? 7 : c.flag3E00) << c.name;
        if (c.playing >= 0) {
            EXPECT_EQ(cdPlaying, c.playing == 1) << c.name;
        }
        EXPECT_EQ(jaguarMainRAM[0x3072], c.mode3072 < 0 ? 0xFF : c.mode3072) << c.name;
        EXPECT_EQ(Reg(D1), c.d1) << c.name;
        // $3000, $3060 and $3066 store A0 in hle_gpu_data_base and at $3074, set the mode byte to
        // 0, $FF or 1 respectively, and clear $3073.
        if (c.mode3072 >= 0) {
            EXPECT_EQ(hle_gpu_data_base, c.a0) << c.name;
            EXPECT_EQ(RamLong(0x3074), c.a0) << c.name;
            EXPECT_EQ(jaguarMainRAM[0x3073], 0) << c.name;
        }
        if (c.postLba == kGameTrack) {
            EXPECT_EQ(block, kGameTrack) << c.name;
        }
    }

    // An entry the game replaced is its own code, and nothing is served
    // while the boot has not completed.
    SetBE16(jaguarMainRAM + 0x3006, 0x4E71);
    EXPECT_FALSE(Call(0x3006, 0, 5));
    EXPECT_EQ(Reg(D1), 5u);
    hle_active = false;
    EXPECT_FALSE(Call(0x300C, 0, 5));
    EXPECT_EQ(Reg(D1), 5u);
}

TEST_F(HleBootTest, ExceptionsReturnAndAnIllegalInstructionIsSkipped)
{
    // ILLEGAL; MOVEQ #7,D0; TRAP #0; MOVEQ #9,D1; BRA *
    ASSERT_TRUE(Boot({0x4A, 0xFC, 0x70, 0x07, 0x4E, 0x40, 0x72, 0x09, 0x60, 0xFE}));
    // 400 cycles are enough to reach the branch at stub + 8. TRAP #0 returns through the RTE at
    // $400 and the ILLEGAL through the skip at $402, leaving A7 where it started.
    m68k_execute(400);
    EXPECT_EQ(Reg(D0), 7u);
    EXPECT_EQ(Reg(D1), 9u);
    EXPECT_EQ(Reg(PC), kStubAddr + 8);
    EXPECT_EQ(Reg(A7), 0x200000u);
}

TEST_F(HleBootTest, CallsIntoTheEmptyCartridgeWindowReturn)
{
    ASSERT_TRUE(Boot());
    struct Case { const char *name; bool active; uint32_t pc, sp; bool served; uint32_t pcAfter, spAfter; };
    const Case cases[] = {
        {"returns to the stacked address", true, 0x802000, 0x1FFF00, true, 0x5002, 0x1FFF04},
        {"last byte of the window", true, 0xDFFFFE, 0x1FFF00, true, 0x5002, 0x1FFF04},
        {"stack outside RAM", true, 0x802000, 0x200000, true, 0x802000, 0x200000},
        {"stack too low", true, 0x802000, 2, true, 0x802000, 2},
        {"outside the window", true, 0xE00000, 0x1FFF00, false, 0xE00000, 0x1FFF00},
        {"boot not completed", false, 0x802000, 0x1FFF00, false, 0x802000, 0x1FFF00},
    };
    for (const Case &c : cases) {
        hle_active = c.active;
        // The return address $5002 is planted at $1FFF00 for the cases whose SP points there.
        SetBE32(jaguarMainRAM + 0x1FFF00, 0x5002);
        m68k_set_reg(A7, c.sp);
        regs.pc = c.pc;
        // A served call inside $800000-$DFFFFF pops the long at SP into PC. With SP at $200000 or
        // at 2, the call still counts as served but neither register moves.
        EXPECT_EQ(cd_boot_strategy_hle.instruction_hook(c.pc), c.served) << c.name;
        EXPECT_EQ(Reg(PC), c.pcAfter) << c.name;
        EXPECT_EQ(Reg(A7), c.spAfter) << c.name;
    }
}

TEST_F(HleBootTest, BiosBootStartsAtTheImagesRunAddress)
{
    disc_fixture::FillPattern(external_cd_bios, CD_BIOS_SIZE, 5);
    // The run address sits in the image at $404 and becomes the starting PC and jaguarRunAddress.
    SetBE32(external_cd_bios + 0x404, 0x00802100);
    // Byte $40B is 3 in the image and reads 2 in the loaded ROM; the memcmp checks show that every
    // other byte is copied unchanged.
    external_cd_bios[0x40B] = 0x03;
    ASSERT_TRUE(OpenDisc());
    cxs.useBootRom = 0;
    bootConfig = {1, 0, 1, &cd_boot_strategy_bios};
    ASSERT_TRUE(cd_boot_strategy_bios.boot(nullptr));
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CD] Boot path: REAL BIOS at $802100 (CD BIOS loaded as cart)"));
    EXPECT_EQ(Reg(PC), 0x802100u);
    EXPECT_EQ(jaguarRunAddress, 0x802100u);
    EXPECT_EQ(jaguarROMSize, (uint32_t)CD_BIOS_SIZE);
    EXPECT_EQ(jaguarCartInserted, 1);
    EXPECT_EQ(jaguarMainROM[0x40B], 0x02);
    EXPECT_EQ(memcmp(jaguarMainROM, external_cd_bios, 0x40B), 0);
    EXPECT_EQ(memcmp(jaguarMainROM + 0x40C, external_cd_bios + 0x40C, CD_BIOS_SIZE - 0x40C), 0);
}

TEST_F(HleBootTest, BiosStateBlock)
{
    // Five bytes: the tag CDB1 followed by one flag byte.
    ASSERT_EQ(JaguarCDBiosStateSize(), 5u);
    uint8_t b[5];
    JaguarCDBiosStateReset();
    ASSERT_EQ(JaguarCDBiosStateSave(b), 5u);
    EXPECT_EQ(std::string((const char *)b, 4), "CDB1");
    EXPECT_EQ(b[4], 0);

    struct Case { const char *tag; uint8_t stored; uint32_t result; uint8_t after; };
    // A matching tag consumes five bytes and stores the flag as 0 or 1, so 7 reads back as 1.
    // Another tag consumes only its four bytes, and the flag saved afterwards here is 0.
    const Case cases[] = {{"CDB1", 7, 5, 1}, {"CDB1", 0, 5, 0}, {"CDB0", 1, 4, 0}};
    for (const Case &c : cases) {
        uint8_t in[5];
        memcpy(in, c.tag, 4);
        in[4] = c.stored;
        EXPECT_EQ(JaguarCDBiosStateLoad(in), c.result) << c.tag;
        JaguarCDBiosStateSave(b);
        EXPECT_EQ(b[4], c.after) << c.tag;
    }
    cd_boot_strategy_bios.reset();
    JaguarCDBiosStateSave(b);
    EXPECT_EQ(b[4], 0);
}

TEST_F(HleBootTest, CartridgeBootFromAPathOrNothing)
{
    // Without content nothing is reset: RAM and the 68000 stay as they were.
    SetBE32(jaguarMainRAM + 0x10000, 0xCAFEF00D);
    m68k_set_reg(PC, 0x10000);
    // A context with neither path nor data, and no context at all, both fail before anything is
    // reset.
    const CDBootContext none = {nullptr, nullptr, 0};
    EXPECT_FALSE(cd_boot_strategy_cart.boot(&none));
    EXPECT_FALSE(cd_boot_strategy_cart.boot(nullptr));
    EXPECT_TRUE(Logged(RETRO_LOG_ERROR, "[CART] JaguarLoadFile rejected the content"));
    EXPECT_EQ(RamLong(0x10000), 0xCAFEF00Du);
    EXPECT_EQ(Reg(PC), 0x10000u);

    // A cartridge image given only by its path is read from the file.
    std::vector<uint8_t> cart(0x100000, 0);
    // The run address $802000 sits at $404 of the header. Offset $2000 in the file is $802000 in
    // the window at $800000, where a branch to itself waits.
    SetBE32(cart.data() + 0x400, 0x04040404);
    SetBE32(cart.data() + 0x404, 0x802000);
    SetBE16(cart.data() + 0x2000, 0x60FE);
    const std::string path = Path("game.j64");
    ASSERT_TRUE(disc_fixture::WriteBytes(path, cart));
    const CDBootContext byPath = {path.c_str(), nullptr, 0};
    cxs.useBootRom = 0;
    bootConfig = {0, 0, 0, &cd_boot_strategy_cart};
    ASSERT_TRUE(cd_boot_strategy_cart.boot(&byPath));
    EXPECT_TRUE(Logged(RETRO_LOG_INFO, "[CART] Boot path: cartridge ROM"));
    EXPECT_EQ(Reg(PC), 0x802000u);
    EXPECT_EQ(GetBE16(jaguarMainROM + 0x2000), 0x60FE);
}

}  // namespace
