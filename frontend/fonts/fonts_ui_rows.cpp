// The rows of the font panel's two lists, their rebuild key and what a click
// in them does to the font settings; nothing here draws.
#include "fonts/fonts_ui.h"

#include "host/paths.h"

#include <cstdio>
#include <string>
#include <utility>

namespace cx {
namespace fonts_ui {

namespace {

// Added as a header row, so it can never be chosen; it stands in for the installed sections while
// the installed list is null.
const char kFontRowsScanning[] = "Scanning installed fonts...";

// The row of an installed face as the list's own entry (not a stored id).
Row fontRowsInstalled(const fonts::SystemFont &font)
{
    // The id comes from font.id() and the label is the face's full name, with no stored-id lookup,
    // so retro and missing keep their false defaults.
    Row row;
    row.id = font.id();
    row.label = font.fullName;
    row.file.path = font.path;
    row.file.face = font.face;
    return row;
}

// A section: its header and rows, only when it has rows.
void fontRowsSection(std::vector<Row> &rows, const std::string &label, std::vector<Row> &section)
{
    // A section with no rows adds nothing at all, so a header never stands alone.
    if (section.empty())
        return;
    headerRow(rows, label);
    // The rows are moved out and section is left with hollow rows; callers reassign or clear it
    // before using it again.
    for (Row &row : section)
        rows.push_back(std::move(row));
}

// The stored ids that pass rowForId and the query, in their order.
std::vector<Row> fontRowsOfIds(const std::vector<std::string> &ids, const std::vector<fonts::SystemFont> *installed,
                               const std::string &customDir, const std::string &query, const SystemFaces &faces)
{
    std::vector<Row> out;
    // Ids that rowForId rejects are dropped without a trace; the stored order is kept and
    // duplicates are not removed.
    for (const std::string &id : ids) {
        Row row;
        if (rowForId(id, installed, customDir, row, faces) && matches(query, row.label))
            out.push_back(std::move(row));
    }
    return out;
}

// format must take exactly one size_t (%zu); text longer than the 64-byte buffer is cut off by
// snprintf.
std::string fontRowsCount(const char *format, size_t n)
{
    char text[64];
    snprintf(text, sizeof text, format, n);
    return text;
}

}  // namespace

// The probe runs once: the first call resolves both faces, and later calls return the kept copies
// even if the system's fonts change.
const fonts::FontFile &systemFace(fonts::Role role)
{
    static fonts::FontFile ui;
    static fonts::FontFile mono;
    static bool done = false;
    if (!done) {
        ui = fonts::resolve(fonts::Role::Ui, fonts::hostOs(), fonts::systemProbe());
        mono = fonts::resolve(fonts::Role::Mono, fonts::hostOs(), fonts::systemProbe());
        done = true;
    }
    return role == fonts::Role::Mono ? mono : ui;
}

SystemFaces systemFaces()
{
    return {systemFace(fonts::Role::Ui), systemFace(fonts::Role::Mono)};
}

// Only text is folded, so the caller must pass a query that is already lower-case: "Mono" never
// matches anything, while "mono" matches "Monospace".
bool matches(const std::string &query, const std::string &text)
{
    if (query.empty())
        return true;
    return fonts::foldAscii(text).find(query) != std::string::npos;
}

void headerRow(std::vector<Row> &rows, const std::string &label)
{
    Row row;
    row.header = true;
    row.label = label;
    rows.push_back(std::move(row));
}

bool rowForId(const std::string &id, const std::vector<fonts::SystemFont> *installed, const std::string &customDir,
              Row &row, const SystemFaces &faces)
{
    // Reset first, so no field of a previous row (header, retro, missing, file) carries over into
    // this one.
    row = Row();
    row.id = id;
    static const std::string custom = "@custom:";
    if (id == "@retro") {
        row.label = fonts::familyLabel(fonts::Family::Retro);
        row.retro = true;
        return true;
    }
    if (id == "@system" || id == "@mono") {
        const bool mono = id == "@mono";
        row.file = mono ? faces.mono : faces.ui;
        // Example: with no system interface face, faces.ui.path is empty, so the label stays
        // "System UI" and the row is marked missing.
        row.label = mono ? "Monospace (system)" : "System UI";
        if (!row.file.path.empty())
            row.label += " - " + fonts::displayName(row.file);
        else
            row.missing = true;
        return true;
    }
    // A prefix test. "@custom:" with nothing after it still gives a row labelled "Custom: " and
    // leaves customPath to decide the path.
    if (id.compare(0, custom.size(), custom) == 0) {
        const std::string name = id.substr(custom.size());
        row.label = "Custom: " + name;
        row.file.path = fonts::customPath(customDir, name);
        row.file.face = 0;
        // Missing when customPath gives no path (a name it refuses) or when the file is absent.
        row.missing = row.file.path.empty() || !fileExists(row.file.path);
        return true;
    }
    fonts::FontFile file;
    // Any id that parseFontId rejects yields no row; "@auto" and a misspelled special id are
    // examples.
    if (!fonts::parseFontId(id, file))
        return false;
    row.file = file;
    const fonts::SystemFont *found = installed ? fonts::findSystemFont(*installed, id) : nullptr;
    row.label = found ? found->fullName : fonts::displayName(file);
    // Only once the scan has finished can a face count as missing: it must be absent from the list
    // and its file absent from disk.
    row.missing = installed && !found && !fileExists(file.path);
    return true;
}

void buildDebugRows(ListCache &cache, const fonts::Settings &s, const std::string &query,
                    const fonts::FontList &installed, const std::string &customDir, const SystemFaces &faces)
{
    std::vector<Row> &rows = cache.rows;
    rows.clear();

    Row automatic;
    automatic.id = "@auto";
    // With no system monospace face, the automatic row is previewed in the pixel font instead.
    automatic.file = faces.mono;
    if (!automatic.file.path.empty()) {
        automatic.label = "Automatic - " + fonts::displayName(automatic.file);
    } else {
        automatic.label = "Automatic (built-in pixel font)";
        automatic.retro = true;
    }
    // The built-in rows are filtered by the query too, so a search can hide them.
    if (matches(query, automatic.label))
        rows.push_back(std::move(automatic));

    Row pixel;
    pixel.id = "@retro";
    pixel.label = "Pixel font (built-in)";
    pixel.retro = true;
    if (matches(query, pixel.label))
        rows.push_back(std::move(pixel));

    // While scanning, the list holds only the two built-in rows and the scanning line, with no
    // favourites.
    if (!installed) {
        headerRow(rows, kFontRowsScanning);
        return;
    }

    std::vector<Row> favorites;
    // Only favourites that are in the installed list and flagged mono appear here; other
    // favourites belong to the interface list.
    for (const std::string &id : s.favorites) {
        const fonts::SystemFont *font = fonts::findSystemFont(*installed, id);
        if (!font || !font->mono)
            continue;
        Row row;
        if (rowForId(id, installed.get(), customDir, row, faces) && matches(query, row.label))
            favorites.push_back(std::move(row));
    }
    fontRowsSection(rows, "Favorites", favorites);

    std::vector<Row> monospace;
    // Every mono face is listed again here, so a favourite appears both under Favorites and in
    // this section.
    for (const fonts::SystemFont &font : *installed) {
        if (!font.mono)
            continue;
        Row row = fontRowsInstalled(font);
        if (matches(query, row.label))
            monospace.push_back(std::move(row));
    }
    // The count shows even when nothing matched.
    headerRow(rows, fontRowsCount("Monospace fonts (%zu)", monospace.size()));
    for (Row &row : monospace)
        rows.push_back(std::move(row));
}

void buildInterfaceRows(ListCache &cache, const fonts::Settings &s, const std::string &query,
                        const fonts::FontList &installed, const std::string &customDir, const SystemFaces &faces)
{
    std::vector<Row> &rows = cache.rows;
    rows.clear();
    // Null while scanning; rowForId then looks at no files.
    const std::vector<fonts::SystemFont> *list = installed.get();

    std::vector<std::string> builtIn = {"@retro", "@system", "@mono"};
    // The custom face joins the built-in section only after a file has been imported.
    if (!s.customFile.empty())
        builtIn.push_back("@custom:" + s.customFile);
    std::vector<Row> section = fontRowsOfIds(builtIn, list, customDir, query, faces);
    fontRowsSection(rows, "Built-in", section);
    section = fontRowsOfIds(s.favorites, list, customDir, query, faces);
    fontRowsSection(rows, "Favorites", section);
    section = fontRowsOfIds(s.recents, list, customDir, query, faces);
    fontRowsSection(rows, "Recent", section);

    // Built-in, Favorites and Recent still show while scanning, each labelled from its stored id
    // alone.
    if (!list) {
        headerRow(rows, kFontRowsScanning);
        return;
    }
    section.clear();
    for (const fonts::SystemFont &font : *list) {
        Row row = fontRowsInstalled(font);
        if (matches(query, row.label))
            section.push_back(std::move(row));
    }
    // Unlike the debugger list, this header is dropped when no installed face matches, because
    // fontRowsSection skips empty sections.
    fontRowsSection(rows, fontRowsCount("Installed fonts (%zu)", section.size()), section);
}

std::string listKey(const std::string &query, bool debug, const fonts::FontList &installed, const fonts::Settings &s)
{
    // \x01 ends a field and \x02 ends each id, so favourites {"ab","c"} and {"a","bc"} give
    // different keys. Example: query "mo", the debugger list, 12 installed faces, favourites {"x"}
    // give "mo\x01D12\x01x\x02".
    std::string key = query;
    key += '\x01';
    key += debug ? 'D' : 'U';
    // "-" while scanning: a scan that finds no face at all still changes the
    // key, so the scanning line goes.
    key += installed ? std::to_string(installed->size()) : std::string("-");
    key += '\x01';
    for (const std::string &id : s.favorites) {
        key += id;
        key += '\x02';
    }
    if (!debug) {
        key += '\x01';
        for (const std::string &id : s.recents) {
            key += id;
            key += '\x02';
        }
        key += '\x01';
        key += s.customFile;
    }
    return key;
}

bool applyInterfacePick(fonts::Settings &s, const Pick &pick)
{
    bool changed = false;
    // A star always flips the favourite state, so any star counts as a change.
    if (!pick.starred.empty()) {
        fonts::setFavorite(s, pick.starred, !fonts::isFavorite(s, pick.starred));
        changed = true;
    }
    // A choice counts only when applyChoice accepts it, and only then is it noted as recent.
    if (!pick.chosen.empty() && fonts::applyChoice(s, pick.chosen)) {
        fonts::noteRecent(s, pick.chosen);
        changed = true;
    }
    return changed;
}

bool applyDebugPick(fonts::Settings &s, const Pick &pick)
{
    bool changed = false;
    if (!pick.starred.empty()) {
        fonts::setFavorite(s, pick.starred, !fonts::isFavorite(s, pick.starred));
        changed = true;
    }
    if (!pick.chosen.empty()) {
        // "@auto" is stored as the empty string; any other id is stored as given, with no check
        // here.
        s.debugFont = pick.chosen == "@auto" ? std::string() : pick.chosen;
        changed = true;
    }
    return changed;
}

void resetLook(fonts::Settings &s)
{
    // A default-constructed Settings supplies the defaults.
    const fonts::Settings defaults;
    s.family = defaults.family;
    s.size = defaults.size;
    s.hinting = defaults.hinting;
    s.antialias = defaults.antialias;
}

bool dropFailedChoice(fonts::Settings &s, const fonts::Settings &active, const std::string &warning)
{
    // Only a custom or installed face can fail to load; every other family is left as it is.
    if (s.family != fonts::Family::Custom && s.family != fonts::Family::Installed)
        return false;
    // The failure is recognised by the active settings having fallen back to Retro with a
    // non-empty warning.
    if (active.family != fonts::Family::Retro || warning.empty())
        return false;
    // forgetChoice touches only the two lists.
    const std::vector<std::string> favorites = s.favorites;
    const std::vector<std::string> recents = s.recents;
    fonts::forgetChoice(s, fonts::choiceId(s));
    // The copies show whether forgetChoice actually removed the id from either list.
    return s.favorites != favorites || s.recents != recents;
}

void useImportedFile(fonts::Settings &s, const std::string &storedName)
{
    s.customFile = storedName;
    // The family is set before choiceId(s), so the recent entry is the id of the new custom
    // choice.
    s.family = fonts::Family::Custom;
    fonts::noteRecent(s, fonts::choiceId(s));
}

}  // namespace fonts_ui
}  // namespace cx
