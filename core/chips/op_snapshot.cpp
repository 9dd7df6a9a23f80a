// The debugger's one-shot snapshot of the object list: armed by the
// debugger, taken at the start of the next list walk, each object recorded
// once however the list loops.
#include "chips/op.h"

#include "machine/jaguar.h"

#include <stdlib.h>

// OPDbgSnapArm calls this once for OP_DBG_RECORDS zeroed records; if it returns null, Arm returns
// and leaves the state as it was.
void *(*opDbgSnapAlloc)(size_t count, size_t size) = calloc;

static uint8_t opDbgSnapState = 0;  // armed
static uint8_t opDbgReady = 0;
static uint32_t opDbgHalfline = 0;
static uint32_t opDbgCount = 0;
// Allocated on the first successful arm and kept across snapshots; only OPDbgSnapReset frees it,
// so the next arm allocates again.
static cx_debug_op_obj *opDbgBuf = nullptr;

int OPDbgSnapArmed(void) { return opDbgSnapState; }

void OPDbgSnapArm(void)
{
    if (!opDbgBuf) {
        opDbgBuf = (cx_debug_op_obj *)opDbgSnapAlloc(OP_DBG_RECORDS, sizeof(cx_debug_op_obj));
        if (!opDbgBuf)
            return;
    }
    opDbgCount = 0;
    opDbgReady = 0;
    opDbgSnapState = 1;
}

// Linear search over the records taken so far. An address met again is popped rather than recorded
// twice, which is what ends the walk on a list that links back to itself.
static bool Recorded(uint32_t address)
{
    for (uint32_t i = 0; i < opDbgCount; i++)
        if (opDbgBuf[i].address == address)
            return true;
    return false;
}

static void SetPhrase(uint32_t *hi, uint32_t *lo, uint64_t p)
{
    *hi = (uint32_t)(p >> 32);
    *lo = (uint32_t)p;
}

void OPDbgSnapTake(uint32_t halfline)
{
    const uint32_t olp = OPListPointer();
    // Without a list pointer or a buffer, the armed state and any earlier ready snapshot stay as
    // they were.
    if (olp == 0 || !opDbgBuf)
        return;
    opDbgHalfline = halfline;
    opDbgCount = 0;

    // Depth first: a branch's target is visited before its fall-through.
    static uint32_t stack[OP_DBG_RECORDS];
    uint32_t depth = 0;
    stack[depth++] = olp & 0xFFFFF8;
    // The top of the stack is overwritten with the next object, so a list without branches uses
    // one slot; records cap the walk at OP_DBG_RECORDS objects.
    while (depth > 0 && opDbgCount < OP_DBG_RECORDS) {
        const uint32_t a = stack[depth - 1];
        if (Recorded(a)) {
            depth--;
            continue;
        }
        const uint64_t p0 = OPReadPhrase(a, WHO_DEBUGGER);
        cx_debug_op_obj &r = opDbgBuf[opDbgCount++];
        r = cx_debug_op_obj{};
        r.address = a;
        r.type = (uint32_t)p0 & 7;
        r.phrases = 1;
        SetPhrase(&r.p0hi, &r.p0lo, p0);
        switch (r.type) {
        case 0:
        case 1:
            SetPhrase(&r.p1hi, &r.p1lo, OPReadPhrase(a + 8, WHO_DEBUGGER));
            r.phrases = 2;
            if (r.type == 1) {
                SetPhrase(&r.p2hi, &r.p2lo, OPReadPhrase(a + 16, WHO_DEBUGGER));
                r.phrases = 3;
            }
            stack[depth - 1] = OPObjectLink(p0);
            break;
        case 2:
            stack[depth - 1] = (a + 8) & 0xFFFFF8;
            break;
        case 3:
            stack[depth - 1] = (a + 8) & 0xFFFFF8;
            // With the stack full, the branch target is dropped and only the fall-through is
            // followed.
            if (depth < OP_DBG_RECORDS)
                stack[depth++] = (uint32_t)(p0 >> 21) & 0x3FFFF8;
            break;
        // Any other type ends this path; the walk resumes at the fall-through saved under a branch
        // target.
        default:
            depth--;
            break;
        }
    }
    opDbgSnapState = 0;
    opDbgReady = 1;
}

int OPDbgSnapGet(cx_debug_op_obj *records, int max, uint32_t *halfline_out)
{
    if (!opDbgReady || !opDbgBuf)
        return -1;
    // n is min(max, count): max 10 with 3 records gives 3. A max of 0 or less gives 0, but the
    // halfline is still reported.
    uint32_t n = max > 0 ? ((uint32_t)max < opDbgCount ? (uint32_t)max : opDbgCount) : 0;
    if (records && n > 0)
        for (uint32_t i = 0; i < n; i++)
            records[i] = opDbgBuf[i];
    if (halfline_out)
        *halfline_out = opDbgHalfline;
    return (int)n;
}

void OPDbgSnapReset(void)
{
    opDbgSnapState = 0;
    opDbgReady = 0;
    opDbgCount = 0;
    opDbgHalfline = 0;
    free(opDbgBuf);
    opDbgBuf = nullptr;
}
