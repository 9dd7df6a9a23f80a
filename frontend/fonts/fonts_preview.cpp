// Preview faces: the font lists draw each font's name in that font. Rows ask
// every frame; the answer comes at once from the cache, and what is missing
// is loaded between frames, at most four files per frame, into a cache of at
// most 48 faces and 48 MiB from which the least recently drawn faces give way.
#include "fonts/fonts_imgui.h"

#include "fonts/fonts_imgui_state.h"
#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>
#include <imgui.h>

#include <cstdio>
#include <utility>

namespace cx {
namespace fonts {

namespace {

// The cap counts entries that hold a face; failed entries keep no face and do not count.
constexpr size_t kPreviewMaxFaces = 48;
constexpr uint64_t kPreviewMaxBytes = 0x3000000;   // 48 MiB of font data
constexpr uint64_t kPreviewMaxFileBytes = 0x800000; // 8 MiB per file
// Each retro request, and each file load that gets past the existence and size checks, uses one
// slot, whether or not a face results.
constexpr int kPreviewLoadsPerFrame = 4;

// Stamps the entry with the current frame, which shields it from the next pump's eviction, then
// copies its fields into the answer.
Preview previewAnswer(State::PreviewEntry &entry)
{
    State &g = fontState();
    entry.lastUsed = g.frame;
    Preview p;
    p.status = entry.status;
    p.font = entry.font;
    p.message = entry.message;
    p.usable = entry.usable;
    return p;
}

// Failed entries stay in the map so they are not retried, but they take no atlas slot and are not
// counted here.
size_t previewLiveCount()
{
    size_t live = 0;
    for (const auto &it : fontState().previews)
        live += it.second.font != nullptr;
    return live;
}

// Removes least recently drawn faces until at most keep remain and the data
// fits the budget. Faces looked up or built since the previous pump stay.
void previewEvict(size_t keep)
{
    State &g = fontState();
    // Each pass evicts the oldest eligible face, then checks both limits again. A face is eligible
    // only when lastUsed + 1 < frame: at frame 10, a face last used at 8 goes, but one stamped at
    // 9 stays. When no face is eligible, the loop ends even if a limit is still exceeded.
    for (;;) {
        const size_t live = previewLiveCount();
        if (live <= keep && g.previewBytes <= kPreviewMaxBytes)
            return;
        auto victim = g.previews.end();
        for (auto it = g.previews.begin(); it != g.previews.end(); ++it) {
            const State::PreviewEntry &e = it->second;
            if (!e.font || !(uint32_t(e.lastUsed + 1u) < g.frame))
                continue;
            if (victim == g.previews.end() || e.lastUsed < victim->second.lastUsed)
                victim = it;
        }
        if (victim == g.previews.end())
            return;
        // The face leaves the atlas before its entry is erased, since erasing the entry frees the
        // data buffer the atlas reads.
        ImGui::GetIO().Fonts->RemoveFont(victim->second.font);
        g.previewBytes -= victim->second.bytes;
        g.previews.erase(victim);
        ++g.previewsEvicted;
    }
}

// size is written only on success; an empty path fails before SDL is asked.
bool previewIsRegularFile(const std::string &path, uint64_t &size)
{
    SDL_PathInfo info;
    if (path.empty() || !SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE)
        return false;
    size = info.size;
    return true;
}

// Loads one file preview into the entry; returns whether a load was tried
// (a missing or oversized file costs none).
bool previewLoadFile(const State::PreviewReq &req, State::PreviewEntry &entry)
{
    State &g = fontState();
    uint64_t size = 0;
    if (!previewIsRegularFile(req.file.path, size)) {
        entry.message = "file not found";
        entry.usable = false;
        return false;
    }
    // An oversized file keeps usable true: only its preview is refused, not the font.
    if (size > kPreviewMaxFileBytes) {
        entry.message = "too large to preview";
        return false;
    }
    std::vector<uint8_t> data;
    std::string err;
    if (!readFile(req.file.path, data)) {
        entry.message = "cannot be read";
        entry.usable = false;
    } else if (!validateFontData(data.data(), data.size(), req.file.face, err)) {
        entry.message = err.find("Latin") != std::string::npos ? "no Latin letters" : "not a usable font";
        entry.usable = false;
    } else if (!dataCoversText(data.data(), data.size(), req.file.face, req.text)) {
        entry.message = "cannot draw its own name";
    } else {
        ImFontConfig cfg;
        cfg.Flags |= ImFontFlags_NoLoadError;
        // The atlas does not own the buffer. Moving the vector into entry.data keeps the same heap
        // block, so the pointer handed over here stays valid until the face is removed.
        cfg.FontDataOwnedByAtlas = false;
        cfg.PixelSnapH = false;
        cfg.FontNo = (ImU32)req.file.face;
        snprintf(cfg.Name, sizeof(cfg.Name), "preview %s", displayName(req.file).c_str());
        cfg.FontLoaderFlags = fontLoaderFlags(g.active);
        ImFont *font =
            ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data.data(), (int)data.size(), 0.0f, &cfg, nullptr);
        if (font) {
            entry.status = PreviewStatus::Ready;
            entry.font = font;
            entry.bytes = data.size();
            entry.data = std::move(data);
            ++g.previewsBuilt;
        } else {
            entry.message = "cannot be loaded";
        }
    }
    return true;
}

}  // namespace

// A cached entry answers at once. Otherwise the id is queued only once, however many rows ask
// before the next pump, and callers get a default Preview meanwhile.
Preview preview(const std::string &id, const FontFile &file, const std::string &text)
{
    State &g = fontState();
    const auto it = g.previews.find(id);
    if (it != g.previews.end())
        return previewAnswer(it->second);
    for (const State::PreviewReq &req : g.queue)
        if (req.id == id)
            return Preview();
    State::PreviewReq req;
    req.id = id;
    req.text = text;
    req.file = file;
    g.queue.push_back(std::move(req));
    return Preview();
}

// Works like preview for the built-in face, cached under the fixed id "@retro"; any queued retro
// request counts as a duplicate.
Preview previewRetro()
{
    State &g = fontState();
    const auto it = g.previews.find("@retro");
    if (it != g.previews.end())
        return previewAnswer(it->second);
    for (const State::PreviewReq &req : g.queue)
        if (req.retro)
            return Preview();
    State::PreviewReq req;
    req.id = "@retro";
    req.retro = true;
    g.queue.push_back(std::move(req));
    return Preview();
}

PreviewStats previewStats()
{
    const State &g = fontState();
    PreviewStats st;
    // Entries without a face are the failed ones.
    for (const auto &it : g.previews) {
        if (it.second.font)
            ++st.ready;
        else
            ++st.failed;
    }
    st.bytes = g.previewBytes;
    st.queued = g.queue.size();
    st.built = g.previewsBuilt;
    st.evicted = g.previewsEvicted;
    return st;
}

void dropPreviews()
{
    // The built and evicted counters are kept; only the cache, the queue and the byte total reset.
    State &g = fontState();
    g.previews.clear();
    g.queue.clear();
    g.previewBytes = 0;
}

void pumpPreviews()
{
    State &g = fontState();
    std::vector<State::PreviewReq> requests;
    // The whole queue is taken. Requests this pump does not reach are dropped, and rows still
    // being drawn ask again next frame.
    requests.swap(g.queue);
    // The frame advances before eviction, so faces stamped during the frame just drawn are one
    // behind and stay.
    ++g.frame;

    size_t fresh = 0;
    for (const State::PreviewReq &req : requests) {
        if (fresh == (size_t)kPreviewLoadsPerFrame)
            break;
        fresh += g.previews.count(req.id) == 0;
    }
    // Makes room for up to four new ids. For example, three uncached requests leave at most 45
    // faces after eviction.
    previewEvict(kPreviewMaxFaces - fresh);

    size_t live = previewLiveCount();
    int budget = kPreviewLoadsPerFrame;
    for (size_t i = 0; i < requests.size(); ++i) {
        const State::PreviewReq &req = requests[i];
        if (g.previews.count(req.id))
            continue;
        // Stops once the cache is full by count (48 faces) or by bytes (48 MiB reached).
        if (live > kPreviewMaxFaces - 1 || g.previewBytes > kPreviewMaxBytes - 1)
            break;
        State::PreviewEntry entry;
        entry.lastUsed = g.frame;
        // The built-in face is sized from the active settings and has no file data, so its bytes
        // stay 0.
        if (req.retro) {
            ImFontConfig cfg;
            cfg.Flags |= ImFontFlags_NoLoadError;
            cfg.SizePixels = g.active.size;
            // Dear ImGui 1.92.2 has one built-in face, the pixel font.
            ImFont *font = ImGui::GetIO().Fonts->AddFontDefault(&cfg);
            if (font) {
                entry.status = PreviewStatus::Ready;
                entry.font = font;
                ++live;
            } else {
                entry.message = "unavailable";
            }
            --budget;
        } else if (previewLoadFile(req, entry)) {
            --budget;
            live += entry.font != nullptr;
        }
        // Failed entries are stored too, with zero bytes, so the same id is answered from the
        // cache instead of being loaded again.
        g.previewBytes += entry.bytes;
        g.previews[req.id] = std::move(entry);
        if (budget <= 0)
            break;
    }
}

}  // namespace fonts
}  // namespace cx
