| Every 68000 instruction form with each addressing mode it accepts and each
| size, for the disassembler's comparison with objdump (m68kdasm_objdump_test).
| The test walks this code at two load addresses, $000000 and $FFFFF0, so the
| branches and PC-relative operands of the first block reach across $000000
| and $FFFFFF. Encodings the assembler would rewrite (ADD #imm becomes ADDI)
| or refuses in 68000 mode (scaled indexes, undefined words) are placed with
| .short. Long absolute addresses stay outside $0000-$7FFF and
| $FFFF8000-$FFFFFFFF: objdump writes short and long addresses alike.

| ---- addressing modes, as macros: \p before the operand, \q after it
	.macro ea_ctl_alt p, q
	\p %a2@\q
	\p %a2@(-32768)\q
	\p %a2@(127,%a3:l)\q
	\p 0x8000.w\q
	\p 0xfc0000.l\q
	.endm
	.macro ea_pc p, q
	\p %pc@(32767)\q
	\p %pc@(-128,%d3:w)\q
	.endm
	.macro ea_mem_alt p, q
	ea_ctl_alt "\p", "\q"
	\p %a2@+\q
	\p %a2@-\q
	.endm
	.macro ea_data_alt p, q
	\p %d2\q
	ea_mem_alt "\p", "\q"
	.endm
	.macro ea_alt p, q
	\p %a2\q
	ea_data_alt "\p", "\q"
	.endm
	.macro ea_data_noimm p, q
	ea_data_alt "\p", "\q"
	ea_pc "\p", "\q"
	.endm
	.macro ea_all_noimm p, q
	\p %a2\q
	ea_data_noimm "\p", "\q"
	.endm
	.macro ea_control p, q
	ea_ctl_alt "\p", "\q"
	ea_pc "\p", "\q"
	.endm

| ---- branches and PC-relative operands around the load address
	bra.w .-16
	bra.s .-16
	bsr.w .-0x1000
	beq.w .-2
	dbra %d0,.-16
	move.w %pc@(-16),%d1
	jmp %pc@(-32768)
	lea %pc@(-128,%a0:l),%a1
	bra.w .+0x22
	bsr.w .+0x7ffe
	bne.w .-0x7ffe
	bgt.s .+0x7e
	dble %d7,.+0x7ffe

| ---- arithmetic and logic between an operand and a data register
	ea_data_noimm "add.b", ",%d3"
	ea_all_noimm "add.w", ",%d3"
	ea_all_noimm "add.l", ",%d3"
	ea_mem_alt "add.b %d3,", ""
	ea_mem_alt "add.w %d3,", ""
	ea_mem_alt "add.l %d3,", ""
	ea_data_noimm "sub.b", ",%d3"
	ea_all_noimm "sub.w", ",%d3"
	ea_all_noimm "sub.l", ",%d3"
	ea_mem_alt "sub.b %d3,", ""
	ea_mem_alt "sub.w %d3,", ""
	ea_mem_alt "sub.l %d3,", ""
	ea_data_noimm "and.b", ",%d3"
	ea_data_noimm "and.w", ",%d3"
	ea_data_noimm "and.l", ",%d3"
	ea_mem_alt "and.b %d3,", ""
	ea_mem_alt "and.w %d3,", ""
	ea_mem_alt "and.l %d3,", ""
	ea_data_noimm "or.b", ",%d3"
	ea_data_noimm "or.w", ",%d3"
	ea_data_noimm "or.l", ",%d3"
	ea_mem_alt "or.b %d3,", ""
	ea_mem_alt "or.w %d3,", ""
	ea_mem_alt "or.l %d3,", ""
	ea_data_alt "eor.b %d3,", ""
	ea_data_alt "eor.w %d3,", ""
	ea_data_alt "eor.l %d3,", ""
	ea_data_noimm "cmp.b", ",%d3"
	ea_all_noimm "cmp.w", ",%d3"
	ea_all_noimm "cmp.l", ",%d3"
	| the immediate source of these forms (the assembler would pick ADDI and alike)
	.short 0xd63c, 0x0080		| add.b #$80,d3
	.short 0xd67c, 0x8000		| add.w #$8000,d3
	.short 0xd6bc, 0x8000, 0x0000	| add.l #$80000000,d3
	.short 0x963c, 0x00ff
	.short 0x967c, 0xffff
	.short 0x96bc, 0xffff, 0xffff
	.short 0xc63c, 0x0001
	.short 0xc67c, 0x0001
	.short 0xc6bc, 0x0001, 0x0000
	.short 0x863c, 0x007f
	.short 0x867c, 0x7fff
	.short 0x86bc, 0x7fff, 0xffff
	.short 0xb63c, 0x0012
	.short 0xb67c, 0x1234
	.short 0xb6bc, 0x1234, 0x5678

| ---- address register arithmetic, quick arithmetic
	ea_all_noimm "adda.w", ",%a1"
	ea_all_noimm "adda.l", ",%a1"
	ea_all_noimm "suba.w", ",%a1"
	ea_all_noimm "suba.l", ",%a1"
	ea_all_noimm "cmpa.w", ",%a1"
	ea_all_noimm "cmpa.l", ",%a1"
	adda.w #0x8000,%a1
	adda.l #0x80000000,%a1
	suba.w #0x1234,%a1
	suba.l #0x12345678,%a1
	cmpa.w #0xffff,%a1
	cmpa.l #0xffffffff,%a1
	ea_data_alt "addq.b #8,", ""
	ea_alt "addq.w #1,", ""
	ea_alt "addq.l #7,", ""
	ea_data_alt "subq.b #1,", ""
	ea_alt "subq.w #8,", ""
	ea_alt "subq.l #2,", ""

| ---- multiply, divide, bounds, effective address
	ea_data_noimm "mulu.w", ",%d1"
	ea_data_noimm "muls.w", ",%d1"
	ea_data_noimm "divu.w", ",%d1"
	ea_data_noimm "divs.w", ",%d1"
	ea_data_noimm "chk.w", ",%d1"
	mulu.w #0xffff,%d1
	muls.w #0x8000,%d1
	divu.w #3,%d1
	divs.w #0x7fff,%d1
	chk.w #0x100,%d1
	ea_control "lea", ",%a1"

| ---- immediate arithmetic and logic
	ea_data_alt "ori.b #0x80,", ""
	ea_data_alt "ori.w #0x8000,", ""
	ea_data_alt "ori.l #0x80000000,", ""
	ea_data_alt "andi.b #0xfe,", ""
	ea_data_alt "andi.w #0xfff0,", ""
	ea_data_alt "andi.l #0xffffffff,", ""
	ea_data_alt "eori.b #0x10,", ""
	ea_data_alt "eori.w #0x1234,", ""
	ea_data_alt "eori.l #0x12345678,", ""
	ea_data_alt "addi.b #0x80,", ""
	ea_data_alt "addi.w #0x8000,", ""
	ea_data_alt "addi.l #0x80000000,", ""
	ea_data_alt "subi.b #0x7f,", ""
	ea_data_alt "subi.w #0xfff0,", ""
	ea_data_alt "subi.l #0x7fffffff,", ""
	ea_data_alt "cmpi.b #0xff,", ""
	ea_data_alt "cmpi.w #0x10,", ""
	ea_data_alt "cmpi.l #0xffff8000,", ""
	ori.b #0x10,%ccr
	andi.b #0xfe,%ccr
	eori.b #0x80,%ccr
	ori.w #0x8000,%sr
	andi.w #0xf8ff,%sr
	eori.w #0x2700,%sr

| ---- bit operations
	ea_data_noimm "btst %d1,", ""
	btst %d1,#0x12
	ea_data_alt "bchg %d1,", ""
	ea_data_alt "bclr %d1,", ""
	ea_data_alt "bset %d1,", ""
	ea_data_noimm "btst #7,", ""
	ea_data_alt "bchg #31,", ""
	ea_data_alt "bclr #0,", ""
	ea_data_alt "bset #0x80,", ""

| ---- moves
	ea_data_noimm "move.b", ",%d3"
	ea_all_noimm "move.w", ",%d3"
	ea_all_noimm "move.l", ",%d3"
	move.b #0x80,%d3
	move.w #0x8000,%d3
	move.l #0x12345678,%d3
	ea_data_alt "move.b %d1,", ""
	ea_data_alt "move.w %d1,", ""
	ea_data_alt "move.l %d1,", ""
	move.l #0x12345678,0xffff.w
	move.w %pc@(16),%a2@(-32768)
	ea_all_noimm "movea.w", ",%a1"
	ea_all_noimm "movea.l", ",%a1"
	movea.w #0x8000,%a1
	movea.l #0xfc0000,%a1
	moveq #-128,%d0
	moveq #127,%d7
	moveq #0,%d1
	ea_data_noimm "move.w", ",%ccr"
	move.w #0x1f,%ccr
	ea_data_noimm "move.w", ",%sr"
	move.w #0x2700,%sr
	ea_data_alt "move.w %sr,", ""
	move.l %a0,%usp
	move.l %usp,%a7

| ---- multiple and peripheral moves
	ea_ctl_alt "movem.w %d0/%d7/%a0/%a7,", ""
	ea_ctl_alt "movem.l %d0-%d7/%a0,", ""
	movem.w %d0-%d1/%a0-%a1,%a7@-
	movem.l %d0-%d7/%a0-%a6,%sp@-
	movem.l %a7,%sp@-
	ea_control "movem.w", ",%d0-%d7/%a0-%a6"
	ea_control "movem.l", ",%d1/%d3/%d5/%a2-%a4"
	movem.w %a2@+,%d0
	movem.l %sp@+,%d0-%d7/%a0-%a6
	.short 0x4cdf, 0x0000		| movem.l (a7)+, with an empty list
	movep.w %a0@(-16),%d0
	movep.l %a7@(0x7fff),%d7
	movep.w %d1,%a1@(0)
	movep.l %d0,%a0@(16)
	exg %d0,%d7
	exg %a0,%a7
	exg %d0,%a1

| ---- single operand
	ea_data_alt "clr.b", ""
	ea_data_alt "clr.w", ""
	ea_data_alt "clr.l", ""
	ea_data_alt "neg.b", ""
	ea_data_alt "neg.w", ""
	ea_data_alt "neg.l", ""
	ea_data_alt "negx.b", ""
	ea_data_alt "negx.w", ""
	ea_data_alt "negx.l", ""
	ea_data_alt "not.b", ""
	ea_data_alt "not.w", ""
	ea_data_alt "not.l", ""
	ea_data_alt "tst.b", ""
	ea_data_alt "tst.w", ""
	ea_data_alt "tst.l", ""
	ea_data_alt "nbcd", ""
	ea_data_alt "tas", ""
	ea_control "pea", ""
	ea_control "jmp", ""
	ea_control "jsr", ""
	ea_data_alt "st", ""
	st %d0
	sf %d0
	shi %d0
	sls %d0
	scc %d0
	scs %d0
	sne %d0
	seq %d0
	svc %d0
	svs %d0
	spl %d0
	smi %d0
	sge %d0
	slt %d0
	sgt %d0
	sle %d0
	ext.w %d0
	ext.l %d7
	swap %d3

| ---- register pairs
	addx.b %d1,%d2
	addx.w %d1,%d2
	addx.l %d7,%d0
	addx.b %a1@-,%a2@-
	addx.w %a1@-,%a2@-
	addx.l %a7@-,%a0@-
	subx.b %d1,%d2
	subx.w %d1,%d2
	subx.l %d7,%d0
	subx.b %a1@-,%a2@-
	subx.w %a1@-,%a2@-
	subx.l %a7@-,%a0@-
	abcd %d1,%d2
	abcd %a1@-,%a0@-
	sbcd %d1,%d2
	sbcd %a1@-,%a0@-
	cmpm.b %a0@+,%a1@+
	cmpm.w %a0@+,%a1@+
	cmpm.l %a7@+,%a0@+

| ---- shifts and rotates: by a count, by a register, of a word in memory
	.macro shifts op
	\op\().b #8,%d0
	\op\().w #1,%d1
	\op\().l #7,%d2
	\op\().b %d3,%d4
	\op\().w %d5,%d6
	\op\().l %d7,%d0
	ea_mem_alt "\op\().w", ""
	.endm
	shifts asr
	shifts asl
	shifts lsr
	shifts lsl
	shifts roxr
	shifts roxl
	shifts ror
	shifts rol

| ---- branches in both sizes, every condition
	bra.s .+4
	bra.w .+4
	bsr.s .+4
	bsr.w .+4
	.macro branch cc
	b\cc\().s .-2
	b\cc\().w .+0x100
	db\cc %d1,.-4
	.endm
	branch hi
	branch ls
	branch cc
	branch cs
	branch ne
	branch eq
	branch vc
	branch vs
	branch pl
	branch mi
	branch ge
	branch lt
	branch gt
	branch le
	dbt %d0,.
	dbf %d0,.

| ---- control
	trap #0
	trap #15
	link %a6,#-16
	link %a0,#-32768
	link %a7,#0x7fff
	unlk %a6
	stop #0x2700
	stop #0x8000
	reset
	nop
	rte
	rts
	trapv
	rtr

| ---- number edge cases
	move.w %a0@(-32768),%d1
	move.w %a0@(32767),%d1
	move.w %a0@(-128,%d1:w),%d1
	move.w %a0@(0,%a1:l),%d1
	.short 0x3230, 0x1204		| move.w (4,a0,d1.w*2),d1
	.short 0x3230, 0xf67f		| move.w (127,a0,a7.w*8),d1
	.short 0x3230, 0x1a00		| move.w (a0,d1.l*4),d1
	.short 0x323b, 0x1efc		| move.w (-4,pc,d1.l*8),d1
	move.w %pc@(-4,%d1:w),%d1
	move.w %pc@(-32768),%d1
	move.w 0x8000.w,%d1
	move.w 0x7fff.w,%d1
	move.w 0xffff.w,%d1
	move.l 0x12345678.l,%d1
	move.l 0xffff7fff.l,%d1
	move.b #-128,%d1
	cmpi.w #-32768,%d0
	addi.b #-128,%d0
	ori.w #-16,%d0
	btst #7,0xfc0000.l

| ---- undefined words and forms of later processors
	.short 0x4afc			| ILLEGAL
	.short 0xa000			| line 1010
	.short 0xafff
	.short 0xf200			| line 1111 (an FPU form)
	.short 0xffff
	.short 0x4e7b			| MOVEC
	nop
	.short 0x49c0			| EXTB.L
	.short 0x4808			| LINK.L
	nop
	.short 0x60ff			| 32-bit BRA
	.short 0x61ff			| 32-bit BSR
	.short 0x6eff			| 32-bit BGT
	nop

| ---- the 68851 branches, decoded in every class (the assembler refuses them
| ---- in 68000 mode)
	.short 0xf048, 0x0001, 0xfffe	| PDBcc: objdump "pdbbc %d0,…"
	.short 0xf04f, 0x000f, 0x8000
	.short 0xf081, 0x0010		| PBcc, word displacement
	.short 0xf0cf, 0xffff, 0xfff0	| PBcc, long displacement
	nop
