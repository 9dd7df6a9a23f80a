/*
 * Carries a memory-tool write into the machine. It checks the session's disabled reason, then the
 * write policy, then pokes once per planned piece. writeCell encodes a cell value big-endian and
 * goes through writeBytes.
 */
#include "debug/memory_view_write.h"

#include "debug/debug_session.h"
#include "debug/memory_view_policy.h"
#include "debug/memory_view_text.h"

namespace cx::memview {

int32_t writeBytes(DebugSession &session, uint32_t address, const uint8_t *bytes, uint32_t length,
                   std::string *message)
{
    if (message)
        message->clear();
    // A non-empty disabled reason refuses the write with -4 before the policy is asked.
    const std::string reason = session.disabledReason();
    if (!reason.empty()) {
        if (message)
            *message = reason;
        return -4;
    }
    // A null buffer becomes a zero-length write, which decideWrite refuses with -1.
    if (!bytes)
        length = 0;
    const WriteDecision decision = decideWrite(session.regions(), address, length, session.allowRegisterWrites);
    if (!decision.allowed) {
        if (message)
            *message = decision.message;
        return decision.code;
    }
    for (const WriteOp &piece : planWrite(address, bytes, length)) {
        const int32_t result = session.poke(piece.address, piece.bytes.data(), (uint32_t)piece.bytes.size());
        if (result < 0) {
            if (message)
                *message = DebugSession::errorText(result);
            return result;
        }
    }
    // Returns the requested length, not the count of poked bytes, which palette mirroring can
    // double.
    return (int32_t)length;
}

int32_t writeCell(DebugSession &session, uint32_t address, int width, uint32_t value, std::string *message)
{
    if (width != 1 && width != 2 && width != 4)
        return -1;
    uint8_t bytes[4];
    // Example: width 2 with value $12345678 writes 56 78.
    encodeBE(bytes, (size_t)width, value);
    return writeBytes(session, address, bytes, (uint32_t)width, message);
}

}  // namespace cx::memview
