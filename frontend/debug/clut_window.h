// The Palette window's state and its decisions apart from the drawing: the
// colour table read through one view slot, the entry description, and the
// two ways an entry is written (picked colour, typed raw word). Every write
// goes through the memory tools' write policy, which puts the word into both
// colour tables. Interface thread only; one window per process.
#pragma once

#include "debug/memory_view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class DebugSession;
struct ViewBuffer;

struct ClutWindowState {
    static constexpr int kEntries = 256;

    memview::ColorMode mode = memview::Cry;
    int selected = 0;
    bool hasSelection = false;
    memview::CryCodec cry;
    std::vector<uint32_t> tableA;
    std::vector<uint32_t> tableB;
    uint64_t fillSerial = 0;
    bool loaded = false;
    bool answered = false;
    uint32_t slot = 0;
    float picker[3] = {0.0f, 0.0f, 0.0f};
    char rawText[8] = {};
    int rawEntry = -1;
    uint32_t rawValue = 0;
    bool rawActive = false;
    int pickerEntry = -1;
    uint32_t pickerValue = 0;
    std::string status;
    bool statusError = false;
    uint64_t viewEpoch = ~0ull;
};

ClutWindowState &clutWindow();

// The slot given back and the tables forgotten.
void clutRelease(ClutWindowState &c, DebugSession &session);
// A new view epoch drops the selection, the tables and the status.
void clutEpochCheck(ClutWindowState &c, DebugSession &session);
// Requests the slot when there is none and takes its newest buffer.
void clutFeed(ClutWindowState &c, DebugSession &session);
// A buffer read from the slot.
void clutTake(ClutWindowState &c, const ViewBuffer &buffer);
// The CRY table brought up to date; false (and RGB16 mode) without one.
bool clutUpdateMode(ClutWindowState &c, DebugSession &session);

// "CRY: cyan %u, red %u, intensity $%02X" or "RGB16: red %u, blue %u, green %u".
std::string clutDescription(memview::ColorMode mode, uint32_t word);
// Every word of table A is 0 (table B does not count).
bool clutAllZero(const ClutWindowState &c);
// The swatch colour of an entry (0xRRGGBB).
uint32_t clutColor(const ClutWindowState &c, int entry);
// The bus address of an entry in table A.
uint32_t clutEntryAddress(int entry);

void clutSelect(ClutWindowState &c, int entry);
// The picker colour follows the selected entry when it or its word changed.
void clutSyncPicker(ClutWindowState &c);
// The raw text follows the selected entry unless the field has the focus.
void clutSyncRaw(ClutWindowState &c);
// A colour chosen in the picker (components 0 to 1): the word that encodes
// it written when it differs from the entry's.
void clutPickColor(ClutWindowState &c, DebugSession &session, const float rgb[3]);
// Enter or "Apply" in the raw field.
void clutApplyRaw(ClutWindowState &c, DebugSession &session);

namespace clut_test {
// Table A's word when the tables are loaded and the index is at most 255.
bool entryA(int index, uint32_t &out);
}  // namespace clut_test

}  // namespace cx
