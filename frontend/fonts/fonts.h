// The interface font: the settings value with its ui.font. keys, choice ids
// and command-line spec, and the font files the system and monospace families
// and the symbol fallbacks are taken from on each operating system, and the
// checks, import and glyph coverage of font files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cx {

class Config;

namespace fonts {

// ---- Font file candidates -------------------------------------------------

enum class Os : int32_t { Mac = 0, Windows = 1, Linux = 2 };
// Any value other than Ui and Mono is taken as Symbols.
enum class Role : int32_t { Ui = 0, Mono = 1, Symbols = 2 };

// One face of one font file; an empty path means no file.
struct FontFile {
    std::string path;
    int32_t face = 0;
};

// Every question the candidate lookup asks the host. Each callable may be
// unset. match answers a font file path, optionally followed by "|" and a
// decimal face index, or an empty text.
struct Probe {
    std::function<bool(const std::string &path)> exists;
    std::function<std::string(const std::string &name)> env;
    std::function<std::string(const std::string &pattern)> match;
};

// The system the program was built for.
Os hostOs();
// exists: cx::fileExists; env: getenv (empty when unset); match: the system's
// font matcher (fontconfig on Linux, none elsewhere).
Probe systemProbe();
// The font files to try for a role, best first; asks only env and match.
std::vector<FontFile> candidates(Role role, Os os, const Probe &probe);
// The first candidate that exists, or an empty FontFile (also when exists is
// unset).
FontFile resolve(Role role, Os os, const Probe &probe);
// The file name of the path without folder and last extension.
std::string displayName(const FontFile &file);
// True for the extensions ttf, otf, ttc and otc in any letter case.
bool hasFontExtension(const std::string &path);

// ---- Font settings ----------------------------------------------------------

enum class Family : int32_t { Retro = 0, System = 1, Mono = 2, Custom = 3, Installed = 4 };
enum class Hinting : int32_t { None = 0, Light = 1, Full = 2 };

// The list limits.
constexpr size_t kMaxFavorites = 200;
constexpr size_t kMaxRecents = 8;

struct Settings {
    Family family = Family::Retro;
    float size = 13.0f;              // pixels; 11 to 24 once sanitized
    Hinting hinting = Hinting::Light;
    bool antialias = true;
    std::string customFile;          // file name inside the custom-font folder
    std::string installedId;         // installed face id, "path|face"
    std::string debugFont;           // empty: automatic; "@retro"; or a face id
    std::vector<std::string> favorites; // choice ids, newest first
    std::vector<std::string> recents;   // choice ids, newest first
};

// The key word stored in the settings ("retro", "light", ...) and the label
// shown to the user; values out of range read as Retro and Light.
const char *familyKey(Family family);
const char *familyLabel(Family family);
const char *hintingKey(Hinting hinting);
const char *hintingLabel(Hinting hinting);
// Exact key words only; anything else returns false and leaves out alone.
bool parseFamily(const std::string &text, Family &out);
bool parseHinting(const std::string &text, Hinting &out);

// The settings brought into range: size 11 to 24 (13 when not a number),
// families without their file or face back to Retro, unusable ids cleared,
// lists without empty, multi-line or repeated entries and cut to size.
Settings sanitized(Settings s);
// The settings under the ui.font. keys, defaults where absent, sanitized.
Settings load(const Config &config);
// Writes the sanitized settings; a list's keys are rewritten only when the
// list changed.
void store(Config &config, const Settings &settings);
// Removes the font keys.
void erase(Config &config);

// The current choice as an id ("@retro", "@system", "@mono",
// "@custom:FILE" or an installed face id), and an id applied to the
// settings; false (settings untouched) for an unusable id.
std::string choiceId(const Settings &s);
bool applyChoice(Settings &s, const std::string &id);

bool isFavorite(const Settings &s, const std::string &id);
void setFavorite(Settings &s, const std::string &id, bool on);
// Removes the id from the favourites and the recent choices.
void forgetChoice(Settings &s, const std::string &id);
// Puts the id at the front of the recent choices; the built-in families are
// not recorded.
void noteRecent(Settings &s, const std::string &id);

// The path of a custom font file in the folder (which ends in a separator),
// or empty for a name that is empty or could leave the folder.
std::string customPath(const std::string &folder, const std::string &name);

// ---- Font validation, import and glyph coverage ----------------------------
//
// The checks a font file passes before the interface uses it; each refusal
// comes with one sentence for the user in `error`, which is left alone on
// success.

// True when the bytes hold a TrueType or OpenType face (face `face` of a
// collection) with outlines and the Latin letters the interface needs.
bool validateFontData(const uint8_t *data, size_t size, int face, std::string &error);
// The file's size is checked before anything is read, then its bytes with
// validateFontData.
bool validateFontFile(const std::string &path, int face, std::string &error);
// A file name for the custom-font folder: letters, digits and " ()-._" kept,
// every other byte "_", runs of dots made one, leading dots and blanks
// dropped, at most 120 bytes, "font.ttf" when nothing is left.
std::string safeFileName(const std::string &name);
// Validates a font file and copies it into the folder (created when
// missing) under safeFileName of its name, with ".ttf" added unless it has
// a font extension; on success `name` receives the stored name.
bool importCustomFont(const std::string &source, const std::string &folder, std::string &name, std::string &error);

// The code points the interface draws, as inclusive (first, last) ranges.
const std::vector<std::pair<uint32_t, uint32_t>> &requiredRanges();
bool inRequiredRanges(uint32_t codepoint);
// The code points of the text's multi-byte UTF-8 sequences, in order and
// with repeats; malformed sequences are skipped and a sequence cut off by the
// end of the text ends the walk.
std::vector<uint32_t> nonAsciiCodepoints(const std::string &text);
// True when the face has a glyph for every printable ASCII character of the
// text other than the blank, and for each of its non-ASCII code points.
bool dataCoversText(const uint8_t *data, size_t size, int face, const std::string &text);
// The code points, in order and with repeats, that face `face` of the font
// file has no glyph for; all of them when the file cannot be read, is larger
// than 48 MB or does not open.
std::vector<uint32_t> missingGlyphs(const std::string &path, int face, const std::vector<uint32_t> &codepoints);

// A --font spec, "retro|system|mono[:SIZE]", "custom[:FILE|:SIZE]" or
// "installed[:ID|:PATH|:SIZE]", applied to the settings; false, settings
// untouched, when it cannot be read.
bool applySpec(const std::string &spec, Settings &settings);

// Queues settings (sanitized) for the next frame boundary; several requests
// within one frame collapse into the last.
void request(const Settings &settings);
// Between frames, once per turn: applies the queued settings to Dear ImGui's
// font atlas, rebuilding it only when needed, then loads waiting previews
// (fonts/fonts_imgui.h). False, the request kept, without a Dear ImGui
// context; true when settings were consumed.
bool applyPending();
// The folder of imported font files, ending in "/".
void setCustomDir(const std::string &folder);

}  // namespace fonts
}  // namespace cx
