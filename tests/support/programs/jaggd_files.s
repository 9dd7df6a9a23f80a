| A GameDrive program: asks the mailbox for the routine table, copies it to
| RAM, switches banks and, through the table's entries, creates, writes,
| reads back and lists a file on the SD card, then prints a text. Results go
| to the longs at RES; the file stays open. When the test then sets the long
| at GO, it asks for the file position and finishes a second time.
        .set    RES, 0x1000             | result longs, see the test
        .set    DONE, RES+0x00          | 0x600D0001, then 0x600D0002
        .set    GO, RES+0x04
        .set    TBL, 0x10000            | the routine table in RAM
        .set    DATA, 0x20000           | bytes written
        .set    BACK, 0x30000           | bytes read back
        .set    DIRREC, 0x40000         | a long directory record
        .set    COUNT, 6000             | more than one 4096-byte chunk
        .set    MBOX, 0xF16000

        .macro  entry k
        jsr     (TBL+4+4*\k).l
        .endm

        .text
start:  lea     MBOX, %a5
        move.w  #0x00, 2(%a5)           | mailbox idle
        move.w  #0x11, 2(%a5)           | header follows
        move.w  #0x80, 4(%a5)           | request 0x0080, no parameters
        move.w  #0x00, 4(%a5)
        move.w  #0x00, 4(%a5)
        move.w  #0x00, 4(%a5)
        move.w  #0x10, 2(%a5)           | release: the reply is ready
        bsr     xfer                    | reply length, high byte first
        move.w  %d0, %d1
        lsl.w   #8, %d1
        bsr     xfer
        or.w    %d0, %d1
        lea     TBL, %a0
        subq.w  #1, %d1
copy:   bsr     xfer
        move.b  %d0, (%a0)+
        dbra    %d1, copy
        move.w  #0x00, 2(%a5)

        move.l  (TBL).l, (RES+0x0C).l   | header: version and entry count
        moveq   #0, %d0
        entry   2                       | version
        move.l  %d0, (RES+0x08).l

        move.l  #0x00050007, %d0        | slot 5 shows page 7
        entry   4
        move.l  (0xD00100).l, (RES+0x10).l
        move.l  #0x00754320, %d0        | slots 0-5: pages 0, 2, 3, 4, 5, 7
        entry   5
        move.l  (0x900100).l, (RES+0x14).l

        entry   8                       | card present
        move.l  %d0, (RES+0x18).l

        lea     DATA, %a0               | the bytes: 3, 10, 17, ... (+7 each)
        move.w  #COUNT-1, %d1
        moveq   #3, %d2
gen:    move.b  %d2, (%a0)+
        addq.b  #7, %d2
        dbra    %d1, gen

        lea     hello(%pc), %a0
        move.l  #0x0B, %d0              | read, write, create always
        entry   9                       | open
        move.l  %d0, (RES+0x1C).l
        move.l  %d0, %d6                | the handle
        move.l  #COUNT, %d1
        lea     DATA, %a0
        entry   13                      | write
        move.l  %d0, (RES+0x20).l
        move.l  %d6, %d0                | from the start
        moveq   #0, %d1
        entry   11                      | seek
        move.l  %d0, (RES+0x24).l
        move.l  %d6, %d0
        move.l  #COUNT, %d1
        lea     BACK, %a0
        entry   12                      | read
        move.l  %d0, (RES+0x28).l

        lea     BACK, %a0               | sum of the bytes read back
        move.w  #COUNT-1, %d1
        moveq   #0, %d2
        moveq   #0, %d3
sum:    move.b  (%a0)+, %d3
        add.l   %d3, %d2
        dbra    %d1, sum
        move.l  %d2, (RES+0x2C).l

        move.l  %d6, %d0
        entry   15                      | size
        move.l  %d0, (RES+0x30).l

        lea     root(%pc), %a0
        entry   20                      | open directory
        move.l  %d0, (RES+0x34).l
        move.l  %d0, %d5
        ori.l   #0x10000, %d0           | long records
        lea     DIRREC, %a0
        entry   21                      | read directory
        move.l  %d0, (RES+0x38).l
        move.l  %d5, %d0
        ori.l   #0x10000, %d0
        lea     DIRREC+0x200, %a0
        entry   21                      | the end
        move.l  %d0, (RES+0x3C).l
        move.l  %d5, %d0
        entry   22                      | close directory

        lea     text(%pc), %a0
        entry   25                      | debug print
        move.l  %d0, (RES+0x40).l

        move.l  #0x600D0001, (DONE).l
wait:   tst.l   (GO).l
        beq.s   wait
        move.l  %d6, %d0
        entry   14                      | tell
        move.l  %d0, (RES+0x44).l
        move.l  #0x600D0002, (DONE).l
park:   bra.s   park

| One mailbox byte: a data write clocks it into the latch.
xfer:   move.w  #0xFF, 4(%a5)
        moveq   #0, %d0
        move.w  4(%a5), %d0
        rts

hello:  .asciz  "0:/Hello.txt"
root:   .asciz  "0:/"
text:   .asciz  "hello from the cart\x01"
        .balign 2
