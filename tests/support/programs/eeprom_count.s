| Counts its own starts in the cartridge's serial EEPROM, the way a game
| keeps a save: reads word 0 over the serial lines (an erased $FFFF counts
| as 0), writes it back plus one, leaves that count at COUNT and DONE set,
| and parks. A test makes builds of it that differ outside the program.
        .set    DOUT, 0xF14000          | bit 0 of the word: the data out line
        .set    DIN, 0xF14801           | a byte written: one clock with bit 0 as data
        .set    CS, 0xF15000            | a word read selects the chip (and enables writes)
        .set    COUNT, 0x10000          | the count written, a word
        .set    DONE, 0x10004           | 0x600D0001 once written

        .text
start:  move.w  #0x2700, %sr
        movea.l #0x100000, %sp
        move.w  (CS).l, %d0
        move.w  #0x180, %d1             | start bit, READ (1 0), address 0
        moveq   #8, %d2
        bsr.s   send
        moveq   #0, %d3                 | the word, most significant bit first
        moveq   #15, %d2
read:   move.b  #0, (DIN).l             | a clock shifts the next bit out
        move.w  (DOUT).l, %d0
        andi.w  #1, %d0
        add.w   %d3, %d3
        or.w    %d0, %d3
        dbra    %d2, read
        move.b  #0, (DIN).l             | the 17th clock ends the command
        cmpi.w  #0xFFFF, %d3
        bne.s   count
        moveq   #0, %d3
count:  addq.w  #1, %d3
        move.w  %d3, (COUNT).l
        move.w  (CS).l, %d0
        move.w  #0x140, %d1             | start bit, WRITE (0 1), address 0
        moveq   #8, %d2
        bsr.s   send
        move.w  %d3, %d1
        moveq   #15, %d2
        bsr.s   send
        move.l  #0x600D0001, (DONE).l
park:   bra.s   park

| Clocks out the low d2 + 1 bits of d1, most significant first.
send:   btst    %d2, %d1
        sne     %d0
        andi.b  #1, %d0
        move.b  %d0, (DIN).l
        dbra    %d2, send
        rts
