// Installed font faces: the record of one face, the reader that fills it
// from a TrueType or OpenType file or collection (header, table directory,
// naming table and a few bytes of OS/2 and post; never glyph data), the
// face id "path|face" under which a face is kept in the settings, and the
// scan of the system's font folders that one background thread runs once
// per process.
#pragma once

#include "fonts/fonts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cx {
namespace fonts {

struct SystemFont {
    std::string path;      // the font file, UTF-8
    int32_t face = 0;      // 0 for a single font, 0 to 63 in a collection
    std::string family;    // typographic family, else family
    std::string style;     // typographic subfamily, else subfamily; "" for Regular
    std::string fullName;  // full name, else "family style", else family
    uint32_t weight = 400; // 1 to 1000
    bool italic = false;   // italic or oblique
    bool mono = false;     // declares a fixed pitch

    std::string id() const;
};

// Reads face `face` of the file into out; false (out untouched) for a file or
// face it cannot use. faceCount, when given, receives the file's number of
// faces as soon as that is known, also when the face is then refused.
bool readFaceInfo(const std::string &path, int face, SystemFont &out, int *faceCount);

// "path|face"; a negative face is written as 0.
std::string makeFontId(const std::string &path, int face);
// Splits an id at its last "|" into a non-empty path and a face 0 to 1023;
// false (file untouched) for anything else.
bool parseFontId(const std::string &id, FontFile &file);
// The record the id names, or null.
const SystemFont *findSystemFont(const std::vector<SystemFont> &fonts, const std::string &id);

// The order of the installed-font list: family ignoring ASCII case, upright
// before italic, lighter before heavier, then full name ignoring case.
bool systemFontBefore(const SystemFont &a, const SystemFont &b);
// The text with ASCII letters in lower case; other bytes unchanged.
std::string foldAscii(const std::string &text);

// ---- Installed fonts ------------------------------------------------------

// The folders that hold installed fonts on `os`, each ending in "/", in the
// order they are walked, without repeats. Environment variables come from
// probe.env (all empty when it is unset).
std::vector<std::string> systemFontDirs(Os os, const Probe &probe);
// Every face of the font files found in the folders and their subfolders
// (down to four levels, names in byte order, names beginning with "."
// skipped, a folder's files before its subfolders), taking at most maxFiles
// files; faces with the display name of an earlier face (ignoring ASCII
// case) are dropped, the rest sorted by systemFontBefore.
std::vector<SystemFont> scanFontDirs(const std::vector<std::string> &dirs, uint64_t maxFiles);

using FontList = std::shared_ptr<const std::vector<SystemFont>>;

// The installed-font list, scanned once on a thread of its own and then
// published whole: readers see no list or the finished one, and share it
// without copying. There is no cancellation; destruction waits for a scan
// still running.
class FontIndex
{
public:
    FontIndex() = default;
    ~FontIndex();
    FontIndex(const FontIndex &) = delete;
    FontIndex &operator=(const FontIndex &) = delete;

    // Scans the folders that `dirs` names, on the first call only; later
    // calls drop their function.
    void start(std::function<std::vector<std::string>()> dirs);
    // Whether the list has been published.
    bool ready() const;
    // The published list, or null before that.
    FontList list() const;
    // Waits for a running scan to publish; returns at once when none runs.
    // The scan reads files through SDL, so its owner calls this before SDL
    // shuts down.
    void finish();
    // Test seam: called by finish when it is about to wait for a running
    // scan, on finish's thread. Set before finish is called.
    void setFinishHookForTest(std::function<void()> hook) { finishHook = std::move(hook); }

private:
    struct Scan;

    mutable std::mutex mutex;
    std::function<void()> finishHook;
    std::thread worker;
    bool started = false;
    FontList fonts;
};

// The process-wide index over the host's font folders; safe to call every
// frame: only the first systemFontsStart scans.
void systemFontsStart();
bool systemFontsReady();
FontList systemFonts();
// Waits for the process-wide scan, if one runs (see FontIndex::finish).
void systemFontsFinish();

}  // namespace fonts
}  // namespace cx
