// The wire layer of the Discord presence: the local IPC frames (opcode,
// length, JSON payload; little-endian), their decoder, the few JSON text
// helpers the presence needs (it builds and searches JSON as plain text),
// the handshake payload, the endpoint paths to try and the byte channel to
// the Discord desktop client. Everything but the channel is pure and may be
// called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cx {
namespace discord {

// Opcodes: 0 handshake (to Discord), 1 command or event, 2 close (from
// Discord, "code" says why), 3 ping (from Discord), 4 pong (its echo).
enum Opcode : uint32_t { OpHandshake = 0, OpFrame = 1, OpClose = 2, OpPing = 3, OpPong = 4 };

// The largest payload accepted from Discord.
constexpr uint32_t kMaxFramePayload = 0x10000;
// The close code of an application id Discord refuses.
constexpr int64_t kCloseInvalidClientId = 4000;

struct Frame {
    uint32_t op = 0;
    std::string payload;
};

// Splits received bytes into frames. A header announcing more than
// kMaxFramePayload bytes fails the decoder: it drops what it holds and takes
// nothing more until its owner clears both fields.
struct FrameDecoder {
    std::string buffer;
    bool failed = false;

    void feed(const void *data, size_t size);
    // Takes one complete frame from the front of the buffer.
    bool next(Frame &frame);
    void clear()
    {
        buffer.clear();
        failed = false;
    }
};

// 8 header bytes (opcode, payload size) then the payload.
std::string encodeFrame(uint32_t op, const std::string &payload);

// The escaped text without quotes: \t \n \r \" \\, other control bytes and
// 0x7F as \u00XX, every byte from 0x80 up unchanged (UTF-8 passes through).
std::string jsonEscape(const std::string &s);
// jsonEscape in double quotes: a complete JSON string value.
std::string jsonString(const std::string &s);
// Where the value of the first "key": begins, at any depth (a flat text
// search, not a parse); npos when there is none.
size_t findKey(const std::string &json, const char *key);
// The string value of the key. False when the key is missing or its value
// is no string (out untouched), or when the text ends inside the string
// (out holds what was read). Escapes: \n \r \t, and \x gives x.
bool jsonFindString(const std::string &json, const char *key, std::string &out);
// The integer value of the key: an optional minus, then at most 18 digits;
// a fraction or exponent is not read. False without a leading digit.
bool jsonFindInt(const std::string &json, const char *key, int64_t &out);
// The longest prefix of at most maxBytes bytes that does not end inside a
// character: a lead byte stays with the continuation bytes that follow it.
// Bytes that belong to no character (stray continuation bytes, a lead byte
// whose continuation is missing) count as characters of their own, so at
// most three bytes short of maxBytes are ever dropped.
std::string truncateUtf8(const std::string &s, size_t maxBytes);
// The handshake payload: {"v":1,"client_id":"<id>"}.
std::string handshakePayload(const std::string &applicationId);

// Which endpoints to list: 1 the Windows pipes, anything else the Unix
// sockets.
enum class Platform : int { Unix = 0, Windows = 1 };
Platform hostPlatform();
// The endpoint paths to try, in order, without repeats. getEnv maps a
// variable's name to its value ("" when unset); an empty function consults
// no variable.
std::vector<std::string> socketCandidates(Platform platform, const std::function<std::string(const char *)> &getEnv);

// A byte channel to the Discord client.
class Transport
{
public:
    virtual ~Transport() = default;
    // True when every byte was written within the time-out.
    virtual bool write(const void *data, size_t size, int timeoutMs) = 0;
    // Bytes read; 0 when nothing arrived within the time-out; -1 when the
    // channel failed or the peer closed it.
    virtual int read(void *buffer, size_t capacity, int timeoutMs) = 0;
};

// Opens the endpoint (discord_socket.cpp); empty when it does not exist, is
// refused, or belongs to another user.
std::unique_ptr<Transport> connectTransport(const std::string &path);

}  // namespace discord
}  // namespace cx
