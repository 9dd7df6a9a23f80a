/*
 * Keeps the Object list window's state in one static instance and moves it through a capture
 * cycle: objCapture arms the core's snapshot and posts an Objects request into a view slot,
 * objFeed accepts only a buffer filled for a later serial, and objTake decodes it and carries the
 * selection over by address. The preview is a generation-stamped job: objRenew bumps the
 * generation and clears the result, and objPreviewUpdate posts a render when dirty and idle and
 * drops replies of an older generation. objForget, objOnClose and objEpochCheck reset the capture
 * and preview on close or a new view epoch, and the rest formats the header, table cells and field
 * lines.
 */
#include "debug/objects_window.h"

#include "debug/debug_views.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace cx {

namespace {

// Forgets the preview's result and asks for a new one.
void objRenew(ObjectsWindowState &w)
{
    // Bumping the generation makes any reply still in flight stale, since objPreviewUpdate keeps
    // only a reply whose generation matches.
    ++w.generation;
    w.dirty = true;
    w.answered = false;
    w.ok = false;
    w.image = OpImage();
    w.error.clear();
    w.status.clear();
    // imageVersion moves on a drop as well as on a new image, so anything comparing it sees the
    // cleared picture too.
    ++w.imageVersion;
}

// Types 0 and 1 are the ones whose height, data and second phrase are shown and rendered.
bool objBitmapType(uint32_t type) { return type == 0 || type == 1; }

}  // namespace

const char *const kObjectColumns[ObjectRow::kColumns] = {"#",     "Address", "Type", "Y",    "Height", "X",
                                                         "Width", "Bits",    "Data", "Link", "Flags"};

ObjectsWindowState &objectsWindow()
{
    // A function-local static: one state for the process, built on the first call.
    static ObjectsWindowState w;
    return w;
}

void objForget(ObjectsWindowState &w, DebugSession &session)
{
    // Slot 0 means no slot is held, so only a held slot is given back to the views.
    if (w.slot)
        session.views.clear(w.slot);
    w.slot = 0;
    w.armed = false;
    w.armSerial = 0;
    w.captured = false;
    w.captureSerial = 0;
    w.count = 0;
    w.halfline = 0;
    w.objects.clear();
    w.selected = -1;
    w.external = false;
    // A job still in flight answers into state nobody reads.
    w.job = CoreJob<ObjectPreviewReply>();
    objRenew(w);
    // objRenew leaves dirty set; it is cleared because with no selection and no external object
    // there is nothing to render.
    w.dirty = false;
}

void objOnClose(ObjectsWindowState &w, DebugSession &session, const std::string &reason)
{
    objForget(w, session);
    // A reload forgets the capture and preview but keeps the window open.
    if (reason != kCloseReload)
        w.open = false;
}

void objEpochCheck(ObjectsWindowState &w, DebugSession &session)
{
    const uint64_t epoch = session.views.epoch();
    if (epoch == w.epoch)
        return;
    // The first look only learns the epoch: a preview handed over before
    // the window was drawn is the current core's.
    if (w.epoch != ~0ull)
        objForget(w, session);
    w.epoch = epoch;
}

void objCapture(ObjectsWindowState &w, DebugSession &session)
{
    session.opSnapshotArm();
    // fetch_add returns the serial before the increment, so with armSerial 7 a buffer of serial 7
    // or lower predates the arm and objFeed ignores it.
    w.armSerial = session.viewSerial.fetch_add(1);
    ViewRequest request;
    request.kind = ViewRequest::Objects;
    // The slot returned is kept so later reads, re-arms and objForget use it.
    w.slot = session.views.set(w.slot, request);
    w.armed = true;
}

bool objFeed(ObjectsWindowState &w, DebugSession &session)
{
    if (!w.armed || !w.slot)
        return false;
    std::shared_ptr<const ViewBuffer> buffer;
    if (!session.views.read(w.slot, buffer) || !buffer || buffer->kind != ViewRequest::Objects)
        return false;
    // A failed buffer or a negative count is not a list; the capture stays armed for a later
    // buffer.
    if (buffer->serial <= w.armSerial || !buffer->ok || buffer->opCount < 0)
        return false;
    objTake(w, *buffer);
    return true;
}

void objTake(ObjectsWindowState &w, const ViewBuffer &buffer)
{
    // The selected object's address, or ~0u for none; opDecode masks addresses to 24 bits, so ~0u
    // cannot be a real address.
    const uint32_t previous = w.selected >= 0 && w.selected < (int)w.objects.size()
                                  ? w.objects[(size_t)w.selected].address
                                  : ~0u;
    // n is the smallest of the records present, the reported count and 1024: 1500 reported with
    // 1500 records decodes 1024.
    const size_t n = std::min<size_t>({buffer.ops.size(), (size_t)std::max(buffer.opCount, 0),
                                       (size_t)ObjectsWindowState::kMaxObjects});
    w.objects.clear();
    w.objects.reserve(n);
    for (size_t i = 0; i < n; ++i)
        w.objects.push_back(opDecode(buffer.ops[i]));
    // count keeps the reported count capped at 1024, which objHeader compares to append " (the
    // first 1024)".
    w.count = std::min<int32_t>(buffer.opCount, (int32_t)ObjectsWindowState::kMaxObjects);
    w.halfline = buffer.opLine;
    w.captured = true;
    w.armed = false;
    w.captureSerial = buffer.serial;
    int selected = -1;
    if (previous != ~0u) {
        // The same index is tried first; otherwise the first object at the old address is taken,
        // so an object that moved from index 5 to 7 stays selected and one that vanished leaves
        // -1.
        if (w.selected < (int)n && w.objects[(size_t)w.selected].address == previous) {
            selected = w.selected;
        } else {
            for (size_t i = 0; i < n && selected < 0; ++i)
                if (w.objects[i].address == previous)
                    selected = (int)i;
        }
    }
    w.selected = selected;
    // The memory under the preview may have changed with the list.
    if (w.external || w.selected >= 0) {
        ++w.generation;
        w.dirty = true;
    } else {
        objRenew(w);
        w.dirty = false;
    }
}

void objLiveStep(ObjectsWindowState &w, DebugSession &session)
{
    // Re-arms only after a capture was taken and once the view serial has passed that capture's
    // serial, so at most once per refresh.
    if (w.live && w.captured && !w.armed && session.viewSerial.load() > w.captureSerial)
        objCapture(w, session);
}

void objSelect(ObjectsWindowState &w, int index)
{
    w.external = false;
    // An index out of range becomes -1, which clears the preview and posts nothing.
    w.selected = index >= 0 && index < (int)w.objects.size() ? index : -1;
    objRenew(w);
    w.dirty = w.selected >= 0;
}

void objShowExternal(ObjectsWindowState &w, const OpObject &object, const OpRenderOptions &options)
{
    w.selected = -1;
    w.external = true;
    w.externalObject = object;
    w.externalOptions = options;
    // The mode is clamped to kOpColorMixed, the highest choice the window offers.
    w.colour = std::min<uint32_t>(options.colorMode, kOpColorMixed);
    objRenew(w);
}

void objSetColour(ObjectsWindowState &w, uint32_t colour)
{
    w.colour = std::min<uint32_t>(colour, kOpColorMixed);
    // An external preview renders with its own options, so the choice is written into them as
    // well.
    if (w.external)
        w.externalOptions.colorMode = w.colour;
    if (w.external || w.selected >= 0)
        objRenew(w);
}

bool objPreviewTarget(const ObjectsWindowState &w, OpObject &object, OpRenderOptions &options)
{
    if (w.external) {
        object = w.externalObject;
        options = w.externalOptions;
        return true;
    }
    if (w.selected < 0 || w.selected >= (int)w.objects.size())
        return false;
    object = w.objects[(size_t)w.selected];
    // A selected object gets fixed options: rowBytes 0 makes opRender lay rows out by the object's
    // DWIDTH and PITCH and ignore readLimit, and the caps bound a render to 4096 by 1024 and
    // 0x400000 pixels.
    options = OpRenderOptions();
    options.colorMode = w.colour;
    options.rowBytes = 0;
    options.readLimit = 0;
    options.clut = 0xF00400; // the palette the Object Processor reads
    options.maxWidth = 4096;
    options.maxHeight = 1024;
    options.maxPixels = 0x400000;
    return true;
}

void objPreviewUpdate(ObjectsWindowState &w, DebugSession &session)
{
    ObjectPreviewReply reply;
    // A reply is taken even when stale so the job is drained; only a matching generation is shown.
    if (w.job.take(reply) && reply.generation == w.generation) {
        w.image = std::move(reply.image);
        w.error = std::move(reply.error);
        w.ok = reply.ok;
        w.answered = true;
        ++w.imageVersion;
    }
    // One job at a time: a dirty request waits for the busy job, whose reply will then be
    // discarded as stale.
    if (!w.dirty || w.job.busy())
        return;
    OpObject object;
    OpRenderOptions options;
    if (!objPreviewTarget(w, object, options)) {
        w.dirty = false;
        return;
    }
    // dirty is cleared before submitting so the request is posted once.
    w.dirty = false;
    const uint64_t generation = w.generation;
    // The lambda holds copies of the object, options and generation, so later changes to the
    // window do not reach a running render.
    w.job.submit(session, [object, options, generation](const cx_debug_iface *iface) {
        ObjectPreviewReply out;
        out.ok = opRender(iface, object, options, out.image, out.error);
        out.generation = generation;
        return out;
    });
}

std::string objExportPath(const ObjectsWindowState &w, const std::string &exportDir)
{
    OpObject object;
    OpRenderOptions options;
    // Without a target the name uses address 0; address $12345 gives "object_012345.png".
    const uint32_t address = objPreviewTarget(w, object, options) ? object.address : 0;
    char name[32];
    snprintf(name, sizeof name, "object_%06X.png", (unsigned)(address & 0xFFFFFF));
    return (std::filesystem::path(exportDir) / name).string();
}

bool objExport(ObjectsWindowState &w, const std::string &exportDir)
{
    // ok is set only by a successful render reply, so a cleared or failed preview is never
    // written.
    if (!w.ok) {
        w.status = "Export failed: nothing to save";
        return false;
    }
    const std::string path = objExportPath(w, exportDir);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ignored;
        // Folder creation errors are ignored; a folder that cannot be made shows up as opSavePng
        // failing.
        std::filesystem::create_directories(parent, ignored);
    }
    std::string error;
    if (!opSavePng(w.image, path, error)) {
        w.status = "Export failed: " + error;
        return false;
    }
    w.status = "Saved " + path;
    return true;
}

std::string objHeader(const ObjectsWindowState &w)
{
    char text[96];
    snprintf(text, sizeof text, "Half-line %u: %d objects%s", (unsigned)w.halfline, (int)w.count,
             w.count >= (int32_t)ObjectsWindowState::kMaxObjects ? " (the first 1024)" : "");
    return text;
}

const char *objWaitingText(bool stopped)
{
    return stopped ? "The game is not running: the list is taken when it runs again"
                   : "Waiting for the Object Processor's next line";
}

std::string objTypeName(uint32_t type)
{
    static const char *const names[5] = {"bitmap", "scaled", "GPU", "branch", "stop"};
    // opDecode masks types to 3 bits, so decoded types 5 to 7 show as "type N".
    if (type < 5)
        return names[type];
    char text[24];
    snprintf(text, sizeof text, "type %u", (unsigned)type);
    return text;
}

void objRowTexts(const OpObject &o, uint32_t index, ObjectRow &row)
{
    static const char *const names[5] = {"bitmap", "scaled", "GPU", "branch", "stop"};
    // Each cell holds 24 bytes; snprintf truncates anything longer.
    const size_t n = sizeof row.cell[0];
    const bool bitmap = objBitmapType(o.type);
    // Position, width, depth and flags need the second phrase, so they show "-" when it was not
    // captured or the object is not a bitmap.
    const bool second = bitmap && o.hasSecond;
    snprintf(row.cell[0], n, "%u", (unsigned)index);
    snprintf(row.cell[1], n, "$%06X", (unsigned)o.address);
    if (o.type < 5)
        snprintf(row.cell[2], n, "%s", names[o.type]);
    else
        snprintf(row.cell[2], n, "type %u", (unsigned)o.type);
    // Branch objects (type 3) carry YPOS and LINK too.
    if (bitmap || o.type == 3)
        snprintf(row.cell[3], n, "%u", (unsigned)o.ypos);
    else
        snprintf(row.cell[3], n, "-");
    if (bitmap)
        snprintf(row.cell[4], n, "%u", (unsigned)o.height);
    else
        snprintf(row.cell[4], n, "-");
    if (second) {
        snprintf(row.cell[5], n, "%d", (int)o.xpos);
        snprintf(row.cell[6], n, "%u", (unsigned)o.visibleWidth);
        snprintf(row.cell[7], n, "%u", (unsigned)o.bitsPerPixel);
    } else {
        snprintf(row.cell[5], n, "-");
        snprintf(row.cell[6], n, "-");
        snprintf(row.cell[7], n, "-");
    }
    if (bitmap)
        snprintf(row.cell[8], n, "$%06X", (unsigned)o.data);
    else
        snprintf(row.cell[8], n, "-");
    if (bitmap || o.type == 3)
        snprintf(row.cell[9], n, "$%06X", (unsigned)o.link);
    else
        snprintf(row.cell[9], n, "-");
    // A space goes only between names present: TRANS and REFLECT without RMW give "TRANS REFLECT".
    snprintf(row.cell[10], n, "%s%s%s%s%s", second && o.trans ? "TRANS" : "",
             second && o.trans && (o.rmw || o.reflect) ? " " : "", second && o.rmw ? "RMW" : "",
             second && o.rmw && o.reflect ? " " : "", second && o.reflect ? "REFLECT" : "");
}

std::vector<std::string> objFieldLines(const OpObject &o)
{
    std::vector<std::string> lines;
    char text[192];
    snprintf(text, sizeof text, "Object at $%06X: %s, %u phrase%s captured", (unsigned)o.address,
             objTypeName(o.type).c_str(), (unsigned)o.phrases, o.phrases == 1 ? "" : "s");
    lines.push_back(text);
    if (objBitmapType(o.type)) {
        snprintf(text, sizeof text, "YPOS %u  HEIGHT %u  DATA $%06X  LINK $%06X", (unsigned)o.ypos,
                 (unsigned)o.height, (unsigned)o.data, (unsigned)o.link);
        lines.push_back(text);
        if (o.hasSecond) {
            snprintf(text, sizeof text, "XPOS %d  DEPTH %u (%u bits per pixel)  PITCH %u  DWIDTH %u  IWIDTH %u (%u)",
                     (int)o.xpos, (unsigned)o.depth, (unsigned)o.bitsPerPixel, (unsigned)o.pitch,
                     (unsigned)o.dwidth, (unsigned)o.iwidth, (unsigned)o.effectiveIwidth);
            lines.push_back(text);
            snprintf(text, sizeof text,
                     "INDEX $%02X (palette offset $%02X)  FIRSTPIX %u (first visible pixel %u)  "
                     "%u pixels per phrase, %u visible",
                     (unsigned)o.index, (unsigned)o.paletteOffset, (unsigned)o.firstpix, (unsigned)o.firstVisible,
                     (unsigned)o.pixelsPerPhrase, (unsigned)o.visibleWidth);
            lines.push_back(text);
            snprintf(text, sizeof text, "REFLECT %d  RMW %d  TRANS %d  RELEASE %d (the Object Processor ignores it)",
                     (int)o.reflect, (int)o.rmw, (int)o.trans, (int)o.release);
            lines.push_back(text);
        } else {
            lines.push_back("The second phrase was not captured");
        }
        if (o.hasScale) {
            // Scales print as multiples of 32: HSCALE 48 shows 1.50.
            snprintf(text, sizeof text, "HSCALE %u (%.2f)  VSCALE %u (%.2f)  REMAINDER %u  scaled width %u",
                     (unsigned)o.hscale, o.hscale / 32.0, (unsigned)o.vscale, o.vscale / 32.0,
                     (unsigned)o.remainder, (unsigned)o.scaledWidth);
            lines.push_back(text);
        }
    } else if (o.type == 3) {
        snprintf(text, sizeof text, "YPOS %u  CC %u  LINK $%06X", (unsigned)o.ypos, (unsigned)o.cc,
                 (unsigned)o.link);
        lines.push_back(text);
    }
    // opDecode keeps at most three phrases; they are numbered from 1.
    for (uint32_t i = 0; i < o.phrases && i < 3; ++i) {
        snprintf(text, sizeof text, "Phrase %u: %016llX", (unsigned)i + 1, (unsigned long long)o.phrase[i]);
        lines.push_back(text);
    }
    if (!o.note.empty())
        lines.push_back(o.note);
    return lines;
}

}  // namespace cx
