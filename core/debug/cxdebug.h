/* The core's debugger table and its records, as the core hands them to the
 * front-end in the same process. The layout is binding: the front-end may be
 * built apart from the core, so every width, order and offset below is
 * checked. Pointers are 8 bytes wide, values in host byte order.
 *
 * Targets: 0 the 68000, 1 the GPU, 2 the DSP. Memory results: the count on
 * success, -1 outside the memory map or bad arguments, -2 register writes
 * not allowed, -3 read-only ROM, -4 no game loaded. */
#ifndef CX_DEBUG_H
#define CX_DEBUG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define CX_DEBUG_LAYOUT(cond, what) static_assert(cond, what)
#else
#define CX_DEBUG_LAYOUT(cond, what) _Static_assert(cond, what)
#endif

/* Flags of a memory region. */
enum
{
    CX_DEBUG_REGION_RAM = 1,
    CX_DEBUG_REGION_ROM = 2,
    CX_DEBUG_REGION_REGISTERS = 4,
    CX_DEBUG_REGION_NEVER_WRITABLE = 8,
};

/* One row of the memory map as the user interface shows it. */
typedef struct cx_debug_region
{
    const char *name; /* static text */
    uint32_t base;    /* first bus address */
    uint32_t size;    /* bytes */
    uint32_t flags;   /* CX_DEBUG_REGION_* bits */
    uint32_t reserved;
} cx_debug_region;

/* The registers of one processor; the part of the other kind stays zero. */
typedef struct cx_debug_regs
{
    uint32_t d[8];
    uint32_t a[8]; /* A7 is the stack pointer in use */
    uint32_t pc;
    uint32_t sr;
    uint32_t usp;
    uint32_t ssp;
    uint32_t bank0[32];
    uint32_t bank1[32];
    uint32_t riscPc;
    uint32_t riscFlags;
    uint32_t riscCtrl;
    uint32_t bank1Active; /* 1: REGPAGE set and IMASK clear */
} cx_debug_regs;

/* A front-end host attached to the debugger: while a processor is halted the
 * halt loop calls pump(user, target, pc) about every 2 ms. The pump answers
 * 0 to stay halted, 1 to resume, 2 to step, 3 to detach and resume. */
typedef struct cx_debug_host
{
    uint32_t size;     /* at least 24 */
    uint32_t reserved; /* 0 */
    void *user;
    int (*pump)(void *user, int target, uint32_t pc);
} cx_debug_host;

/* One object of the Object Processor's list snapshot. */
typedef struct cx_debug_op_obj
{
    uint32_t address; /* bus address of the object */
    uint32_t type;    /* low 3 bits of its first phrase */
    uint32_t phrases; /* phrases captured, 1-3 */
    uint32_t p0hi, p0lo;
    uint32_t p1hi, p1lo; /* 0 when not captured */
    uint32_t p2hi, p2lo;
} cx_debug_op_obj;

/* One blit launch as the blitter's launch log keeps it. */
typedef struct cx_debug_blit
{
    uint32_t seq;   /* launch number */
    uint32_t frame; /* the table's frame counter at the launch */
    uint32_t cmd;   /* B_CMD */
    uint32_t a1Base;
    uint32_t a1Flags;
    uint32_t a1Pixel;
    uint32_t a1Step;
    uint32_t a2Base;
    uint32_t a2Flags;
    uint32_t a2Pixel;
    uint32_t a2Step;
    uint32_t count;  /* B_COUNT */
    uint32_t engine; /* 1 the accurate engine, 0 the fast one */
} cx_debug_blit;

/* Flags of poke: 1 allows the register spaces, 2 (with 1) also the control
 * registers that start or redirect a processor, the object list or the DAC. */
enum
{
    CX_DEBUG_POKE_REGISTERS = 1,
    CX_DEBUG_POKE_CONTROL = 2,
};

/* Halt reasons as halt_reason reports them (0: nothing halted). */
enum
{
    CX_DEBUG_HALT_BREAKPOINT = 1,
    CX_DEBUG_HALT_STEP = 2,
    CX_DEBUG_HALT_BREAK = 3,
    CX_DEBUG_HALT_WATCH = 4,
};

/* What halt_detail adds about the 68000 at a halt of the 68000 (bits). */
enum
{
    /* It sleeps after STOP: halted between instructions, with the stopped
     * state kept (Continue leaves it asleep). */
    CX_DEBUG_DETAIL_ASLEEP = 1,
    /* The halt ends a step begun while it slept: with ASLEEP no interrupt
     * woke it within a field; without, one woke it and the halt is at the
     * handler's first instruction. */
    CX_DEBUG_DETAIL_SLEEP_STEP = 2,
};

#define CX_DEBUG_IFACE_VERSION 1u

/* The table. A slot is present when its offset plus 8 is within `size`. */
typedef struct cx_debug_iface
{
    uint32_t size; /* 208 */
    uint32_t version;
    /* 1 and a copy of row `index` (0-10); 0 past the table or without `out`. */
    int (*region)(uint32_t index, cx_debug_region *out);
    /* `count` bus bytes into `out`: count, or -1 / -4. */
    int (*peek)(uint32_t address, uint8_t *out, uint32_t count);
    /* `count` bytes written under CX_DEBUG_POKE_* flags: count or -1..-4; a
     * refused range writes nothing. */
    int (*poke)(uint32_t address, const uint8_t *bytes, uint32_t count, uint32_t flags);
    int (*get_regs)(int target, cx_debug_regs *out);
    /* 68000: 0-7 D, 8-15 A, 16 PC, 17 SR, 18 USP, 19 SSP. GPU, DSP: 0-31
     * bank 0, 32-63 bank 1, 64 PC, 65 FLAGS. 1, or 0 when refused. */
    int (*set_reg)(int target, int index, uint32_t value);
    /* One GPU or DSP instruction as text; `bytes` gets its length (2 or 6). */
    int (*disasm_risc)(int target, uint32_t address, char *text, int capacity, uint32_t *bytes);
    int (*attach)(const cx_debug_host *host);
    void (*detach)(void);
    int (*break_set)(uint32_t target, uint32_t address);
    int (*break_clear)(uint32_t target, uint32_t address);
    void (*halt_next)(int target);
    int (*halted_target)(void); /* 0-2, or -1 */
    void (*op_arm)(void);
    /* Records of the last list snapshot: their number, or -1 before one. */
    int (*op_get)(cx_debug_op_obj *out, int max, uint32_t *halfline);
    uint32_t (*cry_to_rgb)(uint32_t cry); /* 0xRRGGBB */
    void (*blit_enable)(int on);
    uint32_t (*blit_head)(void);
    int (*blit_get)(uint32_t sequence, cx_debug_blit *out);
    int (*tex_reload)(void);
    uint32_t (*frame)(void);
    int (*halt_reason)(void); /* CX_DEBUG_HALT_*, or 0 */
    /* kind: bit value 1 writes, 2 reads. */
    int (*watch_set)(uint32_t address, uint32_t length, uint32_t kind);
    void (*watch_clear)(void);
    /* The video mode TOM keeps (VMODE, 0-$FFFF), which a read of $F00028
     * cannot show (it answers MEMCON1); -4 when no game is loaded. */
    int (*video_mode)(void);
    int (*halt_detail)(void); /* CX_DEBUG_DETAIL_* bits, or 0 */
} cx_debug_iface;

CX_DEBUG_LAYOUT(sizeof(void *) == 8, "the debugger table has 8-byte pointers");

CX_DEBUG_LAYOUT(sizeof(cx_debug_region) == 24, "cx_debug_region is 24 bytes");
CX_DEBUG_LAYOUT(offsetof(cx_debug_region, name) == 0, "cx_debug_region.name");
CX_DEBUG_LAYOUT(offsetof(cx_debug_region, base) == 8, "cx_debug_region.base");
CX_DEBUG_LAYOUT(offsetof(cx_debug_region, size) == 12, "cx_debug_region.size");
CX_DEBUG_LAYOUT(offsetof(cx_debug_region, flags) == 16, "cx_debug_region.flags");
CX_DEBUG_LAYOUT(offsetof(cx_debug_region, reserved) == 20, "cx_debug_region.reserved");

CX_DEBUG_LAYOUT(sizeof(cx_debug_regs) == 352, "cx_debug_regs is 352 bytes");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, d) == 0, "cx_debug_regs.d");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, a) == 32, "cx_debug_regs.a");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, pc) == 64, "cx_debug_regs.pc");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, sr) == 68, "cx_debug_regs.sr");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, usp) == 72, "cx_debug_regs.usp");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, ssp) == 76, "cx_debug_regs.ssp");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, bank0) == 80, "cx_debug_regs.bank0");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, bank1) == 208, "cx_debug_regs.bank1");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, riscPc) == 336, "cx_debug_regs.riscPc");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, riscFlags) == 340, "cx_debug_regs.riscFlags");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, riscCtrl) == 344, "cx_debug_regs.riscCtrl");
CX_DEBUG_LAYOUT(offsetof(cx_debug_regs, bank1Active) == 348, "cx_debug_regs.bank1Active");

CX_DEBUG_LAYOUT(sizeof(cx_debug_host) == 24, "cx_debug_host is 24 bytes");
CX_DEBUG_LAYOUT(offsetof(cx_debug_host, size) == 0, "cx_debug_host.size");
CX_DEBUG_LAYOUT(offsetof(cx_debug_host, reserved) == 4, "cx_debug_host.reserved");
CX_DEBUG_LAYOUT(offsetof(cx_debug_host, user) == 8, "cx_debug_host.user");
CX_DEBUG_LAYOUT(offsetof(cx_debug_host, pump) == 16, "cx_debug_host.pump");

CX_DEBUG_LAYOUT(sizeof(cx_debug_op_obj) == 36, "cx_debug_op_obj is 36 bytes");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, address) == 0, "cx_debug_op_obj.address");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, type) == 4, "cx_debug_op_obj.type");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, phrases) == 8, "cx_debug_op_obj.phrases");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, p0hi) == 12, "cx_debug_op_obj.p0hi");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, p0lo) == 16, "cx_debug_op_obj.p0lo");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, p1hi) == 20, "cx_debug_op_obj.p1hi");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, p1lo) == 24, "cx_debug_op_obj.p1lo");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, p2hi) == 28, "cx_debug_op_obj.p2hi");
CX_DEBUG_LAYOUT(offsetof(cx_debug_op_obj, p2lo) == 32, "cx_debug_op_obj.p2lo");

CX_DEBUG_LAYOUT(sizeof(cx_debug_blit) == 52, "cx_debug_blit is 52 bytes");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, seq) == 0, "cx_debug_blit.seq");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, frame) == 4, "cx_debug_blit.frame");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, cmd) == 8, "cx_debug_blit.cmd");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a1Base) == 12, "cx_debug_blit.a1Base");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a1Flags) == 16, "cx_debug_blit.a1Flags");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a1Pixel) == 20, "cx_debug_blit.a1Pixel");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a1Step) == 24, "cx_debug_blit.a1Step");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a2Base) == 28, "cx_debug_blit.a2Base");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a2Flags) == 32, "cx_debug_blit.a2Flags");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a2Pixel) == 36, "cx_debug_blit.a2Pixel");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, a2Step) == 40, "cx_debug_blit.a2Step");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, count) == 44, "cx_debug_blit.count");
CX_DEBUG_LAYOUT(offsetof(cx_debug_blit, engine) == 48, "cx_debug_blit.engine");

CX_DEBUG_LAYOUT(sizeof(cx_debug_iface) == 208, "cx_debug_iface is 208 bytes");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, size) == 0, "cx_debug_iface.size");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, version) == 4, "cx_debug_iface.version");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, region) == 8, "cx_debug_iface.region");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, peek) == 16, "cx_debug_iface.peek");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, poke) == 24, "cx_debug_iface.poke");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, get_regs) == 32, "cx_debug_iface.get_regs");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, set_reg) == 40, "cx_debug_iface.set_reg");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, disasm_risc) == 48, "cx_debug_iface.disasm_risc");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, attach) == 56, "cx_debug_iface.attach");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, detach) == 64, "cx_debug_iface.detach");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, break_set) == 72, "cx_debug_iface.break_set");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, break_clear) == 80, "cx_debug_iface.break_clear");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, halt_next) == 88, "cx_debug_iface.halt_next");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, halted_target) == 96, "cx_debug_iface.halted_target");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, op_arm) == 104, "cx_debug_iface.op_arm");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, op_get) == 112, "cx_debug_iface.op_get");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, cry_to_rgb) == 120, "cx_debug_iface.cry_to_rgb");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, blit_enable) == 128, "cx_debug_iface.blit_enable");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, blit_head) == 136, "cx_debug_iface.blit_head");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, blit_get) == 144, "cx_debug_iface.blit_get");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, tex_reload) == 152, "cx_debug_iface.tex_reload");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, frame) == 160, "cx_debug_iface.frame");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, halt_reason) == 168, "cx_debug_iface.halt_reason");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, watch_set) == 176, "cx_debug_iface.watch_set");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, watch_clear) == 184, "cx_debug_iface.watch_clear");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, video_mode) == 192, "cx_debug_iface.video_mode");
CX_DEBUG_LAYOUT(offsetof(cx_debug_iface, halt_detail) == 200, "cx_debug_iface.halt_detail");

#undef CX_DEBUG_LAYOUT

#ifdef __cplusplus
/* The core's side, called by its libretro entry points on the emulation
 * thread; the front-end reaches the core only through the table. */

/* Fields run, counted by retro_run; zeroed on load and reset. */
extern uint32_t cxDebugFrame;

/* The table, filled on the first call; its address stays valid. */
const cx_debug_iface *CXDebugIface(void);
/* Content is loaded (1) or not; the frame counter starts again at 0. */
void CXDebugSetLoaded(int loaded);
/* Forgets the host, its breakpoint mirror and watchpoint, the frame count,
 * the list snapshot and the launch log. Breakpoints stay in the debug
 * targets until they are closed. */
void CXDebugReset(void);
int CXDebugAttached(void);
/* The pump the core registers with the debug targets while a host is
 * attached: 1 without a host, else the host's answer; 3 detaches it. */
int CXDbgPump(void *user, int target, uint32_t pc);
#endif

#endif /* CX_DEBUG_H */
