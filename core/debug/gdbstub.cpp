// The GDB remote protocol's session and packet handler: what each packet
// does to the targets and what it answers.
#include "debug/gdbstub.h"

#include "common/hex_digit.h"
#include "debug/gdbhex.h"

#include <stdio.h>
#include <string.h>

bool gdb_stub_enabled = false;
bool gdb_stub_socket_open = false;
bool gdb_stub_wait_at_boot = false;
int32_t gdb_stub_port = 2345;

GDBSession gdbSession;

void GDBSessionInit(GDBSession *session, const GDBTargetOps *ops0, void *user0)
{
    // Zeroing clears every target's ops, the output callback and its user, so targets other than 0
    // stay absent until GDBSessionSetTargetOps; Restart then sets the protocol defaults.
    memset(session, 0, sizeof *session);
    session->ops[0] = ops0;
    session->user[0] = user0;
    GDBSessionRestart(session);
}

void GDBSessionSetTargetOps(GDBSession *session, uint32_t target, const GDBTargetOps *ops, void *user)
{
    // Targets from GDB_TARGETS up are ignored.
    if (target >= GDB_TARGETS)
        return;
    session->ops[target] = ops;
    session->user[target] = user;
}

void GDBSessionRestart(GDBSession *session)
{
    // Both selected threads return to 1, which selects target 0; the registered ops and the output
    // callback are kept for the next client.
    session->gThread = session->cThread = 1;
    session->noAck = 0;
    session->state = 0;
    session->stopOwed = 0;
    // Signal 5, the same value the S05 reply carries.
    session->stopSignal = 5;
    session->stopForQuery = 0;
    session->silent = 0;
    session->clientHeld = 0;
}

namespace {

// PacketSize is hexadecimal in this protocol, so 1000 announces 4096 bytes.
const char kSupported[] = "PacketSize=1000;QStartNoAckMode+;swbreak+;hwbreak+;qXfer:features:read+;vContSupported+";
const int kMonitorCapacity = 16384;
const int kMonitorChunk = 1024;  // text bytes per console packet

bool StartsWith(const char *p, int length, const char *prefix)
{
    const int n = (int)strlen(prefix);
    return length >= n && memcmp(p, prefix, (size_t)n) == 0;
}

bool Is(const char *p, int length, const char *word)
{
    return length == (int)strlen(word) && memcmp(p, word, (size_t)length) == 0;
}

// `text` into the reply when it fits: its length, else 0 (the empty reply).
int Put(char *reply, int capacity, const char *text)
{
    // No terminator is written, and a result of 0 is also what the other handlers return for an
    // unsupported packet.
    const int n = (int)strlen(text);
    if (n > capacity)
        return 0;
    memcpy(reply, text, (size_t)n);
    return n;
}

int Error01(char *reply, int capacity) { return Put(reply, capacity, "E01"); }

// A field of 1-8 hex digits running from `p` up to `end` or the first of
// `stops`; `next` points at the character that ended it.
bool HexField(const char *p, const char *end, const char *stops, uint32_t *value, const char **next)
{
    const char *q = p;
    // The *q test keeps a NUL byte in the packet from matching the terminator that strchr finds in
    // stops; an empty field, or one of more than 8 digits, fails in GDBParseHexU32.
    while (q < end && !(*q && strchr(stops, *q)))
        q++;
    if (GDBParseHexU32(p, (uint32_t)(q - p), value) < 0)
        return false;
    *next = q;
    return true;
}

const GDBTargetOps *SelectedOps(const GDBSession *s, int *target)
{
    // gThread values 1 to 3 select targets 0 to 2 (Hg2 selects target 1), and 0, -1 or any other
    // id falls back to target 0.
    const int t = s->gThread >= 1 && s->gThread <= 3 ? s->gThread - 1 : 0;
    *target = t;
    return s->ops[t];
}

int ThreadSelect(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    // The caller has already checked that p[1] is 'g' or 'c'. "Hg-1" stores -1, a bare "Hg" stores
    // 0, and more than 8 characters after the optional '-' fail.
    int *id = p[1] == 'g' ? &s->gThread : &s->cThread;
    const char *digits = p + 2, *end = p + length;
    const bool all = digits < end && *digits == '-';
    if (all)
        digits++;
    uint32_t value = 0;
    const int n = (int)(end - digits);
    if (n > 8 || (n > 0 && GDBParseHexU32(digits, (uint32_t)n, &value) < 0))
        return Error01(reply, capacity);
    *id = all ? -1 : (int)value;
    return Put(reply, capacity, "OK");
}

int ReadMemory(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    const char *end = p + length, *q;
    uint32_t address, count;
    // Parses "m addr,len" with both fields in hex; a missing comma or length answers E01.
    if (!HexField(p + 1, end, ",", &address, &q) || q >= end || !HexField(q + 1, end, "", &count, &q))
        return Error01(reply, capacity);
    int target;
    const GDBTargetOps *ops = SelectedOps(s, &target);
    // A target without a memory reader gets the empty reply, not an error.
    if (!ops || !ops->readMem)
        return 0;
    // Counts above 0x1000000 fail before the cast to int; readMem writes straight into the reply
    // and returns its length or a negative error.
    const int n = count > 0x1000000u ? -1 : ops->readMem(s->user[target], address, (int)count, reply, capacity);
    return n < 0 ? Error01(reply, capacity) : n;
}

int WriteMemory(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    const char *end = p + length, *q;
    uint32_t address, count;
    if (!HexField(p + 1, end, ",", &address, &q) || q >= end || !HexField(q + 1, end, ":", &count, &q) || q >= end)
        return Error01(reply, capacity);
    const char *hex = q + 1;
    const int hexLength = (int)(end - hex);
    // The hex must be exactly two digits per byte, so "M100,2:abcd" writes two bytes; the cap on
    // count keeps 2 * count from overflowing.
    if (count > 0x1000000u || (uint32_t)hexLength != 2 * count)
        return Error01(reply, capacity);
    int target;
    const GDBTargetOps *ops = SelectedOps(s, &target);
    if (!ops || !ops->writeMem)
        return 0;
    return ops->writeMem(s->user[target], address, (int)count, hex, hexLength) < 0 ? Error01(reply, capacity)
                                                                                    : Put(reply, capacity, "OK");
}

int Breakpoint(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    // Types outside 0-4 are unsupported and answer empty rather than E01.
    if (length < 2 || p[1] < '0' || p[1] > '4')
        return 0;
    const char *end = p + length, *q;
    uint32_t address, kind;
    // The kind field ends at ';', so any conditions after it are ignored.
    if (length < 3 || p[2] != ',' || !HexField(p + 3, end, ",", &address, &q) || q >= end ||
        !HexField(q + 1, end, ";", &kind, &q))
        return Error01(reply, capacity);
    int target;
    const GDBTargetOps *ops = SelectedOps(s, &target);
    const bool insert = p[0] == 'Z';
    if (!ops || !(insert ? ops->insertBreak : ops->removeBreak))
        return 0;
    const int type = p[1] - '0';
    const int r = insert ? ops->insertBreak(s->user[target], type, address, kind)
                         : ops->removeBreak(s->user[target], type, address, kind);
    // A handler result of -1 means unsupported and gives the empty reply; any other negative
    // answers E01.
    return r == -1 ? 0 : r < 0 ? Error01(reply, capacity) : Put(reply, capacity, "OK");
}

int Monitor(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    const char *hex = p + 6;  // after "qRcmd,"
    const int hexLength = length - 6;
    // The hex must decode to 1-255 bytes, so an odd digit count fails; for example
    // "qRcmd,72656773" decodes to "regs".
    if (hexLength < 2 || hexLength % 2 || hexLength / 2 > 255)
        return Error01(reply, capacity);
    char command[256];
    for (int i = 0; i < hexLength / 2; i++) {
        uint32_t v;
        if (GDBParseHexU32(hex + 2 * i, 2, &v) < 0)
            return Error01(reply, capacity);
        command[i] = (char)v;
    }
    command[hexLength / 2] = 0;
    // Monitor commands always go to target 0's ops, whatever thread is selected.
    const GDBTargetOps *ops = s->ops[0];
    if (!ops || !ops->monitor)
        return 0;
    static char text[kMonitorCapacity];
    int n = ops->monitor(s->user[0], command, text, kMonitorCapacity);
    // No text answers a plain OK; the clamp leaves the static buffer's last byte unused.
    if (n <= 0)
        return Put(reply, capacity, "OK");
    if (n > kMonitorCapacity - 1)
        n = kMonitorCapacity - 1;
    // Without an output callback the text travels hex-encoded in the reply itself, cut to capacity
    // / 2 bytes, so a 32-byte reply carries 16 bytes.
    if (!s->output) {
        const int bytes = n < capacity / 2 ? n : capacity / 2;
        for (int i = 0; i < bytes; i++)
            GDBPutHex(reply + 2 * i, (uint8_t)text[i], 2);
        return 2 * bytes;
    }
    char packet[1 + 2 * kMonitorChunk];
    // With a callback, the text goes out as 'O' packets of at most 1024 bytes each, so 2500 bytes
    // go as 1024, 1024 and 452, each packet 1 + 2 * chunk characters; a failed send drops the
    // rest, and the reply is still OK.
    for (int at = 0; at < n; at += kMonitorChunk) {
        const int chunk = n - at < kMonitorChunk ? n - at : kMonitorChunk;
        packet[0] = 'O';
        for (int i = 0; i < chunk; i++)
            GDBPutHex(packet + 1 + 2 * i, (uint8_t)text[at + i], 2);
        if (s->output(s->outputUser, packet, 1 + 2 * chunk) < 0)
            break;
    }
    return Put(reply, capacity, "OK");
}

int TargetDescription(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    const char *end = p + length;
    // Requests read "qXfer:features:read:annex:offset,length"; the annex is only skipped up to its
    // colon, so every annex reads the same document.
    const char *annex = p + strlen("qXfer:features:read:");
    const char *colon = (const char *)memchr(annex, ':', (size_t)(end - annex));
    const char *q;
    uint32_t offset, want;
    // Malformed offset or length fields answer E00 rather than the E01 used elsewhere.
    if (!colon || !HexField(colon + 1, end, ",", &offset, &q) || q >= end || !HexField(q + 1, end, "", &want, &q))
        return Put(reply, capacity, "E00");
    int target;
    const GDBTargetOps *ops = SelectedOps(s, &target);
    if (!ops)
        return 0;
    int docLength = 0;
    const char *doc = ops->targetXml ? ops->targetXml(s->user[target], &docLength) : nullptr;
    // A target other than 0 without a document gets the empty reply, while target 0 falls back to
    // GDBTarget68KXML.
    if (!doc || docLength <= 0) {
        if (target != 0)
            return 0;
        doc = GDBTarget68KXML(&docLength);
    }
    // An offset at or past the end answers "l", meaning no more data.
    if (offset >= (uint32_t)docLength)
        return Put(reply, capacity, "l");
    uint32_t n = (uint32_t)docLength - offset;
    if (want < n)
        n = want;
    if (capacity < 1)
        return 0;
    // One byte of the capacity goes to the 'm' or 'l' prefix.
    if ((uint32_t)(capacity - 1) < n)
        n = (uint32_t)(capacity - 1);
    // 'l' marks the last piece and 'm' says more remains; for example a 3000-byte document read at
    // offset 2048 for 2048 bytes sends 952 bytes after an 'l'.
    reply[0] = offset + n >= (uint32_t)docLength ? 'l' : 'm';
    memcpy(reply + 1, doc + offset, n);
    return (int)n + 1;
}

// The thread of a vCont action: the one thread reported (1), any (0) or
// all (-1).
bool ReportedThread(const char *p, const char *end)
{
    // Accepts "-1", or 1-8 hex digits whose value is 0 or 1.
    if (end - p == 2 && p[0] == '-' && p[1] == '1')
        return true;
    uint32_t id;
    return end - p >= 1 && end - p <= 8 && GDBParseHexU32(p, (uint32_t)(end - p), &id) >= 0 && id <= 1;
}

// vCont;ACTION[:thread][;ACTION...] with the actions offered by "vCont?"
// (c and s) on the reported thread: false for anything else. `stepping`
// is set when any action is "s".
bool ParseContinue(const char *p, int length, bool *stepping)
{
    const char *end = p + length;
    *stepping = false;
    // q starts at the ';' after "vCont", and each pass moves to the next ';'. An empty action, as
    // in "vCont;;c" or after a trailing ';', fails, while "vCont;s:1;c" sets stepping.
    for (const char *q = p + 5; q < end;) {
        const char *action = q + 1;  // after the ";"
        const char *next = (const char *)memchr(action, ';', (size_t)(end - action));
        if (!next)
            next = end;
        if (next - action < 1 || (*action != 'c' && *action != 's'))
            return false;
        if (next - action > 1 && (action[1] != ':' || !ReportedThread(action + 2, next)))
            return false;
        *stepping = *stepping || *action == 's';
        q = next;
    }
    return true;
}

void Resume(GDBSession *s, int *resume, int *step, bool stepping)
{
    // Clears the hold, owes a stop reply with signal 5 and marks the packet silent; step is
    // written only when its pointer is given.
    s->clientHeld = 0;
    s->stopOwed = 1;
    s->stopSignal = 5;
    s->stopForQuery = 0;
    s->silent = 1;
    if (resume)
        *resume = 1;
    if (step)
        *step = stepping ? 1 : 0;
}

// "?": during a halt the answer is immediate; while the machine runs the
// 68000 halts at its next instruction and that halt answers.
int HaltStatus(GDBSession *s, char *reply, int capacity)
{
    // If a target is already halted, answer S05 now and record that the client holds the machine.
    if (GDBTargetHaltedTarget() >= 0) {
        s->stopOwed = 0;
        s->clientHeld = 1;
        return Put(reply, capacity, "S05");
    }
    // Otherwise halt the 68000 (target 0) at its next instruction; stopForQuery marks the owed
    // reply as the answer to this '?'.
    GDBTargetHaltNextFor(GDB_OWNER_CLIENT, 0);
    s->clientHeld = 0;
    s->stopOwed = 1;
    s->stopSignal = 5;
    s->stopForQuery = 1;
    s->silent = 1;
    return 0;
}

int Query(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    if (Is(p, length, "qC")) {
        char text[16];
        // Reports gThread in hex, or 1 when it is 0 or -1, as after "Hg0" or "Hg-1".
        snprintf(text, sizeof text, "QC%x", (unsigned)(s->gThread > 0 ? s->gThread : 1));
        return Put(reply, capacity, text);
    }
    if (StartsWith(p, length, "qRcmd,"))
        return Monitor(s, p, length, reply, capacity);
    if (StartsWith(p, length, "qXfer:features:read:"))
        return TargetDescription(s, p, length, reply, capacity);
    return 0;
}

int Registers(GDBSession *s, const char *p, int length, char *reply, int capacity)
{
    int target;
    const GDBTargetOps *ops = SelectedOps(s, &target);
    if (p[0] == 'g') {
        // Only a bare "g" reads the registers; for "G", the hex after the letter goes to
        // writeRegs.
        if (length != 1 || !ops || !ops->readRegs)
            return 0;
        const int n = ops->readRegs(s->user[target], reply, capacity);
        return n < 0 ? Error01(reply, capacity) : n;
    }
    if (!ops || !ops->writeRegs)
        return 0;
    return ops->writeRegs(s->user[target], p + 1, length - 1) < 0 ? Error01(reply, capacity)
                                                                  : Put(reply, capacity, "OK");
}

}  // namespace

int GDBHandlePacket(GDBSession *s, const char *p, int length, char *reply, int capacity, int *resume, int *step)
{
    // Cleared for every packet, so only the handlers below that set it mark this one silent.
    s->silent = 0;
    if (!p || length <= 0 || !reply || capacity < 0)
        return 0;
    if (p[0] == '?')
        return HaltStatus(s, reply, capacity);
    // The client's features after "qSupported" are ignored.
    if (length >= 10 && StartsWith(p, length, "qSupported"))
        return Put(reply, capacity, kSupported);
    if (Is(p, length, "QStartNoAckMode")) {
        s->noAck = 1;
        return Put(reply, capacity, "OK");
    }
    // Only one thread is listed: "m1" gives id 1 and "l" ends the list.
    if (Is(p, length, "qfThreadInfo"))
        return Put(reply, capacity, "m1");
    if (Is(p, length, "qsThreadInfo"))
        return Put(reply, capacity, "l");
    switch (p[0]) {
    case 'q':
        return Query(s, p, length, reply, capacity);
    case 'H':
        return length >= 2 && (p[1] == 'g' || p[1] == 'c') ? ThreadSelect(s, p, length, reply, capacity) : 0;
    case 'T':
        // Any thread id that starts with a hex digit or '-' is reported alive.
        return length >= 2 && (p[1] == '-' || HexDigitValue(p[1]) >= 0) ? Put(reply, capacity, "OK") : 0;
    case 'D':
        // Detach accepts an optional ";pid" and sets state 1, as vKill does.
        if (length > 1 && p[1] != ';')
            return 0;
        s->state = 1;
        return Put(reply, capacity, "OK");
    case 'k':
        if (length != 1)
            return 0;
        // Kill sets state 2 and sends no reply.
        s->state = 2;
        s->silent = 1;
        return 0;
    case 'c':
    case 's':
        // Any address after c or s is not parsed.
        Resume(s, resume, step, p[0] == 's');
        return 0;
    case 'v':
        if (Is(p, length, "vKill") || StartsWith(p, length, "vKill;")) {
            s->state = 1;
            return Put(reply, capacity, "OK");
        }
        if (Is(p, length, "vCont?"))
            return Put(reply, capacity, "vCont;c;s");
        if (StartsWith(p, length, "vCont;")) {
            bool stepping;
            if (!ParseContinue(p, length, &stepping))
                return Error01(reply, capacity);
            Resume(s, resume, step, stepping);
            return 0;
        }
        return 0;
    case 'g':
    case 'G':
        return Registers(s, p, length, reply, capacity);
    case 'm':
        return ReadMemory(s, p, length, reply, capacity);
    case 'M':
        return WriteMemory(s, p, length, reply, capacity);
    case 'Z':
    case 'z':
        return Breakpoint(s, p, length, reply, capacity);
    default:
        return 0;
    }
}
