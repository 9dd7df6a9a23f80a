| Zero-terminated copy: moves longs from src to the buffer at DEST up to and
| including the first zero long, then parks on a branch to itself.
| Loaded at ORIGIN; src is reached through an assembly-time constant, so the
| object needs no relocation.
        .set    ORIGIN, 0x1000
        .set    DEST, 0x4000

        .text
start:  movea.l #ORIGIN+(src-start), %a0
        movea.l #DEST, %a1
loop:   move.l  (%a0)+, (%a1)+
        bne.s   loop
done:   bra.s   done

        .even
src:    .long   0x11111111, 0x22222222, 0x80000000, 0
