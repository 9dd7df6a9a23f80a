// Discord IPC frames, their decoder, the JSON text helpers and the endpoint
// list. No I/O here: the socket lives in discord_socket.cpp.
#include "integrations/discord_ipc.h"

#include "host/neuro_json.h"
#include "host/text_util.h"

namespace cx {
namespace discord {
namespace {

uint32_t readLe32(const std::string &s, size_t at)
{
    // Four bytes at `at`, least significant first: bytes 00 01 00 00 give 256.
    return (uint32_t)(uint8_t)s[at] | (uint32_t)(uint8_t)s[at + 1] << 8 | (uint32_t)(uint8_t)s[at + 2] << 16 |
           (uint32_t)(uint8_t)s[at + 3] << 24;
}

void appendLe32(std::string &s, uint32_t v)
{
    // Lowest byte first, matching readLe32: 256 becomes 00 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        s.push_back((char)(uint8_t)(v >> shift));
}

size_t skipBlanks(const std::string &s, size_t at)
{
    // Only spaces and tabs are skipped; a newline between a key and its colon makes findKey miss
    // that key.
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
        ++at;
    return at;
}

}  // namespace

void FrameDecoder::feed(const void *data, size_t size)
{
    // Once failed, bytes are discarded until clear().
    if (failed || size == 0)
        return;
    buffer.append(static_cast<const char *>(data), size);
}

bool FrameDecoder::next(Frame &frame)
{
    // The full 8-byte header is needed before the length can be read; an oversized length fails
    // the decoder before any of its payload arrives.
    if (failed || buffer.size() < 8)
        return false;
    const uint32_t length = readLe32(buffer, 4);
    if (length > kMaxFramePayload) {
        failed = true;
        buffer.clear();
        return false;
    }
    // A partial payload stays buffered until later feeds complete it.
    if (buffer.size() < 8 + (size_t)length)
        return false;
    frame.op = readLe32(buffer, 0);
    frame.payload = buffer.substr(8, length);
    // Frames are taken from the front, so several frames from one read come out one per call.
    buffer.erase(0, 8 + (size_t)length);
    return true;
}

std::string encodeFrame(uint32_t op, const std::string &payload)
{
    std::string out;
    out.reserve(8 + payload.size());
    appendLe32(out, op);
    appendLe32(out, (uint32_t)payload.size());
    out += payload;
    return out;
}

std::string jsonEscape(const std::string &s)
{
    const std::string quoted = jsonString(s);
    // jsonString's result without its first and last characters, the quotes.
    return quoted.substr(1, quoted.size() - 2);
}

std::string jsonString(const std::string &s)
{
    // The JSON type's literal, with DEL, which it copies, escaped as well.
    const std::string quoted = neuro::jsonQuote(s);
    if (quoted.find('\x7f') == std::string::npos)
        return quoted;
    std::string out;
    out.reserve(quoted.size() + 5);
    for (char c : quoted) {
        if (c == '\x7f')
            out += "\\u007f";
        else
            out += c;
    }
    return out;
}

size_t findKey(const std::string &json, const char *key)
{
    // The key is matched with its quotes, so "code" is not found inside "errcode". A match with no
    // colon after it (a string value, not a key) is skipped, and the search goes on past it.
    const std::string pattern = "\"" + std::string(key) + "\"";
    for (size_t at = json.find(pattern); at != std::string::npos; at = json.find(pattern, at + pattern.size())) {
        const size_t after = skipBlanks(json, at + pattern.size());
        if (after < json.size() && json[after] == ':')
            return skipBlanks(json, after + 1);
    }
    return std::string::npos;
}

bool jsonFindString(const std::string &json, const char *key, std::string &out)
{
    size_t at = findKey(json, key);
    // The value must begin with a quote; a number or an object gives false and leaves out
    // untouched.
    if (at == std::string::npos || at >= json.size() || json[at] != '"')
        return false;
    out.clear();
    for (++at; at < json.size(); ++at) {
        const char c = json[at];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (++at >= json.size())
                return false;
            const char e = json[at];
            out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

bool jsonFindInt(const std::string &json, const char *key, int64_t &out)
{
    size_t at = findKey(json, key);
    if (at == std::string::npos || at >= json.size())
        return false;
    const bool negative = json[at] == '-';
    if (negative)
        ++at;
    if (at >= json.size() || json[at] < '0' || json[at] > '9')
        return false;
    int64_t value = 0;
    // The cap stops reading after 18 significant digits, which keeps the value below 10^18, clear
    // of overflow; any further digits are left unread.
    for (; at < json.size() && json[at] >= '0' && json[at] <= '9' && value <= 99999999999999999LL; ++at)
        value = value * 10 + (json[at] - '0');
    out = negative ? -value : value;
    return true;
}

std::string truncateUtf8(const std::string &s, size_t maxBytes)
{
    // utf8Cut moves back over continuation bytes to the byte that starts
    // their run. Only a lead byte at most three bytes back, whose character
    // reaches past the limit, is a character the cut would split; any other
    // run is stray bytes, each standing alone, and the cut stays where asked.
    const size_t cut = text::utf8Cut(s, maxBytes);
    // Example: maxBytes 5 and "abcd" followed by a 3-byte character: cut is 4, the lead byte gives
    // length 3, and 4 + 3 > 5, so "abcd" is returned.
    if (cut >= maxBytes || maxBytes - cut > 3 || text::isUtf8Continuation(s[cut]))
        return s.substr(0, maxBytes);
    const uint8_t lead = (uint8_t)s[cut];
    // A byte that is no valid lead, such as 0xF8, counts as length 1 and stays.
    const size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    return s.substr(0, cut + length > maxBytes ? cut : maxBytes);
}

std::string handshakePayload(const std::string &applicationId)
{
    // The id goes through jsonString, so quotes in it cannot break the payload.
    return "{\"v\":1,\"client_id\":" + jsonString(applicationId) + "}";
}

Platform hostPlatform()
{
#ifdef _WIN32
    return Platform::Windows;
#else
    return Platform::Unix;
#endif
}

std::vector<std::string> socketCandidates(Platform platform, const std::function<std::string(const char *)> &getEnv)
{
    std::vector<std::string> out;
    const auto add = [&out](const std::string &path) {
        for (const std::string &have : out)
            if (have == path)
                return;
        out.push_back(path);
    };
    if (platform == Platform::Windows) {
        // On Windows only pipes 0 to 9 are listed, and no variable is read.
        for (int i = 0; i < 10; ++i)
            add("\\\\.\\pipe\\discord-ipc-" + std::to_string(i));
        return out;
    }
    struct Base {
        std::string dir;
        bool runtimeDir;
    };
    std::vector<Base> bases;
    if (getEnv) {
        for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
            std::string dir = getEnv(name);
            // Trailing slashes are trimmed so paths join with a single slash; a value made only of
            // slashes is dropped.
            while (!dir.empty() && dir.back() == '/')
                dir.pop_back();
            if (!dir.empty())
                bases.push_back({dir, std::string(name) == "XDG_RUNTIME_DIR"});
        }
    }
    // /tmp always comes last; the duplicate check in add removes its paths when a variable already
    // named /tmp.
    bases.push_back({"/tmp", false});
    // The index is the outer loop: every base's discord-ipc-0 is tried before any discord-ipc-1.
    for (int i = 0; i < 10; ++i) {
        const std::string leaf = "/discord-ipc-" + std::to_string(i);
        for (const Base &base : bases) {
            add(base.dir + leaf);
            if (base.runtimeDir) {
                add(base.dir + "/app/com.discordapp.Discord" + leaf);
                add(base.dir + "/snap.discord" + leaf);
            }
        }
    }
    return out;
}

}  // namespace discord
}  // namespace cx
