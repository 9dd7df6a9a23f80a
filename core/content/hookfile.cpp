// Reading the user hook file. Any malformed line rejects the whole file, so
// a half-understood file never patches anything.
#include "content/hookfile.h"

#include "common/file_stream.h"
#include "common/hex_digit.h"
#include "machine/log.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

// Counts '\r' and '\n' as blanks so that line terminators, including CRLF endings, are removed by
// Trim.
static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips leading blanks by moving the pointer and cuts trailing ones by writing NULs in place. The
// result points into the caller's buffer. A line of only blanks becomes "".
static char *Trim(char *s)
{
    while (IsBlank(*s))
        s++;
    size_t n = strlen(s);
    while (n && IsBlank(s[n - 1]))
        s[--n] = '\0';
    return s;
}

// "crc=" argument: a hexadecimal number (0x allowed), nothing after it.
static bool ParseCrc(const char *s, uint32_t *out)
{
    // Only spaces and tabs can sit between "crc=" and the digits. Trailing blanks were already cut
    // when the caller trimmed the whole line.
    while (*s == ' ' || *s == '\t')
        s++;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    // An empty argument, or "0x" with nothing after it, has no digits and is rejected.
    if (!*s)
        return false;
    uint64_t v = 0;
    for (; *s; s++) {
        const int d = HexDigitValue(*s);
        if (d < 0)
            return false;
        v = v * 16 + (uint64_t)d;
        // The check runs after every digit, so v can never overflow. Leading zeros are fine
        // ("0000001234"), but any value that needs a ninth significant digit, such as "100000000",
        // is rejected.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    *out = (uint32_t)v;
    return true;
}

// Offset in C notation (decimal, 0x hexadecimal, 0 octal), nothing after it.
static bool ParseOffset(const char *s, uint32_t *out)
{
    // strtoull would accept a sign and negate the value ("-1" wraps to a huge number), so signs
    // are refused before the call.
    if (!*s || *s == '-' || *s == '+')
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 follows C notation: "0x400" is 1024 and "010" is 8. "08" stops at the '8', so *end is
    // not NUL and the offset is rejected.
    const unsigned long long v = strtoull(s, &end, 0);
    if (errno || end == s || *end || v > 0xFFFFFFFFull)
        return false;
    *out = (uint32_t)v;
    return true;
}

// An even-length string of hexadecimal digit pairs, 1 to 64 bytes.
static int ParseBytes(const char *s, uint8_t *out)
{
    const size_t n = strlen(s);
    // "A5FF" gives 2 bytes. A string of odd length is rejected, and so are 130 digits, because
    // that is 65 bytes, over the 64-byte limit.
    if (n == 0 || n % 2 || n / 2 > TITLEHOOK_MAX_LEN)
        return -1;
    for (size_t i = 0; i < n; i += 2) {
        const int hi = HexDigitValue(s[i]), lo = HexDigitValue(s[i + 1]);
        if (hi < 0 || lo < 0)
            return -1;
        // For the pair "A5": hi=10, lo=5, so 10<<4|5 gives $A5.
        out[i / 2] = (uint8_t)(hi << 4 | lo);
    }
    return (int)(n / 2);
}

// "hook=" argument: <name> <offset> <expect-hex> <patch-hex>.
static bool ParseHook(char *s, HookFileSet *set)
{
    // Splits the argument in place by writing a NUL after each token. There are five slots so that
    // a fifth token can be caught, not just skipped.
    char *fields[5];
    int n = 0;
    for (char *p = s; *p;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (!*p)
            break;
        if (n == 5)
            return false;
        fields[n++] = p;
        while (*p && *p != ' ' && *p != '\t')
            p++;
        if (*p)
            *p++ = '\0';
    }
    // A name may have up to 31 characters, which leaves room for the NUL in names[i], so the
    // strcpy below stays in bounds.
    if (n != 4 || strlen(fields[0]) > HOOKFILE_NAME_MAX)
        return false;

    // i is the next free slot, and the caller has already checked that count is below
    // HOOKFILE_MAX_HOOKS. Bytes are written into expect[i] and patch[i] before validation ends,
    // but count only advances on success.
    const int i = set->count;
    uint32_t offset;
    if (!ParseOffset(fields[1], &offset))
        return false;
    const int elen = ParseBytes(fields[2], set->expect[i]);
    const int plen = ParseBytes(fields[3], set->patch[i]);
    if (elen < 0 || plen != elen)
        return false;

    strcpy(set->names[i], fields[0]);
    TitleHook &h = set->hooks[i];
    h.kind = TITLEHOOK_KIND_PATCH;
    h.len = (uint8_t)elen;
    h.offset = offset;
    // These pointers point into the set's own arrays, so the hook stays usable only while the set
    // is not cleared or reused.
    h.expect = set->expect[i];
    h.patch = set->patch[i];
    h.name = set->names[i];
    set->count++;
    return true;
}

// Zeroes the set so that hooks parsed before the bad line are thrown away too, and returns 0 so
// the caller can return its result directly.
static int Reject(RFILE *f, HookFileSet *set)
{
    filestream_close(f);
    memset(set, 0, sizeof *set);
    return 0;
}

int HookFileLoad(const char *path, uint32_t crc, HookFileSet *set)
{
    if (!set)
        return 0;
    // The set is cleared before any early return, so every failure leaves count at 0.
    memset(set, 0, sizeof *set);
    if (!path || !*path)
        return 0;
    RFILE *f = filestream_open(path, RETRO_VFS_FILE_ACCESS_READ, RETRO_VFS_FILE_ACCESS_HINT_NONE);
    if (!f)
        return 0;

    // live tells whether the current section's CRC matches. Lines that come before any "crc=" line
    // belong to no section, so hooks there are skipped. sawLive only affects which log message is
    // written.
    bool live = false, sawLive = false;
    char buf[HOOKFILE_LINE_MAX + 1];
    while (filestream_gets(f, buf, sizeof buf)) {
        // A '#' starts a comment anywhere on the line, including after a value.
        char *hash = strchr(buf, '#');
        if (hash)
            *hash = '\0';
        char *line = Trim(buf);
        if (!*line)
            continue;

        // The prefixes are matched exactly: "CRC=" or "crc =" falls through to the
        // unrecognized-line branch and rejects the file.
        if (!strncmp(line, "crc=", 4)) {
            uint32_t value;
            if (!ParseCrc(line + 4, &value)) {
                cx_log(RETRO_LOG_WARN, "[hooks] %s: malformed crc= line -- ignoring the whole file\n", path);
                return Reject(f, set);
            }
            // Several sections may name the same CRC. Each one makes live true again, and their
            // hooks add up toward the limit of 4.
            live = value == crc;
            sawLive = sawLive || live;
        } else if (!strncmp(line, "hook=", 5)) {
            // Hook lines of other CRCs are skipped without parsing, so a malformed hook there does
            // not reject the file. An unrecognized line rejects the file in any section.
            if (!live)
                continue;
            // This runs before parsing, so a fifth matching hook rejects the file instead of
            // writing past the arrays.
            if (set->count == HOOKFILE_MAX_HOOKS) {
                cx_log(RETRO_LOG_WARN, "[hooks] %s: more than %d hooks for CRC32 $%08X -- ignoring every hook in this file\n",
                       path, HOOKFILE_MAX_HOOKS, crc);
                return Reject(f, set);
            }
            if (!ParseHook(line + 5, set)) {
                cx_log(RETRO_LOG_WARN,
                       "[hooks] %s: malformed hook= line for CRC32 $%08X -- ignoring every hook in this file.  "
                       "Expected: hook=<name> <offset> <expect-hex> <patch-hex>\n",
                       path, crc);
                return Reject(f, set);
            }
        } else {
            cx_log(RETRO_LOG_WARN, "[hooks] %s: unrecognized line '%s' -- ignoring every hook in this file\n", path, line);
            return Reject(f, set);
        }
    }
    filestream_close(f);

    if (set->count)
        cx_log(RETRO_LOG_INFO, "[hooks] %s: parsed %d user hook(s) for CRC32 $%08X\n", path, set->count, crc);
    else if (sawLive)
        cx_log(RETRO_LOG_INFO, "[hooks] %s: section for CRC32 $%08X carries no hooks\n", path, crc);
    return set->count;
}
