| Starts a 320x240 16-bit copy through the blitter's registers, polls B_CMD
| until the blitter reports itself idle, reads both pixel pointers back into
| D1 and D2 and parks on a branch to itself. The test fills the source.
        .set    BLIT, 0xF02200
        .set    SRC, 0x100000
        .set    DST, 0x140000
        .set    FLAGS, 0x00004220       | phrase mode, 16 bpp, 320 pixels wide
        .set    STEP, 0x0001FEC0        | to the next line: y + 1, x - 320
        .set    COUNT, 0x00F00140       | 240 lines of 320 pixels
        .set    CMD, 0x01800601         | SRCEN, UPDA1, UPDA2, logic function "S"

        .text
start:  move.l  #DST, (BLIT+0x00).l     | A1_BASE: the destination
        move.l  #FLAGS, (BLIT+0x04).l   | A1_FLAGS
        move.l  #0, (BLIT+0x0C).l       | A1_PIXEL
        move.l  #STEP, (BLIT+0x10).l    | A1_STEP
        move.l  #SRC, (BLIT+0x24).l     | A2_BASE: the source
        move.l  #FLAGS, (BLIT+0x28).l   | A2_FLAGS
        move.l  #0, (BLIT+0x30).l       | A2_PIXEL
        move.l  #STEP, (BLIT+0x34).l    | A2_STEP
        move.l  #COUNT, (BLIT+0x3C).l   | B_COUNT
        move.l  #CMD, (BLIT+0x38).l     | B_CMD: the copy runs
poll:   move.l  (BLIT+0x38).l, %d0      | status
        btst    #0, %d0                 | bit 0 set: idle
        beq.s   poll
        move.l  (BLIT+0x0C).l, %d1      | A1_PIXEL
        move.l  (BLIT+0x30).l, %d2      | A2_PIXEL
done:   bra.s   done
