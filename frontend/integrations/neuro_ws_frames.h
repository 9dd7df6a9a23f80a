// WebSocket frames as the Neuro client speaks them (RFC 6455): the reader of
// the server's bytes, which trusts nothing it is sent, and the writer of the
// client's masked frames. Plain code without the front-end's libraries, so
// the fuzz target compiles it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cx {
namespace neuro {

// The largest message the client takes, after reassembling its fragments.
constexpr size_t kWsMaxMessage = 1u << 20;
// Control frames carry at most this many bytes.
constexpr size_t kWsMaxControl = 125;

enum WsOpcode : uint8_t {
    kWsContinuation = 0x0,
    kWsText = 0x1,
    kWsBinary = 0x2,
    kWsClose = 0x8,
    kWsPing = 0x9,
    kWsPong = 0xA,
};

// One thing the server said, or the fault that ends the connection.
struct WsInbound {
    enum Kind { None, Text, Ping, Pong, Close, Error };
    Kind kind = None;
    std::string payload;    // the message text, the ping or pong payload, the close reason or the fault
    uint16_t closeCode = 0; // 0 when the close frame carried none
};

// Reassembles the server's frames from bytes as they arrive. Server frames
// must be unmasked; binary messages, reserved bits, opcodes and lengths,
// fragmented or oversized control frames, stray continuations and messages
// above kWsMaxMessage are faults. Nothing is allocated from a length before
// it was checked against those bounds. After a fault or a close it reads
// nothing more.
class WsReader
{
public:
    void feed(const char *data, size_t size);
    // The next complete item; kind None while more bytes are needed.
    WsInbound next();
    void reset();
    // Bytes fed but not yet read as frames.
    size_t buffered() const { return buffer_.size() - offset_; }

private:
    WsInbound fail(const std::string &why);

    std::string buffer_;
    size_t offset_ = 0;       // start of the first unread frame in buffer_
    std::string message_;     // the fragments of a text message so far
    bool fragmented_ = false; // a text message waits for its continuation
    bool done_ = false;       // a fault or a close was read
};

// One client frame: FIN set, masked with `mask`.
std::string wsClientFrame(uint8_t opcode, const std::string &payload, const uint8_t mask[4]);

// The text with every control byte replaced by '?': what a server sent,
// made fit for the log and the screen.
std::string wsPrintable(std::string text);

// The text of a close reason as the client reports it: "closed by the
// server", with the code and reason when the frame had them.
std::string wsCloseText(const WsInbound &close);

}  // namespace neuro
}  // namespace cx
