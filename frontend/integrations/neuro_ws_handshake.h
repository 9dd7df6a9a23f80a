// The WebSocket opening handshake of the Neuro client: the upgrade request,
// the Sec-WebSocket-Accept value the server must answer with, and the check
// of the server's answer.
#pragma once

#include "integrations/neuro_ws_url.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cx {
namespace neuro {

// The longest answer head the client reads before giving up.
constexpr size_t kWsMaxAnswerHead = 16384;

// Unpredictable bytes for keys and frame masks.
void wsRandom(uint8_t *out, size_t size);
// A fresh Sec-WebSocket-Key: 16 random bytes in base64.
std::string wsNewKey();
// base64(SHA-1(key + the protocol's GUID)).
std::string wsAcceptFor(const std::string &key);
std::string wsUpgradeRequest(const WsUrl &url, const std::string &key);
// True when the answer head (up to and including its blank line) switches
// protocols to WebSocket with the accept value of `key`; otherwise false
// with `error` saying why.
bool wsCheckAnswer(const std::string &head, const std::string &key, std::string &error);

}  // namespace neuro
}  // namespace cx
