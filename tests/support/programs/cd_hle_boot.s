| Boot stub of the HLE test disc, loaded at $5000 from session 2. It names a
| GPU data area ($3000), reads LEN bytes from 02:35:45 into DEST through the
| CD BIOS read entry ($303C), polls $304E until the read is reported done
| (A0 = 0), then sums the delivered longs into RESULT, writes DONE_MAGIC
| after it and parks.
        .equ    DEST, 0x20000
        .equ    LEN, 0x8000
        .equ    RESULT, 0x4F00
        .equ    DONE_MAGIC, 0x600DF00D
        .equ    GPU_AREA, 0xF03F00
start:  lea     (GPU_AREA).l, %a0
        jsr     (0x3000).w
        move.l  #0x0002232D, %d0        | 02:35:45, LBA 11520
        moveq   #0, %d1                 | no marker
        lea     (DEST).l, %a0
        lea     (DEST+LEN).l, %a1
        jsr     (0x303C).w
poll:   jsr     (0x304E).w
        move.l  %a0, %d0
        bne.s   poll
        lea     (DEST).l, %a2
        move.w  #(LEN/4-1), %d2
        moveq   #0, %d3
sum:    add.l   (%a2)+, %d3
        dbra    %d2, sum
        move.l  %d3, (RESULT).l
        move.l  #DONE_MAGIC, (RESULT+4).l
done:   bra.s   done
