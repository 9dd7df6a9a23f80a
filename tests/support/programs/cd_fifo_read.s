| Reads CD sectors through BUTCH's FIFO under interrupts, placed at $4000.
| It sends the drive to 02:35:25 (the seek ends with the drive playing),
| enables the FIFO interrupt, and at every level-2 interrupt with the FIFO
| ready copies its 16 words to the buffer at DEST until COUNT bytes arrived;
| then it stops the drive and parks on a branch to itself.
        .equ    BASE, 0x4000
        .equ    BUTCH, 0xDFFF00
        .equ    DEST, 0x10000
        .equ    COUNT, 7040             | 220 bursts of 16 words: three sectors, nearly
start:  move.w  #0x2700, %sr
        lea     (DEST).l, %a0
        move.l  #(BASE + handler - start), (0x100).w   | vector 64: level 2
        move.w  #0x0010, (0xF000E0).l   | TOM INT1: JERRY's interrupts on
        move.w  #0x0001, (0xF10020).l   | JINTCTRL: the external (CD) interrupt on
        move.w  #0x0004, (BUTCH+0x12).l | I2CNTRL: sector data to the FIFO
        move.w  #0x0003, (BUTCH+0x02).l | interrupts on, FIFO interrupt on
        move.w  #0x1002, (BUTCH+0x0A).l | goto 2 minutes
        move.w  #0x1123, (BUTCH+0x0A).l | 35 seconds
        move.w  #0x1219, (BUTCH+0x0A).l | 25 frames: the seek starts
        move.w  #0x2000, %sr            | take level 2
wait:   cmpa.l  #(DEST + COUNT), %a0
        blo.s   wait
        move.w  #0x2700, %sr
        move.w  #0x0200, (BUTCH+0x0A).l | stop
done:   bra.s   done

handler:
        move.w  (BUTCH+0x02).l, %d1     | status (a word read: bytes give no status)
        btst    #9, %d1                 | FIFO ready
        beq.s   1f
        cmpa.l  #(DEST + COUNT), %a0
        bhs.s   1f
        moveq   #15, %d0
2:      move.w  (BUTCH+0x24).l, (%a0)+
        dbra    %d0, 2b
1:      rte
