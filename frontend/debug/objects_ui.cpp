// The Object list window's frame: capture controls, the clipped table of
// objects, the selected object's fields and the preview with its colour,
// zoom and PNG export, and the registration of the tool "objects". The
// decisions are objects_window.cpp's.
#include "debug/objects_ui.h"

#include "debug/debug_session.h"
#include "debug/debug_textures.h"
#include "debug/nearest_image.h"
#include "debug/objects_window.h"
#include "debug/tool_window.h"
#include "desktop/theme.h"
#include "desktop/ui.h"
#include "shell/app.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace cx {

namespace {

// The index is the colour value: the combo clamps w.colour to 3 to stay inside these four names.
const char *const kObjColourNames[] = {"Auto (VMODE)", "CRY", "RGB16", "Mixed"};

// The one preview texture and the image version it was made from; version ~0ull forces the next
// sync to rebuild.
struct ObjectsTexture {
    uint32_t tex = 0;
    std::function<void(uint32_t)> destroy; // the one paired with tex's maker, kept past a replace
    uint64_t version = ~0ull;
};

// Function-local static, so the Object list has a single texture for the whole process.
ObjectsTexture &objTexture()
{
    static ObjectsTexture t;
    return t;
}

// Destroys only through the function recorded with the texture, then clears version so the next
// objSyncTexture makes a new one.
void objReleaseTexture()
{
    ObjectsTexture &t = objTexture();
    if (t.tex != 0 && t.destroy)
        t.destroy(t.tex);
    t.tex = 0;
    t.destroy = nullptr;
    t.version = ~0ull;
}

// One texture per image: made once when the image changes, even when
// making it failed.
void objSyncTexture(const ObjectsWindowState &w)
{
    ObjectsTexture &t = objTexture();
    if (t.version == w.imageVersion)
        return;
    objReleaseTexture();
    const DebugTextures &textures = debugTextures();
    // A failed or empty image leaves tex at 0, and the preview then prints the size as text.
    if (w.ok && w.image.width > 0 && w.image.height > 0) {
        t.tex = textures.create(w.image.rgba.data(), w.image.width, w.image.height);
        t.destroy = textures.destroy;
    }
    t.version = w.imageVersion;
}

void objDrawTable(ObjectsWindowState &w)
{
    ImGui::TextUnformatted(objHeader(w).c_str());
    const int rows = (int)w.objects.size();
    // Table height in lines is the objects plus a header, kept within 4 and 14: 2 objects give 4
    // lines, 30 give 14 and scroll.
    const float lines = (float)std::clamp(rows + 1, 4, 14);
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersOuter | ImGuiTableFlags_BordersV |
                                  ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingFixedFit;
    const ImGuiStyle &style = ImGui::GetStyle();
    // Cell padding above and below and a scrollbar's height are added so the horizontal scrollbar
    // does not hide the last line.
    const ImVec2 size(0.0f, ImGui::GetTextLineHeightWithSpacing() * lines + style.CellPadding.y * 2 +
                                style.ScrollbarSize);
    if (!ImGui::BeginTable("##objects", ObjectRow::kColumns, flags, size))
        return;
    // The header row stays visible while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const char *column : kObjectColumns)
        ImGui::TableSetupColumn(column);
    ImGui::TableHeadersRow();
    // Rows are formatted only while in view.
    ImGuiListClipper clipper;
    clipper.Begin(rows);
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            ObjectRow row;
            objRowTexts(w.objects[(size_t)r], (uint32_t)r, row);
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            char label[40];
            // The text after "##" is hidden but joins the widget's ID, so the label shows only the
            // first cell.
            snprintf(label, sizeof label, "%s##object", row.cell[0]);
            // objSelect runs only when the selection changes; clicking the selected row again does
            // nothing.
            if (ImGui::Selectable(label, w.selected == r, ImGuiSelectableFlags_SpanAllColumns) && w.selected != r)
                objSelect(w, r);
            for (int c = 1; c < ObjectRow::kColumns; ++c) {
                ImGui::TableSetColumnIndex(c);
                ImGui::TextUnformatted(row.cell[c]);
            }
        }
    }
    ImGui::EndTable();
    // The bounds check skips the field lines when nothing is selected (-1) or the index is past
    // the list.
    if (w.selected >= 0 && w.selected < rows)
        for (const std::string &line : objFieldLines(w.objects[(size_t)w.selected]))
            ImGui::TextWrapped("%s", line.c_str());
}

void objDrawPreview(ObjectsWindowState &w, DebugSession &session, const ObjectsFrame &frame)
{
    OpObject object;
    OpRenderOptions options;
    // Without a target the preview is not drawn, yet objPreviewUpdate still runs that frame.
    if (!objPreviewTarget(w, object, options)) {
        objPreviewUpdate(w, session);
        return;
    }
    ImGui::Separator();
    if (w.external)
        ImGui::TextUnformatted("Object from the bitmap viewer");
    else
        ImGui::Text("Object %d at $%06X", w.selected, (unsigned)object.address);
    const float em = ImGui::GetFontSize();
    int colour = (int)std::min<uint32_t>(w.colour, 3);
    ImGui::SetNextItemWidth(10 * em);
    if (ImGui::Combo("Colour", &colour, kObjColourNames, 4))
        objSetColour(w, (uint32_t)colour);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(8 * em);
    ImGui::SliderInt("Zoom", &w.zoom, 1, 8, "%d");
    // Clamped again after the slider, since Ctrl+click typing in ImGui can enter a value outside
    // 1..8.
    w.zoom = std::clamp(w.zoom, 1, 8);

    // Update first, then sync, so the texture matches the image of this frame.
    objPreviewUpdate(w, session);
    objSyncTexture(w);
    // Nothing more is shown until a result has arrived.
    if (!w.answered)
        return;
    if (!w.ok) {
        ImGui::TextWrapped("%s", w.error.c_str());
        return;
    }
    if (!w.image.note.empty())
        ui::hint("%s", w.image.note.c_str());
    if (ImGui::Button("Export PNG"))
        objExport(w, frame.exportDir);
    if (!w.status.empty())
        ImGui::TextWrapped("%s", w.status.c_str());
    ImGui::BeginChild("##objectimage", ImVec2(0, 0), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
    const uint32_t tex = objTexture().tex;
    if (tex != 0)
        drawNearestImage(tex, (float)w.image.width * w.zoom, (float)w.image.height * w.zoom);
    else
        ImGui::Text("%d x %d pixels", w.image.width, w.image.height);
    ImGui::EndChild();
}

}  // namespace

// Any old texture and the window's state are dropped before the tool is registered, so nothing
// carries over from an earlier session.
void registerObjectsTool(DebugSession &session)
{
    // The window belongs to the session that registers it.
    objReleaseTexture();
    objectsWindow() = ObjectsWindowState();

    DebugTool objects;
    objects.id = "objects";
    objects.label = toolLabel(objects.id);
    objects.isOpen = [] { return objectsWindow().open; };
    objects.toggle = [] { objectsWindow().open = !objectsWindow().open; };
    session.registerTool(objects);

    DebugSession *s = &session;
    // The listener holds the session by pointer, so the session must outlive it; on close it
    // passes the reason on and drops the texture.
    session.closeListeners.push_back([s](const std::string &reason) {
        objOnClose(objectsWindow(), *s, reason);
        objReleaseTexture();
    });
}

void drawObjectsTool(App &app)
{
    ObjectsFrame frame;
    frame.stopped = app.paused;
    // PNG exports go to the "debug/" folder under the app's data directory.
    frame.exportDir = app.paths.dataDir + "debug/";
    drawObjectsWindow(app.debug, frame);
}

void drawObjectsWindow(DebugSession &session, const ObjectsFrame &frame)
{
    ObjectsWindowState &w = objectsWindow();
    if (!w.open) {
        // Closed: nothing captured is kept, and the texture goes.
        if (w.slot || w.armed || w.captured || w.external || w.answered)
            objForget(w, session);
        objReleaseTexture();
        return;
    }
    nextToolWindow(56, 36, 30, 18);
    // ImGui::End follows on every path after beginToolWindow, including when it returns false.
    if (!beginToolWindow("Object list", &w.open)) {
        ImGui::End();
        return;
    }
    if (!session.usable()) {
        ui::wrappedIn(theme::pal().warning, session.disabledReason().c_str());
        ImGui::End();
        return;
    }
    // The epoch check runs before any capture, so results from an earlier core are not used.
    objEpochCheck(w, session);
    // Opening the window captures.
    if (!w.armed && !w.captured)
        objCapture(w, session);
    if (ImGui::Button("Capture"))
        objCapture(w, session);
    ImGui::SameLine();
    ImGui::Checkbox("Live", &w.live);
    // While a capture is armed the session's views are woken every frame.
    if (w.armed)
        session.wakeViews();
    objFeed(w, session);
    objLiveStep(w, session);

    if (!w.captured)
        ImGui::TextWrapped("%s", objWaitingText(frame.stopped || session.shown.halted));
    else
        objDrawTable(w);
    objDrawPreview(w, session, frame);
    ImGui::End();
}

// The session is unused; releasing the texture resets its version, so the next frame builds one
// for the external object.
void showObjectPreview(DebugSession &session, const OpObject &object, const OpRenderOptions &options)
{
    (void)session;
    ObjectsWindowState &w = objectsWindow();
    objShowExternal(w, object, options);
    ui::showWindow(w.open);
    objReleaseTexture();
}

void releaseObjectsTextures()
{
    objReleaseTexture();
}

namespace objects_test {
// The current texture id, 0 when none exists.
uint32_t texture() { return objTexture().tex; }
}  // namespace objects_test

}  // namespace cx
