#pragma once
// Small character helpers shared by the front-end's text readers and writers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace cx::text {

// Space, tab or carriage return: what the settings and theme files trim.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A to Z as a to z; every other byte as it is (C-locale tolower).
inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The same bytes with A-Z turned into a-z, whatever the C library's locale.
inline std::string asciiLower(std::string text)
{
    for (char &c : text)
        c = asciiLower(c);
    return text;
}

// The value of one hexadecimal digit, or -1.
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends one code point (at most U+10FFFF, no surrogate checks) as UTF-8.
inline void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// A UTF-8 continuation byte (0x80 to 0xBF): never the start of a character.
inline bool isUtf8Continuation(char c)
{
    return ((unsigned char)c & 0xC0) == 0x80;
}

// The start of the character before byte pos: back over continuation bytes,
// to 0 at most. Malformed text is never read outside [0, pos).
inline size_t prevCharStart(const std::string &s, size_t pos)
{
    if (pos > s.size())
        pos = s.size();
    if (pos == 0)
        return 0;
    --pos;
    while (pos > 0 && isUtf8Continuation(s[pos]))
        --pos;
    return pos;
}

// The end of the character that starts at byte pos: past its continuation
// bytes, to the end of the text at most.
inline size_t nextCharEnd(const std::string &s, size_t pos)
{
    if (pos >= s.size())
        return s.size();
    ++pos;
    while (pos < s.size() && isUtf8Continuation(s[pos]))
        ++pos;
    return pos;
}

} // namespace cx::text
