/*
 * Builds and checks the client side of the WebSocket opening handshake. wsNewKey makes a random
 * base64 key and wsUpgradeRequest sends it in the GET request. wsCheckAnswer later parses the
 * server's answer head and compares its Sec-WebSocket-Accept with wsAcceptFor of that same key, so
 * one key string must reach both calls. wsRandom falls back to std::random_device when OpenSSL's
 * generator fails.
 */
#include "integrations/neuro_ws_handshake.h"

#include "integrations/neuro_ws_frames.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <strings.h>

#include <random>

namespace cx {
namespace neuro {

namespace {

std::string wsBase64(const unsigned char *bytes, size_t size)
{
    // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a NUL: 16 key bytes need
    // 25 and it returns 24, and the resize drops the NUL.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&text[0]), bytes, (int)size);
    text.resize(n > 0 ? (size_t)n : 0);
    return text;
}

std::string wsTrim(const std::string &text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // begin was found, so find_last_not_of finds a character too: "  a b " gives begin 2, last 4,
    // "a b".
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

}  // namespace

void wsRandom(uint8_t *out, size_t size)
{
    // RAND_bytes returns 1 only on success; any other result fills the buffer from random_device
    // instead.
    if (RAND_bytes(out, (int)size) == 1)
        return;
    std::random_device device;
    for (size_t i = 0; i < size; ++i)
        out[i] = (uint8_t)device();
}

std::string wsNewKey()
{
    uint8_t bytes[16];
    wsRandom(bytes, sizeof bytes);
    return wsBase64(bytes, sizeof bytes);
}

std::string wsAcceptFor(const std::string &key)
{
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A digest failure yields an empty text, which wsCheckAnswer treats as a mismatch rather than
    // comparing it with an empty or missing header.
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr) != 1)
        return {};
    return wsBase64(digest, size);
}

std::string wsUpgradeRequest(const WsUrl &url, const std::string &key)
{
    return "GET " + url.path + " HTTP/1.1\r\nHost: " + wsHostHeader(url) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

bool wsCheckAnswer(const std::string &head, const std::string &key, std::string &error)
{
    const size_t lineEnd = head.find("\r\n");
    const std::string status = head.substr(0, lineEnd);
    // Takes "HTTP/1.1 101 Switching Protocols" or a bare "HTTP/1.1 101"; "HTTP/1.1 1010" fails
    // both tests.
    if (status.compare(0, 13, "HTTP/1.1 101 ") != 0 && status != "HTTP/1.1 101") {
        error = "the server refused the WebSocket upgrade: " + wsPrintable(status.substr(0, 80));
        return false;
    }
    bool upgrade = false;
    std::string accept;
    size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        if (end == std::string::npos)
            end = head.size();
        const std::string line = head.substr(at, end - at);
        // A blank line or any line without a colon is skipped, and at may step past the end, which
        // ends the loop.
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        const std::string value = wsTrim(line.substr(colon + 1));
        // Header names match case-insensitively, and a later Upgrade or Accept header overrides an
        // earlier one.
        if (strcasecmp(name.c_str(), "Upgrade") == 0)
            upgrade = strcasecmp(value.c_str(), "websocket") == 0;
        else if (strcasecmp(name.c_str(), "Sec-WebSocket-Accept") == 0)
            accept = value;
    }
    if (!upgrade) {
        error = "the server's answer does not upgrade to websocket";
        return false;
    }
    const std::string expected = wsAcceptFor(key);
    if (expected.empty() || accept != expected) {
        error = "the server answered with a wrong Sec-WebSocket-Accept";
        return false;
    }
    return true;
}

}  // namespace neuro
}  // namespace cx
