| The stock GDB test's cartridge program, entered at $802000: a word at
| $1000 cleared, then counted up for ever.
start:  move.w  #0x2700, %sr
        lea     0x1000, %a0
        clr.w   (%a0)
loop:   addq.w  #1, (%a0)
        nop
        bra.s   loop
