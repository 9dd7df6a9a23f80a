/*
 * Keeps the debugger windows' views of the core. A window registers a ViewRequest under an id with
 * set. fill, given a serial, reads the core through the debug table for each slot whose buffer is
 * missing, carries another serial or belongs to an older epoch, and publishes a fresh shared
 * buffer for each. read copies or shares the last published buffer and refuses one from an earlier
 * epoch. The mutex guards the slots and the disassembler but is released while the core is read; a
 * request changed in that time shows in its requestSerial, and its new buffer is dropped.
 */
#include "debug/debug_views.h"

#include "debug/debug_table.h"

#include <algorithm>
#include <cstdio>

namespace cx {

namespace {

constexpr uint32_t kBlitRing = DebugViews::kBlitRing;

ViewRequest clampedRequest(ViewRequest request)
{
    // Caps length and rows, so no window can make fill read without bound; the other fields are
    // kept as asked.
    request.length = std::min(request.length, DebugViews::kMaxLength);
    request.rows = std::min(request.rows, DebugViews::kMaxRows);
    return request;
}

void copyRequest(const ViewRequest &request, ViewBuffer &buffer)
{
    buffer.kind = request.kind;
    buffer.address = request.address;
    buffer.length = request.length;
    buffer.target = request.target;
    buffer.rows = request.rows;
    buffer.since = request.since;
}

void fillBytes(const cx_debug_iface *table, uint32_t address, uint32_t length, ViewBuffer &buffer)
{
    const auto peek = debugTableSlot(table, &cx_debug_iface::peek);
    // A missing peek slot or a zero length reads nothing and leaves ok false.
    if (!peek || length == 0)
        return;
    buffer.bytes.resize(length);
    // Success requires peek to return the full count; a short read empties the bytes, so a reader
    // never sees a partial block.
    buffer.ok = peek(address, buffer.bytes.data(), length) == (int)length;
    if (!buffer.ok)
        buffer.bytes.clear();
}

// GPU and DSP lines straight from the table, for views without the CPU
// view's disassembler.
void fillRiscLines(const cx_debug_iface *table, ViewBuffer &buffer)
{
    const auto disasm = debugTableSlot(table, &cx_debug_iface::disasm_risc);
    // Handles targets 1 and 2 only; any other target leaves the buffer not ok.
    if ((buffer.target != 1 && buffer.target != 2) || !disasm)
        return;
    const auto peek = debugTableSlot(table, &cx_debug_iface::peek);
    uint32_t pc = buffer.address;
    for (uint32_t row = 0; row < buffer.rows; ++row) {
        DisasmLine line;
        line.addr = pc;
        char text[kDebugDisasmText] = {};
        // Preset to 2 in case the table does not write the length.
        uint32_t length = 2;
        const int decoded = disasm((int)buffer.target, pc, text, kDebugDisasmText, &length);
        // Terminated by hand in case disasm filled the whole buffer.
        text[kDebugDisasmText - 1] = '\0';
        if (decoded) {
            // A reported length outside 2..6 is taken as 2, which also keeps the peek within
            // bytes[6].
            line.len = length >= 2 && length <= 6 ? length : 2;
            line.text = text;
            uint8_t bytes[6];
            if (peek && peek(pc, bytes, line.len) == (int)line.len)
                line.bytes = codeBytes(bytes, line.len);
            pc += line.len;
        } else {
            // An undecoded word still makes a row with only its address, and the walk moves on one
            // 16-bit word.
            pc += 2;
        }
        buffer.lines.push_back(std::move(line));
    }
    buffer.ok = true;
}

void fillObjects(const cx_debug_iface *table, ViewBuffer &buffer)
{
    const auto get = debugTableSlot(table, &cx_debug_iface::op_get);
    if (!get)
        return;
    std::vector<cx_debug_op_obj> records(kDebugOpRecords);
    uint32_t line = 0;
    // The table writes at most kDebugOpRecords records. opCount keeps the count as returned, even
    // when it exceeds the buffer, while ops holds only the records that fit.
    const int count = get(records.data(), kDebugOpRecords, &line);
    buffer.opCount = count;
    buffer.opLine = line;
    if (count > 0)
        buffer.ops.assign(records.begin(), records.begin() + std::min(count, kDebugOpRecords));
    buffer.ok = true;
}

void fillBlits(const cx_debug_iface *table, ViewBuffer &buffer)
{
    const auto head = debugTableSlot(table, &cx_debug_iface::blit_head);
    const auto get = debugTableSlot(table, &cx_debug_iface::blit_get);
    if (!head || !get)
        return;
    // head is one past the newest sequence number, and since is the first sequence the reader has
    // not yet seen.
    const uint32_t last = head();
    buffer.ok = true;
    buffer.blitHead = last;
    buffer.missed = 0;
    // A since beyond the head gives an empty but ok buffer with missed 0.
    if (last < buffer.since)
        return;
    // Only the last kBlitRing sequences can still be fetched. Example: were kBlitRing 256, last
    // 1000 and since 600 would give oldest 744, start 744, missed 144, and fetch 744 to 999.
    const uint32_t oldest = last >= kBlitRing ? last - kBlitRing : 0;
    const uint32_t start = std::max(buffer.since, oldest);
    buffer.missed = start - buffer.since;
    buffer.blits.reserve(last - start);
    for (uint32_t seq = start; seq < last; ++seq) {
        cx_debug_blit record = {};
        // A record the table cannot return also counts as missed, so missed plus blits always
        // covers since up to head.
        if (get(seq, &record))
            buffer.blits.push_back(record);
        else
            ++buffer.missed;
    }
}

}  // namespace

uint32_t DebugViews::set(uint32_t id, const ViewRequest &request)
{
    // Clamped before the comparison, so requests that differ only above the caps compare equal and
    // keep their buffer.
    const ViewRequest wanted = clampedRequest(request);
    std::lock_guard<std::mutex> lock(mutex_);
    // Id 0 asks for a new id. A caller-chosen id at or above nextId_ moves nextId_ past it, so
    // later new ids never collide with it.
    if (id == 0)
        id = nextId_++;
    auto found = slots_.find(id);
    if (found == slots_.end()) {
        Slot &slot = slots_[id];
        slot.request = wanted;
        if (id >= nextId_)
            nextId_ = id + 1;
        // A new slot has no buffer: read fails until the next fill picks it up.
        return id;
    }
    Slot &slot = found->second;
    // An unchanged request keeps its buffer, so sending the same request every frame costs
    // nothing.
    if (equal(slot.request, wanted))
        return id;
    slot.request = wanted;
    // Bumping requestSerial makes a fill that is already reading the core for the old request
    // discard its result.
    ++slot.requestSerial;
    slot.buffer.reset();
    return id;
}

void DebugViews::clear(uint32_t id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.erase(id);
}

bool DebugViews::readable(const Slot &slot) const
{
    // Readable only once fill has stored a buffer with a non-zero serial in the current epoch.
    return slot.buffer && slot.buffer->serial != 0 && slot.buffer->epoch == epoch_.load();
}

bool DebugViews::read(uint32_t id, ViewBuffer &out) const
{
    std::shared_ptr<const ViewBuffer> shared;
    if (!read(id, shared))
        return false;
    // Copies the whole buffer; the shared overload below avoids that copy, which matters for main
    // RAM.
    out = *shared;
    return true;
}

bool DebugViews::read(uint32_t id, std::shared_ptr<const ViewBuffer> &out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = slots_.find(id);
    if (found == slots_.end() || !readable(found->second))
        return false;
    out = found->second.buffer;
    return true;
}

bool DebugViews::pending(uint64_t serial) const
{
    // True while any slot lacks a buffer for this serial and the current epoch, the same test fill
    // uses to pick its work.
    const uint64_t current = epoch_.load();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &entry : slots_) {
        const std::shared_ptr<const ViewBuffer> &buffer = entry.second.buffer;
        if (!buffer || buffer->serial != serial || buffer->epoch != current)
            return true;
    }
    return false;
}

uint64_t DebugViews::serialOf(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = slots_.find(id);
    // Returns 0 both for an unknown id and for a slot not yet filled.
    return found != slots_.end() && found->second.buffer ? found->second.buffer->serial : 0;
}

size_t DebugViews::count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
}

void DebugViews::setDisasm(DisasmFunction fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    disasm_ = std::move(fn);
}

bool DebugViews::equal(const ViewRequest &a, const ViewRequest &b)
{
    return a.kind == b.kind && a.address == b.address && a.length == b.length && a.target == b.target &&
           a.rows == b.rows && a.since == b.since;
}

int DebugViews::fill(const cx_debug_iface *table, uint64_t serial)
{
    // A null table writes nothing, so every slot stays stale.
    if (!table)
        return 0;
    struct Work {
        uint32_t id;
        ViewRequest request;
        uint64_t requestSerial;
        std::shared_ptr<ViewBuffer> buffer;
    };
    std::vector<Work> work;
    DisasmFunction disasm;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t current = epoch_.load();
        // Collects the stale slots under the lock, copying their requests, so the core can be read
        // without holding it.
        for (const auto &entry : slots_) {
            const Slot &slot = entry.second;
            if (slot.buffer && slot.buffer->serial == serial && slot.buffer->epoch == current)
                continue;
            work.push_back({entry.first, slot.request, slot.requestSerial, nullptr});
        }
        if (work.empty())
            return 0;
        // Copied so that setDisasm may replace the disassembler while the core is being read.
        disasm = disasm_;
    }

    const auto frame = debugTableSlot(table, &cx_debug_iface::frame);
    for (Work &item : work) {
        item.buffer = std::make_shared<ViewBuffer>();
        ViewBuffer &buffer = *item.buffer;
        copyRequest(item.request, buffer);
        buffer.serial = serial;
        // The epoch is read for each buffer. If it moves during the fill, the buffer is stored but
        // read refuses it, and the next fill redoes it.
        buffer.epoch = epoch_.load();
        // Frame 0 when the table has no frame slot.
        buffer.frame = frame ? frame() : 0;
        fillOne(table, disasm, buffer);
    }

    int written = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Work &item : work) {
        auto found = slots_.find(item.id);
        // A request changed while the core was read keeps its slot stale.
        if (found == slots_.end() || found->second.requestSerial != item.requestSerial)
            continue;
        found->second.buffer = std::move(item.buffer);
        ++written;
    }
    // Counts only slots actually updated; slots cleared or changed meanwhile are left out.
    return written;
}

void DebugViews::fillOne(const cx_debug_iface *table, const DisasmFunction &disasm, ViewBuffer &buffer)
{
    switch (buffer.kind) {
    case ViewRequest::Memory:
        fillBytes(table, buffer.address, buffer.length, buffer);
        break;
    case ViewRequest::MainRam:
        // Always reads kMainRamSize bytes from address 0, whatever address and length the request
        // holds.
        fillBytes(table, 0, kMainRamSize, buffer);
        break;
    case ViewRequest::Registers:
        // Success only when get_regs returns 1; a missing slot leaves ok false.
        if (const auto get = debugTableSlot(table, &cx_debug_iface::get_regs))
            buffer.ok = get((int)buffer.target, &buffer.regs) == 1;
        break;
    case ViewRequest::Disassembly:
        // A set disassembler serves every target; without one, only GPU and DSP lines come
        // straight from the table.
        if (disasm) {
            buffer.lines = disasm(table, buffer.target, buffer.address, buffer.rows);
            buffer.ok = true;
        } else {
            fillRiscLines(table, buffer);
        }
        break;
    case ViewRequest::Objects:
        fillObjects(table, buffer);
        break;
    case ViewRequest::BlitLog:
        fillBlits(table, buffer);
        break;
    default:
        break;
    }
}

std::string codeBytes(const uint8_t *bytes, uint32_t count)
{
    std::string text;
    char digits[3];
    for (uint32_t i = 0; i < count; ++i) {
        // A space after each pair of bytes, one 16-bit word, so 12 34 56 78 gives "1234 5678".
        if (i > 0 && i % 2 == 0)
            text += ' ';
        snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

}  // namespace cx
