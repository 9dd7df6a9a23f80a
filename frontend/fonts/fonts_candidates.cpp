// Which font files the System and Mono families and the symbol fallbacks are
// taken from, per operating system. The tables of all three systems are
// always compiled, so each can be checked on any host through a fake probe.
#include "fonts/fonts.h"

#include "host/paths.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#if !defined(_WIN32) && !defined(__APPLE__)
// Set on every build that is neither Windows nor Apple; it makes systemProbe use fontconfigMatch
// as its matcher instead of one that always answers empty.
#define CX_FONTS_FONTCONFIG 1
#include <fontconfig/fontconfig.h>
#endif

namespace cx {
namespace fonts {

namespace {

// Bare file names in order of preference; windowsCandidates joins each under the Windows folder's
// Fonts subfolder.
const char *const kWindowsUi[] = {"segoeui.ttf", "tahoma.ttf", "arial.ttf", "verdana.ttf"};
const char *const kWindowsMono[] = {"consola.ttf", "lucon.ttf", "cour.ttf"};
const char *const kWindowsSymbols[] = {"seguisym.ttf", "segoeui.ttf"};

// Both folders end in "/" because macCandidates joins folder and name by plain concatenation.
const char kMacFonts[] = "/System/Library/Fonts/";
const char kMacSupplemental[] = "/System/Library/Fonts/Supplemental/";

// Each Mac entry carries its own folder, since some faces such as Arial sit in Supplemental rather
// than the main fonts folder.
struct MacCandidate {
    const char *folder;
    const char *name;
};

const MacCandidate kMacUi[] = {
    {kMacFonts, "SFNS.ttf"},         {kMacFonts, "HelveticaNeue.ttc"}, {kMacFonts, "Helvetica.ttc"},
    {kMacSupplemental, "Arial.ttf"}, {kMacFonts, "Geneva.ttf"},
};
const MacCandidate kMacMono[] = {
    {kMacFonts, "SFNSMono.ttf"}, {kMacFonts, "Menlo.ttc"}, {kMacFonts, "Monaco.ttf"}, {kMacFonts, "Courier.ttc"},
};
const MacCandidate kMacSymbols[] = {{kMacFonts, "Apple Symbols.ttf"}, {kMacFonts, "ZapfDingbats.ttf"}};

const char *const kLinuxUi[] = {"DejaVuSans.ttf", "NotoSans-Regular.ttf", "LiberationSans-Regular.ttf",
                                "Roboto-Regular.ttf"};
const char *const kLinuxMono[] = {"DejaVuSansMono.ttf", "NotoSansMono-Regular.ttf", "LiberationMono-Regular.ttf"};
// DejaVuSans.ttf is listed for both Ui and Symbols, so on Linux the symbol lookup can return the
// interface file itself.
const char *const kLinuxSymbols[] = {"DejaVuSans.ttf", "NotoSansSymbols2-Regular.ttf", "NotoSansSymbols-Regular.ttf"};

// The places distributions put these families, each ending in "/".
const char *const kLinuxFolders[] = {
    "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
    "/usr/share/fonts/dejavu/",          "/usr/share/fonts/dejavu-sans-fonts/",
    "/usr/share/fonts/truetype/noto/",   "/usr/share/fonts/noto/",
    "/usr/share/fonts/google-noto/",     "/usr/share/fonts/opentype/noto/",
    "/usr/share/fonts/truetype/liberation/", "/usr/share/fonts/liberation/",
    "/usr/share/fonts/liberation-sans/", "/usr/share/fonts/liberation-mono/",
};

// Copies a fixed-size table into a vector so that a single conditional expression can pick between
// tables of different lengths.
template <size_t N>
std::vector<const char *> names(const char *const (&table)[N])
{
    return std::vector<const char *>(table, table + N);
}

// Any value other than Ui and Mono, including out-of-range ones, is treated as Symbols.
Role normalRole(Role role)
{
    return role == Role::Ui || role == Role::Mono ? role : Role::Symbols;
}

// A fixed candidate (face 0) is listed once; the matcher's answer is listed
// unless the same path and face already are.
void add(std::vector<FontFile> &list, FontFile file)
{
    // Linear scan; it stays cheap because a Linux list has at most 4 names × 12 folders plus one
    // matcher answer, 49 entries.
    for (const FontFile &have : list)
        if (have.path == file.path && have.face == file.face)
            return;
    list.push_back(std::move(file));
}

// Example: join("C:\\Windows", "Fonts", Windows) gives "C:\\Windows\\Fonts". A folder already
// ending in either separator is not given a second one, and an empty folder returns the name
// alone.
std::string join(const std::string &folder, const std::string &name, Os os)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    if (last == '/' || last == '\\')
        return folder + name;
    return folder + (os == Os::Windows ? "\\" : "/") + name;
}

// An unset env callable reads every variable as empty, so windowsCandidates falls through to its
// fixed root.
std::string envValue(const Probe &probe, const char *name)
{
    return probe.env ? probe.env(name) : std::string();
}

void windowsCandidates(Role role, const Probe &probe, std::vector<FontFile> &list)
{
    // WINDIR is tried first, then SystemRoot, and "C:\\Windows" when both are empty.
    std::string root = envValue(probe, "WINDIR");
    if (root.empty())
        root = envValue(probe, "SystemRoot");
    if (root.empty())
        root = "C:\\Windows";
    const std::string folder = join(root, "Fonts", Os::Windows);
    const std::vector<const char *> table =
        role == Role::Ui ? names(kWindowsUi) : role == Role::Mono ? names(kWindowsMono) : names(kWindowsSymbols);
    for (const char *name : table)
        add(list, FontFile{join(folder, name, Os::Windows), 0});
}

void macCandidates(Role role, std::vector<FontFile> &list)
{
    // begin and end must choose the same table; each applies the identical role test for that
    // reason.
    const MacCandidate *begin = role == Role::Ui ? std::begin(kMacUi) : role == Role::Mono ? std::begin(kMacMono)
                                                                                            : std::begin(kMacSymbols);
    const MacCandidate *end = role == Role::Ui ? std::end(kMacUi) : role == Role::Mono ? std::end(kMacMono)
                                                                                        : std::end(kMacSymbols);
    for (const MacCandidate *c = begin; c != end; ++c)
        add(list, FontFile{std::string(c->folder) + c->name, 0});
}

// "path" or "path|face"; a negative face reads as 0. Only a font file the
// atlas can load is taken.
void addMatcherAnswer(const std::string &answer, std::vector<FontFile> &list)
{
    if (answer.empty())
        return;
    FontFile file;
    // rfind splits on the last bar, so a bar inside the path survives. "/f/a.ttc|2" gives face 2;
    // "a.ttf|-1" and "a.ttf|x" both give face 0, through std::max and atoi respectively.
    const size_t bar = answer.rfind('|');
    if (bar == std::string::npos) {
        file.path = answer;
    } else {
        file.path = answer.substr(0, bar);
        file.face = std::max(0, atoi(answer.c_str() + bar + 1));
    }
    // An answer whose last extension is not ttf, otf, ttc or otc is dropped, and the fixed table
    // then decides alone.
    if (!file.path.empty() && hasFontExtension(file.path))
        add(list, std::move(file));
}

void linuxCandidates(Role role, const Probe &probe, std::vector<FontFile> &list)
{
    // The matcher's answer goes in first, so it wins over the fixed table. Symbols never consult
    // the matcher.
    if (role != Role::Symbols && probe.match)
        addMatcherAnswer(probe.match(role == Role::Ui ? "sans-serif" : "monospace"), list);
    const std::vector<const char *> table =
        role == Role::Ui ? names(kLinuxUi) : role == Role::Mono ? names(kLinuxMono) : names(kLinuxSymbols);
    // Ordered name-first: every folder is tried for the preferred name before the next name is
    // considered.
    for (const char *name : table)
        for (const char *folder : kLinuxFolders)
            add(list, FontFile{std::string(folder) + name, 0});
}

#if CX_FONTS_FONTCONFIG
// fontconfig's best face for a generic family after its default
// substitutions, as "file|index"; empty when it has none.
std::string fontconfigMatch(const std::string &pattern)
{
    FcPattern *query = FcNameParse(reinterpret_cast<const FcChar8 *>(pattern.c_str()));
    if (!query)
        return {};
    // Config substitution followed by default substitution prepares the pattern before
    // FcFontMatch, so that generic names like "sans-serif" resolve to a concrete family.
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult result = FcResultNoMatch;
    FcPattern *found = FcFontMatch(nullptr, query, &result);
    FcPatternDestroy(query);
    if (!found)
        return {};
    std::string answer;
    FcChar8 *file = nullptr;
    int index = 0;
    // file points into found, so the string is copied into answer before FcPatternDestroy(found)
    // releases it.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file && *file) {
        // A match that has no index entry is read as face 0.
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        answer = std::string(reinterpret_cast<const char *>(file)) + "|" + std::to_string(index);
    }
    FcPatternDestroy(found);
    return answer;
}
#endif

}  // namespace

Os hostOs()
{
#if defined(_WIN32)
    return Os::Windows;
#elif defined(__APPLE__)
    return Os::Mac;
#else
    return Os::Linux;
#endif
}

// Real host answers; tests can pass their own Probe to candidates and resolve instead.
Probe systemProbe()
{
    Probe probe;
    probe.exists = [](const std::string &path) { return fileExists(path); };
    probe.env = [](const std::string &name) {
        const char *value = getenv(name.c_str());
        return value ? std::string(value) : std::string();
    };
#if CX_FONTS_FONTCONFIG
    probe.match = fontconfigMatch;
#else
    probe.match = [](const std::string &) { return std::string(); };
#endif
    return probe;
}

std::vector<FontFile> candidates(Role role, Os os, const Probe &probe)
{
    std::vector<FontFile> list;
    role = normalRole(role);
    // An Os value outside the enum matches no case and yields an empty list.
    switch (os) {
    case Os::Windows:
        windowsCandidates(role, probe, list);
        break;
    case Os::Mac:
        macCandidates(role, list);
        break;
    case Os::Linux:
        linuxCandidates(role, probe, list);
        break;
    }
    return list;
}

// Without an exists callable, no candidate can be confirmed, so the result is always empty.
FontFile resolve(Role role, Os os, const Probe &probe)
{
    if (!probe.exists)
        return {};
    for (FontFile &file : candidates(role, os, probe))
        if (probe.exists(file.path))
            return std::move(file);
    return {};
}

std::string displayName(const FontFile &file)
{
    return pathStem(file.path);
}

bool hasFontExtension(const std::string &path)
{
    // The last dot anywhere in the path is used. "Font.TTF" passes, while "/fonts.d/file" gives
    // "d/file" and fails, as does a path with no dot at all.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc";
}

}  // namespace fonts
}  // namespace cx
