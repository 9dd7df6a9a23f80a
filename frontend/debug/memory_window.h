// The Memory window's state and every decision it takes, kept apart from the
// drawing so that they can be checked without a frame: selection and its
// back history, keyboard moves, the grid's view-slot window, search starts
// and results, the cell editor's outcomes, the footer's texts and the
// "Add as cheat" rule, the reset on a new core and the tools' close hook.
// Interface thread only; one window per process.
#pragma once

#include "debug/cxdebug.h"
#include "debug/debug_ui.h"
#include "debug/memory_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cx {

class CheatManager;
class DebugSession;
struct ViewBuffer;

struct MemoryWindowState {
    static constexpr size_t kHistoryMax = 64;
    static constexpr uint32_t kSearchBudget = 0x400000; // bytes a frame
    static constexpr uint32_t kSlotMargin = 16;         // rows above and below
    static constexpr uint32_t kSlotMax = 65536;

    // What the last draw was given.
    CheatManager *cheats = nullptr;
    BitmapUiContext bitmap;
    bool open = false;
    bool bitmapMode = false;
    int region = 0;
    int cellWidth = 1; // 1, 2 or 4
    bool hasSelection = false;
    uint32_t selected = 0;
    bool editing = false;
    uint32_t editAddress = 0;
    uint32_t editWidth = 1;
    bool focusRequest = false;
    char editText[16] = {};
    char gotoText[16] = {};
    char findText[96] = {};
    int findMode = 0; // 0 hex, 1 text
    bool ignoreCase = true;
    bool highlight = true;
    std::unique_ptr<memview::SearchJob> search;
    double scrollRequest = -1.0; // a row; negative: none
    std::vector<uint32_t> history; // newest last
    std::string status;
    bool statusError = false;
    uint32_t dataAddress = 0;
    uint64_t dataSerial = 0;
    bool dataPresent = false;
    std::vector<uint8_t> data;
    uint32_t gridSlot = 0;
    uint32_t footerSlot = 0;
    uint32_t requestedAddress = 0;
    uint32_t requestedLength = 0;
    uint32_t requestedBytesPerRow = 0;
    int32_t footerAddress = -1;
    memview::ChangeTracker changes;
    int firstVisibleRow = 0;
    int visibleRows = 1;
    int bytesPerRow = 16;
    bool lastFindPresent = false;
    uint32_t lastFindAddress = 0;
    uint32_t lastFindSelection = 0;
    uint64_t viewEpoch = ~0ull;
};

// The window's one record and the Palette window's open flag beside it.
MemoryWindowState &memoryWindow();
bool &memoryWindowOpen();
bool &clutWindowOpen();

void memSetStatus(MemoryWindowState &w, const std::string &text, bool error);
// Closes the cell editor without writing.
void memEndEditing(MemoryWindowState &w);
void memEndSearch(MemoryWindowState &w);
// The grid's cached bytes forgotten.
void memDropData(MemoryWindowState &w);
// Both view slots given back (ids 0), the requested range and footer
// address forgotten.
void memClearSlots(MemoryWindowState &w, DebugSession &session);
// The bitmap viewer's resources, both slots and the cached data.
void memReleaseViews(MemoryWindowState &w, DebugSession &session);
// A new view epoch (a new core) resets the window.
void memResetCheck(MemoryWindowState &w, DebugSession &session);

// Selects the address in region r (-1: the region holding it); with history
// the old selection is remembered. False when no region holds it.
bool memSelect(MemoryWindowState &w, const std::vector<cx_debug_region> &regions, uint32_t address, int r,
               bool history);
// "Back": the newest history entry taken off and selected when still mapped.
void memBack(MemoryWindowState &w, const std::vector<cx_debug_region> &regions);
// Go-to of the field's text.
void memGoto(MemoryWindowState &w, const std::vector<cx_debug_region> &regions);
// "Follow pointer": the 32-bit big-endian value at the selection.
void memFollowPointer(MemoryWindowState &w, DebugSession &session);
// A region picked from the list.
void memChooseRegion(MemoryWindowState &w, const std::vector<cx_debug_region> &regions, int index);
// A new cell width: the selection is aligned down to it.
void memChooseWidth(MemoryWindowState &w, int width);
// Enters bitmap mode at the selection (the region's base without one).
void memEnterBitmap(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions);

// The keyboard's move by cells and rows inside the region; the address
// selected, with a scroll request when it left the visible rows.
uint32_t memKeyMove(MemoryWindowState &w, const cx_debug_region &region, int cells, int rows);

// "Find next" or Enter: false with an error status when the text cannot be
// searched for; true when a search started.
bool memStartSearch(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions);
// One frame's step of a running search and, once done, its result.
void memSearchStep(MemoryWindowState &w, const std::vector<cx_debug_region> &regions, uint32_t budget);

// The grid's slot for visible rows [first, last): the range to request, or
// false when the one requested still covers them.
bool memGridRequest(const MemoryWindowState &w, const cx_debug_region &region, int first, int last,
                    uint32_t &address, uint32_t &length);
// Requests that range when needed, then takes the slot's newest buffer.
void memFeedGrid(MemoryWindowState &w, DebugSession &session, const cx_debug_region &region, int first, int last);
// A buffer read from the grid's slot.
void memTakeGrid(MemoryWindowState &w, const ViewBuffer &buffer);
// The cached byte at the address; false when not cached.
bool memCachedByte(const MemoryWindowState &w, uint32_t address, uint8_t &out);

// Opens the cell editor, or explains in the status why not.
void memOpenEditor(MemoryWindowState &w, DebugSession &session, uint32_t address, uint32_t width);
// Enter in the cell editor: parse, write, say so, move on.
void memCommitEditor(MemoryWindowState &w, DebugSession &session, const std::vector<cx_debug_region> &regions);

// The footer's first line: the value readout, or "unreadable"/"reading...".
std::string memFooterLine(uint32_t address, const char *regionName, const std::vector<uint8_t> &bytes,
                          bool delivered);
// "As a pointer: ..." for at least 4 bytes.
std::string memPointerText(const std::vector<cx_debug_region> &regions, const std::vector<uint8_t> &bytes);

// The "Add as cheat" button: enabled or not, its tooltip and the code.
struct MemCheatButton {
    bool enabled = false;
    std::string tooltip;
    std::string code;
};
MemCheatButton memCheatButton(const MemoryWindowState &w, const CheatManager *cheats,
                              const std::vector<uint8_t> &footer);
// Adds the cheat the button stands for and says how it went.
void memAddCheat(MemoryWindowState &w, CheatManager &cheats, const std::vector<uint8_t> &footer);

// The tools' close hook: "reload" keeps the windows open.
void memOnClose(MemoryWindowState &w, DebugSession &session, const std::string &reason);

namespace memory_test {
// The byte when the window's cached grid data holds the address.
bool byteAt(uint32_t address, uint8_t &out);
// What the last frame of the memory tools was handed: the cheats (may be
// null) and the bitmap mode's context.
CheatManager *cheats();
const BitmapUiContext &bitmapContext();
}  // namespace memory_test

}  // namespace cx
