/*
 * Holds the one scanner state and turns its fields into CheatScan calls. A press checks the typed
 * request with scanRequest and records it only as waiting, tagged with a view serial. scanFeed,
 * called each frame, asks the session's views for a whole main-RAM copy; scanTake keeps the newest
 * copy for the Value column and the cheat button, and runs the waiting begin or next on the first
 * copy filled after that serial. Undo, Reset, scanReleaseViews and the close hook each drop a
 * waiting press.
 */
#include "debug/scanner_window.h"

#include "cheats/cheats.h"
#include "debug/debug_session.h"

#include <cctype>
#include <cstdio>

namespace cx {

namespace {

ScannerWindowState g_scanner;

const char kOffsetRefusal[] = "Enter a hex offset from 000000 to 200000";
const char kNumberRefusal[] = "Enter a number: decimal, or hexadecimal after $ or 0x";

// A partial copy, a failed read, another view kind or a copy from an older epoch never counts as
// RAM.
bool wholeRam(const ViewBuffer &buffer, uint64_t epoch)
{
    return buffer.kind == ViewRequest::MainRam && buffer.ok && buffer.epoch == epoch &&
           buffer.bytes.size() == DebugViews::kMainRamSize;
}

}  // namespace

ScannerWindowState &scannerWindow()
{
    return g_scanner;
}

// Index 1 gives 2 bytes and 2 gives 4; every other index, including one out of range, gives 1
// byte.
uint32_t scanWidthOf(int widthIndex)
{
    return widthIndex == 1 ? 2u : widthIndex == 2 ? 4u : 1u;
}

// Only white space at the ends is trimmed; there is no prefix and no inner space, and an empty or
// blank text is refused. Example: " 1F0 " gives 0x1F0.
bool scanParseOffset(const std::string &text, uint32_t &out)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && std::isspace((unsigned char)text[end - 1]))
        --end;
    if (begin == end)
        return false;
    uint32_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        const int c = (unsigned char)text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + (uint32_t)digit;
        // The bound is tested after every digit, so a long text is refused at the first digit that
        // takes it past kMainRamSize; kMainRamSize itself is accepted, which lets it serve as an
        // end.
        if (value > DebugViews::kMainRamSize)
            return false;
    }
    out = value;
    return true;
}

// For "Next scan" the options stay default-built and are returned that way, since scanTake's next
// path uses only the spec. Options and spec are written only on success.
bool scanRequest(const ScannerWindowState &w, bool first, ScanOptions &options, ScanSpec &spec, std::string &error)
{
    ScanOptions o;
    if (first) {
        o.width = scanWidthOf(w.widthIndex);
        o.isSigned = w.isSigned;
        o.aligned = w.aligned;
        if (!scanParseOffset(w.fromText, o.start) || !scanParseOffset(w.toText, o.end)) {
            error = kOffsetRefusal;
            return false;
        }
    }
    ScanSpec s;
    s.mode = (ScanMode)w.mode;
    // Values are parsed only for modes that take them, and the second value only for InRange.
    if (CheatScan::modeNeedsValue(s.mode)) {
        if (!CheatScan::parseNumber(w.valueText, s.a) ||
            (s.mode == ScanMode::InRange && !CheatScan::parseNumber(w.value2Text, s.b))) {
            error = kNumberRefusal;
            return false;
        }
    }
    if (first) {
        // The engine judges a first request with the new size and
        // signedness, which only a search of its own holds: one over a
        // block just wide enough.
        CheatScan probe;
        // Four zero bytes cover the widest size, 4; the probe is used only for its verdict and its
        // error text and is then dropped.
        const uint8_t block[4] = {};
        ScanOptions sized;
        sized.width = o.width;
        sized.isSigned = o.isSigned;
        if (!probe.begin(block, sizeof block, sized, s, &error))
            return false;
    } else if (w.scan.history().empty()) {
        error = "start a new search first";
        return false;
    } else if (!w.scan.validSpec(s, false, &error)) {
        return false;
    }
    options = o;
    spec = s;
    return true;
}

bool scanPress(ScannerWindowState &w, DebugSession &session, bool first)
{
    ScanOptions options;
    ScanSpec spec;
    std::string error;
    // A refusal only sets the message, so a press already waiting stays as it was.
    if (!scanRequest(w, first, options, spec, error)) {
        w.message = error;
        w.messageError = true;
        return false;
    }
    w.waiting = true;
    w.waitingBegin = first;
    w.waitOptions = options;
    w.waitSpec = spec;
    // RAM read for this serial or before it may be older than the press.
    w.waitSerial = session.viewSerial.fetch_add(1);
    w.message.clear();
    w.messageError = false;
    session.wakeViews();
    return true;
}

bool scanFits(const ScannerWindowState &w, const ViewBuffer &buffer, uint64_t epoch)
{
    return w.waiting && wholeRam(buffer, epoch) && buffer.serial > w.waitSerial;
}

bool scanTake(ScannerWindowState &w, const std::shared_ptr<const ViewBuffer> &buffer, uint64_t epoch)
{
    // A kept copy from an older epoch is dropped even when no new buffer arrives, so the Value
    // column never shows bytes from another load.
    if (w.ram && w.ram->epoch != epoch)
        w.ram.reset();
    if (!buffer || !wholeRam(*buffer, epoch))
        return false;
    // The copy is kept before the fit test, so the Value column and the cheat button follow RAM
    // even when nothing is waiting.
    w.ram = buffer;
    if (!scanFits(w, *buffer, epoch))
        return false;
    // Waiting is cleared before the engine runs, so a rejected request does not run again on every
    // later buffer.
    w.waiting = false;
    const std::vector<uint8_t> &bytes = buffer->bytes;
    std::string error;
    bool ok;
    if (w.waitingBegin) {
        ok = w.scan.begin(bytes.data(), bytes.size(), w.waitOptions, w.waitSpec, &error);
        if (ok)
            w.scans = 1;
    } else {
        ok = w.scan.next(bytes.data(), bytes.size(), w.waitSpec, &error);
        if (ok)
            w.scans++;
    }
    // On success the message is cleared; on failure it becomes the engine's error. The result is
    // true either way, since a scan was attempted.
    w.message = ok ? std::string() : error;
    w.messageError = !ok;
    return true;
}

bool scanUndo(ScannerWindowState &w)
{
    w.waiting = false;
    w.message.clear();
    w.messageError = false;
    if (!w.scan.undo())
        return false;
    // Undo never takes the count below 1.
    if (w.scans > 1)
        w.scans--;
    return true;
}

void scanReset(ScannerWindowState &w)
{
    w.scan.reset();
    w.scans = 0;
    w.waiting = false;
    w.message.clear();
    w.messageError = false;
    w.page.clear();
}

std::string scanStatus(const ScannerWindowState &w)
{
    if (w.waiting)
        return "Reading RAM...";
    if (w.scan.history().empty())
        return std::string();
    char text[96];
    snprintf(text, sizeof text, "%llu candidates after %zu scans", (unsigned long long)w.scan.count(), w.scans);
    return text;
}

void scanRows(ScannerWindowState &w, uint64_t first, uint64_t last)
{
    // A range with last at or before first yields an empty page.
    w.scan.results(first, last > first ? last - first : 0, w.page);
}

bool scanValueNow(const ScannerWindowState &w, uint32_t address, int64_t &value)
{
    // The sum is made in 64 bits so it cannot wrap; a candidate whose width runs past the copy's
    // end has no value.
    if (!w.ram || (uint64_t)address + w.scan.options().width > w.ram->bytes.size())
        return false;
    value = w.scan.valueIn(w.ram->bytes.data(), w.ram->bytes.size(), address);
    return true;
}

ScanCheatButton scanCheatButton(const ScannerWindowState &w, const CheatManager &cheats, uint32_t address)
{
    ScanCheatButton button;
    const uint32_t width = w.scan.options().width;
    // An unset blocked callback counts as not blocked. The tooltip reasons are checked in order:
    // hardcore mode, then no game, then no RAM yet.
    const bool blocked = cheats.blocked && cheats.blocked();
    const bool known = w.ram && (uint64_t)address + width <= w.ram->bytes.size();
    button.enabled = !cheats.game.key.empty() && !blocked && known;
    if (button.enabled) {
        // The code is built from the bytes the newest copy holds at the address, so the cheat
        // holds the value that is there now.
        button.code = memoryCheatToCode(address, w.ram->bytes.data() + address, width);
        button.tooltip = "Holds the value the game keeps here now: " + button.code;
    } else if (blocked) {
        button.tooltip = "Cheats are off in hardcore mode";
    } else if (cheats.game.key.empty()) {
        button.tooltip = "Load a game first";
    } else {
        button.tooltip = "Reading RAM...";
    }
    return button;
}

void scanAddCheat(ScannerWindowState &w, CheatManager &cheats, uint32_t address)
{
    const ScanCheatButton button = scanCheatButton(w, cheats, address);
    if (!button.enabled)
        return;
    char name[32];
    // "Scanner $" followed by six hex digits fits the 32-byte name with room to spare.
    snprintf(name, sizeof name, "Scanner $%06X", (unsigned)address);
    std::string error;
    if (cheats.addUser(name, button.code, error)) {
        w.message = "Added cheat " + button.code + " (Cheats window: Manual codes)";
        w.messageError = false;
    } else {
        w.message = "Could not add the cheat: " + error;
        w.messageError = true;
    }
}

void scanReleaseViews(ScannerWindowState &w, DebugSession &session)
{
    // Slot 0 means none, so only a real slot is cleared in the views.
    if (w.slot)
        session.views.clear(w.slot);
    w.slot = 0;
    w.ram.reset();
    w.waiting = false;
}

void scanFeed(ScannerWindowState &w, DebugSession &session)
{
    ViewRequest request;
    request.kind = ViewRequest::MainRam;
    // The current slot is passed back in (0 the first time) and the slot returned is kept, so each
    // frame reuses one request.
    w.slot = session.views.set(w.slot, request);
    // Without a thread to fill them, the views fill here: read after that.
    session.wakeViews();
    std::shared_ptr<const ViewBuffer> buffer;
    // A failed read leaves an empty buffer, and scanTake still runs so that it can drop a copy
    // from an older epoch.
    if (!session.views.read(w.slot, buffer))
        buffer.reset();
    scanTake(w, buffer, session.views.epoch());
}

void scanOnClose(ScannerWindowState &w, DebugSession &session, const std::string &reason)
{
    // The reset comes first so the search and any waiting press are gone before the views are
    // released.
    scanReset(w);
    if (reason != kCloseReload)
        w.open = false;
    scanReleaseViews(w, session);
}

}  // namespace cx
