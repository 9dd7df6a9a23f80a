// Cheat codes: parsing of one code and the fixed-size list filled from the
// front-end's cheat texts. The bus writes live apart (cheat_write.cpp), so the
// front-end's code checks can use these without a machine.
#include "machine/cheat.h"

#include "machine/log.h"

#include <ctype.h>
#include <string.h>

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
static bool IsSeparator(char c) { return c == ':' || c == '-' || c == '.'; }

static int HexDigit(char c)
{
    if (!isxdigit((unsigned char)c))
        return -1;
    // Letters are lowered first, so 'A' and 'a' both give 10.
    return isdigit((unsigned char)c) ? c - '0' : tolower((unsigned char)c) - 'a' + 10;
}

// Digits of [begin, end) with the separators and blanks ignored; -1 when a
// foreign character or more than 16 digits appear.
static int CollectDigits(const char *begin, const char *end, uint8_t *digits)
{
    int n = 0;
    for (const char *p = begin; p < end; p++) {
        const int d = HexDigit(*p);
        if (d >= 0) {
            // A seventeenth digit refuses the whole code instead of being dropped, so an over-long
            // code is never silently truncated.
            if (n == 16)
                return -1;
            digits[n++] = (uint8_t)d;
        } else if (!IsBlank(*p) && !IsSeparator(*p)) {
            return -1;
        }
    }
    return n;
}

// Callers never pass more than eight digits, so no digit is shifted out of the 32-bit result.
static uint32_t HexValue(const uint8_t *digits, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; i++)
        v = v << 4 | digits[i];
    return v;
}

// The ten-digit form with an explicit split: an address part and a value part
// at the first blank, else at the last separator.
static int ParseSplitTen(const char *code, const char *end, uint32_t *address, uint32_t *value, uint32_t *size)
{
    const char *addrEnd = nullptr, *valueBegin = nullptr;
    for (const char *p = code; p < end; p++) {
        // The caller has already skipped leading blanks, so a blank found here always ends a
        // non-empty address part.
        if (IsBlank(*p)) {
            addrEnd = p;
            valueBegin = p;
            while (valueBegin < end && IsBlank(*valueBegin))
                valueBegin++;
            break;
        }
    }
    if (!addrEnd) {
        // The search runs from the end, so with several separators the value is everything after
        // the last one; a separator in the first or last position refuses the code.
        for (const char *p = end - 1; p >= code; p--) {
            if (IsSeparator(*p)) {
                if (p == code || p + 1 == end)
                    return 0;
                addrEnd = p;
                valueBegin = p + 1;
                break;
            }
        }
        if (!addrEnd)
            return 0;
    }
    if (addrEnd - code > 95 || end - valueBegin > 95)
        return 0;

    uint8_t a[16], v[16];
    const int na = CollectDigits(code, addrEnd, a), nv = CollectDigits(valueBegin, end, v);
    // The split form swaps the unsplit layouts: "F03000 1234" gives a word write, and
    // "00F03000:12" gives a byte write.
    if (na == 6 && nv == 4)
        *size = 2;
    else if (na == 8 && nv == 2)
        *size = 1;
    else
        return 0;
    *address = HexValue(a, na) & 0xFFFFFF;
    *value = HexValue(v, nv);
    return 1;
}

// The digit count alone picks the layout, and separators and blanks anywhere are ignored. For
// example, "12345678" has 8 digits, so the address is $123456, the value $78 and the size 1.
// Twelve digits mean 8 address and 4 value digits (word), fourteen mean 6 and 8 (long), and
// sixteen mean 8 and 8 (long). Eight-digit addresses lose their top byte to the 24-bit mask.
int cheat_parse_one(const char *code, uint32_t *address, uint32_t *value, uint32_t *size)
{
    if (!code || !address || !value || !size)
        return 0;
    while (IsBlank(*code))
        code++;
    if (!*code)
        return 0;
    const char *end = code + strlen(code);

    uint8_t digits[16];
    const int n = CollectDigits(code, end, digits);
    int addrDigits = 0;
    uint32_t sz = 0;
    switch (n) {
    case 8: addrDigits = 6, sz = 1; break;
    case 12: addrDigits = 8, sz = 2; break;
    case 14: addrDigits = 6, sz = 4; break;
    case 16: addrDigits = 8, sz = 4; break;
    // Ten digits are ambiguous, so any blank or separator inside sends the code to the split
    // parser; unmarked, they mean a 6-digit address and a word.
    case 10: {
        bool marked = false;
        for (const char *p = code; p < end && !marked; p++)
            marked = IsBlank(*p) || IsSeparator(*p);
        if (marked)
            return ParseSplitTen(code, end, address, value, size);
        addrDigits = 6, sz = 2;
        break;
    }
    default: return 0;
    }
    *address = HexValue(digits, addrDigits) & 0xFFFFFF;
    *value = HexValue(digits + addrDigits, n - addrDigits);
    *size = sz;
    return 1;
}

void cheat_list_reset(CheatList *list) { memset(list, 0, sizeof *list); }

void cheat_list_remove_index(CheatList *list, int32_t index)
{
    // Compacts in place, keeping the order of the surviving entries, and zeroes the freed tail so
    // unused slots never hold stale codes; count is also clamped to CHEAT_LIST_MAX.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count && i < CHEAT_LIST_MAX; i++)
        if (list->entries[i].index != index)
            list->entries[kept++] = list->entries[i];
    memset(list->entries + kept, 0, (CHEAT_LIST_MAX - kept) * sizeof(CheatEntry));
    list->count = kept;
}

void cheat_list_set(CheatList *list, int32_t index, uint8_t enabled, const char *text)
{
    // The old entries of this index are always removed first, so a disabled cheat or a null text
    // simply deletes it.
    cheat_list_remove_index(list, index);
    if (!text || enabled != 1)
        return;
    const char *piece = text;
    uint32_t refused = 0, dropped = 0;
    // Pieces end at '+', newline, carriage return or the terminating NUL. The loop body runs once
    // more at the NUL so the last piece is handled before the break.
    for (const char *p = text;; p++) {
        if (*p && *p != '+' && *p != '\n' && *p != '\r')
            continue;
        // len counts the piece's blanks too; a piece longer than 63 characters is refused without
        // being copied.
        size_t len = (size_t)(p - piece);
        const char *first = piece;
        while (first < p && IsBlank(*first))
            first++;
        if (first < p) {  // empty and blank pieces between separators are not codes
            char code[64];
            uint32_t address, value, size;
            bool parsed = false;
            if (len <= 63) {
                memcpy(code, piece, len);
                code[len] = '\0';
                parsed = cheat_parse_one(code, &address, &value, &size) != 0;
            }
            // Every failure is counted, but only the first four are quoted; the summary line after
            // the loop appears only when more than four failed.
            if (!parsed) {
                // Quote at most the first 24 characters: the text is the user's.
                if (refused++ < 4)
                    cx_log(RETRO_LOG_WARN, "[Corvane] cheat %d: code '%.*s%s' not understood -- skipped\n", (int)index,
                           (int)(len > 24 ? 24 : len), piece, len > 24 ? "..." : "");
            } else if (list->count < CHEAT_LIST_MAX) {
                CheatEntry &e = list->entries[list->count++];
                // Resetting the entry first leaves no leftover field values from an earlier use of
                // the slot.
                e = CheatEntry{};
                e.address = address;
                e.value = value;
                e.size = (uint8_t)size;
                e.index = index;
                e.enabled = 1;
            } else {
                dropped++;
            }
        }
        if (!*p)
            break;
        piece = p + 1;
    }
    if (refused > 4)
        cx_log(RETRO_LOG_WARN, "[Corvane] cheat %d: %u codes not understood in all -- skipped\n", (int)index, refused);
    if (dropped)
        cx_log(RETRO_LOG_WARN, "[Corvane] cheat %d: the list of %d codes is full -- %u codes skipped\n", (int)index,
               CHEAT_LIST_MAX, dropped);
}

void cheat_list_apply(const CheatList *list, cheat_write_t write, void *user)
{
    // Entries are written in list order, so a later code for the same address overrides an earlier
    // one.
    for (uint32_t i = 0; i < list->count && i < CHEAT_LIST_MAX; i++) {
        const CheatEntry &e = list->entries[i];
        if (e.enabled)
            write(e.address, e.value, e.size, user);
    }
}
