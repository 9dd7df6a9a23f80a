/*
 * Parses server WebSocket frames from a byte stream and builds masked client frames. WsReader
 * keeps received bytes in buffer_, with offset_ marking what next() has consumed, and joins text
 * fragments in message_. After an error or a close frame it sets done_ and yields nothing more
 * until reset(). wsClientFrame encodes the header, length and mask, and wsCloseText turns a close
 * frame into a readable disconnect reason.
 */
#include "integrations/neuro_ws_frames.h"

#include <string.h>

namespace cx {
namespace neuro {

void WsReader::feed(const char *data, size_t size)
{
    // Bytes that arrive after a close or an error are ignored.
    if (done_ || size == 0)
        return;
    // Read frames are dropped before new bytes join, so the buffer holds at
    // most one frame in progress beside what arrived last.
    if (offset_ > 0) {
        buffer_.erase(0, offset_);
        offset_ = 0;
    }
    buffer_.append(data, size);
}

void WsReader::reset()
{
    buffer_.clear();
    offset_ = 0;
    message_.clear();
    fragmented_ = false;
    done_ = false;
}

WsInbound WsReader::fail(const std::string &why)
{
    done_ = true;
    buffer_.clear();
    offset_ = 0;
    message_.clear();
    WsInbound item;
    item.kind = WsInbound::Error;
    item.payload = why;
    return item;
}

WsInbound WsReader::next()
{
    for (;;) {
        if (done_)
            return {};
        const size_t available = buffer_.size() - offset_;
        // An empty item (None) means no complete frame is buffered yet; offset_ stays put, so the
        // next call after a feed parses the frame again from its start.
        if (available < 2)
            return {};
        const uint8_t *p = reinterpret_cast<const uint8_t *>(buffer_.data()) + offset_;
        const bool fin = (p[0] & 0x80) != 0;
        const uint8_t opcode = p[0] & 0x0F;
        // The three reserved bits must be clear.
        if ((p[0] & 0x70) != 0)
            return fail("the server set reserved frame bits");
        // Frames from a server must not be masked.
        if (p[1] & 0x80)
            return fail("the server sent a masked frame");
        const bool control = (opcode & 0x08) != 0;
        if (opcode == kWsBinary)
            return fail("the server sent a binary message");
        if (opcode != kWsContinuation && opcode != kWsText && opcode != kWsClose && opcode != kWsPing &&
            opcode != kWsPong)
            return fail("the server sent a frame with reserved opcode " + std::to_string(opcode));

        size_t header = 2;
        // A seven-bit length, where 126 and 127 announce a 16-bit or 64-bit length. Example: bytes
        // 0x81 0x7E 0x01 0x00 open a final text frame of 256 bytes after a 4-byte header.
        uint64_t length = p[1] & 0x7F;
        if (length == 126) {
            if (available < 4)
                return {};
            length = (uint64_t)p[2] << 8 | p[3];
            header = 4;
        } else if (length == 127) {
            if (available < 10)
                return {};
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = length << 8 | p[i];
            // The top bit of a 64-bit length must be zero.
            if (length >> 63)
                return fail("the server sent a frame with a reserved length");
            header = 10;
        }
        if (control && (!fin || length > kWsMaxControl))
            return fail("the server sent a fragmented or oversized control frame");
        if (!control) {
            if (opcode == kWsContinuation && !fragmented_)
                return fail("the server sent a continuation with no message to continue");
            if (opcode == kWsText && fragmented_)
                return fail("the server began a message inside another");
            // Written as a subtraction so huge 64-bit lengths cannot overflow; the check runs
            // before the payload arrives, so an oversized message fails early.
            if (length > kWsMaxMessage - message_.size())
                return fail("the server sent a message larger than 1 MiB");
        }
        // Waits for the whole payload; length is already bounded by kWsMaxControl or by the
        // message limit.
        if (available - header < length)
            return {};

        const char *payload = buffer_.data() + offset_ + header;
        offset_ += header + (size_t)length;
        WsInbound item;
        switch (opcode) {
        case kWsPing:
        case kWsPong:
            item.kind = opcode == kWsPing ? WsInbound::Ping : WsInbound::Pong;
            item.payload.assign(payload, (size_t)length);
            return item;
        case kWsClose:
            // A close payload is either empty or starts with a two-byte code.
            if (length == 1)
                return fail("the server sent a close frame of one byte");
            // Nothing after a close frame is parsed.
            done_ = true;
            item.kind = WsInbound::Close;
            if (length >= 2) {
                item.closeCode = (uint16_t)((uint8_t)payload[0] << 8 | (uint8_t)payload[1]);
                item.payload.assign(payload + 2, (size_t)length - 2);
            }
            return item;
        default:
            message_.append(payload, (size_t)length);
            // An unfinished message loops on to the next frame; pings between fragments are still
            // returned while message_ keeps the text so far.
            fragmented_ = !fin;
            if (!fin)
                continue;
            item.kind = WsInbound::Text;
            // The swap hands over the joined text, and clear readies message_ for the next
            // message.
            item.payload.swap(message_);
            message_.clear();
            return item;
        }
    }
}

std::string wsClientFrame(uint8_t opcode, const std::string &payload, const uint8_t mask[4])
{
    std::string frame;
    // 14 bytes cover the longest header: 2 bytes, 8 length bytes and 4 mask bytes.
    frame.reserve(payload.size() + 14);
    // Always a final frame with FIN set; the client never fragments its messages.
    frame += (char)(0x80 | (opcode & 0x0F));
    const uint64_t length = payload.size();
    if (length < 126) {
        // Every client frame sets the mask bit. Example: a 300-byte payload gets 0xFE, then 0x01
        // 0x2C.
        frame += (char)(0x80 | length);
    } else if (length <= 0xFFFF) {
        frame += (char)(0x80 | 126);
        frame += (char)(length >> 8);
        frame += (char)length;
    } else {
        frame += (char)(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += (char)(length >> shift);
    }
    frame.append(reinterpret_cast<const char *>(mask), 4);
    const size_t start = frame.size();
    frame += payload;
    // Eight bytes at a time: the mask repeats every four.
    char *out = &frame[start];
    uint8_t mask8[8];
    for (int i = 0; i < 8; ++i)
        mask8[i] = mask[i & 3];
    uint64_t word, maskWord;
    memcpy(&maskWord, mask8, 8);
    size_t i = 0;
    for (; i + 8 <= payload.size(); i += 8) {
        memcpy(&word, out + i, 8);
        word ^= maskWord;
        memcpy(out + i, &word, 8);
    }
    for (; i < payload.size(); ++i)
        out[i] = (char)(out[i] ^ mask[i & 3]);
    return frame;
}

std::string wsPrintable(std::string text)
{
    for (char &c : text)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

std::string wsCloseText(const WsInbound &close)
{
    std::string text = "closed by the server";
    // Code 0 means the close carried no code, so no detail is added. Example: code 1000 with the
    // reason "bye" gives "closed by the server (1000 bye)".
    if (close.closeCode != 0) {
        text += " (" + std::to_string(close.closeCode);
        if (!close.payload.empty())
            text += " " + wsPrintable(close.payload);
        text += ")";
    }
    return text;
}

}  // namespace neuro
}  // namespace cx

