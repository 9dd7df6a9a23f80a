// The store of custom theme files. A theme is known by the name inside its
// file, not by the file's name, so the listing remembers which file each
// theme came from: a delete removes exactly that file and a save of a stored
// theme replaces it, and no operation writes over a file that holds another
// theme.
#include "desktop/theme_custom.h"

#include "host/paths.h"

#include <algorithm>
#include <filesystem>

namespace cx {
namespace theme {

namespace {

namespace fs = std::filesystem;

const char kSecondaryCopy[] = "This window is a secondary copy of the app: it cannot change the shared themes.";
constexpr int kMaxSuffix = 999;

struct StoredTheme {
    Custom theme;
    std::string file;
    std::string key; // the name in lower case
};

// ASCII lower case: stored names are sanitized to ASCII, and the result must
// not depend on the C library's locale.
std::string lowered(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

std::string joined(const std::string &dir, const std::string &file)
{
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\')
        return dir + file;
    return dir + "/" + file;
}

// Every readable theme file of the folder, sorted by name ignoring case with
// the file name as the last tie-break (so the same theme wins every time),
// each name once.
std::vector<StoredTheme> readFolder(const std::string &dir, std::vector<std::string> *unusable = nullptr)
{
    std::vector<StoredTheme> out;
    if (dir.empty())
        return out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kindError;
        // Regular files, following links; pipes, devices and folders are
        // never opened.
        if (!it->is_regular_file(kindError) || kindError)
            continue;
        const std::string file = it->path().string();
        if (pathExt(file) != "ini")
            continue;
        StoredTheme stored;
        std::string error;
        if (!loadThemeFile(file, stored.theme, error)) {
            if (unusable)
                unusable->push_back(file + ": " + error);
            continue;
        }
        stored.file = file;
        stored.key = lowered(stored.theme.name);
        out.push_back(std::move(stored));
    }
    std::sort(out.begin(), out.end(), [](const StoredTheme &a, const StoredTheme &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return a.file < b.file;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const StoredTheme &a, const StoredTheme &b) { return a.key == b.key; }),
              out.end());
    return out;
}

const StoredTheme *findIn(const std::vector<StoredTheme> &stored, const std::string &name)
{
    const std::string key = lowered(name);
    for (const StoredTheme &s : stored)
        if (s.key == key)
            return &s;
    return nullptr;
}

// True when nothing is at the path, or what is there may be replaced by a
// theme of that name: anything but a readable theme file of another name.
bool replaceable(const std::string &path, const std::string &name)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return true;
    Custom other;
    std::string error;
    return !loadThemeFile(path, other, error) || lowered(other.name) == lowered(name);
}

}  // namespace

std::string Store::fileFor(const std::string &name) const
{
    return joined(dir, sanitizeName(name) + ".ini");
}

bool Store::save(const Custom &custom, std::string &error) const
{
    if (readOnly) {
        error = kSecondaryCopy;
        return false;
    }
    Custom copy = custom;
    copy.name = sanitizeName(custom.name);
    if (copy.name.empty()) {
        error = "Give the theme a name first.";
        return false;
    }
    // What is written must read back, or the theme would vanish from the
    // list after a save that said it succeeded (a rounding or spacing out of
    // range, for one).
    Custom readBack;
    if (!parseTheme(serializeTheme(copy), readBack, error))
        return false;
    std::error_code ec;
    if (dir.empty() || (fs::create_directories(dir, ec), ec) || !fs::is_directory(dir, ec)) {
        error = "Cannot create the themes folder " + dir + ".";
        return false;
    }
    const std::vector<StoredTheme> stored = readFolder(dir);
    std::string target;
    if (const StoredTheme *found = findIn(stored, copy.name)) {
        target = found->file;
    } else {
        target = fileFor(copy.name);
        // The file of that name holds another theme (its file was named
        // differently from its theme): write beside it instead of over it.
        for (int n = 2; !replaceable(target, copy.name); ++n) {
            if (n > kMaxSuffix) {
                error = "Cannot write " + fileFor(copy.name) + ".";
                return false;
            }
            target = joined(dir, copy.name + " " + std::to_string(n) + ".ini");
        }
    }
    return saveThemeFile(copy, target, error);
}

std::vector<Custom> Store::list() const
{
    std::vector<Custom> out;
    for (StoredTheme &s : readFolder(dir))
        out.push_back(std::move(s.theme));
    return out;
}

bool Store::load(const std::string &name, Custom &out) const
{
    const std::vector<StoredTheme> stored = readFolder(dir);
    const StoredTheme *found = findIn(stored, name);
    if (!found)
        return false;
    out = found->theme;
    return true;
}

std::vector<std::string> Store::unusable() const
{
    std::vector<std::string> out;
    readFolder(dir, &out);
    std::sort(out.begin(), out.end());
    return out;
}

std::string missingThemeText(const std::string &name, const std::string &dir)
{
    return "No theme named \"" + name + "\" in " + dir + ": using the system theme.";
}

bool Store::exists(const std::string &name) const
{
    Custom scratch;
    return load(name, scratch);
}

bool Store::remove(const std::string &name, std::string &error) const
{
    if (readOnly) {
        error = kSecondaryCopy;
        return false;
    }
    const std::vector<StoredTheme> stored = readFolder(dir);
    const StoredTheme *found = findIn(stored, name);
    if (!found) {
        error = "There is no saved theme called '" + name + "'.";
        return false;
    }
    std::error_code ec;
    // A file already gone is no failure: the theme is not stored any more.
    fs::remove(found->file, ec);
    if (ec) {
        error = "Cannot delete the theme file.";
        return false;
    }
    return true;
}

std::string Store::uniqueName(const std::string &name) const
{
    std::string base = sanitizeName(name);
    if (base.empty())
        base = "Custom theme";
    // One reading of the folder serves every candidate.
    const std::vector<StoredTheme> stored = readFolder(dir);
    if (!findIn(stored, base))
        return base;
    for (int n = 2; n <= kMaxSuffix; ++n) {
        const std::string candidate = sanitizeName(base + " " + std::to_string(n));
        if (!findIn(stored, candidate))
            return candidate;
    }
    return base;
}

bool Store::duplicate(const std::string &name, Custom &out, std::string &error) const
{
    if (readOnly) {
        error = kSecondaryCopy;
        return false;
    }
    Custom copy;
    if (!load(name, copy)) {
        error = "There is no saved theme called '" + name + "'.";
        return false;
    }
    copy.name = uniqueName(copy.name + " copy");
    if (!save(copy, error))
        return false;
    out = std::move(copy);
    return true;
}

bool Store::importFile(const std::string &path, Custom &out, std::string &error) const
{
    if (readOnly) {
        error = kSecondaryCopy;
        return false;
    }
    Custom theme;
    if (!loadThemeFile(path, theme, error))
        return false;
    theme.name = uniqueName(theme.name);
    if (!save(theme, error))
        return false;
    out = std::move(theme);
    return true;
}

}  // namespace theme
}  // namespace cx
