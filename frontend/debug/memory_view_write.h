// Writes from the memory tools into the emulated machine: checked as a
// whole by the write policy, then poked piece by piece through the session.
#pragma once

#include <cstdint>
#include <string>

namespace cx {
class DebugSession;
}

namespace cx::memview {

// `length` on success, else -1 to -4 with the reason in `message` (cleared
// first). A refused write pokes nothing; a poke the core refuses ends the
// write, the pieces before it stay written.
int32_t writeBytes(DebugSession &session, uint32_t address, const uint8_t *bytes, uint32_t length,
                   std::string *message = nullptr);
// The value's low `width` bytes (1, 2 or 4) written big-endian; -1 with the
// message untouched for any other width.
int32_t writeCell(DebugSession &session, uint32_t address, int width, uint32_t value,
                  std::string *message = nullptr);

}  // namespace cx::memview
