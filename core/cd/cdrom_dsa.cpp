// The DSA command channel: command words written to DS_DATA, seeks, and the
// response words read back one per response interrupt.
#include "cd/cdrom_internal.h"

#include "cd/cdintf.h"

// cdCmd is the last command executed and picks GeneratedWord's answer; cdPtr is the cursor in a
// multi-word answer, a session-info index for 0x03 and a response byte from 0x60 to 0x64 for 0x14.
uint16_t cdCmd = 0, cdPtr = 0;
uint32_t min = 0, sec = 0, frm = 0;
uint8_t trackNum = 0, minTrack = 0, maxTrack = 0;
uint16_t dsaQueue[4];
// The queue is a four-entry ring: head and tail wrap with & 3, and the count tells a full ring
// from an empty one when head equals tail.
uint32_t dsaQueueHead = 0, dsaQueueTail = 0, dsaQueueCount = 0;
bool dsaResponseReady = false, isMultiWordResponse = false, txBufferEmpty = true;
uint32_t dsaResponseDelay = 0;
// The last word handed out of a multi-word answer, given again when the console reads before the
// next word is ready.
uint16_t dsaLastMultiWord = 0;

// A word queued while four wait is lost.
void CDROMQueueWord(uint16_t word)
{
    if (dsaQueueCount >= 4)
        return;
    dsaQueue[dsaQueueTail] = word;
    dsaQueueTail = (dsaQueueTail + 1) & 3;
    dsaQueueCount++;
    // The 4-count delay starts only when no answer is pending or counting, so a second queued word
    // leaves a running delay alone.
    if (!dsaResponseReady && dsaResponseDelay == 0)
        dsaResponseDelay = 4;
}

static void StartPlayingFromResponse(void)
{
    cdPlaying = true;
    if (!JaguarCDHLEStreamActive())
        CDROMFifoBecomesReady();
}

static void Seek(uint16_t word)
{
    const uint32_t n = word & 0xFF;
    // Frames from MSF, less the 150-frame lead-in: 00:02:00 gives 150 and so LBA 0, and 01:00:05
    // gives 4505 and LBA 4355. Anything under 150 becomes 0 rather than wrapping.
    uint32_t target = (min * 60 + sec) * 75 + n;
    target = (target < 150 ? 150 : target) - 150;

    // Playing at the target with no seek running and nothing queued answers found at once and
    // leaves the head where it is.
    if (cdPlaying && block == target && seekDelay == 0 && dsaQueueCount == 0) {
        CDROMQueueWord(0x0100);  // already there: found at once
        frm = n;
        return;
    }

    diag_seekCommands++;
    cdSeekStartCount++;
    CDTracePush(CD_TRACE_SEEK_START, word, target);
    dsaResponseReady = false;
    isMultiWordResponse = false;
    // One tick per 72 sectors of travel plus a fixed 100: from block 0 to 7200 that is 100 + 100 =
    // 200.
    seekDelay = (target > block ? target - block : block - target) / 72 + 100;
    subQSeq = subQSampleCnt = 0;
    subQValid = false;
    frm = n;

    // A goto beyond the end of the disc lands on the game track.
    const uint32_t total = CDIntfGetDiscTotalSectors();
    CDROMLoadHead(total && target >= total ? CDIntfGetSession2GameDataLBA() : target);
    if (diag_firstSeekBlock < 0)
        diag_firstSeekBlock = (int32_t)block;
}

// The long-TOC walk over the tracks of session n; an unknown session walks
// no track.
static void StartLongToc(uint32_t n)
{
    const int first = CDIntfGetSessionInfo(n, 0), last = CDIntfGetSessionInfo(n, 1);
    // An unknown session, or one past CDINTF_MAX_TRACKS, gives minTrack 1 above maxTrack 0, so the
    // first long-TOC read ends the answer with 0x0400.
    if (first < 0 || last < 0 || last > CDINTF_MAX_TRACKS) {
        minTrack = 1;
        maxTrack = 0;
    } else {
        minTrack = (uint8_t)first;
        maxTrack = (uint8_t)last;
    }
    trackNum = minTrack;
}

// The low byte is the argument. Each command either queues a fixed answer, marks dsaResponseReady
// so GeneratedWord answers the next read, or sets up a multi-word answer read one word per call.
void CDROMExecCommand(uint16_t word)
{
    const uint32_t n = word & 0xFF;
    cdCmd = word;
    txBufferEmpty = true;
    CDTracePush(CD_TRACE_DSA_TX, word, block);

    switch (word >> 8) {
    case 0x01:  // play: answered at once
    case 0x51:
        dsaResponseReady = true;
        break;
    case 0x02:  // stop
        isMultiWordResponse = false;
        if (CDIntfLastReadWasVirtualPregap())
            CDIntfClearLastReadVirtualPregap();
        cdPlaying = false;
        cdPtr = 0;
        fifoFillDelay = 0;
        // The FIFO state is cleared only once cdBufPtr has reached CD_SECTOR; a stop in the middle
        // of a sector keeps its ready flag and count.
        if (cdBufPtr > CD_SECTOR - 1) {
            fifoDataReady = false;
            fifoReadCount = 0;
        }
        CDTracePush(CD_TRACE_STOP, 0x0200, block);
        CDROMQueueWord(0x0200);
        break;
    case 0x03:  // TOC of session n
        dsaResponseReady = false;
        // A multi-word answer starts not ready, so CDROMResponseWord repeats dsaLastMultiWord
        // until dsaResponseReady is set.
        dsaResponseDelay = 4;
        isMultiWordResponse = true;
        cdPtr = 0;
        break;
    case 0x04:  // pause
    case 0x05:  // unpause
        cdPlaying = (word >> 8) == 0x05;
        isMultiWordResponse = false;
        CDROMQueueWord(0x0400);
        break;
    case 0x10:
        min = n;
        dsaResponseReady = isMultiWordResponse = false;
        break;
    case 0x11:
        sec = n;
        dsaResponseReady = isMultiWordResponse = false;
        break;
    case 0x12:
        Seek(word);
        break;
    case 0x14:  // long TOC of session n
        dsaResponseReady = false;
        dsaResponseDelay = 4;
        isMultiWordResponse = true;
        cdPtr = 0x60;
        StartLongToc(n);
        break;
    case 0x15:  // set mode: bits 0-2 pick single or double speed
        // Other low bits leave the speed as it was but are still echoed: 0x1512 picks speed 2 and
        // answers 0x1712.
        if ((n & 7) == 1 || (n & 7) == 2)
            cdDriveSpeed = n & 7;
        isMultiWordResponse = false;
        CDROMQueueWord((uint16_t)(0x1700 | n));
        break;
    case 0x18:
        isMultiWordResponse = false;
        CDROMQueueWord(0x0143);
        break;
    case 0x50:  // disc status
        isMultiWordResponse = false;
        CDROMQueueWord((uint16_t)(0x0300 | (CDIntfGetNumSessions() & 0xFF)));
        break;
    case 0x54:  // maximum session
        isMultiWordResponse = false;
        CDROMQueueWord((uint16_t)(0x5400 | (CDIntfGetNumSessions() & 0xFF)));
        break;
    case 0x70:  // echo
        isMultiWordResponse = false;
        CDROMQueueWord(word);
        break;
    default:
        dsaResponseReady = true;
        break;
    }
}

// The next word of the answer to cdCmd when nothing is queued; 0x0400 ends
// the answer.
static uint16_t GeneratedWord(void)
{
    const uint32_t n = cdCmd & 0xFF;
    switch (cdCmd >> 8) {
    case 0x01:
        StartPlayingFromResponse();
        return (uint16_t)(0x0100 | n);
    case 0x02:
        return 0x0200;
    case 0x03: {
        // Session items 0 to 4 go out with 0x20 + cdPtr in the high byte, so item 1 with value
        // 0x12 gives 0x2112. A missing item, or cdPtr past 4, ends with 0x0400.
        const int v = cdPtr <= 4 ? CDIntfGetSessionInfo(n, cdPtr) : -1;
        if (v < 0)
            return 0x0400;
        uint16_t w = (uint16_t)(((0x20 + cdPtr) << 8) | (v & 0xFF));
        cdPtr++;
        return w;
    }
    case 0x12:
        StartPlayingFromResponse();
        return 0x0100;
    case 0x14: {
        if (trackNum > maxTrack)
            return 0x0400;
        // Each track takes five words: 0x60 and 0x61 carry the track number, and 0x62 to 0x64
        // carry its track-info items 0 to 2.
        uint32_t v = cdPtr <= 0x61 ? trackNum : (uint32_t)CDIntfGetTrackInfo(trackNum, cdPtr - 0x62);
        uint16_t w = (uint16_t)((cdPtr << 8) | (v & 0xFF));
        if (cdPtr >= 0x64) {
            trackNum++;
            cdPtr = 0x60;
        } else {
            cdPtr++;
        }
        return w;
    }
    case 0x15:
        return (uint16_t)(0x1700 | n);
    case 0x18:
        return 0x0143;
    case 0x50:
        return (uint16_t)(0x0300 | (CDIntfGetNumSessions() & 0xFF));
    case 0x54:
        return (uint16_t)(0x5400 | (CDIntfGetNumSessions() & 0xFF));
    case 0x70:
        return cdCmd;
    default:
        return 0x0400;
    }
}

// Queued words go first. A multi-word answer that is not ready repeats its last word; otherwise
// GeneratedWord makes the next one.
uint16_t CDROMResponseWord(void)
{
    uint16_t w;
    if (dsaQueueCount > 0) {
        w = dsaQueue[dsaQueueHead & 3];
        dsaQueueHead = (dsaQueueHead + 1) & 3;
        dsaQueueCount--;
        dsaResponseReady = false;
        dsaResponseDelay = dsaQueueCount > 0 ? 4 : 0;
        // A queued found word (0x0100) starts play the same way a generated one does, unless the
        // FIFO is already ready.
        if (w == 0x0100) {
            cdPlaying = true;
            if (!fifoDataReady && !JaguarCDHLEStreamActive())
                CDROMFifoBecomesReady();
        }
    } else if (isMultiWordResponse && !dsaResponseReady) {
        // This early return skips the trace and leaves all answer state untouched.
        return dsaLastMultiWord;  // the console read again before the next word
    } else {
        w = GeneratedWord();
    }

    if (isMultiWordResponse)
        dsaLastMultiWord = w;
    // trackNum passes maxTrack only after the last track's fifth word, so that word closes the
    // long TOC without any 0x0400.
    const bool longTocOver = (cdCmd >> 8) == 0x14 && trackNum > maxTrack;
    const bool continues = dsaQueueCount > 0 || (w != 0x0400 && isMultiWordResponse && !longTocOver);
    if (!continues) {
        dsaResponseReady = false;
        isMultiWordResponse = false;
    }
    CDTracePush(CD_TRACE_DSA_RX, w, block);
    return w;
}
