// Blit memoisation: each blit is recorded once (state before and after, the
// RAM pages it read and wrote, its writes and shadow-plane stores); a launch
// of the same state with undisturbed inputs restores the state after it and
// queues its writes for replay instead of running it.
#include <stdlib.h>
#include <string.h>

#include "blitter/blitter.h"
#include "chips/shadowfb.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "machine/settings.h"

// 0 is off, 1 replays memoised blits, 2 runs each replayable hit again through bm_verify;
// BlitMemoSetMode only stores these three values.
int32_t blitMemoMode = 0;
// Set to 1 only while bm_begin runs the engine for a recording or a verify run.
int32_t blitMemoRecording = 0;
uint32_t blitMemoWriteHookCalls = 0;
BlitMemoCall blitMemoLastWrite;
uint32_t blitMemoNoteReadCalls = 0;
BlitMemoCall blitMemoLastRead;
uint32_t blitMemoReplayCalls = 0;
uint32_t blitMemoHits = 0, blitMemoMisses = 0, blitMemoDirty = 0, blitMemoExecThrough = 0;
uint32_t blitMemoVerifyRuns = 0, blitMemoVerifyFails = 0;
// Allocates the record pool and the shadow arena; both are released with free, so any replacement
// must return memory that free accepts.
void *(*blitMemoAlloc)(size_t) = malloc;

// BM_POOL, BM_BUCKETS and BM_PAGES must stay powers of two, as indices are masked with value - 1;
// BM_PAGES pages of 4 KiB cover 2 MiB of main RAM.
enum
{
    BM_STATE_MAX = 768,
    BM_POOL = 4096,
    BM_BUCKETS = 8192,
    BM_PROBE = 8,
    BM_MAX_WRITES = 256,
    BM_MAX_SHADOW = 1024,
    BM_ARENA = 400000,
    BM_SCRATCH_SHADOW = 2048,
    BM_PAGES = 512,
};

// kindAddr holds kind bits 1, 2 and 4 in its top byte and a 24-bit address below it; samples are
// filled only for kind 4.
struct BmShadow
{
    uint32_t kindAddr;
    uint16_t cry, fraction;
    uint32_t samples[4];
};

// pre is the blitter state a record is found by and post the state a hit loads; log holds up to
// BM_MAX_WRITES writes as address | size << 28, then value.
struct BmRecord
{
    uint8_t pre[BM_STATE_MAX];
    uint8_t post[BM_STATE_MAX];
    uint64_t readPages[BM_PAGES / 64];
    uint64_t writtenPages[BM_PAGES / 64];
    // runGen is bmGen when the blit last ran; stampGen is bmGen at the next frame end, and 0 until
    // then, which bm_dirty treats as dirty.
    uint32_t runGen, stampGen, hash, flushEpoch;
    // The record launched right after this one last time, tried first by bm_find; -1 for none.
    int32_t successor;
    uint32_t log[BM_MAX_WRITES][2];
    uint32_t writes, shFirst, shCount;
    // Set when the run did something it can't replay; such a record is always run by the engine,
    // never skipped.
    uint8_t unusable;
};

// Ring of BM_POOL records: a miss takes slot bmPoolNext & (BM_POOL - 1), so the 4097th miss
// overwrites slot 0 whatever it held.
static BmRecord *bmPool = nullptr;
static uint32_t bmPoolNext = 0;
// Open-addressed buckets of pool indices, -1 for empty, probed BM_PROBE slots from hash &
// (BM_BUCKETS - 1).
static int32_t bmHashTab[BM_BUCKETS];
static uint32_t bmStateLen = 0;
static uint8_t bmCur[BM_STATE_MAX];
static int32_t bmCursor = -1;
// A record is live only while its flushEpoch equals this, so raising it drops every record at
// once.
static uint32_t bmFlushEpoch = 1;
// Raised once per RAM page that each write touches; a wrap to 0 flushes the memo and restarts at
// 1.
static uint32_t bmGen = 1;
// Generation of the last write to each page from outside recorded blits, and from recorded or
// executed-through blits.
static uint32_t bmPageGen[BM_PAGES], bmPageGenChain[BM_PAGES];
// Hits whose writes are not yet in RAM, replayed in queue order by bm_repair.
static int32_t bmSkipRun[BM_POOL];
static uint32_t bmSkipRunN = 0;
static uint64_t bmSkipPages[BM_PAGES / 64];  // pages the queued skips will write
// Records run since the last frame end, waiting for BlitMemoFrame to set their stampGen.
static int32_t bmPending[BM_POOL];
static uint32_t bmPendingN = 0;
static BmShadow *bmShArena = nullptr;
static uint32_t bmShUsed = 0;
// Set once a recording found no room left in the arena; BlitMemoFrame then flushes the memo.
static int32_t bmShFull = 0;
static uint32_t bmShFullFlushes = 0;
static BmRecord *bmRec = nullptr;
static BmShadow *bmRecShadow = nullptr;  // where bmRec's entries go
static uint32_t bmRecShadowMax = 0;
// 1 while an unusable record runs, so its writes count in bmPageGenChain like recorded ones.
static int32_t bmChainExec = 0;
// When set, any cartridge read makes the recording unusable.
static int32_t bmCartMutable = 0;
static BmRecord bmScratch;
static BmShadow bmScratchSh[BM_SCRATCH_SHADOW];
// Frame in which each page was last restamped, so hits restamp a page at most once per frame.
static uint32_t bmRestampFrame[BM_PAGES];
static uint32_t bmFrame = 1;
static int32_t bmEngine = -1;
static int32_t bmVerifyWarned = 0, bmCdWarned = 0;

static inline bool Bit(const uint64_t *m, uint32_t p) { return (m[p >> 6] >> (p & 63)) & 1; }
static inline void SetBit(uint64_t *m, uint32_t p) { m[p >> 6] |= 1ull << (p & 63); }

static uint32_t Fnv1a(const uint8_t *p, uint32_t n)
{
    // 32-bit FNV-1a over the state bytes; bm_find still compares the whole pre state, so a
    // collision never matches.
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x01000193u;
    return h;
}

static inline bool Live(int32_t k) { return k >= 0 && bmPool[k].flushEpoch == bmFlushEpoch; }

// Drops every record; queued skipped writes are lost (callers replay first
// unless RAM is being replaced).
static void bm_discard(void)
{
    // Stale hash buckets stay in place; Live rejects them and bm_record reuses their buckets.
    bmFlushEpoch++;
    memset(bmPageGen, 0, sizeof bmPageGen);
    memset(bmPageGenChain, 0, sizeof bmPageGenChain);
    bmCursor = -1;
    bmPendingN = 0;
    bmSkipRunN = 0;
    memset(bmSkipPages, 0, sizeof bmSkipPages);
    bmShUsed = 0;
    bmShFull = 0;
}

// Applies the queued skips' writes to RAM most significant byte first: size 4 and value 0x11223344
// at a put 0x11 at a and 0x44 at a + 3; shadow stores follow.
static void bm_repair(void)
{
    if (!bmSkipRunN)
        return;
    const uint32_t n = bmSkipRunN;
    bmSkipRunN = 0;  // the shadow stores below must not re-enter
    memset(bmSkipPages, 0, sizeof bmSkipPages);
    for (uint32_t r = 0; r < n; r++) {
        const BmRecord &rec = bmPool[bmSkipRun[r]];
        for (uint32_t i = 0; i < rec.writes; i++) {
            const uint32_t a = rec.log[i][0] & 0xFFFFFF, size = rec.log[i][0] >> 28, v = rec.log[i][1];
            for (uint32_t b = 0; b < size; b++)
                jaguarMainRAM[(a + b) & (JAG_RAM_SIZE - 1)] = (uint8_t)(v >> (8 * (size - 1 - b)));
        }
        if (!bmShArena)
            continue;
        for (uint32_t i = 0; i < rec.shCount; i++) {
            const BmShadow &s = bmShArena[rec.shFirst + i];
            const uint32_t kind = s.kindAddr >> 24, a = s.kindAddr & 0xFFFFFF;
            // Kind 1 goes to the framebuffer shadow alongside either hires store; kind 4 takes
            // precedence over kind 2.
            if (kind & 1)
                ShadowFBStoreCry(a, s.cry, s.fraction);
            if (kind & 4)
                ShadowHiresStoreCryBlock(a, s.cry, s.samples);
            else if (kind & 2)
                ShadowHiresStoreCry(a, s.cry, s.fraction);
        }
    }
}

void BlitMemoReplaySkipRun(void)
{
    blitMemoReplayCalls++;
    bm_repair();
}

void BlitMemoFlush(void)
{
    // Replays before discarding so no skipped write is lost.
    bm_repair();
    bm_discard();
}

void BlitMemoDiscard(void) { bm_discard(); }

static void bm_free_pool(void)
{
    free(bmPool);
    bmPool = nullptr;
    bmPoolNext = 0;
}

static void bm_off(void)
{
    // Flushes while the pool still exists, since bm_repair reads queued records from it; the
    // shadow arena stays allocated.
    if (bmPool)
        BlitMemoFlush();
    blitMemoMode = 0;
    blitMemoRecording = 0;
    bm_free_pool();
}

static bool bm_alloc_pool(void)
{
    // The state is saved once just to learn its length, which must fit in the BM_STATE_MAX bytes
    // of each record.
    uint8_t blob[4096];
    const uint32_t len = BlitterStateSave(blob);
    if (len > BM_STATE_MAX) {
        cx_log(RETRO_LOG_WARN, "[BLITMEMO] blitter state blob is %u bytes, cap is %u; memo disabled (raise BM_STATE_MAX)\n",
               len, (unsigned)BM_STATE_MAX);
        bm_off();
        return false;
    }
    bmStateLen = len;
    bmPool = (BmRecord *)blitMemoAlloc(sizeof(BmRecord) * BM_POOL);
    if (!bmPool) {
        cx_log(RETRO_LOG_WARN, "[BLITMEMO] pool allocation failed (%u bytes); memo disabled\n",
               (unsigned)(sizeof(BmRecord) * BM_POOL));
        bm_off();
        return false;
    }
    for (uint32_t i = 0; i < BM_POOL; i++)
        bmPool[i].flushEpoch = 0;  // dead until recorded
    for (int32_t &b : bmHashTab)
        b = -1;
    return true;
}

static void bm_run_engine(void)
{
    if (cxs.fastBlitter)
        blitter_blit(GetBE32(blitter_ram + BLIT_B_CMD));
    else
        BlitterMidsummer2();
}

static void bm_mark_pages(uint64_t *map, uint32_t address, uint32_t size)
{
    // The last page is clamped to BM_PAGES - 1; a 4-byte access at 0xFFE marks pages 0 and 1.
    const uint32_t a = address & (JAG_RAM_SIZE - 1);
    const uint32_t last = ((a + size - 1) >> 12) < BM_PAGES ? (a + size - 1) >> 12 : BM_PAGES - 1;
    for (uint32_t p = a >> 12; p <= last; p++)
        SetBit(map, p);
}

static void bm_begin(BmRecord *r, BmShadow *sh, uint32_t shMax)
{
    // Clears the counters and page maps, then runs the engine with the hooks routing writes, reads
    // and shadow stores into r.
    r->writes = 0;
    r->shCount = 0;
    r->unusable = 0;
    memset(r->readPages, 0, sizeof r->readPages);
    memset(r->writtenPages, 0, sizeof r->writtenPages);
    bmRec = r;
    bmRecShadow = sh;
    bmRecShadowMax = shMax;
    blitMemoRecording = 1;
    bm_run_engine();
    blitMemoRecording = 0;
    bmRec = nullptr;
}

static void bm_add_pending(int32_t k)
{
    // A full pending list is stamped at once with the current generation, so no waiting record is
    // lost.
    if (bmPendingN == BM_POOL) {
        for (uint32_t i = 0; i < bmPendingN; i++)
            bmPool[bmPending[i]].stampGen = bmGen;
        bmPendingN = 0;
    }
    bmPending[bmPendingN++] = k;
}

static void bm_link_cursor(int32_t k)
{
    if (bmCursor >= 0 && bmCursor != k)
        bmPool[bmCursor].successor = k;
}

static void bm_record(int32_t k, uint32_t hash, bool keepSuccessor)
{
    BmRecord &r = bmPool[k];
    // A dirty rerun keeps the record's predicted successor; a fresh slot drops the one left by its
    // previous owner.
    const int32_t successor = keepSuccessor ? r.successor : -1;
    memcpy(r.pre, bmCur, bmStateLen);
    r.hash = hash;
    r.flushEpoch = bmFlushEpoch;
    r.successor = successor;
    r.shFirst = bmShUsed;
    // Takes the first of 8 probed buckets that is empty, this record, dead or of the same hash,
    // else bucket b; hash 0x12345678 starts at bucket 0x1678.
    uint32_t b = hash & (BM_BUCKETS - 1), slot = b;
    for (uint32_t i = 0; i < BM_PROBE; i++) {
        const uint32_t at = (b + i) & (BM_BUCKETS - 1);
        const int32_t e = bmHashTab[at];
        if (e < 0 || e == k || !Live(e) || bmPool[e].hash == hash) {
            slot = at;
            break;
        }
    }
    bmHashTab[slot] = k;
    bm_link_cursor(k);
    // Shadow entries go after those already used; bmShUsed moves past them only once the run ends.
    bm_begin(&r, bmShArena ? bmShArena + bmShUsed : nullptr, BM_MAX_SHADOW);
    if (bmShArena)
        bmShUsed += r.shCount;
    BlitterStateSave(r.post);
    r.runGen = bmGen;
    r.stampGen = 0;
    bm_add_pending(k);
    bmCursor = k;
}

static int32_t bm_find(uint32_t hash)
{
    // Tries the previous launch's successor first, then the probe sequence, which stops at the
    // first empty bucket; any match needs an identical pre state.
    if (bmCursor >= 0) {
        const int32_t s = bmPool[bmCursor].successor;
        if (Live(s) && bmPool[s].hash == hash && !memcmp(bmPool[s].pre, bmCur, bmStateLen))
            return s;
    }
    const uint32_t b = hash & (BM_BUCKETS - 1);
    for (uint32_t i = 0; i < BM_PROBE; i++) {
        const int32_t e = bmHashTab[(b + i) & (BM_BUCKETS - 1)];
        if (e < 0)
            break;
        if (Live(e) && bmPool[e].hash == hash && !memcmp(bmPool[e].pre, bmCur, bmStateLen))
            return e;
    }
    return -1;
}

// Dirty when unstamped, when any read page was written by anything after the run, or a written
// page was written outside blits after the stamp; runGen 100 with page 3 read and bmPageGen[3] 105
// is dirty.
static bool bm_dirty(const BmRecord &r)
{
    if (r.stampGen == 0)
        return true;
    for (uint32_t w = 0; w < BM_PAGES / 64; w++) {
        for (uint64_t m = r.readPages[w]; m; m &= m - 1) {
            const uint32_t p = w * 64 + (uint32_t)__builtin_ctzll(m);
            if (r.runGen < bmPageGen[p] || r.runGen < bmPageGenChain[p])
                return true;
        }
        for (uint64_t m = r.writtenPages[w]; m; m &= m - 1)
            if (r.stampGen < bmPageGen[w * 64 + (uint32_t)__builtin_ctzll(m)])
                return true;
    }
    return false;
}

static void bm_verify(BmRecord &r)
{
    blitMemoVerifyRuns++;
    // Runs the blit for real from the current state into bmScratch, then compares write log, post
    // state and shadow entries with the record.
    memcpy(bmScratch.pre, bmCur, bmStateLen);
    bm_begin(&bmScratch, bmScratchSh, BM_SCRATCH_SHADOW);
    BlitterStateSave(bmScratch.post);
    bool diverges = r.shCount != bmScratch.shCount || r.writes != bmScratch.writes ||
                    memcmp(r.log, bmScratch.log, sizeof r.log[0] * r.writes) ||
                    memcmp(r.post, bmScratch.post, bmStateLen);
    if (!diverges && r.shCount && bmShArena)
        diverges = memcmp(bmShArena + r.shFirst, bmScratchSh, sizeof(BmShadow) * r.shCount) != 0;
    if (diverges) {
        blitMemoVerifyFails++;
        if (!bmVerifyWarned) {
            bmVerifyWarned = 1;
            cx_log(RETRO_LOG_WARN,
                   "[BLITMEMO] VERIFY divergence: a skip would have been unsound (cmd=%08X); this title must not be "
                   "tagged\n",
                   GetBE32(r.pre + BLIT_B_CMD));
        }
    }
    // Either way it counts as a fresh run, stamped again at the next frame end.
    r.runGen = bmGen;
    r.stampGen = 0;
    bm_add_pending((int32_t)(&r - bmPool));
}

// Returns 0 without running the blit when the memo is off, for CD content or when allocation
// fails; otherwise returns 1 after recording a miss, running an unusable record, rerecording a
// dirty one, verifying in mode 2 or skipping a hit.
int BlitMemoLaunch(void)
{
    if (!blitMemoMode || bootConfig.cdContent)
        return 0;
    if (!bmPool && !bm_alloc_pool())
        return 0;
    if ((shadowFBActive || shadowHiresActive) && !bmShArena) {
        bmShArena = (BmShadow *)blitMemoAlloc(sizeof(BmShadow) * BM_ARENA);
        if (!bmShArena) {
            cx_log(RETRO_LOG_WARN, "[BLITMEMO] shadow arena allocation failed (%u bytes); memo disabled\n",
                   (unsigned)(sizeof(BmShadow) * BM_ARENA));
            bm_off();
            return 0;
        }
        bmShUsed = 0;
        bmShFull = 0;
    }
    bmCartMutable = jaguarMemTrackInserted || jaguarMainROMCRC32 == JAG_MEMTRACK_ROM_CRC32;
    BlitterStateSave(bmCur);
    const uint32_t hash = Fnv1a(bmCur, bmStateLen);
    const int32_t k = bm_find(hash);
    if (k < 0) {
        blitMemoMisses++;
        // Queued writes must reach RAM before the engine runs and reads it.
        bm_repair();
        const int32_t slot = (int32_t)(bmPoolNext++ & (BM_POOL - 1));
        bm_record(slot, hash, false);
        return 1;
    }
    BmRecord &r = bmPool[k];
    bm_link_cursor(k);
    if (r.unusable) {
        bm_repair();
        bmChainExec = 1;
        bm_run_engine();
        bmChainExec = 0;
        blitMemoExecThrough++;
        bmCursor = k;
        return 1;
    }
    if (bm_dirty(r)) {
        blitMemoDirty++;
        bm_repair();
        bm_record(k, hash, true);
        return 1;
    }
    if (blitMemoMode == 2) {
        bm_repair();
        bm_verify(r);
        bmCursor = k;
        return 1;
    }
    // On a hit the blitter takes the post state now, while the writes wait in the skip queue until
    // an access touches their pages, a frame ends or another blit runs.
    BlitterStateLoad(r.post);
    if (shadowHiresActive)
        for (uint32_t w = 0; w < BM_PAGES / 64; w++)
            for (uint64_t m = r.writtenPages[w]; m; m &= m - 1) {
                const uint32_t p = w * 64 + (uint32_t)__builtin_ctzll(m);
                if (bmRestampFrame[p] != bmFrame) {
                    bmRestampFrame[p] = bmFrame;
                    ShadowHiresRestampRamPage(p);
                }
            }
    // A full queue is replayed first to make room.
    if (bmSkipRunN == BM_POOL)
        bm_repair();
    for (uint32_t w = 0; w < BM_PAGES / 64; w++)
        bmSkipPages[w] |= r.writtenPages[w];
    bmSkipRun[bmSkipRunN++] = k;
    blitMemoHits++;
    bmCursor = k;
    return 1;
}

void BlitMemoBeforeAccess(uint32_t address, uint32_t size)
{
    // Only main RAM below 0x200000 is tracked, and only the first and last page of the access are
    // checked.
    if (!bmSkipRunN || (address & 0xE00000))
        return;
    const uint32_t first = (address >> 12) & (BM_PAGES - 1);
    const uint32_t last = ((address + size - 1) >> 12) & (BM_PAGES - 1);
    if (Bit(bmSkipPages, first) || Bit(bmSkipPages, last))
        bm_repair();
}

void BlitMemoWriteHook(uint32_t address, uint32_t size, uint32_t value)
{
    blitMemoWriteHookCalls++;
    blitMemoLastWrite = {address, size, value};
    // A write outside main RAM can't be replayed, so it makes the recording unusable and bumps no
    // generation.
    if (address & 0xE00000) {
        if (bmRec)
            bmRec->unusable = 1;
        return;
    }
    // Outside a recording, queued skips on these pages are replayed first, so this write lands
    // after them.
    if (!bmRec)
        BlitMemoBeforeAccess(address, size);
    const uint32_t first = address >> 12, last = ((address + size - 1) >> 12) & (BM_PAGES - 1);
    for (uint32_t p = first; p <= last; p++) {
        if (++bmGen == 0) {
            BlitMemoFlush();
            bmGen = 1;
        }
        // Recorded and executed-through writes set the chain generation; any other write sets
        // bmPageGen, which also dirties records that wrote the page.
        if (bmRec) {
            bmPageGenChain[p] = bmGen;
            SetBit(bmRec->writtenPages, p);
        } else if (bmChainExec) {
            bmPageGenChain[p] = bmGen;
        } else {
            bmPageGen[p] = bmGen;
        }
    }
    if (!bmRec)
        return;
    // The write that would be number 257 makes the record unusable instead.
    if (bmRec->writes == BM_MAX_WRITES) {
        bmRec->unusable = 1;
        return;
    }
    bmRec->log[bmRec->writes][0] = address | size << 28;
    bmRec->log[bmRec->writes][1] = value;
    bmRec->writes++;
}

void BlitMemoNoteRead(uint32_t address, uint32_t size)
{
    blitMemoNoteReadCalls++;
    blitMemoLastRead = {address, size, 0};
    if (!bmRec)
        return;
    // Reads with bit 23 set are not page-tracked; above 0xDFFFFF, or from a mutable cartridge,
    // they make the record unusable.
    if (address & 0x800000) {
        const uint32_t a = address & 0xFFFFFF;
        if (a > 0xDFFFFF || bmCartMutable)
            bmRec->unusable = 1;
        return;
    }
    bm_mark_pages(bmRec->readPages, address, size);
}

void BlitMemoNoteShadow(int kind, uint32_t address, uint16_t cry, uint16_t fraction, const uint32_t *samples)
{
    if (!bmRec)
        return;
    BmRecord &r = *bmRec;
    // Verify runs write to their own scratch buffer; recordings need an arena that is not yet
    // full.
    const bool arena = bmRecShadow && (bmRecShadow == bmScratchSh || !bmShFull);
    if (!arena) {
        r.unusable = 1;
        return;
    }
    // A store of another kind at the same address as the last entry merges into it.
    if (r.shCount) {
        BmShadow &last = bmRecShadow[r.shCount - 1];
        if ((last.kindAddr & 0xFFFFFF) == (address & 0xFFFFFF) && !((last.kindAddr >> 24) & (uint32_t)kind)) {
            last.kindAddr |= (uint32_t)kind << 24;
            if ((kind & 4) && samples)
                memcpy(last.samples, samples, sizeof last.samples);
            return;
        }
    }
    if (r.shCount == bmRecShadowMax) {
        r.unusable = 1;
        return;
    }
    // Running out of arena marks it full for BlitMemoFrame to flush.
    if (bmRecShadow != bmScratchSh && bmShUsed + r.shCount >= BM_ARENA) {
        bmShFull = 1;
        r.unusable = 1;
        return;
    }
    BmShadow &e = bmRecShadow[r.shCount++];
    e.kindAddr = (uint32_t)kind << 24 | (address & 0xFFFFFF);
    e.cry = cry;
    e.fraction = fraction;
    memset(e.samples, 0, sizeof e.samples);
    if ((kind & 4) && samples)
        memcpy(e.samples, samples, sizeof e.samples);
}

void BlitMemoFrame(void)
{
    bmFrame++;
    if (!bmPool)
        return;
    bm_repair();
    // Stamps every record run since the last frame with the current generation.
    for (uint32_t i = 0; i < bmPendingN; i++)
        bmPool[bmPending[i]].stampGen = bmGen;
    bmPendingN = 0;
    // Logs the first full-arena flush and then every 256th.
    if (bmShFull) {
        bmShFullFlushes++;
        if (bmShFullFlushes == 1)
            cx_log(RETRO_LOG_INFO,
                   "[BLITMEMO] shadow arena full (%u records); flushing memo. Further occurrences are logged every "
                   "256th.\n",
                   (unsigned)BM_ARENA);
        else if (bmShFullFlushes % 256 == 0)
            cx_log(RETRO_LOG_INFO, "[BLITMEMO] shadow arena full; flushing memo (%u flushes so far)\n",
                   bmShFullFlushes);
        BlitMemoFlush();
    }
}

void BlitMemoNotifyEngine(int engine)
{
    // Records made under one engine are dropped when another is reported; the first call only
    // records it.
    if (bmEngine >= 0 && bmEngine != engine)
        BlitMemoFlush();
    bmEngine = engine;
}

void BlitMemoSetMode(int mode)
{
    // Any value other than 1 or 2 means off, and CD content forces off.
    mode = mode == 1 || mode == 2 ? mode : 0;
    if (mode && bootConfig.cdContent) {
        if (!bmCdWarned) {
            bmCdWarned = 1;
            cx_log(RETRO_LOG_INFO, "[BLITMEMO] CD content: memoization unavailable, staying off\n");
        }
        mode = 0;
    }
    // Setting the current mode again does nothing; switching between 1 and 2 flushes.
    if (mode == blitMemoMode)
        return;
    if (!mode) {
        bm_off();
        return;
    }
    blitMemoMode = mode;
    BlitMemoFlush();
    bmShFullFlushes = 0;
    cx_log(RETRO_LOG_INFO, "[BLITMEMO] mode=%s\n", mode == 2 ? "verify" : "enabled");
}

void BlitMemoShutdown(void)
{
    // Releases pool and arena and resets every counter and generation; queued skipped writes are
    // dropped, not replayed.
    bm_free_pool();
    free(bmShArena);
    bmShArena = nullptr;
    blitMemoMode = 0;
    blitMemoRecording = 0;
    bm_discard();
    bmGen = 1;
    bmFlushEpoch = 1;
    bmFrame = 1;
    memset(bmRestampFrame, 0, sizeof bmRestampFrame);
    bmRec = nullptr;
    bmChainExec = 0;
    bmShFullFlushes = 0;
    bmEngine = -1;
    bmVerifyWarned = bmCdWarned = 0;
    blitMemoHits = blitMemoMisses = blitMemoDirty = blitMemoExecThrough = 0;
    blitMemoVerifyRuns = blitMemoVerifyFails = 0;
}
