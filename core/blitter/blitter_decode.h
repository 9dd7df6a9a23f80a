// The fast engine's decoded working values. They outlive a blit: the blitter
// state block saves them and the blit memo compares them byte for byte.
#pragma once

#include <stdint.h>

struct BlitDecoded
{
    // B_CMD groups
    uint8_t src;    // bits 0-2
    uint8_t dst;    // bits 3-5
    uint8_t misc;   // bits 6-7
    uint8_t a1ctl;  // bits 8-10
    uint8_t mode;   // bits 11-13
    uint8_t ity;    // bits 14-17
    uint8_t zop;    // bits 18-20
    uint8_t op;     // bits 21-24
    uint8_t ctrl;   // bits 25-30

    uint32_t a1_addr;
    uint32_t a2_addr;
    uint32_t a1_zoffs;
    uint32_t a2_zoffs;
    uint32_t xadd_a1_control;
    uint32_t xadd_a2_control;
    uint32_t a1_pitch;  // phrases minus 1
    uint32_t a2_pitch;
    uint32_t n_pixels;
    uint32_t n_lines;
    int32_t a1_x;  // 16.16
    int32_t a1_y;
    uint32_t a1_width;
    int32_t a2_x;
    int32_t a2_y;
    uint32_t a2_width;
    uint32_t a2_mask_x;
    uint32_t a2_mask_y;
    int32_t a1_xadd;
    int32_t a1_yadd;
    int32_t a2_xadd;
    int32_t a2_yadd;
    uint8_t a1_phrase_mode;
    uint8_t a2_phrase_mode;
    int32_t a1_step_x;
    int32_t a1_step_y;
    int32_t a2_step_x;
    int32_t a2_step_y;
    uint32_t outer_loop;
    uint32_t inner_loop;
    uint32_t a2_psize;  // bits per pixel
    uint32_t a1_psize;
    uint32_t gouraud_add;
    uint32_t gd_i[4];  // 8.16 intensities, lane 0 from B_I3
    uint32_t gd_c[4];  // colours 0-255
    int32_t gd_ia;
    int32_t gd_ca;
    uint32_t colour_index;
    uint32_t zadd;
    uint32_t z_i[4];  // 16.16, lane 0 from B_Z3
    uint32_t a1_clip_x;
    uint32_t a1_clip_y;
};

extern BlitDecoded blitDec;
