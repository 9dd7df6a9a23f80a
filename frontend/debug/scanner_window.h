// The Cheat scanner window's state and every decision it takes, kept apart
// from the drawing so that they can be checked without a frame: the typed
// options and values turned into a search request, a press that waits for
// RAM read after it, the whole-RAM buffer that runs the waiting scan, the
// status line, the page of candidates in view, the "Add as cheat" rule and
// the tools' close hook. Interface thread only; one window per process.
#pragma once

#include "debug/cheat_scan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cx {

class CheatManager;
class DebugSession;
struct ViewBuffer;

struct ScannerWindowState {
    bool open = false;
    CheatScan scan;
    // Scans behind the current pass: one for "New search", one more per
    // "Next scan", one less per "Undo".
    size_t scans = 0;

    // The options of the next "New search".
    int widthIndex = 0; // "1 byte", "2 bytes", "4 bytes"
    bool isSigned = false;
    bool aligned = false;
    char fromText[16] = "000000";
    char toText[16] = "200000";
    // The comparison and its value(s).
    int mode = 0; // a ScanMode
    char valueText[32] = {};
    char value2Text[32] = {};
    bool hex = false; // values shown in hexadecimal

    // A press waiting for RAM filled after it: for a view serial above
    // waitSerial (the serial when it was pressed).
    bool waiting = false;
    bool waitingBegin = false;
    ScanOptions waitOptions;
    ScanSpec waitSpec;
    uint64_t waitSerial = 0;

    uint32_t slot = 0; // the whole-RAM view slot; 0: none
    // The newest whole-RAM buffer of the current epoch: the "Value" column.
    std::shared_ptr<const ViewBuffer> ram;

    // The outcome of the last action (a refusal, or an added cheat).
    std::string message;
    bool messageError = false;
    // The candidates of the rows in view.
    std::vector<uint32_t> page;
};

ScannerWindowState &scannerWindow();

// The widths behind "Size".
uint32_t scanWidthOf(int widthIndex);
// A hex offset in main RAM, 000000 to 200000; white space around it only.
bool scanParseOffset(const std::string &text, uint32_t &out);
// The request a press stands for, or false with the text that refuses it: a
// field that is no offset or no number, or what the engine says of the
// request (for "New search", with its size and signedness).
bool scanRequest(const ScannerWindowState &w, bool first, ScanOptions &options, ScanSpec &spec, std::string &error);
// "New search" (first) or "Next scan": a refused request says why and
// leaves a waiting press alone; an accepted one replaces it, waits for RAM
// read after the press (the view serial is advanced and the views woken).
bool scanPress(ScannerWindowState &w, DebugSession &session, bool first);
// Whether the waiting press may run on this buffer: whole main RAM, ok, of
// the current epoch and filled for a serial above the press's.
bool scanFits(const ScannerWindowState &w, const ViewBuffer &buffer, uint64_t epoch);
// A buffer read from the slot: kept for display when it is whole RAM of the
// current epoch, and runs the waiting press when it fits; true when a scan
// ran (whether or not the engine accepted it).
bool scanTake(ScannerWindowState &w, const std::shared_ptr<const ViewBuffer> &buffer, uint64_t epoch);
// "Undo" and "Reset"; both drop a waiting press.
bool scanUndo(ScannerWindowState &w);
void scanReset(ScannerWindowState &w);
// "Reading RAM...", "N candidates after K scans", or empty without a search.
std::string scanStatus(const ScannerWindowState &w);
// The candidates of the rows [first, last) of the list, in page.
void scanRows(ScannerWindowState &w, uint64_t first, uint64_t last);
// A candidate's value in the newest RAM; false while there is none.
bool scanValueNow(const ScannerWindowState &w, uint32_t address, int64_t &value);

// The "Add as cheat" button of a candidate: enabled or not, its tooltip and
// the code of the value the newest RAM holds there.
struct ScanCheatButton {
    bool enabled = false;
    std::string tooltip;
    std::string code;
};
ScanCheatButton scanCheatButton(const ScannerWindowState &w, const CheatManager &cheats, uint32_t address);
// Adds the cheat the button stands for and says how it went.
void scanAddCheat(ScannerWindowState &w, CheatManager &cheats, uint32_t address);

// The slot given back, the newest RAM and a waiting press dropped.
void scanReleaseViews(ScannerWindowState &w, DebugSession &session);
// While the window is open and the debugger usable: the whole-RAM slot
// requested, the views woken and the slot's newest buffer taken.
void scanFeed(ScannerWindowState &w, DebugSession &session);
// The tools' close hook: the search is forgotten whatever the reason (RAM of
// another load means nothing to its candidates); "reload" keeps the window open.
void scanOnClose(ScannerWindowState &w, DebugSession &session, const std::string &reason);

}  // namespace cx
