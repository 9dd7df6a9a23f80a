// The 463-byte blitter state block: exact field offsets, byte-identical
// round trips, and what reset clears.
#include "tests/support/blitter_fixture.h"

#include "blitter/blitter_decode.h"

#include <vector>

using namespace blittest;

namespace {

// Field offsets of the saved block after the 256-byte register file.
struct FieldAt
{
    // Label printed with a failed check, so the failure names the field rather than an offset.
    const char *name;
    // Byte offset in the saved block; each entry starts where the one before ends, e.g. ctrl at
    // 0x108 (1 byte) is followed by a1_addr at 0x109.
    uint32_t offset;
    uint32_t size;
    // Points at the live field in blitDec, so the test can poke it directly before a save.
    void *at;
};

// The table runs without gaps from 0x100 to the end of the block: the last entry, a1_clip_y,
// covers 0x1CB to 0x1CE.
std::vector<FieldAt> Layout()
{
    // Binds to the global decoded state, the same object BlitterStateSave reads and
    // BlitterStateLoad writes.
    BlitDecoded &d = blitDec;
    return {
        {"src", 0x100, 1, &d.src},
        {"dst", 0x101, 1, &d.dst},
        {"misc", 0x102, 1, &d.misc},
        {"a1ctl", 0x103, 1, &d.a1ctl},
        {"mode", 0x104, 1, &d.mode},
        {"ity", 0x105, 1, &d.ity},
        {"zop", 0x106, 1, &d.zop},
        {"op", 0x107, 1, &d.op},
        {"ctrl", 0x108, 1, &d.ctrl},
        {"a1_addr", 0x109, 4, &d.a1_addr},
        {"a2_addr", 0x10D, 4, &d.a2_addr},
        {"a1_zoffs", 0x111, 4, &d.a1_zoffs},
        {"a2_zoffs", 0x115, 4, &d.a2_zoffs},
        {"xadd_a1_control", 0x119, 4, &d.xadd_a1_control},
        {"xadd_a2_control", 0x11D, 4, &d.xadd_a2_control},
        {"a1_pitch", 0x121, 4, &d.a1_pitch},
        {"a2_pitch", 0x125, 4, &d.a2_pitch},
        {"n_pixels", 0x129, 4, &d.n_pixels},
        {"n_lines", 0x12D, 4, &d.n_lines},
        {"a1_x", 0x131, 4, &d.a1_x},
        {"a1_y", 0x135, 4, &d.a1_y},
        {"a1_width", 0x139, 4, &d.a1_width},
        {"a2_x", 0x13D, 4, &d.a2_x},
        {"a2_y", 0x141, 4, &d.a2_y},
        {"a2_width", 0x145, 4, &d.a2_width},
        {"a2_mask_x", 0x149, 4, &d.a2_mask_x},
        {"a2_mask_y", 0x14D, 4, &d.a2_mask_y},
        {"a1_xadd", 0x151, 4, &d.a1_xadd},
        {"a1_yadd", 0x155, 4, &d.a1_yadd},
        {"a2_xadd", 0x159, 4, &d.a2_xadd},
        {"a2_yadd", 0x15D, 4, &d.a2_yadd},
        {"a1_phrase_mode", 0x161, 1, &d.a1_phrase_mode},
        {"a2_phrase_mode", 0x162, 1, &d.a2_phrase_mode},
        {"a1_step_x", 0x163, 4, &d.a1_step_x},
        {"a1_step_y", 0x167, 4, &d.a1_step_y},
        {"a2_step_x", 0x16B, 4, &d.a2_step_x},
        {"a2_step_y", 0x16F, 4, &d.a2_step_y},
        {"outer_loop", 0x173, 4, &d.outer_loop},
        {"inner_loop", 0x177, 4, &d.inner_loop},
        {"a2_psize", 0x17B, 4, &d.a2_psize},
        {"a1_psize", 0x17F, 4, &d.a1_psize},
        {"gouraud_add", 0x183, 4, &d.gouraud_add},
        {"gd_i[0]", 0x187, 4, &d.gd_i[0]},
        {"gd_i[1]", 0x18B, 4, &d.gd_i[1]},
        {"gd_i[2]", 0x18F, 4, &d.gd_i[2]},
        {"gd_i[3]", 0x193, 4, &d.gd_i[3]},
        {"gd_c[0]", 0x197, 4, &d.gd_c[0]},
        {"gd_c[1]", 0x19B, 4, &d.gd_c[1]},
        {"gd_c[2]", 0x19F, 4, &d.gd_c[2]},
        {"gd_c[3]", 0x1A3, 4, &d.gd_c[3]},
        {"gd_ia", 0x1A7, 4, &d.gd_ia},
        {"gd_ca", 0x1AB, 4, &d.gd_ca},
        {"colour_index", 0x1AF, 4, &d.colour_index},
        {"zadd", 0x1B3, 4, &d.zadd},
        {"z_i[0]", 0x1B7, 4, &d.z_i[0]},
        {"z_i[1]", 0x1BB, 4, &d.z_i[1]},
        {"z_i[2]", 0x1BF, 4, &d.z_i[2]},
        {"z_i[3]", 0x1C3, 4, &d.z_i[3]},
        {"a1_clip_x", 0x1C7, 4, &d.a1_clip_x},
        {"a1_clip_y", 0x1CB, 4, &d.a1_clip_y},
    };
}

TEST_F(BlitterTest, StateBlockLayout)
{
    const std::vector<FieldAt> fields = Layout();
    // 0x1CB + 4 = 0x1CF = 463, so a table that stopped short or ran past the block fails here
    // first.
    ASSERT_EQ(fields.back().offset + fields.back().size, 463u);
    // Because 7 is odd, i * 7 + 3 taken mod 256 gives each of the 256 register bytes a different
    // value (3, 10, 17, ...), so a shifted or swapped byte cannot go unnoticed.
    for (uint32_t i = 0; i < 256; i++)
        blitter_ram[i] = (uint8_t)(i * 7 + 3);
    // A distinct value per field, little-endian in the block.
    for (size_t i = 0; i < fields.size(); i++) {
        // Field i gets 0xA1000000 + i * 0x010203; for a1_addr (i = 9) that is 0xA109121B. All four
        // bytes change from field to field, so an offset error or a byte-order error both show up.
        uint32_t v = 0xA1000000u + (uint32_t)i * 0x010203u;
        // One-byte fields get 0x40 + i instead, which stays within a byte for all 61 entries (0x40
        // to 0x7C).
        if (fields[i].size == 1)
            *(uint8_t *)fields[i].at = (uint8_t)(0x40 + i);
        else
            memcpy(fields[i].at, &v, 4);
    }
    // Eight spare bytes past the block, filled with 0xEE, act as a guard for an overlong save.
    uint8_t block[BLITTER_STATE_SIZE + 8];
    memset(block, 0xEE, sizeof block);
    // The return value is the number of bytes written, and it must equal the layout's total.
    ASSERT_EQ(BlitterStateSave(block), 463u);
    EXPECT_EQ(block[463], 0xEE) << "nothing written past the block";
    for (uint32_t i = 0; i < 256; i++)
        ASSERT_EQ(block[i], (uint8_t)(i * 7 + 3)) << i;
    for (size_t i = 0; i < fields.size(); i++) {
        const FieldAt &f = fields[i];
        if (f.size == 1)
            EXPECT_EQ(block[f.offset], 0x40 + i) << f.name;
        else
            EXPECT_EQ(GetLE32(block + f.offset), 0xA1000000u + (uint32_t)i * 0x010203u) << f.name;
    }
}

// Any block, even one whose decoded fields contradict its registers, comes
// back byte for byte.
TEST_F(BlitterTest, StateBlockLoadThenSaveIsIdentical)
{
    uint8_t in[BLITTER_STATE_SIZE], out[BLITTER_STATE_SIZE], again[BLITTER_STATE_SIZE];
    // A xorshift32 generator with shifts 13, 17 and 5. A nonzero seed never reaches zero, so the
    // bytes are deterministic and a failure replays.
    uint32_t x = 0x2545F491;
    for (uint8_t &b : in) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (uint8_t)x;
    }
    EXPECT_EQ(BlitterStateLoad(in), 463u);
    BlitterStateSave(out);
    // Equal only if load keeps every decoded field exactly as given, without deriving it again
    // from the loaded registers.
    EXPECT_EQ(memcmp(in, out, sizeof in), 0);
    BlitterStateSave(again);
    // A second save must not differ, so saving leaves the state untouched.
    EXPECT_EQ(memcmp(out, again, sizeof out), 0) << "two saves agree";
}

TEST_F(BlitterTest, StateBlockRestoresEveryRegisterByte)
{
    for (uint32_t i = 0; i < 256; i++)
        blitter_ram[i] = (uint8_t)(0xFF - i);
    uint8_t saved[BLITTER_STATE_SIZE];
    BlitterStateSave(saved);
    // After the save, the state is disturbed both through register writes and through raw pokes,
    // so the load has to overwrite both kinds of change.
    BlitterWriteLong(kBlit + BLIT_A1_BASE, 0x12345678, WHO_M68K);
    BlitterWriteLong(kBlit + BLIT_B_I3, 0xFFFFFFFF, WHO_M68K);
    BlitterWriteLong(kBlit + BLIT_B_SRCZ1, 0, WHO_M68K);
    blitter_ram[0x7C] = blitter_ram[0x9B] = blitter_ram[0xA0] = blitter_ram[0xFF] = 0x55;
    BlitterStateLoad(saved);
    for (uint32_t i = 0; i < 256; i++)
        ASSERT_EQ(blitter_ram[i], (uint8_t)(0xFF - i)) << i;
    // Reads through the register interface at offsets below 0xA0 match the raw bytes except in
    // three ranges. At 0x38 to 0x3B the read gives 0x805 big-endian (0x3A gives 0x08, 0x3B gives
    // 0x05, the rest 0). At 4 to 7 it gives the raw byte 8 further on. At 0x2C to 0x2F it gives
    // the raw byte 4 further on.
    for (uint32_t i = 0; i < 0xA0; i++)
        ASSERT_EQ(BlitterReadByte(kBlit + i, WHO_DEBUGGER),
                  (i >= 0x38 && i <= 0x3B) ? (uint8_t)(0x805 >> (8 * (0x3B - i)))
                  : (i >= 4 && i <= 7)     ? (uint8_t)(0xFF - (i + 8))
                  : (i >= 0x2C && i <= 0x2F) ? (uint8_t)(0xFF - (i + 4))
                                             : (uint8_t)(0xFF - i))
            << i;
}

TEST_F(BlitterTest, ResetClearsTheBlockExceptTheUnreachableBytes)
{
    uint8_t junk[BLITTER_STATE_SIZE];
    // Every byte, decoded fields included, is loaded as 0x6B, so any byte that reset clears shows
    // as 0.
    memset(junk, 0x6B, sizeof junk);
    BlitterStateLoad(junk);
    // The hung flag, its count and the busy estimate are set here to see which of them the reset
    // clears.
    blitterHung = 1;
    blitterHungICount = 3;
    BlitterTimingSetBusy(500);
    BlitterReset();
    uint8_t block[BLITTER_STATE_SIZE];
    BlitterStateSave(block);
    for (uint32_t i = 0; i < BLITTER_STATE_SIZE; i++)
        ASSERT_EQ(block[i], (i >= 0xA0 && i < 0x100) ? 0x6B : 0) << i;
    EXPECT_FALSE(BlitterIsHung());
    EXPECT_EQ(blitterHungICount, 0);
    EXPECT_EQ(BlitterTimingGetBusy(), 500u) << "the estimate is not the reset's business";
}

// The accurate engine leaves the decoded fields alone.
TEST_F(BlitterTest, AccurateBlitChangesOnlyThePointerRegistersOfTheBlock)
{
    // A one-line pattern fill of three pixels through A1 in pixel mode.
    Set(BLIT_A1_BASE, 0x1000);
    Set(BLIT_A1_FLAGS, Flags({.s = 4, .xmode = 1}));
    Set(BLIT_B_COUNT, XY(3, 1));
    Set(BLIT_B_CMD, BLIT_PATDSEL);
    // A sentinel value in a decoded field; the blit must not overwrite it.
    blitDec.a1_x = 0x7777;
    uint8_t before[BLITTER_STATE_SIZE], after[BLITTER_STATE_SIZE];
    BlitterStateSave(before);
    BlitterMidsummer2();
    BlitterStateSave(after);
    for (uint32_t i = 0; i < BLITTER_STATE_SIZE; i++) {
        // Registers sit at the start of the block, so a register offset is also its block offset.
        // Only the four A1_PIXEL bytes may change.
        if (i < BLIT_A1_PIXEL || i >= BLIT_A1_PIXEL + 4) {
            ASSERT_EQ(before[i], after[i]) << i;
        }
    }
    EXPECT_EQ(GetBE32(after + BLIT_A1_PIXEL), XY(3, 0));
}

}  // namespace
