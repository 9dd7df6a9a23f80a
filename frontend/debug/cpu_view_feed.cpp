// The CPU window's view feed: one register slot and one listing slot of the
// session's view table, posted only when they change and read back once
// per new fill.
#include "debug/cpu_view.h"

namespace cx::cpuview {

namespace {

bool sameListing(const ViewRequest &a, const ViewRequest &b)
{
    // Kind is not compared; callers check it separately.
    return a.target == b.target && a.address == b.address && a.rows == b.rows;
}

}  // namespace

// Called with the wanted target, address and row count, it posts nothing when they match the last
// call, so it can run every frame. The slot id returned by set is kept, 0 meaning none yet.
void CpuFeed::want(DebugSession &session, int32_t target, uint32_t addr, uint32_t rows)
{
    ViewRequest regsWanted;
    regsWanted.kind = ViewRequest::Registers;
    regsWanted.target = (uint32_t)target;
    ViewRequest linesWanted;
    linesWanted.kind = ViewRequest::Disassembly;
    linesWanted.address = addr;
    linesWanted.target = (uint32_t)target;
    linesWanted.rows = rows;

    const bool linesChanged = linesSlot == 0 || !sameListing(linesReq, linesWanted);
    // The first call or a new target reposts the register slot; a changed listing request reposts
    // the listing slot, on either branch.
    if (!posted || regsSlot == 0 || regsReq.target != regsWanted.target) {
        regsSlot = session.views.set(regsSlot, regsWanted);
        if (!posted || linesChanged)
            linesSlot = session.views.set(linesSlot, linesWanted);
    } else if (linesChanged) {
        linesSlot = session.views.set(linesSlot, linesWanted);
    }
    regsReq = regsWanted;
    linesReq = linesWanted;
    posted = true;
}

// Returns true when anything the window shows changed: a new epoch that dropped held data, or a
// buffer whose serial, target, address or rows differ from those last taken.
bool CpuFeed::update(DebugSession &session)
{
    bool changed = false;
    const uint64_t now = session.views.epoch();
    // A new epoch invalidates everything held, so the slots' buffers are taken again as new.
    if (now != epoch) {
        changed = haveRegs || haveLines;
        forget();
        epoch = now;
    }
    std::shared_ptr<const ViewBuffer> buffer;
    if (regsSlot != 0 && session.views.read(regsSlot, buffer) && buffer->kind == ViewRequest::Registers &&
        (!haveRegs || buffer->serial != regsSerial || (int32_t)buffer->target != regsTarget)) {
        regsTarget = (int32_t)buffer->target;
        regsSerial = buffer->serial;
        haveRegs = true;
        regsValid = buffer->ok;
        // A failed register fill leaves the old values in regs; only regsValid turns false.
        if (buffer->ok)
            regs = buffer->regs;
        changed = true;
    }
    buffer.reset();
    if (linesSlot != 0 && session.views.read(linesSlot, buffer) && buffer->kind == ViewRequest::Disassembly &&
        (!haveLines || buffer->serial != linesSerial || (int32_t)buffer->target != linesTarget ||
         buffer->address != linesAddr || buffer->rows != linesRows)) {
        linesTarget = (int32_t)buffer->target;
        linesAddr = buffer->address;
        linesRows = buffer->rows;
        linesSerial = buffer->serial;
        haveLines = true;
        // A failed listing becomes empty, and linesRev counts each listing taken so readers can
        // tell a new one from the last.
        lines = buffer->ok ? buffer->lines : std::vector<DisasmLine>{};
        ++linesRev;
        changed = true;
    }
    return changed;
}

void CpuFeed::forget()
{
    haveRegs = regsValid = haveLines = false;
    regsTarget = linesTarget = -1;
    regsSerial = linesSerial = 0;
    linesAddr = linesRows = 0;
    lines.clear();
    regs = {};
}

void CpuFeed::release(DebugSession &session)
{
    // Both slots are cleared and posted is reset, so the next want posts afresh.
    if (regsSlot != 0)
        session.views.clear(regsSlot);
    if (linesSlot != 0)
        session.views.clear(linesSlot);
    regsSlot = linesSlot = 0;
    posted = false;
    forget();
}

}  // namespace cx::cpuview
