/*
 * Places a frame's picture inside a box on screen, reads .slangp preset files and checks them,
 * lists the presets under a folder, and matches a path against a fixed list of presets.
 * inspectPreset hands a PresetInfo to inspectInto. That calls parseFile, which recurses through
 * "#reference" lines into one shared Parse: the files open on the current chain, every reference
 * followed so far, and the merged key map. Its pass and texture entries are then resolved and
 * checked on disk. Each step stops at the first problem and records it as text instead of
 * throwing.
 */
#include "video/present_util.h"

#include "host/paths.h"
#include "host/text_util.h"
#include "video/present_util_reader.h"

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace cx {

// The picture rectangle is computed in single-precision floats throughout,
// so it is the same wherever it is computed.
namespace {

// Zero, negative, NaN and infinite aspects are refused, and the caller falls back to the next
// choice.
bool presentAspectUsable(float aspect)
{
    return aspect > 0.0f && std::isfinite(aspect);
}

}  // namespace

PresentRect computePresentRect(float x, float y, float w, float h, uint32_t frameWidth, uint32_t frameHeight,
                               float coreAspect, const PresentOptions &options)
{
    // An empty frame or a box under one pixel returns a rectangle whose x and y come from the box,
    // with its size left at PresentRect's defaults.
    PresentRect r;
    r.x = x;
    r.y = y;
    // Negated tests, so that a NaN box is refused too.
    if (frameWidth == 0 || frameHeight == 0 || !(w >= 1.0f) || !(h >= 1.0f))
        return r;
    const float frameW = (float)frameWidth;
    const float frameH = (float)frameHeight;
    // The aspect is chosen in this order: the options' aspect, then the core's, then the frame's
    // own ratio. With neither set, a 320x240 frame gives 4/3.
    const float aspect = presentAspectUsable(options.aspect) ? options.aspect
                         : presentAspectUsable(coreAspect)   ? coreAspect
                                                             : frameW / frameH;

    float pictureW = w;
    float pictureH = h;
    // The fit goes by height first and then by width. With aspect 4/3, a 1000x600 box gives
    // 800x600; a 700x600 box overflows at 800, so it gives 700x525.
    if (!options.stretch) {
        pictureW = h * aspect;
        pictureH = h;
        if (pictureW > w) {
            pictureW = w;
            pictureH = w / aspect;
        }
        // Example: a frame 240 high with a fitted height of 600 gives k = 2, so the picture
        // becomes 480 high and 640 wide.
        if (options.integer) {
            // Taken from the fitted height, so the scaled picture is never
            // larger than the fitted one; below one frame height the fitted
            // picture stays.
            float k = std::floor(pictureH / frameH);
            if (k >= 1.0f) {
                pictureH = k * frameH;
                pictureW = pictureH * aspect;
                if (pictureW > w) {
                    // Only rounding can get here: one step less.
                    k = std::trunc(w / (frameH * aspect));
                    if (k >= 1.0f) {
                        pictureH = frameH * k;
                        pictureW = aspect * pictureH;
                    }
                }
            }
        }
    }
    // Only the position is floored to whole pixels, which centers the picture; its width and
    // height keep their fractions.
    r.x = std::floor(x + (w - pictureW) * 0.5f);
    r.y = std::floor(y + (h - pictureH) * 0.5f);
    r.w = pictureW;
    r.h = pictureH;
    return r;
}

namespace presetfile {

namespace {

// These are the six bytes that isspace treats as white space in the C locale.
bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Paths are UTF-8; on this platform the file-system form is the same bytes.
fs::path fsPath(const std::string &path)
{
    return fs::path(path);
}

// One name for one file however the path is written, so a loop through
// "a.slangp" and "sub/../a.slangp" is still seen.
std::string fileIdentity(const std::string &path)
{
    std::error_code ec;
    const fs::path canon = fs::weakly_canonical(fsPath(path), ec);
    // If the path cannot be made canonical, the text as written is used, so loop detection then
    // depends on how the path is spelled.
    if (ec)
        return path;
    return canon.string();
}

// Presets come from downloaded collections, so a "#reference" may name
// anything: only a regular file of sane size is read, never a device, a FIFO
// or a huge file that would hang the interface or exhaust memory.
bool readPresetBytes(const std::string &path, std::vector<uint8_t> &bytes)
{
    // A zero byte would cut the name short and open some other file.
    if (path.find('\0') != std::string::npos)
        return false;
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE || info.size > kMaxPresetBytes)
        return false;
    if (!readFile(path, bytes))
        return false;
    // The file may have grown between the check and the read.
    return bytes.size() <= kMaxPresetBytes;
}

}  // namespace

std::string trim(const std::string &text)
{
    // Text that is all white space trims to an empty string.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isAsciiSpace((unsigned char)text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace((unsigned char)text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string unquote(const std::string &text)
{
    const std::string t = trim(text);
    // A quoted value ends at the matching quote and drops whatever follows it. With no closing
    // quote, everything after the opening quote is kept.
    if (!t.empty() && (t[0] == '"' || t[0] == '\'')) {
        const size_t close = t.find(t[0], 1);
        if (close == std::string::npos)
            return t.substr(1);
        return t.substr(1, close - 1);
    }
    // In an unquoted value, only " #" with a space before it starts a trailing note: "a.slang # x"
    // gives "a.slang", while "a#b" stays whole.
    const size_t note = t.find(" #");
    if (note != std::string::npos)
        return trim(t.substr(0, note));
    return t;
}

std::string resolveRel(const std::string &dir, const std::string &path)
{
    // Paths that start with a slash or backslash, or with a drive letter, colon and at least one
    // more byte, are kept as they are. Any other path is appended to dir with no separator added,
    // so dir must end in one or be empty.
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return path;
    const unsigned char first = path.empty() ? 0 : (unsigned char)path[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (path.size() >= 3 && letter && path[1] == ':')
        return path;
    return dir + path;
}

bool parseFile(const std::string &path, Parse &parse, int depth)
{
    // The depth is checked before the file is opened, so the limit applies to the file one level
    // past it.
    if (depth > kMaxReferenceDepth) {
        parse.error = "#reference chain is nested more than 8 deep at " + path;
        return false;
    }
    const std::string identity = fileIdentity(path);
    // openFiles holds only the files on the current chain of references. A file reached twice from
    // sibling references is read twice; only one that references itself, directly or through
    // others, counts as a loop.
    if (!parse.openFiles.insert(identity).second) {
        parse.error = "#reference loop at " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readPresetBytes(path, bytes)) {
        parse.error = "cannot read " + path;
        return false;
    }
    // The bytes as they are: no decoding, a byte-order mark stays in line 1.
    const std::string text(bytes.begin(), bytes.end());
    const std::string dir = pathDir(path);

    std::map<std::string, Entry> own;
    for (const std::string_view raw : text::lines(text)) {
        const std::string line = trim(std::string(raw));
        if (line.empty())
            continue;
        if (line[0] == '#') {
            // Any line that begins with these ten bytes is taken as a reference, and the rest of
            // the line is its target.
            if (line.compare(0, 10, "#reference") != 0)
                continue; // a comment
            const std::string target = unquote(line.substr(10));
            if (target.empty())
                continue;
            const std::string resolved = resolveRel(dir, target);
            // The limit counts every reference followed during the whole parse, not only the ones
            // in this file.
            if (parse.references.size() >= kMaxReferences) {
                parse.error = "#reference chain follows more than " + std::to_string(kMaxReferences) +
                              " references at " + resolved;
                return false;
            }
            parse.references.push_back(resolved);
            if (!parseFile(resolved, parse, depth + 1))
                return false;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, eq));
        if (key.empty())
            continue;
        // Within a file, a later line with the same key replaces an earlier one. The file's
        // directory is stored with the value, so a relative path resolves against the file that
        // set it.
        own[key] = Entry{unquote(line.substr(eq + 1)), dir};
    }
    // Merged after every referenced file: this file's own keys win over them
    // wherever its "#reference" lines stand.
    for (auto &[key, entry] : own)
        parse.values[key] = std::move(entry);
    // The identity is removed only on success; after a failure the parse stops and is not reused.
    parse.openFiles.erase(identity);
    return true;
}

}  // namespace presetfile

bool hasPresetExtension(const std::string &path)
{
    return pathExt(path) == "slangp";
}

namespace {

using presetfile::Entry;
using presetfile::Parse;
using presetfile::resolveRel;

bool isRegularFile(const std::string &path)
{
    if (path.find('\0') != std::string::npos)
        return false;
    std::error_code ec;
    // fs::status follows links, so a link to a regular file counts as one.
    const fs::file_status st = fs::status(presetfile::fsPath(path), ec);
    return !ec && fs::is_regular_file(st);
}

// The pass count as C's strtol reads it into an int: leading white space,
// an optional sign, then digits up to the first other byte; no digits is 0.
// A count too large for an int is out of range, reported as INT_MAX.
int passCountOf(const std::string &text)
{
    // Examples: " 12abc" gives 12, "-3" gives -3, and "" gives 0.
    size_t i = 0;
    while (i < text.size() && presetfile::isAsciiSpace((unsigned char)text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checking after each digit keeps value far below the long long limit. "99999999999" gives
        // INT_MAX, and its negative gives INT_MIN.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return (int)(negative ? -value : value);
}

void inspectInto(PresetInfo &info)
{
    const std::string &path = info.path;
    if (path.empty()) {
        info.error = "no preset selected";
        return;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(presetfile::fsPath(path), ec);
    // A path with a zero byte inside is reported as not found.
    if (ec || !fs::exists(st) || path.find('\0') != std::string::npos) {
        info.error = "preset not found: " + path;
        return;
    }
    if (!fs::is_regular_file(st)) {
        info.error = "not a preset file: " + path;
        return;
    }
    const std::string ext = pathExt(path);
    // Glslp and Cg presets get their own message, so the user sees why the file is refused.
    if (ext == "glslp" || ext == "cgp") {
        info.error = "only .slangp (Slang) presets are supported, not ." + ext;
        return;
    }
    if (ext != "slangp") {
        info.error = "not a .slangp preset: " + path;
        return;
    }

    Parse parse;
    if (!presetfile::parseFile(path, parse, 0)) {
        info.error = parse.error;
        return;
    }
    // The references are kept even if a later check fails, and the shaders and textures found
    // before a failure also stay in info.
    info.references = parse.references;

    const auto count = parse.values.find("shaders");
    if (count == parse.values.end()) {
        info.error = "preset has no 'shaders = N' line";
        return;
    }
    const int passes = passCountOf(count->second.value);
    // Counts outside 1 to 64, including 0 from text with no digits, are refused with the value as
    // written.
    if (passes < 1 || passes > 64) {
        info.error = "preset says shaders = " + count->second.value + " (expected 1 to 64)";
        return;
    }
    for (int pass = 0; pass < passes; ++pass) {
        const std::string n = std::to_string(pass);
        const auto it = parse.values.find("shader" + n);
        if (it == parse.values.end() || it->second.value.empty()) {
            info.error = "pass " + n + " has no shader" + n + " line";
            return;
        }
        // Each shader path resolves against the directory of the file that defined shaderN, which
        // may be a referenced file.
        const std::string file = resolveRel(it->second.dir, it->second.value);
        if (!isRegularFile(file)) {
            info.error = "pass " + n + ": shader file not found: " + file;
            return;
        }
        info.shaders.push_back(file);
    }

    const auto textures = parse.values.find("textures");
    if (textures != parse.values.end()) {
        const std::string &list = textures->second.value;
        size_t start = 0;
        // The value is a list separated by ';', and the names in it are themselves keys of the
        // preset. Empty names from ";;" or a trailing ';' are skipped: "a;b;" checks a and b.
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string name = presetfile::trim(list.substr(start, end - start));
            start = end + 1;
            if (name.empty())
                continue;
            const auto it = parse.values.find(name);
            if (it == parse.values.end()) {
                info.error = "texture '" + name + "' is listed but has no path";
                return;
            }
            const std::string file = resolveRel(it->second.dir, it->second.value);
            if (!isRegularFile(file)) {
                info.error = "texture '" + name + "' not found: " + file;
                return;
            }
            info.textures.push_back(file);
        }
    }
    // ok is set only after every pass and every listed texture has been checked.
    info.ok = true;
}

}  // namespace

PresetInfo inspectPreset(const std::string &path)
{
    PresetInfo info;
    // Exceptions from std::filesystem or from allocation become an error text instead of leaving
    // the call.
    try {
        info.path = path;
        inspectInto(info);
    } catch (const std::exception &e) {
        info.ok = false;
        info.error = std::string("cannot inspect preset: ") + e.what();
    }
    return info;
}

std::vector<std::string> scanPresets(const std::string &folder, uint64_t maxCount, int maxDepth, bool *truncated)
{
    std::vector<std::string> names;
    if (truncated)
        *truncated = false;
    if (folder.empty())
        return names;
    try {
        const fs::path root = presetfile::fsPath(folder);
        std::error_code ec;
        if (!fs::is_directory(root, ec) || ec)
            return names;
        // Linked folders are not followed (directory_options::none for them),
        // so a link back up the tree cannot make the walk endless.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        if (ec)
            return names;
        const fs::recursive_directory_iterator end;
        while (it != end) {
            const fs::directory_entry &entry = *it;
            std::error_code kindError;
            // Entries directly inside the folder have depth 0, so a maxDepth of 0 lists only
            // presets at the top level.
            if (entry.is_directory(kindError)) {
                const std::string name = entry.path().filename().string();
                // .git and .github are never entered. A .git folder never marks the list as
                // truncated; a .github folder does when it sits at the depth limit.
                if (name == ".git" || name == ".github") {
                    if (it.depth() >= maxDepth && name != ".git" && truncated)
                        *truncated = true;
                    it.disable_recursion_pending();
                } else if (it.depth() >= maxDepth) {
                    if (truncated)
                        *truncated = true;
                    it.disable_recursion_pending();
                }
            } else if (!kindError && entry.is_regular_file(kindError) && !kindError &&
                       pathExt(entry.path().string()) == "slangp") {
                // The walk stops at the first preset found beyond maxCount, so truncated means at
                // least one more preset existed.
                if (names.size() >= maxCount) {
                    if (truncated)
                        *truncated = true;
                    break;
                }
                std::error_code relError;
                const fs::path rel = fs::relative(entry.path(), root, relError);
                // Names are relative to the folder and use '/' on every platform. A path that
                // cannot be made relative is left out.
                if (!relError && !rel.empty())
                    names.push_back(rel.generic_string());
            }
            // An error while advancing ends the walk, and the names found so far are kept.
            it.increment(ec);
            if (ec)
                break;
        }
    } catch (const std::exception &) {
        // What was found before the failure is still a useful list.
    }
    // The result is sorted by bytes, whatever the walk order was.
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<const char *> &presetsNeedingArraysOfArrays()
{
    // Entries are relative paths with '/' separators, matched as whole trailing path segments.
    static const std::vector<const char *> k = {
        "crt/crt-geom-deluxe.slangp",
        "crt/crt-geom-tate.slangp",
        "crt/crt-geom.slangp",
        "crt/crt-hyllian-ntsc-rainbow.slangp",
        "crt/crt-hyllian-ntsc.slangp",
        "crt/crt-hyllian-sinc-composite.slangp",
        "crt/crt-hyllian.slangp",
        "crt/crt-nobody.slangp",
        "crt/crt-super-xbr.slangp",
        "crt/vt220.slangp",
        "denoisers/crt-fast-bilateral-super-xbr.slangp",
        "misc/img_mod.slangp",
        "misc/test-pattern-append.slangp",
        "misc/test-pattern-prepend.slangp",
        "scanlines/res-independent-scanlines.slangp",
    };
    return k;
}

bool presetNeedsArraysOfArrays(const std::string &path)
{
    std::string p = path;
    // Backslashes become '/', so Windows paths match too. The comparison is case-sensitive.
    std::replace(p.begin(), p.end(), '\\', '/');
    for (const char *listed : presetsNeedingArraysOfArrays()) {
        const std::string tail(listed);
        if (p.size() < tail.size() || p.compare(p.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        // The match must start at a segment boundary: "x/crt/crt-geom.slangp" matches, and so does
        // the bare entry, but "mycrt/crt-geom.slangp" does not.
        if (p.size() == tail.size() || p[p.size() - tail.size() - 1] == '/')
            return true;
    }
    return false;
}

}  // namespace cx
