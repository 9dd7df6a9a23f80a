// The WebSocket frame reader over arbitrary server bytes. The first byte
// picks a chunk size; the rest is fed once whole and once in chunks, and both
// reads must give the same items. No text may exceed 1 MiB, no ping or pong
// 125 bytes, and nothing may follow a fault or a close.
#include "integrations/neuro_ws_frames.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

struct FuzzItem {
    int kind;
    std::string payload;
    uint16_t code;
    bool operator==(const FuzzItem &) const = default;
};

std::vector<FuzzItem> fuzzRead(const char *bytes, size_t size, size_t chunk)
{
    cx::neuro::WsReader reader;
    std::vector<FuzzItem> items;
    for (size_t at = 0; at < size; at += chunk) {
        reader.feed(bytes + at, size - at < chunk ? size - at : chunk);
        for (cx::neuro::WsInbound item = reader.next(); item.kind != cx::neuro::WsInbound::None;
             item = reader.next())
            items.push_back({item.kind, item.payload, item.closeCode});
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const std::vector<FuzzItem> whole = fuzzRead(bytes, size - 1, size);
    if (fuzzRead(bytes, size - 1, chunk) != whole)
        abort();
    for (size_t i = 0; i < whole.size(); ++i) {
        const FuzzItem &item = whole[i];
        if (item.kind == cx::neuro::WsInbound::Text && item.payload.size() > cx::neuro::kWsMaxMessage)
            abort();
        if ((item.kind == cx::neuro::WsInbound::Ping || item.kind == cx::neuro::WsInbound::Pong) &&
            item.payload.size() > cx::neuro::kWsMaxControl)
            abort();
        if ((item.kind == cx::neuro::WsInbound::Error || item.kind == cx::neuro::WsInbound::Close) &&
            i + 1 != whole.size())
            abort();
    }
    return 0;
}
