| A headerless program for $4000: subroutine calls and jumps through
| absolute long addresses, as a linker placing it at $4000 writes them.
        .equ    BASE, 0x4000
start:  move.w  #0x2700, %sr
        jsr     (BASE + init - start).l
        jsr     (BASE + clear - start).l
        jsr     (BASE + draw - start).l
        jsr     (BASE + wait - start).l
        lea     (BASE + hwregs - start).l, %a0
        move.l  (BASE + counter - start).l, %d0
loop:   jsr     (BASE + draw - start).l
        jsr     (BASE + wait - start).l
        jmp     (BASE + loop - start).l
init:   move.l  #0, %d1
        rts
clear:  moveq   #0, %d0
        rts
draw:   addq.l  #1, %d0
        rts
wait:   nop
        rts
hwregs: .long   0x00F00000, 0x00F02100
counter:
        .long   0
