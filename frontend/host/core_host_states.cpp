// Whole state files and direct access to the core's memory regions.
#include "host/core_host.h"

#include "host/paths.h"

namespace cx {

// Asks the core for its state size, serializes into a zero-filled buffer of exactly that size,
// then writes it with writeFileAtomic. Every failure leaves a message in error and returns false.
bool CoreHost::saveStateToFile(const std::string &path, std::string &error)
{
    if (const char *why = refusal("saveStateToFile", true)) {
        error = why;
        return false;
    }
    // A size of zero is how the core reports that it has no state to save, so nothing is written.
    const size_t size = retro_serialize_size();
    if (size == 0) {
        error = "the core cannot save states";
        return false;
    }
    std::vector<uint8_t> bytes(size, 0);
    if (!retro_serialize(bytes.data(), size)) {
        error = "retro_serialize failed";
        return false;
    }
    std::string why;
    if (!writeFileAtomic(path, bytes.data(), size, &why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

bool CoreHost::loadStateFromFile(const std::string &path, std::string &error)
{
    if (const char *why = refusal("loadStateFromFile", true)) {
        error = why;
        return false;
    }
    std::vector<uint8_t> bytes;
    // An empty file counts as unreadable, so the core is never handed a zero-length stream.
    if (!readFile(path, bytes) || bytes.empty()) {
        error = "cannot read " + path;
        return false;
    }
    // The core checks its own stream, size included.
    if (!retro_unserialize(bytes.data(), bytes.size())) {
        error = "the core rejected the state";
        return false;
    }
    return true;
}

bool CoreHost::memoryRegion(unsigned id, void *&data, size_t &size)
{
    // Both outputs are cleared first, so every false return leaves data null and size zero. Size
    // is asked for only once the core gives a region, and true needs both.
    data = nullptr;
    size = 0;
    if (noteOffOwner("memoryRegion") || !contentLoaded)
        return false;
    data = retro_get_memory_data(id);
    if (data)
        size = retro_get_memory_size(id);
    return data && size;
}

}  // namespace cx
