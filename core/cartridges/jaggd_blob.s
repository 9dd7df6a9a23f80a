| GameDrive routine table, handed to the game by mailbox request 0x0080.
| The game copies it anywhere in memory and calls entry k at table + 4 + 4k,
| so everything here is position-independent. Arguments and results follow
| the host calls: D0, D1, A0, A1 in, D0 out; nothing else is changed.
|
| Assemble: m68k-linux-gnu-as -m68000, objcopy -O binary; then
| scripts/jaggd_blob.sh rewrites core/cartridges/jaggd_blob.cpp from the bytes.

	.text
	.equ	CMD, 0xF16006		| command register

table:
	.word	0x0100			| version
	.word	26			| entries

	rts				| 0
	nop
	rts				| 1
	nop
	bra.w	version			| 2
	bra.w	write_enable		| 3
	bra.w	one_slot		| 4
	bra.w	all_slots		| 5
	bra.w	clear_info		| 6
	bra.w	clear_info		| 7
	bra.w	call_09			| 8: card present
	bra.w	call_0a			| 9: open
	bra.w	call_0b			| 10: close
	bra.w	call_0c			| 11: seek
	bra.w	call_0d			| 12: read
	bra.w	call_0e			| 13: write
	bra.w	call_0f			| 14: tell
	bra.w	call_10			| 15: size
	moveq	#-1,%d0			| 16
	rts
	moveq	#-1,%d0			| 17
	rts
	moveq	#-1,%d0			| 18
	rts
	bra.w	call_14			| 19: stat
	bra.w	call_15			| 20: open directory
	bra.w	call_16			| 21: read directory
	bra.w	call_17			| 22: close directory
	rts				| 23
	nop
	rts				| 24
	nop
	bra.w	call_1a			| 25: debug print

| D0.W = version
version:
	move.w	#0x0100,%d0
	rts

| Four longs at (A0)+ cleared, D0 = 0
clear_info:
	clr.l	(%a0)+
	clr.l	(%a0)+
	clr.l	(%a0)+
	clr.l	(%a0)+
	moveq	#0,%d0
	rts

| Image writes on (D0 bit 0 set) or off
write_enable:
	andi.w	#1,%d0
	ori.w	#0xB000,%d0
	bra.s	command

| Slot (high word of D0) shows page (D0 bits 0-3)
one_slot:
	move.l	%d1,-(%sp)
	move.l	%d0,%d1
	swap	%d1
	lsl.w	#4,%d1
	andi.w	#0x70,%d1
	andi.w	#0xF,%d0
	or.w	%d1,%d0
	move.l	(%sp)+,%d1
	ori.w	#0x8000,%d0
	bra.s	command

| All six slots from the 24-bit value in D0, four bits per slot
all_slots:
	move.l	%d1,-(%sp)
	move.l	%d0,%d1
	andi.w	#0x0FFF,%d1
	ori.w	#0x9000,%d1
	move.w	%d1,CMD
	move.l	(%sp)+,%d1
	lsr.l	#8,%d0
	lsr.l	#4,%d0
	andi.w	#0x0FFF,%d0
	ori.w	#0xA000,%d0
command:
	move.w	%d0,CMD
	rts

| Host calls: the command write runs the call, its result is in D0
call_09: move.w	#0xC009,CMD
	rts
call_0a: move.w	#0xC00A,CMD
	rts
call_0b: move.w	#0xC00B,CMD
	rts
call_0c: move.w	#0xC00C,CMD
	rts
call_0d: move.w	#0xC00D,CMD
	rts
call_0e: move.w	#0xC00E,CMD
	rts
call_0f: move.w	#0xC00F,CMD
	rts
call_10: move.w	#0xC010,CMD
	rts
call_14: move.w	#0xC014,CMD
	rts
call_15: move.w	#0xC015,CMD
	rts
call_16: move.w	#0xC016,CMD
	rts
call_17: move.w	#0xC017,CMD
	rts
call_1a: move.w	#0xC01A,CMD
	rts

	.balign	2
	.fill	table + 338 - ., 1, 0	| the table is 338 bytes
