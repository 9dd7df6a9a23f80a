// The blitter state block: the register file plus the fast engine's decoded
// values, packed little-endian.
#include "blitter/blitter.h"

#include "blitter/blitter_decode.h"
#include "blitter/blitter_engine.h"
#include "common/byteorder.h"

#include <string.h>

// The fast engine's decoded values. bs_fields below takes the addresses of its members, so the
// state block is saved from and loaded into this one object.
BlitDecoded blitDec;

// Value-initialising blitDec clears every decoded field. bm_forget_setup makes the accurate
// engine's next launch redo its static set-up instead of reusing the kept one.
void BlitterResetDecodeState(void)
{
    blitDec = BlitDecoded{};
    bm_forget_setup();
}

// The block after the register file, field by field in saved order.
struct bs_field
{
    // Points into blitDec. A four-byte field goes through a uint32_t by memcpy, so any four-byte
    // field type works.
    void *at;
    uint8_t size;  // 1 or 4
};

#define BS1(f) {&blitDec.f, 1}
#define BS4(f) {&blitDec.f, 4}
#define BS4X4(f) {&blitDec.f[0], 4}, {&blitDec.f[1], 4}, {&blitDec.f[2], 4}, {&blitDec.f[3], 4}

// This order is the saved layout after the register bytes. Adding, removing or reordering an entry
// changes the block and trips the static_assert below.
static constexpr bs_field bs_fields[] = {
    BS1(src), BS1(dst), BS1(misc), BS1(a1ctl), BS1(mode), BS1(ity), BS1(zop), BS1(op), BS1(ctrl),
    BS4(a1_addr), BS4(a2_addr), BS4(a1_zoffs), BS4(a2_zoffs), BS4(xadd_a1_control), BS4(xadd_a2_control),
    BS4(a1_pitch), BS4(a2_pitch), BS4(n_pixels), BS4(n_lines), BS4(a1_x), BS4(a1_y), BS4(a1_width),
    BS4(a2_x), BS4(a2_y), BS4(a2_width), BS4(a2_mask_x), BS4(a2_mask_y), BS4(a1_xadd), BS4(a1_yadd),
    BS4(a2_xadd), BS4(a2_yadd), BS1(a1_phrase_mode), BS1(a2_phrase_mode), BS4(a1_step_x), BS4(a1_step_y),
    BS4(a2_step_x), BS4(a2_step_y), BS4(outer_loop), BS4(inner_loop), BS4(a2_psize), BS4(a1_psize),
    BS4(gouraud_add), BS4X4(gd_i), BS4X4(gd_c), BS4(gd_ia), BS4(gd_ca), BS4(colour_index), BS4(zadd),
    BS4X4(z_i), BS4(a1_clip_x), BS4(a1_clip_y),
};

static constexpr uint32_t bs_fields_size()
{
    uint32_t n = 0;
    for (const bs_field &f : bs_fields)
        n += f.size;
    return n;
}
// Summed at compile time, so a field list that no longer fills the block exactly fails the build.
static_assert(BLITTER_RAM_SIZE + bs_fields_size() == BLITTER_STATE_SIZE, "the blitter state block is 463 bytes");

uint32_t BlitterStateSave(uint8_t *buffer)
{
    memcpy(buffer, blitter_ram, BLITTER_RAM_SIZE);
    uint8_t *p = buffer + BLITTER_RAM_SIZE;
    for (const bs_field &f : bs_fields) {
        if (f.size == 1) {
            *p = *(const uint8_t *)f.at;
        } else {
            uint32_t v;
            memcpy(&v, f.at, 4);
            // Written little-endian whatever the host's byte order.
            PutLE32(p, v);
        }
        p += f.size;
    }
    return BLITTER_STATE_SIZE;
}

uint32_t BlitterStateLoad(const uint8_t *buffer)
{
    // The accurate engine's kept set-up is left as it is. Its next launch compares the register
    // bytes it was keyed on and decodes again when they differ.
    memcpy(blitter_ram, buffer, BLITTER_RAM_SIZE);
    const uint8_t *p = buffer + BLITTER_RAM_SIZE;
    for (const bs_field &f : bs_fields) {
        if (f.size == 1) {
            *(uint8_t *)f.at = *p;
        } else {
            uint32_t v = GetLE32(p);
            memcpy(f.at, &v, 4);
        }
        p += f.size;
    }
    return BLITTER_STATE_SIZE;
}
