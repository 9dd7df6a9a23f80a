| A headerless program for $20000 that starts by setting up the video
| registers; two calls are then enough to place it.
        .equ    BASE, 0x20000
start:  move.l  #0x00070007, (0x00F0210C).l
        jsr     (BASE + setup - start).l
loop:   jsr     (BASE + frame - start).l
        bra.s   loop
        rts
setup:  moveq   #0, %d0
        rts
frame:  addq.l  #1, %d0
        rts
