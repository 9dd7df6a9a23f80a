/*
 * Holds the palette window's state and does its reads and writes. clutFeed asks for one memory
 * view slot covering both colour tables from memview::kClutBase, and clutTake decodes each new
 * buffer into table A and table B as big-endian 16-bit words. clutSyncPicker and clutSyncRaw fill
 * the editors from the selected word of table A. clutPickColor and clutApplyRaw turn an edit into
 * a word that clutWrite sends through memview::writeCell. clutRelease and clutEpochCheck clear
 * loaded, so the next buffer refills the tables.
 */
#include "debug/clut_window.h"

#include "debug/debug_session.h"

#include <cstdio>

namespace cx {

namespace {

ClutWindowState g_clut;

// The two tables are read as one block; table B starts kClutTableSize bytes after table A.
constexpr uint32_t kClutBytes = 2 * memview::kClutTableSize;

// Stores a written word into both tables before the next read confirms it.
void clutStore(ClutWindowState &c, int entry, uint32_t word)
{
    // Until clutTake fills the tables they may be empty, so a store before a load is ignored.
    if (!c.loaded || entry < 0 || entry >= ClutWindowState::kEntries)
        return;
    c.tableA[(size_t)entry] = word;
    c.tableB[(size_t)entry] = word;
}

// The writes of both editors; false with the status set when refused.
bool clutWrite(ClutWindowState &c, DebugSession &session, uint32_t word)
{
    std::string message;
    // The write is 2 bytes at the selected entry's table A address. A negative result means it was
    // refused, with the reason left in message.
    if (memview::writeCell(session, clutEntryAddress(c.selected), 2, word, &message) < 0) {
        c.status = "Write refused: " + message;
        c.statusError = true;
        return false;
    }
    c.status.clear();
    c.statusError = false;
    // Success clears any earlier refusal so it no longer shows.
    clutStore(c, c.selected, word);
    return true;
}

}  // namespace

ClutWindowState &clutWindow()
{
    return g_clut;
}

void clutRelease(ClutWindowState &c, DebugSession &session)
{
    // A slot of 0 means none is held.
    if (c.slot)
        session.views.clear(c.slot);
    c.slot = 0;
    // Resetting fillSerial stops clutTake from skipping the first buffer of a new slot as already
    // seen.
    c.fillSerial = 0;
    c.loaded = false;
    c.answered = false;
}

void clutEpochCheck(ClutWindowState &c, DebugSession &session)
{
    // viewEpoch starts at ~0, so the first call always runs the reset.
    const uint64_t epoch = session.views.epoch();
    if (epoch == c.viewEpoch)
        return;
    c.viewEpoch = epoch;
    c.hasSelection = false;
    c.loaded = false;
    c.answered = false;
    c.fillSerial = 0;
    c.status.clear();
    c.statusError = false;
}

void clutFeed(ClutWindowState &c, DebugSession &session)
{
    // The slot is requested only once, for the whole 2 * kClutTableSize block; after that, every
    // frame only reads it.
    if (!c.slot) {
        ViewRequest request;
        request.kind = ViewRequest::Memory;
        request.address = memview::kClutBase;
        request.length = kClutBytes;
        c.slot = session.views.set(0, request);
    }
    ViewBuffer buffer;
    // clutTake drops a buffer it has already seen, so a read every frame decodes each buffer only
    // once.
    if (session.views.read(c.slot, buffer))
        clutTake(c, buffer);
}

void clutTake(ClutWindowState &c, const ViewBuffer &buffer)
{
    if (buffer.serial == c.fillSerial)
        return;
    c.fillSerial = buffer.serial;
    // answered is set even for a failed buffer, so the window can report that the read failed.
    c.answered = true;
    // A buffer of any other size is treated as a failure, which also keeps the decode loop within
    // the buffer.
    if (!buffer.ok || buffer.bytes.size() != kClutBytes) {
        c.loaded = false;
        return;
    }
    c.tableA.assign(ClutWindowState::kEntries, 0);
    c.tableB.assign(ClutWindowState::kEntries, 0);
    for (size_t i = 0; i < (size_t)ClutWindowState::kEntries; ++i) {
        // Entry i takes bytes 2*i and 2*i+1 of each table; e.g. entry 3 reads bytes 6 and 7 of
        // table A.
        c.tableA[i] = memview::decodeBE(buffer.bytes.data() + 2 * i, 2);
        c.tableB[i] = memview::decodeBE(buffer.bytes.data() + memview::kClutTableSize + 2 * i, 2);
    }
    c.loaded = true;
}

bool clutUpdateMode(ClutWindowState &c, DebugSession &session)
{
    // With no CRY table, the mode is forced back to RGB16 on every call, even if the user chose
    // CRY.
    if (c.cry.buildFrom(session))
        return true;
    c.mode = memview::Rgb16;
    return false;
}

std::string clutDescription(memview::ColorMode mode, uint32_t word)
{
    char text[96];
    // CRY: bits 15-12 are cyan, 11-8 red, 7-0 intensity, so 0x4A80 gives cyan 4, red 10, intensity
    // $80. RGB16: bits 15-11 are red, 10-6 blue, 5-0 green, so 0xF800 gives red 31, blue 0, green
    // 0.
    if (mode == memview::Cry)
        snprintf(text, sizeof text, "CRY: cyan %u, red %u, intensity $%02X", (unsigned)(word >> 12 & 0xF),
                 (unsigned)(word >> 8 & 0xF), (unsigned)(word & 0xFF));
    else
        snprintf(text, sizeof text, "RGB16: red %u, blue %u, green %u", (unsigned)(word >> 11 & 0x1F),
                 (unsigned)(word >> 6 & 0x1F), (unsigned)(word & 0x3F));
    return text;
}

bool clutAllZero(const ClutWindowState &c)
{
    // An empty table A counts as all zero.
    for (uint32_t word : c.tableA)
        if (word != 0)
            return false;
    return true;
}

uint32_t clutColor(const ClutWindowState &c, int entry)
{
    // A negative index, or one past the tables (including before any load), gives black.
    if (entry < 0 || (size_t)entry >= c.tableA.size())
        return 0;
    return memview::swatchColor(c.mode, (uint16_t)c.tableA[(size_t)entry], c.cry);
}

uint32_t clutEntryAddress(int entry)
{
    // The index is masked to 8 bits, so 256 wraps to 0; each entry is 2 bytes, e.g. entry 0x10 is
    // at kClutBase + 0x20.
    return memview::kClutBase + 2u * ((uint32_t)entry & 0xFFu);
}

void clutSelect(ClutWindowState &c, int entry)
{
    if (entry < 0 || entry >= ClutWindowState::kEntries)
        return;
    c.selected = entry;
    c.hasSelection = true;
    // The raw text refills from the new entry.
    c.rawEntry = -1;
    // rawActive is cleared so the refill happens even if the field still had the focus.
    c.rawActive = false;
}

void clutSyncPicker(ClutWindowState &c)
{
    if (!c.hasSelection || !c.loaded)
        return;
    const uint32_t word = c.tableA[(size_t)c.selected];
    // The picker is left alone while it already shows this entry's current word, so a drag in
    // progress is not reset.
    if (c.selected == c.pickerEntry && word == c.pickerValue)
        return;
    const uint32_t rgb = clutColor(c, c.selected);
    // The components of 0xRRGGBB become 0..1 floats, e.g. 0xFF8000 gives 1.0, about 0.502, 0.0.
    c.picker[0] = (float)(rgb >> 16 & 0xFF) / 255.0f;
    c.picker[1] = (float)(rgb >> 8 & 0xFF) / 255.0f;
    c.picker[2] = (float)(rgb & 0xFF) / 255.0f;
    c.pickerEntry = c.selected;
    c.pickerValue = word;
}

void clutSyncRaw(ClutWindowState &c)
{
    if (c.rawActive || !c.hasSelection || !c.loaded)
        return;
    const uint32_t word = c.tableA[(size_t)c.selected];
    if (c.selected == c.rawEntry && word == c.rawValue)
        return;
    // Four uppercase hex digits, well within the 8-byte rawText.
    snprintf(c.rawText, sizeof c.rawText, "%04X", (unsigned)word);
    c.rawEntry = c.selected;
    c.rawValue = word;
}

void clutPickColor(ClutWindowState &c, DebugSession &session, const float rgb[3])
{
    if (!c.hasSelection || !c.loaded)
        return;
    uint32_t packed = 0;
    for (int i = 0; i < 3; ++i) {
        // Each component is clamped to 0..1 and rounded to a byte (0.5 * 255 + 0.5 gives 128),
        // then packed as 0xRRGGBB.
        const float v = rgb[i] < 0.0f ? 0.0f : rgb[i] > 1.0f ? 1.0f : rgb[i];
        packed = packed << 8 | (uint32_t)(v * 255.0f + 0.5f);
    }
    const uint32_t word = memview::encodeSwatch(c.mode, packed, c.cry);
    // If the colour encodes to the word already there, nothing is written, so a drag that rounds
    // back to the same word sends no write.
    if (word == c.tableA[(size_t)c.selected])
        return;
    if (clutWrite(c, session, word))
        c.pickerValue = word;
}

void clutApplyRaw(ClutWindowState &c, DebugSession &session)
{
    if (!c.hasSelection)
        return;
    uint32_t word = 0;
    // parseCell reads the text as one 2-byte cell; text it cannot parse leaves the error status
    // and writes nothing.
    if (!memview::parseCell(c.rawText, 2, word)) {
        c.status = "Type up to 4 hex digits";
        c.statusError = true;
        return;
    }
    if (clutWrite(c, session, word)) {
        // Setting rawEntry to -1 makes the field refill with the written word as four digits.
        c.rawEntry = -1;
        c.rawActive = false;
    }
}

namespace clut_test {

bool entryA(int index, uint32_t &out)
{
    // The index bound matches kEntries, so only an entry of a loaded table is returned.
    if (!g_clut.loaded || index < 0 || index > 255)
        return false;
    out = g_clut.tableA[(size_t)index];
    return true;
}

}  // namespace clut_test

}  // namespace cx
