/*
 * Turns Json values into compact text and parses text back into them. Json::parse builds a
 * JsonParser over the caller's string and calls value, which picks a reader by the first byte:
 * string, object, array, literal or number. The container readers recurse through value with depth
 * plus one, and every reader moves the shared pos cursor past what it consumed. A reader that
 * fails records its reason through fail and returns false up the whole chain, so parse can report
 * that reason with pos as it then stands. Writing goes through dumpValue, which recurses over
 * items and members and quotes text with jsonQuote.
 */
#include "host/neuro_json.h"
#include "host/text_util.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace cx::neuro {

namespace {

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNumberByte(char c)
{
    // Only marks the run that strtod then judges: a run such as "1-2" or "1e" is taken whole and
    // refused there, not split.
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

const uint32_t kReplacement = 0xFFFD;

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Whole numbers below 1e15 are written without exponent or fraction (so -0
// stays "-0"); everything else with 17 significant digits, which reads back
// as the same double. to_chars gives exactly printf's "%.0f" and "%.17g"
// without depending on the C numeric locale.
void dumpNumber(std::string &out, double v)
{
    // Neither has a JSON form; writing null keeps the output parseable.
    if (std::isnan(v) || std::isinf(v)) {
        out += "null";
        return;
    }
    char buf[32];
    std::to_chars_result r;
    // For 3.0 the test holds, and fixed with precision 0 gives "3". For 0.1 it fails, and general
    // with 17 digits gives "0.10000000000000001". 1e15 itself takes the general branch and still
    // comes out as "1000000000000000".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    // r.ptr marks where the written text ends; a sign, 17 digits, a point and an exponent fit
    // within the 32 bytes.
    out.append(buf, r.ptr);
}

void dumpValue(std::string &out, const Json &v)
{
    // kNullType and any type code outside the five known kinds fall to the default and are written
    // as null.
    switch (v.type) {
    case Json::kBoolType:
        out += v.boolValue ? "true" : "false";
        break;
    case Json::kNumberType:
        dumpNumber(out, v.numberValue);
        break;
    case Json::kStringType:
        out += jsonQuote(v.stringValue);
        break;
    case Json::kArrayType: {
        out += '[';
        // The separator goes before every element but the first, so "[1,2]" has no trailing comma.
        bool first = true;
        for (const Json &item : v.items) {
            if (!first)
                out += ',';
            first = false;
            dumpValue(out, item);
        }
        out += ']';
        break;
    }
    case Json::kObjectType: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : v.members) {
            if (!first)
                out += ',';
            first = false;
            // Keys go through jsonQuote like any string value, so a quote or control byte in a key
            // is escaped.
            out += jsonQuote(key);
            out += ':';
            dumpValue(out, member);
        }
        out += '}';
        break;
    }
    default:
        out += "null";
        break;
    }
}

}  // namespace

Json::Json(Json &&other) noexcept
    : type(other.type), boolValue(other.boolValue), numberValue(other.numberValue),
      stringValue(std::move(other.stringValue)), items(std::move(other.items)), members(std::move(other.members))
{
    // Moves a default Json into other through the move assignment below, so other ends as null
    // with an empty string, items and members.
    other = Json();
}

Json &Json::operator=(Json &&other) noexcept
{
    // A self-move would otherwise move the containers into themselves and then clear them, losing
    // the value.
    if (this == &other)
        return *this;
    type = other.type;
    boolValue = other.boolValue;
    numberValue = other.numberValue;
    stringValue = std::move(other.stringValue);
    items = std::move(other.items);
    members = std::move(other.members);
    // The source is reset field by field to null, matching what the move constructor leaves
    // behind.
    other.type = kNullType;
    other.boolValue = false;
    other.numberValue = 0;
    other.stringValue.clear();
    other.items.clear();
    other.members.clear();
    return *this;
}

Json Json::boolean(bool value)
{
    Json j;
    j.type = kBoolType;
    j.boolValue = value;
    return j;
}

Json Json::number(double value)
{
    Json j;
    j.type = kNumberType;
    j.numberValue = value;
    return j;
}

Json Json::string(const std::string &value)
{
    Json j;
    j.type = kStringType;
    j.stringValue = value;
    return j;
}

Json Json::array()
{
    Json j;
    j.type = kArrayType;
    return j;
}

Json Json::object()
{
    Json j;
    j.type = kObjectType;
    return j;
}

const Json &Json::operator[](const std::string &key) const
{
    // One static null serves every miss, so a chained lookup such as j["a"]["b"] on absent keys
    // returns a valid reference at each step.
    static const Json kNull;
    if (type != kObjectType)
        return kNull;
    auto it = members.find(key);
    return it == members.end() ? kNull : it->second;
}

Json &Json::set(const std::string &key, Json value)
{
    if (type == kObjectType)
        members[key] = std::move(value);
    return *this;
}

Json &Json::push(Json value)
{
    if (type == kArrayType)
        items.push_back(std::move(value));
    return *this;
}

std::string Json::dump() const
{
    std::string out;
    dumpValue(out, *this);
    return out;
}

bool Json::parse(const std::string &text, Json &out, std::string &error)
{
    // The parser holds a reference to text, so it must not outlive this call. The result is built
    // apart from out, so out stays untouched on failure.
    JsonParser p(text);
    Json result;
    // Leading whitespace is allowed. An empty or all-blank text then fails in value with
    // "unexpected end at byte N", where N is the text's length.
    p.skipWhitespace();
    if (!p.value(result, 0)) {
        // pos is where the failing reader stopped, which may lie past the offending byte. For "[1
        // 2]", array consumes the "2" as its separator and reports "expected , or ] at byte 4".
        error = p.error + " at byte " + std::to_string(p.pos);
        return false;
    }
    p.skipWhitespace();
    // A valid value followed by anything but whitespace is refused whole: "1 2" gives "trailing
    // characters at byte 2".
    if (!p.atEnd()) {
        error = "trailing characters at byte " + std::to_string(p.pos);
        return false;
    }
    out = std::move(result);
    return true;
}

std::string jsonQuote(const std::string &text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        // The byte is taken unsigned so that bytes from 0x80 up, such as UTF-8 continuation bytes,
        // do not count as below 0x20 and pass through unchanged.
        const unsigned char b = (unsigned char)c;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            } else {
                out += c;
            }
            break;
        }
    }
    out += '"';
    return out;
}

bool JsonParser::fail(const char *reason)
{
    error = reason;
    return false;
}

void JsonParser::skipWhitespace()
{
    // Only the four JSON whitespace bytes are skipped; a form feed or vertical tab stops here and
    // makes the next reader fail.
    while (!atEnd() && isWhitespace(text[pos]))
        pos++;
}

bool JsonParser::value(Json &out, int depth)
{
    // The top value has depth 0 and each enclosing array or object adds one. The 1 inside 33
    // nested arrays therefore has depth 33 and is refused.
    if (depth > kMaxDepth)
        return fail("nested too deeply");
    if (atEnd())
        return fail("unexpected end");
    // The first byte picks the reader. Anything that is not a quote, bracket, brace or t/f/n goes
    // to number, which reports "unexpected character" when the byte is no number byte.
    switch (text[pos]) {
    case '"':
        // out is reset first so that fields from an earlier kind do not linger beside the string.
        out = Json();
        out.type = Json::kStringType;
        return string(out.stringValue);
    case '{':
        return object(out, depth);
    case '[':
        return array(out, depth);
    case 't':
    case 'f':
    case 'n':
        return literal(out);
    default:
        return number(out);
    }
}

bool JsonParser::literal(Json &out)
{
    static const struct {
        const char *word;
        uint32_t type;
        bool flag;
    } kLiterals[] = {{"true", Json::kBoolType, true}, {"false", Json::kBoolType, false}, {"null", Json::kNullType, false}};
    for (const auto &lit : kLiterals) {
        // The first byte picks the word, and the whole word must follow. "tru" at the end fails
        // here, while "truex" passes and fails later at the x.
        if (text[pos] != lit.word[0])
            continue;
        const size_t n = std::char_traits<char>::length(lit.word);
        // The length test comes first so compare never reads beyond the text. pos is not moved on
        // failure, so the error points at the literal's first byte.
        if (text.size() - pos < n || text.compare(pos, n, lit.word) != 0)
            return fail("bad literal");
        pos += n;
        out = Json();
        out.type = lit.type;
        out.boolValue = lit.flag;
        return true;
    }
    return fail("bad literal");
}

// Takes a "-" and the longest run of number bytes and lets strtod judge it,
// so forms strict JSON forbids (+5, 007, .5, 5.) are accepted. strtod reads
// "." as the decimal point because the program never changes LC_NUMERIC.
bool JsonParser::number(Json &out)
{
    const uint64_t start = pos;
    if (text[pos] == '-')
        pos++;
    while (!atEnd() && isNumberByte(text[pos]))
        pos++;
    // Reached when the first byte is no number byte, such as "@" or "}" where a value should be;
    // pos still points at it.
    if (pos == start)
        return fail("unexpected character");
    // A copy ends in a zero byte, so strtod never reads past the run.
    const std::string run = text.substr(start, pos - start);
    char *end = nullptr;
    // A run such as "1e999" overflows to infinity and is still accepted; dump later writes it as
    // null.
    const double v = std::strtod(run.c_str(), &end);
    // strtod must consume the whole run. "1.5" passes, while "1e" or "1-2" stops early and fails
    // as "bad number" with pos already past the run.
    if (end != run.c_str() + run.size())
        return fail("bad number");
    out = Json();
    out.type = Json::kNumberType;
    out.numberValue = v;
    return true;
}

bool JsonParser::array(Json &out, int depth)
{
    out = Json::array();
    // Steps over the '[' that value saw.
    pos++;
    skipWhitespace();
    if (!atEnd() && text[pos] == ']') {
        pos++;
        return true;
    }
    for (;;) {
        skipWhitespace();
        Json element;
        if (!value(element, depth + 1))
            return false;
        out.items.push_back(std::move(element));
        skipWhitespace();
        if (atEnd())
            return fail("unterminated array");
        const char c = text[pos++];
        if (c == ']')
            return true;
        // A comma must be followed by a value, so "[1,]" fails in value with "unexpected
        // character" at the ']'.
        if (c != ',')
            return fail("expected , or ]");
    }
}

bool JsonParser::object(Json &out, int depth)
{
    out = Json::object();
    pos++;
    skipWhitespace();
    if (!atEnd() && text[pos] == '}') {
        pos++;
        return true;
    }
    for (;;) {
        skipWhitespace();
        // Keys must be strings: {a:1} fails here at the a.
        if (atEnd() || text[pos] != '"')
            return fail("expected a key");
        std::string key;
        if (!string(key))
            return false;
        skipWhitespace();
        if (atEnd())
            return fail("expected :");
        // pos moves even when the byte is wrong, so the reported offset is one past it.
        if (text[pos++] != ':')
            return fail("expected :");
        skipWhitespace();
        Json member;
        if (!value(member, depth + 1))
            return false;
        // A repeated key replaces the earlier member, so {"a":1,"a":2} keeps 2.
        out.members[key] = std::move(member);
        skipWhitespace();
        if (atEnd())
            return fail("unterminated object");
        const char c = text[pos++];
        if (c == '}')
            return true;
        if (c != ',')
            return fail("expected , or }");
    }
}

// Four hexadecimal digits after a "\u" already taken.
bool JsonParser::unit(uint32_t &out)
{
    if (text.size() - pos < 4)
        return fail("short \\u escape");
    out = 0;
    for (int i = 0; i < 4; i++) {
        const int d = text::hexDigit(text[pos++]);
        if (d < 0)
            return fail("bad \\u escape");
        // A negative hexDigit result means no hex digit. Digits accumulate most significant first,
        // so "00e9" gives 0xE9.
        out = out << 4 | (uint32_t)d;
    }
    return true;
}

bool JsonParser::string(std::string &out)
{
    // Steps over the opening quote; both callers reach this only with pos on a quote.
    pos++;
    out.clear();
    for (;;) {
        if (atEnd())
            return fail("unterminated string");
        const char c = text[pos++];
        if (c == '"')
            return true;
        // Raw bytes below 0x20, even tab or newline, must be escaped inside a string; bytes from
        // 0x80 up are copied as they are.
        if ((unsigned char)c < 0x20)
            return fail("control character in string");
        if (c != '\\') {
            out += c;
            continue;
        }
        if (atEnd())
            return fail("unterminated string");
        const char e = text[pos++];
        switch (e) {
        case '"': out += '"'; continue;
        case '\\': out += '\\'; continue;
        case '/': out += '/'; continue;
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'u': break;
        default: return fail("bad escape");
        }
        uint32_t u;
        if (!unit(u))
            return false;
        // A high surrogate wants a low one in the next escape; whatever
        // cannot be paired becomes U+FFFD and the next unit is looked at
        // afresh.
        for (;;) {
            if (isHighSurrogate(u)) {
                if (text.size() - pos >= 2 && text[pos] == '\\' && text[pos + 1] == 'u') {
                    pos += 2;
                    uint32_t v;
                    if (!unit(v))
                        return false;
                    if (isLowSurrogate(v)) {
                        text::appendUtf8(out, 0x10000 + (u - 0xD800) * 0x400 + (v - 0xDC00));
                        break;
                    }
                    text::appendUtf8(out, kReplacement);
                    u = v;
                    continue;
                }
                text::appendUtf8(out, kReplacement);
                break;
            }
            // A lone low surrogate is replaced as well; every other unit is appended as it is.
            text::appendUtf8(out, isLowSurrogate(u) ? kReplacement : u);
            break;
        }
    }
}

}  // namespace cx::neuro
