#pragma once
// Small character helpers shared by the front-end's text readers and writers.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// Where a text cut to at most max bytes ends without splitting a character:
// max moved back to the start of the character at byte max, or the text's
// length when it is no longer than max.
inline size_t utf8Cut(const std::string &s, size_t max)
{
    if (max >= s.size())
        return s.size();
    while (max > 0 && isUtf8Continuation(s[max]))
        --max;
    return max;
}

// The length of the well-formed UTF-8 character at byte pos (2 to 4), or 0
// when the bytes there are not one (a stray continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, a cut sequence).
inline size_t utf8CharLength(const std::string &s, size_t pos)
{
    const unsigned char lead = (unsigned char)s[pos];
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() - pos < length)
        return 0;
    const unsigned char second = (unsigned char)s[pos + 1];
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!isUtf8Continuation(s[pos + i]))
            return 0;
    return length;
}

// A text someone else chose (a server, a peer, a file from the network) as
// it may go into the log: control characters (below 0x20, 0x7F, and the C1
// controls U+0080 to U+009F in UTF-8) and bytes that belong to no UTF-8
// character are shown as \xNN, byte by byte, so no escape sequence reaches
// the user's terminal. Everything else, other characters included, stays.
inline std::string forLog(const std::string &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = (unsigned char)text[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                escape(c);
            else
                out += (char)c;
            ++i;
            continue;
        }
        const size_t length = utf8CharLength(text, i);
        const bool c1 = length == 2 && c == 0xC2 && (unsigned char)text[i + 1] < 0xA0;
        if (length == 0) {
            escape(c);
            ++i;
        } else if (c1) {
            escape(c);
            escape((unsigned char)text[i + 1]);
            i += 2;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// The lines of a text, for a range-for: each runs up to a line feed or the
// end of the text, without the line feed (a carriage return before it
// stays). The line feed that ends a text starts no empty line, and an empty
// text has no lines. The lines are views into the text, which must outlive
// them.
class Lines {
public:
    class Iterator {
    public:
        Iterator(std::string_view text, size_t pos) : text(text), pos(pos), end(lineEnd()) {}
        std::string_view operator*() const { return text.substr(pos, end - pos); }
        Iterator &operator++()
        {
            pos = end + 1 < text.size() ? end + 1 : text.size();
            end = lineEnd();
            return *this;
        }
        bool operator==(const Iterator &other) const { return pos == other.pos; }

    private:
        size_t lineEnd() const
        {
            const size_t feed = text.find('\n', pos);
            return feed == std::string_view::npos ? text.size() : feed;
        }
        std::string_view text;
        size_t pos, end;
    };
    explicit Lines(std::string_view text) : text(text) {}
    Iterator begin() const { return Iterator(text, 0); }
    Iterator end() const { return Iterator(text, text.size()); }

private:
    std::string_view text;
};

inline Lines lines(std::string_view text)
{
    return Lines(text);
}
inline Lines lines(const char *text)
{
    return Lines(text);
}
// A temporary string would be gone before its lines are read.
Lines lines(std::string &&text) = delete;

// printf into a string of any length.
inline std::string printed(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string printed(const char *fmt, ...)
{
    char small[512];
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n >= 0 && (size_t)n < sizeof small) {
        out.assign(small, (size_t)n);
    } else if (n >= 0) {
        out.resize((size_t)n + 1);
        vsnprintf(out.data(), out.size(), fmt, again);
        out.resize((size_t)n);
    }
    va_end(again);
    return out;
}

} // namespace cx::text
