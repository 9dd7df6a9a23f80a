/*
 * Converts text between UTF-8 and UTF-16 with two private codecs: DecodeUtf8 reads one sequence
 * and EncodeUtf8 writes one code point. utf16_conv_utf8 fills a caller's buffer and stops at the
 * first lone surrogate or when the buffer is full. utf16_to_char_string wraps it and always
 * terminates the result. The two allocating converters size their result from the input length and
 * turn bad input into U+FFFD instead of failing. The "local" conversions only duplicate a
 * non-empty string.
 */
#include "common/encoding_utf.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s (NUL-terminated). Malformed, overlong,
// surrogate or out-of-range sequences yield U+FFFD and consume one byte.
uint32_t DecodeUtf8(const unsigned char **s)
{
    const unsigned char *p = *s;
    unsigned char c = p[0];
    uint32_t cp;
    int extra;
    uint32_t min;
    if (c < 0x80)
    {
        *s = p + 1;
        return c;
    }
    if ((c & 0xE0) == 0xC0)
    {
        cp = c & 0x1F;
        extra = 1;
        min = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        cp = c & 0x0F;
        extra = 2;
        min = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        cp = c & 0x07;
        extra = 3;
        min = 0x10000;
    }
    else
    {
        *s = p + 1;
        return kReplacement;
    }
    for (int i = 1; i <= extra; i++)
    {
        // A NUL terminator fails this test, so a truncated sequence never reads past the string's
        // end.
        if ((p[i] & 0xC0) != 0x80)
        {
            *s = p + 1;
            return kReplacement;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min rejects overlong forms. Example: C0 80 decodes to 0, which is below $80, so it gives
    // U+FFFD.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        *s = p + 1;
        return kReplacement;
    }
    *s = p + 1 + extra;
    return cp;
}

// The caller passes cp at most $10FFFF. Every value from $10000 up takes the four-byte form.
size_t EncodeUtf8(uint32_t cp, uint8_t *out)
{
    if (cp < 0x80)
    {
        out[0] = (uint8_t)cp;
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = (uint8_t)(0xC0 | (cp >> 6));
        out[1] = (uint8_t)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = (uint8_t)(0xE0 | (cp >> 12));
        out[1] = (uint8_t)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (uint8_t)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (uint8_t)(0xF0 | (cp >> 18));
    out[1] = (uint8_t)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (uint8_t)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (uint8_t)(0x80 | (cp & 0x3F));
    return 4;
}

bool IsHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

size_t Utf16Len(const uint16_t *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

char *DupNonEmpty(const char *str)
{
    if (!str || !*str)
        return nullptr;
    return strdup(str);
}

} // namespace

bool utf16_conv_utf8(uint8_t *out, size_t *out_chars, const uint16_t *in, size_t in_size)
{
    // With out null, the loop only counts, and *out_chars receives the bytes the text needs.
    size_t cap = out_chars ? *out_chars : 0;
    size_t produced = 0;
    bool ok = true;
    size_t i = 0;
    while (i < in_size)
    {
        uint32_t cp = in[i];
        if (IsHigh(in[i]))
        {
            if (i + 1 >= in_size || !IsLow(in[i + 1]))
            {
                ok = false;
                break;
            }
            // Example: D83D DE00 gives $10000 + ($3D << 10) + $200 = $1F600.
            cp = 0x10000 + (((uint32_t)in[i] - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            i += 2;
        }
        else if (IsLow(in[i]))
        {
            ok = false;
            break;
        }
        else
            i++;
        uint8_t buf[4];
        size_t n = EncodeUtf8(cp, buf);
        if (out)
        {
            // A sequence that does not fit is dropped whole, and *out_chars reports the bytes
            // written before it.
            if (produced + n > cap)
            {
                ok = false;
                break;
            }
            memcpy(out + produced, buf, n);
        }
        produced += n;
    }
    if (out_chars)
        *out_chars = produced;
    return ok;
}

bool utf16_to_char_string(const uint16_t *in, char *s, size_t len)
{
    if (!s || !len)
        return false;
    s[0] = '\0';
    if (!in)
        return false;
    // One byte is held back so the terminator at s[n] always fits.
    size_t n = len - 1;
    bool ok = utf16_conv_utf8((uint8_t *)s, &n, in, Utf16Len(in));
    s[n] = '\0';
    return ok;
}

uint16_t *utf8_to_utf16_string_alloc(const char *str)
{
    if (!str || !*str)
        return nullptr;
    // Every UTF-16 unit comes from at least one byte, so the byte length
    // bounds the result.
    size_t bytes = strlen(str);
    uint16_t *out = (uint16_t *)malloc((bytes + 1) * sizeof(uint16_t));
    if (!out)
        return nullptr;
    const unsigned char *p = (const unsigned char *)str;
    size_t n = 0;
    while (*p)
    {
        uint32_t cp = DecodeUtf8(&p);
        // Code points above the BMP become a surrogate pair. Example: $1F600 becomes D83D DE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out[n++] = (uint16_t)(0xD800 + (cp >> 10));
            out[n++] = (uint16_t)(0xDC00 + (cp & 0x3FF));
        }
        else
            out[n++] = (uint16_t)cp;
    }
    out[n] = 0;
    return out;
}

char *utf16_to_utf8_string_alloc(const uint16_t *str)
{
    if (!str || !*str)
        return nullptr;
    size_t units = Utf16Len(str);
    // At most three bytes per unit (a pair gives four bytes for two units).
    char *out = (char *)malloc(units * 3 + 1);
    if (!out)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < units; i++)
    {
        uint32_t cp = str[i];
        if (IsHigh(str[i]) && i + 1 < units && IsLow(str[i + 1]))
        {
            cp = 0x10000 + (((uint32_t)str[i] - 0xD800) << 10) + (str[i + 1] - 0xDC00);
            i++;
        }
        else if (IsHigh(str[i]) || IsLow(str[i]))
            cp = kReplacement;
        n += EncodeUtf8(cp, (uint8_t *)out + n);
    }
    out[n] = '\0';
    return out;
}

// Both directions return a copy, or null for null or empty input.
char *utf8_to_local_string_alloc(const char *str) { return DupNonEmpty(str); }

char *local_to_utf8_string_alloc(const char *str) { return DupNonEmpty(str); }
