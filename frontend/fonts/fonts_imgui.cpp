// The font atlas builder: the queued font settings become the faces of Dear
// ImGui's atlas between frames. Fonts are dynamic in Dear ImGui 1.92 (a face
// is drawn at any size, glyphs are rasterised when first needed), so a change
// of size alone only changes style.FontSizeBase; a new face, loader or
// rasteriser setting rebuilds the atlas from the font files.
#include "fonts/fonts_imgui.h"

#include "fonts/fonts_imgui_state.h"
#include "fonts/fonts_system.h"
#include "host/paths.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_freetype.h>

#include <cstdio>
#include <utility>

namespace cx {
namespace fonts {

State &fontState()
{
    static State state;
    return state;
}

namespace {

const char *const kAtlasMissingCustom = "The custom font file is missing; showing the built-in pixel font.";
const char *const kAtlasMissingInstalled =
    "The chosen installed font is no longer available; showing the built-in pixel font.";
const char *const kAtlasMissingSystem = "No system font was found; showing the built-in pixel font.";
const char *const kAtlasUnreadable = "The font file cannot be read.";
const char *const kAtlasRefused = "Dear ImGui could not load the font.";

// The scaled size from which Dear ImGui's built-in font has a vector version
// rather than its bitmap one; crossing it rebuilds the pixel-font atlas. The
// Dear ImGui this program is built with (1.92.2) has only the one ProggyClean
// face, so there the rebuild adds the same face again.
constexpr float kAtlasVectorFrom = 15.0f;

bool atlasWantsVector(float size, const ImGuiStyle &style)
{
    return size * style.FontScaleMain * style.FontScaleDpi >= kAtlasVectorFrom;
}

// Adds one face of a font file, merged into the last font or as a font of its
// own; null with the reason in err. The bytes stay in fontData until the
// next build, also when Dear ImGui refuses them.
ImFont *atlasAddFace(const FontFile &file, float sizePixels, const Settings &s, bool merge, std::string &err,
                     bool pixelSnap)
{
    State &g = fontState();
    std::vector<uint8_t> bytes;
    if (file.path.empty() || !readFile(file.path, bytes)) {
        err = kAtlasUnreadable;
        return nullptr;
    }
    if (!validateFontData(bytes.data(), bytes.size(), file.face, err))
        return nullptr;
    g.fontData.push_back(std::move(bytes));
    std::vector<uint8_t> &data = g.fontData.back();

    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;
    cfg.MergeMode = merge;
    cfg.PixelSnapH = pixelSnap;
    cfg.FontNo = (ImU32)file.face;
    cfg.Flags |= ImFontFlags_NoLoadError;
    snprintf(cfg.Name, sizeof(cfg.Name), "%s", displayName(file).c_str());
    cfg.FontLoaderFlags = fontLoaderFlags(s);
    ImFont *font =
        ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data.data(), (int)data.size(), sizePixels, &cfg, nullptr);
    if (!font)
        err = kAtlasRefused;
    return font;
}

// Merges up to two of the host's symbol fonts into the last font, leaving out
// skipPath (the interface file itself).
void atlasMergeSymbolFallbacks(float sizePixels, const Settings &s, const std::string &skipPath, bool pixelSnap)
{
    int merged = 0;
    for (const FontFile &candidate : candidates(Role::Symbols, hostOs(), systemProbe())) {
        if (candidate.path == skipPath || !fileExists(candidate.path))
            continue;
        std::string scratch;
        if (atlasAddFace(candidate, sizePixels, s, true, scratch, pixelSnap) && ++merged == 2)
            break;
    }
}

// The built-in font merged into the last font for what the file lacks. Dear
// ImGui 1.92.2 has one built-in face (ProggyClean) and no vector version.
void atlasMergeBuiltIn(float sizePixels)
{
    ImFontConfig cfg;
    cfg.MergeMode = true;
    cfg.SizePixels = sizePixels;
    cfg.Flags |= ImFontFlags_NoLoadError;
    ImGui::GetIO().Fonts->AddFontDefault(&cfg);
}

// The interface face's file for the family, or an empty one with the
// family's warning.
FontFile atlasInterfaceFile(const Settings &s, std::string &warningText)
{
    State &g = fontState();
    FontFile f;
    switch (s.family) {
    case Family::System:
        f = resolve(Role::Ui, hostOs(), systemProbe());
        if (f.path.empty())
            warningText = kAtlasMissingSystem;
        break;
    case Family::Mono:
        f = resolve(Role::Mono, hostOs(), systemProbe());
        if (f.path.empty())
            warningText = kAtlasMissingSystem;
        break;
    case Family::Custom:
        f.path = customPath(g.customDir, s.customFile);
        f.face = 0;
        if (f.path.empty())
            warningText = kAtlasMissingCustom;
        break;
    case Family::Installed: {
        FontFile parsed;
        if (parseFontId(s.installedId, parsed) && fileExists(parsed.path))
            f = parsed;
        else
            warningText = kAtlasMissingInstalled;
        break;
    }
    default:
        break;
    }
    return f;
}

// Dear ImGui ends the context, and its atlas with every face: nothing of it
// may be touched again. The queued settings and the folder stay for the next
// context, whose first applyPending builds.
void atlasContextGone(ImGuiContext *context, ImGuiContextHook *)
{
    State &g = fontState();
    if (context != g.context)
        return;
    g.previews.clear();
    g.queue.clear();
    g.previewBytes = 0;
    g.fontData.clear();
    g.uiFont = nullptr;
    g.monoFont = nullptr;
    g.built = false;
    g.dirty = true;
    g.context = nullptr;
}

void atlasWatchContext()
{
    State &g = fontState();
    ImGuiContext *context = ImGui::GetCurrentContext();
    if (g.context == context)
        return;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = atlasContextGone;
    ImGui::AddContextHook(context, &hook);
    g.context = context;
}

void atlasBuild(const Settings &s)
{
    State &g = fontState();
    ImGuiIO &io = ImGui::GetIO();
    ImGuiStyle &style = ImGui::GetStyle();
    ImFontAtlas *atlas = io.Fonts;
    style.FontSizeBase = s.size;

    atlasWatchContext();
    dropPreviews();
    atlas->ClearFonts();
    g.fontData.clear();
    ++g.builds;

    g.uiFont = nullptr;
    g.monoFont = nullptr;
    g.uiFile = FontFile();
    g.monoFile = FontFile();
    g.warning.clear();

    const bool retro = s.family == Family::Retro;
    atlas->SetFontLoader(retro ? ImFontAtlasGetFontLoaderForStbTruetype() : ImGuiFreeType::GetFontLoader());

    Settings eff = s;
    if (!retro) {
        const FontFile f = atlasInterfaceFile(s, g.warning);
        if (!f.path.empty()) {
            std::string err;
            g.uiFont = atlasAddFace(f, s.size, s, false, err, false);
            if (!g.uiFont)
                g.warning = "Could not use " + displayName(f) + " (" + err + ") -- showing the built-in pixel font.";
            else
                g.uiFile = f;
        }
    }

    if (!g.uiFont) {
        eff.family = Family::Retro;
        atlas->SetFontLoader(ImFontAtlasGetFontLoaderForStbTruetype());
        g.uiFont = atlas->AddFontDefault();
        if (g.uiFont) {
            atlasMergeSymbolFallbacks(0.0f, s, "", true);
            const FontFile f2 = resolve(Role::Ui, hostOs(), systemProbe());
            if (!f2.path.empty()) {
                std::string scratch;
                atlasAddFace(f2, 0.0f, s, true, scratch, true);
            }
        }
        g.retroVector = atlasWantsVector(style.FontSizeBase, style);
    } else {
        atlasMergeSymbolFallbacks(s.size, s, g.uiFile.path, false);
        const FontFile f2 = resolve(Role::Ui, hostOs(), systemProbe());
        if (!f2.path.empty() && f2.path != g.uiFile.path) {
            std::string scratch;
            atlasAddFace(f2, s.size, s, true, scratch, false);
        }
        atlasMergeBuiltIn(s.size);
    }

    // The monospace face: the debugger font when one is chosen and usable,
    // else by the family.
    if (s.debugFont == "@retro") {
        g.monoFont = eff.family != Family::Retro ? atlas->AddFontDefault() : g.uiFont;
    } else if (!s.debugFont.empty()) {
        FontFile file;
        if (parseFontId(s.debugFont, file) && fileExists(file.path)) {
            std::string scratch;
            g.monoFont = atlasAddFace(file, s.size, s, false, scratch, false);
            if (g.monoFont)
                g.monoFile = file;
        }
    }
    if (!g.monoFont) {
        if (eff.family == Family::Mono) {
            g.monoFont = g.uiFont;
            g.monoFile = g.uiFile;
        } else if (eff.family == Family::Retro) {
            g.monoFont = g.uiFont;
        } else {
            const FontFile f3 = resolve(Role::Mono, hostOs(), systemProbe());
            if (!f3.path.empty()) {
                std::string scratch;
                g.monoFont = atlasAddFace(f3, s.size, s, false, scratch, false);
                if (g.monoFont)
                    g.monoFile = f3;
            }
            if (!g.monoFont)
                g.monoFont = atlas->AddFontDefault();
        }
    }

    io.FontDefault = g.uiFont;
    g.active = eff;
    if (!g.warning.empty())
        fprintf(stderr, "[fonts] %s\n", g.warning.c_str());
}

bool applySettingsNow()
{
    if (!ImGui::GetCurrentContext())
        return false;
    State &g = fontState();
    ImGuiStyle &style = ImGui::GetStyle();
    const Settings s = sanitized(g.requested);

    bool rebuild = false;
    if (!g.dirty) {
        if (g.built) {
            if (style.FontSizeBase != g.active.size)
                style.FontSizeBase = g.active.size;
            return false;
        }
        rebuild = true;
    } else {
        g.dirty = false;
        const Settings &a = g.applied;
        if (!g.built || s.family != a.family)
            rebuild = true;
        else if (s.family == Family::Custom && s.customFile != a.customFile)
            rebuild = true;
        else if (s.family == Family::Installed && s.installedId != a.installedId)
            rebuild = true;
        else if (s.debugFont != a.debugFont)
            rebuild = true;
        else if (s.family == Family::Retro)
            rebuild = atlasWantsVector(s.size, style) != g.retroVector;
        else
            rebuild = s.hinting != a.hinting || s.antialias != a.antialias || !g.warning.empty();
    }

    g.applied = s;
    if (!rebuild) {
        g.active.hinting = s.hinting;
        g.active.antialias = s.antialias;
        style.FontSizeBase = s.size;
        g.built = true;
        g.active.size = s.size;
        return true;
    }
    atlasBuild(s);
    g.built = true;
    g.active.size = s.size;
    return true;
}

}  // namespace

unsigned int fontLoaderFlags(const Settings &s)
{
    unsigned int flags = 0;
    switch (s.hinting) {
    case Hinting::None:
        flags = ImGuiFreeTypeLoaderFlags_NoHinting;
        break;
    case Hinting::Light:
        flags = ImGuiFreeTypeLoaderFlags_LightHinting;
        break;
    default:
        break;
    }
    if (!s.antialias)
        flags |= ImGuiFreeTypeLoaderFlags_MonoHinting | ImGuiFreeTypeLoaderFlags_Monochrome;
    return flags;
}

void request(const Settings &settings)
{
    State &g = fontState();
    g.requested = sanitized(settings);
    g.dirty = true;
}

bool applyPending()
{
    const bool consumed = applySettingsNow();
    if (ImGui::GetCurrentContext() && fontState().built)
        pumpPreviews();
    return consumed;
}

void setCustomDir(const std::string &folder)
{
    fontState().customDir = folder;
}

const std::string &customDir()
{
    return fontState().customDir;
}

const Settings &active()
{
    return fontState().active;
}

const std::string &warning()
{
    return fontState().warning;
}

const FontFile &uiFile()
{
    return fontState().uiFile;
}

const FontFile &monoFile()
{
    return fontState().monoFile;
}

ImFont *mono()
{
    return fontState().monoFont;
}

void pushMono()
{
    ImGui::PushFont(fontState().monoFont, 0.0f);
}

void popMono()
{
    ImGui::PopFont();
}

bool freetypeAvailable()
{
    return true;
}

uint64_t atlasBuilds()
{
    return fontState().builds;
}

void resetAtlasState()
{
    State &g = fontState();
    State fresh;
    fresh.frame = g.frame;
    fresh.previewsBuilt = g.previewsBuilt;
    fresh.previewsEvicted = g.previewsEvicted;
    fresh.builds = g.builds;
    g = std::move(fresh);
}

}  // namespace fonts
}  // namespace cx
