// Numbered view slots through which the interface reads the machine without
// stopping it: a window stores a request, the thread that runs the core
// fills every stale slot after each frame and while halted, and the window
// reads the newest complete buffer. A buffer is stale when it was filled for
// another view serial or another epoch (the epoch moves when the core's
// table changes, so nothing read from an old core is ever shown).
#pragma once

#include "debug/cxdebug.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cx {

struct ViewRequest {
    enum Kind : uint8_t { Memory = 0, MainRam = 1, Registers = 2, Disassembly = 3, Objects = 4, BlitLog = 5 };
    uint8_t kind = 0;
    uint32_t address = 0; // kind 0: first byte; kind 3: first instruction
    uint32_t length = 0;  // kind 0: byte count, at most 65536
    uint32_t target = 0;  // kinds 2 and 3: 0 68000, 1 GPU, 2 DSP
    uint32_t rows = 0;    // kind 3: line count, at most 512
    uint32_t since = 0;   // kind 5: the first launch wanted
};

struct DisasmLine {
    uint32_t addr = 0;
    uint32_t len = 0; // 0: the line could not be decoded
    std::string text;
    std::string bytes; // hex, "1234 5678"
};

struct ViewBuffer {
    // The request it was filled for.
    uint8_t kind = 0;
    uint32_t address = 0;
    uint32_t length = 0;
    uint32_t target = 0;
    uint32_t rows = 0;
    uint32_t since = 0;
    uint64_t serial = 0; // 0: never filled
    uint64_t epoch = 0;
    uint32_t frame = 0; // the core's frame number at the fill
    bool ok = false;
    std::vector<uint8_t> bytes; // kinds 0 and 1, in bus order
    cx_debug_regs regs = {};
    std::vector<DisasmLine> lines;
    std::vector<cx_debug_op_obj> ops;
    int32_t opCount = -1;
    uint32_t opLine = 0;
    std::vector<cx_debug_blit> blits;
    uint32_t blitHead = 0;
    uint32_t missed = 0; // wanted launches no longer (or not) in the core's ring
};

// Code bytes read as 16-bit words: 4E 75 00 00 give "4E75 0000".
std::string codeBytes(const uint8_t *bytes, uint32_t count);

using DisasmFunction =
    std::function<std::vector<DisasmLine>(const cx_debug_iface *table, uint32_t target, uint32_t address, uint32_t rows)>;

class DebugViews
{
public:
    static constexpr uint32_t kMaxLength = 65536;
    static constexpr uint32_t kMaxRows = 512;
    static constexpr uint32_t kMainRamSize = 0x200000;
    // Launches the core's blitter log keeps: a reader that falls further
    // behind misses the older ones.
    static constexpr uint32_t kBlitRing = 256;

    // Stores the request (id 0: in a new slot) and returns the slot's id. A
    // changed request drops the slot's buffer; an equal one keeps it.
    uint32_t set(uint32_t id, const ViewRequest &request);
    void clear(uint32_t id);
    // A copy of the slot's buffer, false when there is none for the current
    // epoch. The reader checks ok, kind and target in the copy.
    bool read(uint32_t id, ViewBuffer &out) const;
    // The same buffer shared, without copying it: filled buffers are never
    // written again.
    bool read(uint32_t id, std::shared_ptr<const ViewBuffer> &out) const;
    // Whether a slot waits to be filled for this serial.
    bool pending(uint64_t serial) const;
    uint64_t serialOf(uint32_t id) const;
    size_t count() const;
    void setDisasm(DisasmFunction fn);
    uint64_t epoch() const { return epoch_.load(); }
    void bumpEpoch() { epoch_.fetch_add(1); }
    static bool equal(const ViewRequest &a, const ViewRequest &b);

    // Fills every stale slot from the table for the serial; the number of
    // slots written. Runs on the thread that runs the core, and never calls
    // the core with the mutex held.
    int fill(const cx_debug_iface *table, uint64_t serial);
    static void fillOne(const cx_debug_iface *table, const DisasmFunction &disasm, ViewBuffer &buffer);

private:
    struct Slot {
        ViewRequest request;
        uint64_t requestSerial = 1;
        std::shared_ptr<const ViewBuffer> buffer; // null: never filled
    };

    bool readable(const Slot &slot) const;

    mutable std::mutex mutex_;
    std::map<uint32_t, Slot> slots_;
    uint32_t nextId_ = 1;
    DisasmFunction disasm_;
    std::atomic<uint64_t> epoch_{1};
};

}  // namespace cx
