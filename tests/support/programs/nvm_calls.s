| Memory Track file-system calls made the way a CD game makes them: the
| arguments pushed last first, then the function code, then a call to $2404.
| Each result (D0) goes to the next long from RES; DONE is set last.
        .set    NVM, 0x2404
        .set    RES, 0x1000             | result longs, see the test
        .set    DONE, 0x10FC            | 0x600D0001 when finished
        .set    TOT, 0x1100             | Inquire's total size
        .set    FREE, 0x1104            | Inquire's free size after Initialize
        .set    FREE2, 0x1108           | and at the end
        .set    REC, 0x1200             | search record of SearchFirst
        .set    REC2, 0x1240            | record a refused search must not touch
        .set    DATA, 0x20000           | 600 bytes written
        .set    BACK, 0x30000           | bytes read back

        | Push the code, call, drop `pop` bytes of arguments and code, keep D0.
        .macro  nvm code, pop
        move.w  #\code, -(%sp)
        jsr     (NVM).l
        lea     \pop(%sp), %sp
        move.l  %d0, (%a5)+
        .endm

        .text
start:  lea     RES, %a5
        lea     DATA, %a0               | the bytes: 1, 4, 7, ... (+3 each)
        move.w  #599, %d1
        moveq   #1, %d2
gen:    move.b  %d2, (%a0)+
        addq.b  #3, %d2
        dbra    %d1, gen

        nvm     11, 2                   | 0: before Initialize
        pea     app(%pc)
        nvm     0, 6                    | 1: Initialize
        nvm     11, 2                   | 2: unknown code
        pea     (FREE).l
        pea     (TOT).l
        nvm     10, 10                  | 3: Inquire
        move.l  #1000, -(%sp)
        pea     save1(%pc)
        nvm     1, 10                   | 4: Create save1, 1000 bytes
        clr.l   -(%sp)
        pea     (REC).l
        nvm     7, 10                   | 5: SearchFirst, all files
        move.w  #5, -(%sp)
        nvm     3, 4                    | 6: Close 5
        move.l  #10, -(%sp)
        pea     (BACK).l
        move.w  #5, -(%sp)
        nvm     5, 12                   | 7: Read 5
        move.l  #2, -(%sp)
        pea     (REC2).l
        nvm     7, 10                   | 8: SearchFirst, flags 2
        move.l  #1, -(%sp)
        pea     one(%pc)
        nvm     1, 10                   | 9: Create one, 1 byte
        move.l  #600, -(%sp)
        pea     (DATA).l
        move.w  #1, -(%sp)
        nvm     6, 12                   | 10: Write 600 bytes to handle 1
        clr.w   -(%sp)
        clr.l   -(%sp)
        move.w  #1, -(%sp)
        nvm     9, 10                   | 11: Seek handle 1 to 0
        move.l  #600, -(%sp)
        pea     (BACK).l
        move.w  #1, -(%sp)
        nvm     5, 12                   | 12: Read 600 bytes from handle 1
        clr.w   -(%sp)
        nvm     3, 4                    | 13: Close 0
        move.w  #1, -(%sp)
        nvm     3, 4                    | 14: Close 1
        pea     upper(%pc)
        nvm     2, 6                    | 15: Open SAVE1
        move.l  #1000, -(%sp)
        pea     save1(%pc)
        nvm     1, 10                   | 16: Create save1 again
        pea     (FREE2).l
        pea     (TOT).l
        nvm     10, 10                  | 17: Inquire

        move.l  #0x600D0001, (DONE).l
done:   bra.s   done

app:    .asciz  "Corvane Test"
save1:  .asciz  "save1"
upper:  .asciz  "SAVE1"
one:    .asciz  "one"
        .even
