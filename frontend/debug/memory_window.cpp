/*
 * Holds the Memory window's state and the actions the frame code calls on it, all working on one
 * global MemoryWindowState. Grid bytes arrive through a view slot: memFeedGrid asks memGridRequest
 * whether the visible rows need a new request, reads the slot each frame, and hands fresh buffers
 * to memTakeGrid, which keeps the cache and feeds change highlighting. Selection moves go through
 * memSelect or memPlaceSelection, which align to the cell and request a scroll. Edits go through
 * the write policy, searches through SearchJob, and cheats through CheatManager. memResetCheck
 * drops all of this when the view epoch changes.
 */
#include "debug/memory_window.h"

#include "cheats/cheats.h"
#include "debug/bitmap_ui.h"
#include "debug/debug_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cx {

namespace {

// This is the only window state; memoryWindow, memoryWindowOpen and memory_test::byteAt all reach
// it.
MemoryWindowState g_mem;
bool g_clutOpen = false;

// fmt may use one or both arguments; b is passed as 0 when the caller gives none.
std::string memFormat(const char *fmt, unsigned a, unsigned b = 0)
{
    char text[160];
    snprintf(text, sizeof text, fmt, a, b);
    return text;
}

uint64_t memRegionEnd(const cx_debug_region &region)
{
    return (uint64_t)region.base + region.size;
}

uint32_t memRowBytes(const MemoryWindowState &w)
{
    // Uses 16 bytes a row until the grid has stored a positive width.
    return w.bytesPerRow > 0 ? (uint32_t)w.bytesPerRow : 16u;
}

// Aligned down to the cell width, at least the region's base; the scroll
// request puts the row in view.
void memPlaceSelection(MemoryWindowState &w, const cx_debug_region &region, uint32_t address)
{
    // Example: cell width 4 and address $1003 give $1000. A region based at $1002 then lifts the
    // address back to $1002, which is why the base check comes after the alignment.
    address -= address % (uint32_t)w.cellWidth;
    if (address < region.base)
        address = region.base;
    w.selected = address;
    w.hasSelection = true;
    // Any open editor belongs to the old cell, so it is closed.
    memEndEditing(w);
    // The selection's row within the region: $1040 in a region at $1000 with 16-byte rows is row
    // 4.
    w.scrollRequest = (double)((address - region.base) / memRowBytes(w));
}

}  // namespace

MemoryWindowState &memoryWindow()
{
    return g_mem;
}

bool &memoryWindowOpen()
{
    // Returns references, so the caller can set the open flags directly.
    return g_mem.open;
}

bool &clutWindowOpen()
{
    return g_clutOpen;
}

void memSetStatus(MemoryWindowState &w, const std::string &text, bool error)
{
    w.status = text;
    w.statusError = error;
}

void memEndEditing(MemoryWindowState &w)
{
    w.editing = false;
    w.focusRequest = false;
}

void memEndSearch(MemoryWindowState &w)
{
    w.search.reset();
}

void memDropData(MemoryWindowState &w)
{
    // With dataPresent false, memTakeGrid takes the next matching buffer whatever its serial.
    w.dataPresent = false;
    w.dataSerial = 0;
    w.data.clear();
}

void memClearSlots(MemoryWindowState &w, DebugSession &session)
{
    if (w.gridSlot)
        session.views.clear(w.gridSlot);
    if (w.footerSlot)
        session.views.clear(w.footerSlot);
    // Slot id 0 stands for no slot. requestedLength 0 and footerAddress -1 leave no earlier
    // request on record.
    w.gridSlot = w.footerSlot = 0;
    w.requestedLength = 0;
    w.footerAddress = -1;
}

void memReleaseViews(MemoryWindowState &w, DebugSession &session)
{
    releaseBitmap();
    memClearSlots(w, session);
    // Unlike memDropData, this keeps the cached bytes in the vector; only the flags mark them
    // gone.
    w.dataPresent = false;
    w.dataSerial = 0;
}

void memResetCheck(MemoryWindowState &w, DebugSession &session)
{
    const uint64_t epoch = session.views.epoch();
    // Nothing happens while the epoch is unchanged. Otherwise everything tied to the old region
    // list is dropped and region 0 is chosen.
    if (epoch == w.viewEpoch)
        return;
    w.viewEpoch = epoch;
    releaseBitmap();
    w.region = 0;
    w.hasSelection = false;
    memEndEditing(w);
    memEndSearch(w);
    w.history.clear();
    memDropData(w);
    w.changes.reset();
    w.scrollRequest = 0.0;
    w.lastFindPresent = false;
    // Bitmap mode stays on and reopens at the first region's base.
    if (w.bitmapMode) {
        const std::vector<cx_debug_region> &regions = session.regions();
        if (!regions.empty())
            showBitmapAt(session, regions[0].base);
    }
}

bool memSelect(MemoryWindowState &w, const std::vector<cx_debug_region> &regions, uint32_t address, int r,
               bool history)
{
    // An r below 0 asks for a lookup; a given r is used as is and only range-checked.
    if (r < 0)
        r = memview::regionIndexAt(regions, address);
    // An unmapped address or an out-of-range index leaves the state untouched and returns false.
    if (r < 0 || r >= (int)regions.size())
        return false;
    // History records the old selection only when the move goes somewhere else; past kHistoryMax
    // entries, the oldest is dropped.
    if (history && w.hasSelection && address != w.selected) {
        w.history.push_back(w.selected);
        if (w.history.size() > MemoryWindowState::kHistoryMax)
            w.history.erase(w.history.begin());
    }
    w.region = r;
    memPlaceSelection(w, regions[(size_t)r], address);
    return true;
}

void memBack(MemoryWindowState &w, const std::vector<cx_debug_region> &regions)
{
    if (w.history.empty())
        return;
    const uint32_t address = w.history.back();
    w.history.pop_back();
    const int r = memview::regionIndexAt(regions, address);
    // The popped address is discarded even when no region holds it any more. Nothing is pushed, so
    // going back does not record itself.
    if (r < 0)
        return;
    w.region = r;
    memPlaceSelection(w, regions[(size_t)r], address);
}

void memGoto(MemoryWindowState &w, const std::vector<cx_debug_region> &regions)
{
    uint32_t address = 0;
    int r = -1;
    std::string message;
    if (!memview::resolveGoto(regions, w.gotoText, address, r, message)) {
        memSetStatus(w, message, true);
        return;
    }
    // Go-to moves are recorded in history; the status is cleared on success.
    memSelect(w, regions, address, r, true);
    memSetStatus(w, "", false);
}

void memFollowPointer(MemoryWindowState &w, DebugSession &session)
{
    if (!w.hasSelection)
        return;
    uint32_t value = 0;
    // Reads through the session rather than the grid cache.
    if (!session.readU(w.selected, 4, value))
        return;
    // Keeps only 24 address bits: $12F00400 follows to $F00400.
    const uint32_t pointer = value & 0xFFFFFFu;
    const std::vector<cx_debug_region> &regions = session.regions();
    if (memSelect(w, regions, pointer, -1, true))
        memSetStatus(w, memFormat("Followed pointer to $%06X", pointer), false);
    else
        memSetStatus(w, memFormat("$%08X (low 24 bits $%06X) is not mapped to anything", value, pointer), true);
}

void memChooseRegion(MemoryWindowState &w, const std::vector<cx_debug_region> &regions, int index)
{
    if (index < 0 || index >= (int)regions.size())
        return;
    // Jumps to the region's base without recording history; scrollRequest 0 shows its first row.
    memSelect(w, regions, regions[(size_t)index].base, index, false);
    w.scrollRequest = 0.0;
    // A running search belongs to the previous region, so it is ended.
    memEndSearch(w);
}

void memChooseWidth(MemoryWindowState &w, int width)
{
    if (width != 1 && width != 2 && width != 4)
        return;
    w.cellWidth = width;
    // Realigns down: $1003 at width 2 becomes $1002. The region base is not checked here.
    w.selected -= w.selected % (uint32_t)width;
    memEndEditing(w);
}

void memEnterBitmap(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions)
{
    w.bitmapMode = true;
    releaseBitmap();
    memClearSlots(w, session);
    memDropData(w);
    memEndEditing(w);
    memEndSearch(w);
    if (w.hasSelection)
        showBitmapAt(session, w.selected);
    else if (w.region >= 0 && w.region < (int)regions.size())
        showBitmapAt(session, regions[(size_t)w.region].base);
}

uint32_t memKeyMove(MemoryWindowState &w, const cx_debug_region &region, int cells, int rows)
{
    const int64_t width = w.cellWidth;
    const int64_t perRow = memRowBytes(w);
    // 64-bit arithmetic lets a move before the base go negative instead of wrapping before the
    // clamp.
    int64_t target = (int64_t)w.selected + cells * width + rows * perRow;
    const int64_t low = region.base;
    // high is the start of the last whole cell, or the base if the region is smaller than a cell.
    // Example: with base $1000, size $10 and width 4, moving right from $100C stays at $100C.
    const int64_t high = std::max(low, (int64_t)memRegionEnd(region) - width);
    target = std::clamp(target, low, high);
    // Alignment is to absolute addresses, so it can fall below an unaligned base; the next check
    // lifts it back.
    target -= target % width;
    if (target < low)
        target = low;
    w.selected = (uint32_t)target;
    w.hasSelection = true;
    const int64_t row = (target - low) / perRow;
    // Scrolls only when the new row leaves the rows last reported as visible.
    if (row < w.firstVisibleRow || row >= (int64_t)w.firstVisibleRow + w.visibleRows)
        w.scrollRequest = (double)row;
    return w.selected;
}

bool memStartSearch(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions)
{
    if (w.region < 0 || w.region >= (int)regions.size())
        return false;
    std::vector<uint8_t> needle;
    // findMode 1 is a text search; any other value searches hex bytes.
    if (w.findMode == 1) {
        needle = memview::textNeedle(w.findText);
        if (needle.empty()) {
            memSetStatus(w, "Type some text to search for", true);
            return false;
        }
    } else if (!memview::parseHexBytes(w.findText, needle)) {
        memSetStatus(w, "Hex search: type whole bytes, e.g. DE AD BE EF", true);
        return false;
    }
    const cx_debug_region &region = regions[(size_t)w.region];
    const bool inRegion = w.hasSelection && w.selected >= region.base && w.selected < memRegionEnd(region);
    // Without a selection the whole region is searched from its base.
    uint32_t start = (uint32_t)(memRegionEnd(region) - 1);
    if (inRegion)
        start = w.lastFindPresent && w.selected == w.lastFindSelection ? w.lastFindAddress : w.selected;
    w.search = std::make_unique<memview::SearchJob>(session, region, start, std::move(needle),
                                                    w.findMode == 1 && w.ignoreCase);
    memSetStatus(w, "Searching...", false);
    return true;
}

void memSearchStep(MemoryWindowState &w, const std::vector<cx_debug_region> &regions, uint32_t budget)
{
    // Nothing happens until the job reports done; each call runs one budget on the emulation
    // thread.
    if (!w.search || !w.search->step(budget))
        return;
    const memview::SearchJob &job = *w.search;
    if (job.found) {
        const uint32_t found = job.foundAddress;
        memSetStatus(w, memFormat("Found at $%06X", found), false);
        memSelect(w, regions, found, -1, true);
        w.lastFindPresent = true;
        w.lastFindAddress = found;
        // Recorded after memSelect, because cell alignment can move the selection below the found
        // address; a search repeated from this selection resumes at the hit.
        w.lastFindSelection = w.selected;
    } else if (job.failed) {
        memSetStatus(w, "The search could not read that region", true);
    } else {
        const char *name = w.region >= 0 && w.region < (int)regions.size() ? regions[(size_t)w.region].name : nullptr;
        memSetStatus(w, std::string("Not found in ") + (name ? name : "this region"), false);
    }
    // The job is dropped whatever the outcome.
    memEndSearch(w);
}

bool memGridRequest(const MemoryWindowState &w, const cx_debug_region &region, int first, int last,
                    uint32_t &address, uint32_t &length)
{
    const uint32_t perRow = memRowBytes(w);
    // q is the address of the first visible row, capped to 32 bits; v is the visible byte count
    // that lies in the region. Example: base $1000 with rows 10 to 40 of 16 bytes gives q = $10A0
    // and v = 480.
    const uint64_t q64 = (uint64_t)region.base + (uint64_t)std::max(first, 0) * perRow;
    const uint32_t q = (uint32_t)std::min<uint64_t>(q64, 0xFFFFFFFFu);
    const uint32_t visibleRows = (uint32_t)std::max(last - first, 0);
    const uint32_t v = memview::clampToRegion(region, q, visibleRows * perRow);
    // No new request is made while the row width is unchanged and the visible span lies inside the
    // last requested span.
    const bool covered = w.gridSlot != 0 && w.requestedBytesPerRow == perRow && q >= w.requestedAddress &&
                         (uint64_t)q + v <= (uint64_t)w.requestedAddress + w.requestedLength;
    if (covered)
        return false;
    // Otherwise kSlotMargin extra rows are requested on each side, so small scrolls stay covered;
    // the span is clamped to the region and capped at kSlotMax bytes.
    const uint64_t margin = (uint64_t)MemoryWindowState::kSlotMargin * perRow;
    // Starts at the base when fewer than kSlotMargin rows come before the first visible one.
    const uint64_t start = q >= region.base + margin ? q - margin : region.base;
    const uint64_t end = (uint64_t)q + (uint64_t)(visibleRows + MemoryWindowState::kSlotMargin) * perRow;
    address = (uint32_t)start;
    length = memview::clampToRegion(region, address, (uint32_t)std::min<uint64_t>(end - start, 0xFFFFFFFFu));
    length = std::min(length, MemoryWindowState::kSlotMax);
    return true;
}

void memFeedGrid(MemoryWindowState &w, DebugSession &session, const cx_debug_region &region, int first, int last)
{
    uint32_t address = 0, length = 0;
    if (memGridRequest(w, region, first, last, address, length)) {
        ViewRequest request;
        request.kind = ViewRequest::Memory;
        request.address = address;
        request.length = length;
        // The slot id that set returns is kept for later reads and for clearing.
        w.gridSlot = session.views.set(w.gridSlot, request);
        w.requestedAddress = address;
        w.requestedLength = length;
        w.requestedBytesPerRow = memRowBytes(w);
    }
    ViewBuffer buffer;
    // The slot is read every frame, whether or not a new request was made.
    if (session.views.read(w.gridSlot, buffer))
        memTakeGrid(w, buffer);
}

void memTakeGrid(MemoryWindowState &w, const ViewBuffer &buffer)
{
    // A buffer for an older request address is ignored until the new one arrives.
    if (buffer.address != w.requestedAddress)
        return;
    // A failed read hides the grid data but keeps the bytes.
    if (!buffer.ok) {
        w.dataPresent = false;
        return;
    }
    const bool newFill = buffer.serial != w.dataSerial;
    // A buffer with the same serial, address and size has already been taken; feeding it again
    // would not be a new update.
    if (w.dataPresent && !newFill && buffer.address == w.dataAddress && buffer.bytes.size() == w.data.size())
        return;
    w.data = buffer.bytes;
    w.dataAddress = buffer.address;
    w.dataSerial = buffer.serial;
    w.dataPresent = true;
    // Only a new serial counts as fresh data for change highlighting; a redelivery under the same
    // serial just moves the window.
    w.changes.update(buffer.address, w.data.data(), (uint32_t)w.data.size(), newFill);
}

bool memCachedByte(const MemoryWindowState &w, uint32_t address, uint8_t &out)
{
    // The address is checked against dataAddress before subtracting, so the offset cannot wrap.
    if (!w.dataPresent || address < w.dataAddress || address - w.dataAddress >= w.data.size())
        return false;
    out = w.data[address - w.dataAddress];
    return true;
}

void memOpenEditor(MemoryWindowState &w, DebugSession &session, uint32_t address, uint32_t width)
{
    // The policy is asked before reading, so a refused cell never opens and the status says why.
    const memview::WriteDecision decision =
        memview::decideWrite(session.regions(), address, width, session.allowRegisterWrites);
    if (!decision.allowed) {
        memSetStatus(w, memFormat("Cannot edit $%06X: ", address) + decision.message, true);
        return;
    }
    std::vector<uint8_t> bytes;
    // A short or failed read leaves the editor closed without setting a status.
    if (!session.read(address, bytes, width) || bytes.size() < width)
        return;
    const std::string text = memview::hexCell(memview::decodeBE(bytes.data(), width), (int)width);
    // Shows the current value as 2 x width hex digits; snprintf cuts it to the buffer if needed.
    snprintf(w.editText, sizeof w.editText, "%s", text.c_str());
    w.editing = true;
    w.editAddress = address;
    w.editWidth = width;
    w.focusRequest = true;
}

void memCommitEditor(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions)
{
    const uint32_t address = w.editAddress;
    const int width = (int)w.editWidth;
    uint32_t value = 0;
    if (memview::parseCell(w.editText, width, value)) {
        std::string message;
        if (memview::writeCell(session, address, width, value, &message) < 0)
            memSetStatus(w, memFormat("Write to $%06X refused: ", address) + message, true);
        else
            memSetStatus(w, "Wrote $" + memview::hexCell(value, width) + memFormat(" to $%06X", address), false);
    } else {
        memSetStatus(w, "Type up to " + std::to_string(2 * width) + " hex digits", true);
    }
    memEndEditing(w);
    // Values can be typed one after another.
    const int r = memview::regionIndexAt(regions, address);
    // Advances one cell only when the next full cell still lies in the region, whether or not the
    // write went through. Example: width 4 at $1FFC in a region ending at $2000 would need $2004,
    // so the selection stays.
    if (r >= 0 && (uint64_t)address + 2u * (uint32_t)width <= memRegionEnd(regions[(size_t)r])) {
        w.selected = address + (uint32_t)width;
        w.hasSelection = true;
    }
}

std::string memFooterLine(uint32_t address, const char *regionName, const std::vector<uint8_t> &bytes,
                          bool delivered)
{
    const char *name = regionName ? regionName : "?";
    char text[256];
    // With fewer than 4 bytes, delivered tells an unreadable cell from one still being read.
    if (bytes.size() < 4) {
        snprintf(text, sizeof text, delivered ? "$%06X (%s)  unreadable" : "$%06X (%s)  reading...",
                 (unsigned)address, name);
        return text;
    }
    const unsigned u8 = bytes[0];
    const unsigned u16 = memview::decodeBE(bytes.data(), 2);
    const unsigned u32 = memview::decodeBE(bytes.data(), 4);
    // Example: 12 34 56 78 prints u8 $12 = 18, u16 $1234 = 4660 and u32 $12345678 = 305419896.
    snprintf(text, sizeof text, "$%06X (%s)   u8 $%02X = %u   u16 $%04X = %u   u32 $%08X = %u", (unsigned)address,
             name, u8, u8, u16, u16, u32, u32);
    return text;
}

std::string memPointerText(const std::vector<cx_debug_region> &regions, const std::vector<uint8_t> &bytes)
{
    // Returns empty with fewer than 4 bytes; the value is cut to 24 bits before the region lookup.
    if (bytes.size() < 4)
        return {};
    const uint32_t pointer = memview::decodeBE(bytes.data(), 4) & 0xFFFFFFu;
    const int r = memview::regionIndexAt(regions, pointer);
    std::string text = memFormat("As a pointer: $%06X", pointer);
    if (r >= 0) {
        const char *name = regions[(size_t)r].name;
        text += std::string("  in ") + (name ? name : "");
    } else {
        text += "  (not mapped)";
    }
    return text;
}

MemCheatButton memCheatButton(const MemoryWindowState &w, const CheatManager *cheats,
                              const std::vector<uint8_t> &footer)
{
    MemCheatButton button;
    const uint32_t width = (uint32_t)w.cellWidth;
    // The whole cell must end within kMainRamSize.
    const bool inRam = w.hasSelection && (uint64_t)w.selected + width <= DebugViews::kMainRamSize;
    const bool blocked = cheats && cheats->blocked && cheats->blocked();
    // Enabling needs a manager, a loaded game key, no block, a RAM cell, and at least width footer
    // bytes, from which the code is built.
    button.enabled = cheats && !cheats->game.key.empty() && !blocked && inRam && footer.size() >= width;
    if (button.enabled) {
        button.code = memoryCheatToCode(w.selected, footer.data(), width);
        button.tooltip = "Holds the current value of this cell: " + button.code;
    } else if (!cheats) {
        button.tooltip = "Cheats are not available";
    } else if (blocked) {
        button.tooltip = "Cheats are off in hardcore mode";
    } else if (inRam) {
        button.tooltip = "Load a game first";
    } else {
        button.tooltip = "Cheats patch main RAM ($000000-$1FFFFF) only";
    }
    return button;
}

void memAddCheat(MemoryWindowState &w, CheatManager &cheats, const std::vector<uint8_t> &footer)
{
    // The button state is worked out again, so a click on a button that has since turned off adds
    // nothing.
    const MemCheatButton button = memCheatButton(w, &cheats, footer);
    if (!button.enabled)
        return;
    std::string error;
    if (cheats.addUser(memFormat("Memory $%06X", w.selected), button.code, error))
        memSetStatus(w, "Added cheat " + button.code + " (Cheats window: Manual codes)", false);
    else
        memSetStatus(w, "Could not add the cheat: " + error, true);
}

void memOnClose(MemoryWindowState &w, DebugSession &session, const std::string &reason)
{
    memEndEditing(w);
    memEndSearch(w);
    // A reload keeps both windows open; any other reason closes the Memory and Palette windows.
    if (reason != kCloseReload) {
        w.open = false;
        g_clutOpen = false;
    }
    // Views are released in every case.
    memReleaseViews(w, session);
}

namespace memory_test {

bool byteAt(uint32_t address, uint8_t &out)
{
    // Reads the grid cache only, never the machine.
    return memCachedByte(g_mem, address, out);
}

}  // namespace memory_test

}  // namespace cx
