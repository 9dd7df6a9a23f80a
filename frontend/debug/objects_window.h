// The Object list window's state and its decisions apart from the drawing:
// the capture of the Object Processor's list through one view slot, the
// decoded objects, the table's row texts, the selected object's field lines,
// and the preview rendered as a job on the emulation thread with its PNG
// export. Interface thread only; one window per process.
#pragma once

#include "debug/debug_session.h"
#include "debug/op_render.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

struct ViewBuffer;

struct ObjectPreviewReply {
    OpImage image;
    std::string error;
    bool ok = false;
    uint64_t generation = 0;
};

struct ObjectsWindowState {
    static constexpr uint32_t kMaxObjects = 1024;

    bool open = false;
    // Arms again after each capture, at most once per refresh of the views.
    bool live = false;

    // The capture: a kind-4 slot, armed at armSerial; the list is taken
    // from the first buffer filled for a later serial with a count of 0 or more.
    uint32_t slot = 0;
    bool armed = false;
    uint64_t armSerial = 0;
    bool captured = false;
    uint64_t captureSerial = 0;
    int32_t count = 0;
    uint32_t halfline = 0;
    std::vector<OpObject> objects; // decoded once, in capture order
    int selected = -1;

    // The preview: the selected object, or one handed over by the bitmap
    // viewer with its own options.
    bool external = false;
    OpObject externalObject;
    OpRenderOptions externalOptions;
    uint32_t colour = kOpColorAuto; // the "Colour" choice
    int zoom = 1;
    CoreJob<ObjectPreviewReply> job;
    uint64_t generation = 0; // of the preview asked for
    bool dirty = false;      // a preview must be posted
    bool answered = false;   // a reply for the current generation arrived
    bool ok = false;
    OpImage image;
    std::string error;
    uint64_t imageVersion = 0; // one more for every image shown or dropped
    std::string status;
    uint64_t epoch = ~0ull;
};

ObjectsWindowState &objectsWindow();

// The capture and the preview forgotten and the slot given back; the
// window's open state and its choices stay.
void objForget(ObjectsWindowState &w, DebugSession &session);
// The session's close hook: every reason forgets; all but "reload" close.
void objOnClose(ObjectsWindowState &w, DebugSession &session, const std::string &reason);
// A new view epoch forgets what the old core gave.
void objEpochCheck(ObjectsWindowState &w, DebugSession &session);
// Arms the core's snapshot, advances the view serial and keeps the slot.
void objCapture(ObjectsWindowState &w, DebugSession &session);
// Takes the slot's buffer when it holds the armed capture; true then.
bool objFeed(ObjectsWindowState &w, DebugSession &session);
// The capture in a buffer decoded; the selection follows its object's address.
void objTake(ObjectsWindowState &w, const ViewBuffer &buffer);
// Live: arms again once the views refreshed after the last capture.
void objLiveStep(ObjectsWindowState &w, DebugSession &session);

// A row of the list chosen (-1: none); the preview follows.
void objSelect(ObjectsWindowState &w, int index);
// The bitmap viewer's object shown with exactly its options.
void objShowExternal(ObjectsWindowState &w, const OpObject &object, const OpRenderOptions &options);
// The "Colour" choice changed.
void objSetColour(ObjectsWindowState &w, uint32_t colour);
// The object the preview shows and the options it is rendered with; false
// when nothing is to be previewed.
bool objPreviewTarget(const ObjectsWindowState &w, OpObject &object, OpRenderOptions &options);
// Takes a finished preview and posts the next one when due; one in flight.
void objPreviewUpdate(ObjectsWindowState &w, DebugSession &session);
// The data folder's debug/object_%06X.png for the previewed object.
std::string objExportPath(const ObjectsWindowState &w, const std::string &exportDir);
// Saves the preview; the status says "Saved PATH" or "Export failed: ...".
bool objExport(ObjectsWindowState &w, const std::string &exportDir);

// "Half-line %u: %d objects", with " (the first 1024)" at the limit.
std::string objHeader(const ObjectsWindowState &w);
// The text while no capture has come.
const char *objWaitingText(bool stopped);
// "bitmap", "scaled", "GPU", "branch", "stop" or "type %u".
std::string objTypeName(uint32_t type);

// The table's cells of one object, formatted without allocating.
struct ObjectRow {
    static constexpr int kColumns = 11;
    char cell[kColumns][24];
};
extern const char *const kObjectColumns[ObjectRow::kColumns];
void objRowTexts(const OpObject &object, uint32_t index, ObjectRow &row);
// The selected object's fields, its phrases as "%016llX" and its note.
std::vector<std::string> objFieldLines(const OpObject &object);

}  // namespace cx
