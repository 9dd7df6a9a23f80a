// retro_unserialize over streams a state file could hold, after a real
// content load. The stream is the machine's own state with the input's
// changes: the first byte picks the version field (0-19, so the version 1-17
// load paths and refused ones), the second the stream length and whether a
// field runs after an accepted load, then patches of the block area (three
// offset bytes, a length byte, the bytes). A refused stream must leave the
// machine exactly as it was.
#include "fuzz/fuzz_machine.h"
#include "libretro/libretro_state.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// Where the per-module blocks begin, after the memory images.
static const uint32_t kBlocksAt = 0x214011;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzutil::LoadedMachine();
    static std::vector<uint8_t> good = [] {
        std::vector<uint8_t> s(retro_serialize_size());
        if (!retro_serialize(s.data(), s.size()))
            abort();
        return s;
    }();
    static std::vector<uint8_t> stream, before, after;
    if (size < 2)
        return 0;
    if (!retro_unserialize(good.data(), good.size()))
        abort();

    stream = good;
    const uint8_t flags = data[1];
    size_t length = CX_STATE_SIZE;
    switch (flags & 3) {
    case 1: length = CX_STATE_SIZE_V8; break;
    case 2: length = CX_STATE_SIZE_V8 - 1 - (flags >> 2); break;
    case 3: length = CX_STATE_SIZE + 1 + (flags >> 2); break;
    }
    stream.resize(length, 0);
    stream[4] = (uint8_t)(data[0] % 20), stream[5] = stream[6] = stream[7] = 0;
    const uint32_t area = (uint32_t)(length > kBlocksAt ? length - kBlocksAt : 1);
    for (size_t pos = 2; pos + 4 <= size;) {
        const uint32_t at = kBlocksAt + (uint32_t)(data[pos] << 16 | data[pos + 1] << 8 | data[pos + 2]) % area;
        size_t n = data[pos + 3];
        pos += 4;
        if (n > size - pos)
            n = size - pos;
        if (n > length - at)
            n = length - at;
        memcpy(stream.data() + at, data + pos, n);
        pos += n;
    }

    before.resize(retro_serialize_size());
    retro_serialize(before.data(), before.size());
    if (retro_unserialize(stream.data(), stream.size())) {
        if (flags & 0x80)
            retro_run();
        return 0;
    }
    after.resize(before.size());
    retro_serialize(after.data(), after.size());
    if (memcmp(before.data(), after.data(), before.size()) != 0)
        abort();  // a refused stream changed the machine
    return 0;
}
