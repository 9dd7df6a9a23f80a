// The custom theme record, its palette, names, file text, file reading and
// writing, and the contrast checks. The store of theme files is in
// theme_store.cpp.
#include "desktop/theme_custom.h"

#include "host/paths.h"
#include "host/text_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace cx {
namespace theme {

namespace {

// Sized by kKeyCount and indexed by Key. The word is the file key after "color.", and
// serializeTheme writes the keys in this order.
const KeyInfo kKeys[kKeyCount] = {
    {"background", "Home background"},
    {"window", "Window"},
    {"frame", "Input fields"},
    {"text", "Text"},
    {"muted", "Muted text"},
    {"accent", "Accent"},
    {"warning", "Warning"},
    {"error", "Error"},
    {"success", "Success"},
    {"gold", "Hardcore / done"},
    {"card", "Game card"},
};

// The cut is made in sanitizeName before characters are replaced and dots trimmed, so a stored
// name can come out shorter.
constexpr size_t kMaxNameBytes = 40;
// Values quoted in error messages are cut to this many bytes.
constexpr size_t kQuotedBytes = 20;

// pa percent of a and the rest of b per channel, rounded to the nearest with
// halves up (all values are positive), opaque. Whole-number arithmetic so
// that exact halves stay exact.
Color mix(Color a, Color b, int pa)
{
    // Example: pa = 65, x = 200, y = 100 gives (13000 + 3500 + 50) / 100 = 165. An exact half such
    // as pa = 50, x = 1, y = 0 gives (50 + 50) / 100 = 1, rounded up.
    const auto channel = [pa](uint32_t x, uint32_t y) { return (pa * x + (100 - pa) * y + 50) / 100; };
    return rgba(channel(redOf(a), redOf(b)), channel(greenOf(a), greenOf(b)), channel(blueOf(a), blueOf(b)));
}

Color opaque(Color c)
{
    // Forces alpha to 255 and keeps the colour bytes.
    return c | 0xFF000000u;
}

std::string trimmed(std::string_view s, size_t begin, size_t end)
{
    // Narrows the range from both ends before copying; an all-blank range gives an empty string.
    while (begin < end && text::isBlank(s[begin]))
        ++begin;
    while (end > begin && text::isBlank(s[end - 1]))
        --end;
    return std::string(s.substr(begin, end - begin));
}

std::string quoted(const std::string &value)
{
    // The cut is by bytes, so a long value cannot make an error message long.
    return value.substr(0, kQuotedBytes);
}

// "#" and six hexadecimal digits of either case.
bool parseColor(const std::string &value, Color &out)
{
    // Exactly seven bytes, so "#abc" and "#aabbccdd" are refused.
    if (value.size() != 7 || value[0] != '#')
        return false;
    uint32_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = text::hexDigit(value[1 + 2 * i]);
        const int lo = text::hexDigit(value[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        // Example: "#1A2b3C" gives 26, 43 and 60, and rgba then sets alpha to 255.
        bytes[i] = (uint32_t)(hi * 16 + lo);
    }
    out = rgba(bytes[0], bytes[1], bytes[2]);
    return true;
}

// The whole value must be a finite number within the bounds.
bool parseNumber(const std::string &value, float lo, float hi, float &out)
{
    if (value.empty())
        return false;
    char *end = nullptr;
    const double d = std::strtod(value.c_str(), &end);
    // strtod must consume every byte, so "1.0x" fails. Infinity and NaN, which strtod accepts, are
    // refused by isfinite.
    if (end != value.c_str() + value.size() || !std::isfinite(d))
        return false;
    const float f = (float)d;
    // The bounds are checked after the conversion to float and include both ends.
    if (!(f >= lo && f <= hi))
        return false;
    out = f;
    return true;
}

std::string numberError(const char *key, float lo, float hi, const std::string &value)
{
    char buf[160];
    // %g prints the bounds without trailing zeros, giving text such as "style.spacing must be a
    // number from 0.75 to 1.5, not 'x'."
    snprintf(buf, sizeof buf, "%s must be a number from %g to %g, not '%s'.", key, (double)lo, (double)hi,
             quoted(value).c_str());
    return buf;
}

// Reads at most one byte past the limit, so a file that grows or is swapped
// after its size was taken cannot make the read unbounded.
enum class ReadResult { Ok, Unreadable, TooBig };

ReadResult readBounded(const std::string &path, std::string &out)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Folders, pipes and devices have no size to trust; reading a pipe could
    // block for ever.
    if (!fs::is_regular_file(fs::status(path, ec)) || ec)
        return ReadResult::Unreadable;
    // The size is only an early refusal; the read below enforces the limit by itself.
    const uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return ReadResult::Unreadable;
    if (size > kMaxThemeFileBytes)
        return ReadResult::TooBig;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ReadResult::Unreadable;
    // One byte more than the limit, so a file that grew past the limit is still caught after the
    // read.
    std::string bytes(kMaxThemeFileBytes + 1, '\0');
    in.read(bytes.data(), (std::streamsize)bytes.size());
    if (in.bad())
        return ReadResult::Unreadable;
    // A short read at end of file sets failbit but not badbit, so it passes the check above;
    // gcount is the number of bytes actually read.
    bytes.resize((size_t)in.gcount());
    // Reading exactly limit + 1 bytes means the file is over the limit.
    if (bytes.size() > kMaxThemeFileBytes)
        return ReadResult::TooBig;
    out = std::move(bytes);
    return ReadResult::Ok;
}

}  // namespace

const KeyInfo &keyInfo(Key key)
{
    const int i = (int)key;
    // An out-of-range key falls back to entry 0 instead of reading past the table.
    return kKeys[i >= 0 && i < kKeyCount ? i : 0];
}

Custom Custom::fromBase(Scheme base, const std::string &name)
{
    const bool light = base == Scheme::Light;
    const Palette &p = palette(light ? Scheme::Light : Scheme::Dark);
    Custom c;
    c.name = name;
    // Any base other than Light is stored as Dark.
    c.base = light ? Scheme::Light : Scheme::Dark;
    // Some colours are copied from the built-in palette and made opaque; the rest are set for each
    // base here.
    c.background = opaque(p.background);
    c.window = light ? rgba(246, 247, 250) : rgba(15, 15, 15);
    c.frame = light ? rgba(226, 231, 241) : rgba(29, 47, 73);
    c.text = light ? opaque(p.text) : rgba(255, 255, 255);
    c.muted = light ? rgba(86, 90, 100) : rgba(171, 171, 175);
    c.accent = light ? rgba(37, 99, 235) : rgba(66, 150, 250);
    c.warning = opaque(p.warning);
    c.error = opaque(p.error);
    c.success = opaque(p.success);
    c.gold = opaque(p.gold);
    c.card = opaque(p.card);
    c.rounding = 4.0f;
    c.spacing = 1.0f;
    return c;
}

Color &Custom::color(Key key)
{
    switch (key) {
    case Key::Window:
        return window;
    case Key::Frame:
        return frame;
    case Key::Text:
        return text;
    case Key::Muted:
        return muted;
    case Key::Accent:
        return accent;
    case Key::Warning:
        return warning;
    case Key::Error:
        return error;
    case Key::Success:
        return success;
    case Key::Gold:
        return gold;
    case Key::Card:
        return card;
    // Key::Background and any unlisted value land here.
    default:
        return background;
    }
}

Color Custom::color(Key key) const
{
    // Reuses the mutable lookup; the object is only read.
    return const_cast<Custom *>(this)->color(key);
}

bool Custom::operator==(const Custom &other) const
{
    if (name != other.name || base != other.base)
        return false;
    // Style numbers count as equal within 0.0001. A NaN on either side fails the test and makes
    // the records unequal.
    if (!(std::fabs(rounding - other.rounding) <= 0.0001f) || !(std::fabs(spacing - other.spacing) <= 0.0001f))
        return false;
    // Only the colour bytes are compared and alpha is ignored, matching the alpha-free colours the
    // file format writes.
    for (int i = 0; i < kKeyCount; ++i)
        if ((color((Key)i) & 0xFFFFFF) != (other.color((Key)i) & 0xFFFFFF))
            return false;
    return true;
}

Palette paletteFor(const Custom &c)
{
    // Entries the custom theme has no colour for, such as covers, badges and stars, keep the
    // built-in palette of its base.
    Palette p = palette(c.base == Scheme::Light ? Scheme::Light : Scheme::Dark);
    p.background = opaque(c.background);
    p.text = opaque(c.text);
    p.muted = opaque(c.muted);
    p.warning = opaque(c.warning);
    p.error = opaque(c.error);
    p.success = opaque(c.success);
    p.gold = opaque(c.gold);
    p.accent = opaque(c.accent);
    // Secondary text is 65 % text colour and 35 % muted colour.
    p.textSecondary = mix(c.text, c.muted, 65);
    p.hardcoreBar = opaque(c.gold);
    const Color dark = rgba(24, 24, 28);
    const Color white = rgba(255, 255, 255);
    // Picks whichever of near-black and white contrasts more with the gold fill; a tie picks the
    // dark one.
    p.hardcoreBarText = contrastRatio(dark, c.gold) >= contrastRatio(white, c.gold) ? dark : white;
    p.card = opaque(c.card);
    p.imageWell = opaque(c.card);
    // The hovered card is 92 % card colour and 8 % text colour, a slight shift toward the text.
    p.cardHover = mix(c.card, c.text, 92);
    // Borders and placeholders blend the background with the text at 55 % and 65 % background.
    p.border = mix(c.background, c.text, 55);
    p.placeholder = mix(c.background, c.text, 65);
    p.accentFill = opaque(c.accent);
    return p;
}

Scheme schemeOf(const Custom &c)
{
    // Decided by the window colour, not the base. Example: the dark base's window 15,15,15 has
    // luminance about 0.005, so Dark; the light base's 246,247,250 is about 0.92, so Light.
    return relativeLuminance(c.window) >= 0.18 ? Scheme::Light : Scheme::Dark;
}

std::string sanitizeName(const std::string &name)
{
    size_t begin = 0;
    size_t end = name.size();
    while (begin < end && (name[begin] == ' ' || name[begin] == '\t'))
        ++begin;
    while (end > begin && (name[end - 1] == ' ' || name[end - 1] == '\t'))
        --end;
    // Only spaces and tabs at the ends are trimmed before the cut to kMaxNameBytes.
    std::string out = name.substr(begin, std::min(end - begin, kMaxNameBytes));
    for (char &ch : out) {
        const unsigned char u = (unsigned char)ch;
        // Every byte other than ASCII letters, digits, space, parentheses, '-', '.' and '_'
        // becomes '_'. The replacement goes byte by byte, so a two-byte UTF-8 letter becomes "__".
        const bool keep = u < 128 && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                                      u == ' ' || u == '(' || u == ')' || u == '-' || u == '.' || u == '_');
        if (!keep)
            ch = '_';
    }
    // No hidden files and no names of dots only; no blanks at the ends.
    const size_t first = out.find_first_not_of(" .");
    if (first == std::string::npos)
        return {};
    const size_t last = out.find_last_not_of(" .");
    // Example: "  ../x y.  " is cut to "../x y.", becomes ".._x y." and is trimmed to "_x y". A
    // name of "..." gives an empty result.
    return out.substr(first, last - first + 1);
}

std::string serializeTheme(const Custom &c)
{
    // Writes the lines parseTheme reads back: version, name, base, one color. line per key in Key
    // order, then the two style numbers.
    std::string out = "# Corvane theme\ncxtheme=1\n";
    out += "name=" + c.name + "\n";
    out += c.base == Scheme::Light ? "base=light\n" : "base=dark\n";
    char buf[64];
    for (int i = 0; i < kKeyCount; ++i) {
        const Color col = c.color((Key)i);
        // Lowercase hex with the alpha dropped.
        snprintf(buf, sizeof buf, "#%02x%02x%02x", redOf(col), greenOf(col), blueOf(col));
        out += std::string("color.") + kKeys[i].word + "=" + buf + "\n";
    }
    // Two decimals, so a rounding of 4 is written as 4.00.
    snprintf(buf, sizeof buf, "style.rounding=%.2f\n", (double)c.rounding);
    out += buf;
    snprintf(buf, sizeof buf, "style.spacing=%.2f\n", (double)c.spacing);
    out += buf;
    return out;
}

bool parseTheme(const std::string &text, Custom &out, std::string &error)
{
    std::map<std::string, std::string> values;
    // First every key=value line goes into a map, then the checks run in a fixed order, so the
    // first problem in that order is the one reported.
    for (const std::string_view raw : text::lines(text)) {
        const std::string line = trimmed(raw, 0, raw.size());
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Key and value are trimmed separately. A repeated key keeps its last value, and a line
        // with nothing before '=' is stored under an empty key.
        values[trimmed(line, 0, eq)] = trimmed(line, eq + 1, line.size());
    }
    const auto find = [&values](const std::string &key) -> const std::string * {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };

    const std::string *version = find("cxtheme");
    if (!version) {
        error = "This is not a Corvane theme file (no cxtheme line).";
        return false;
    }
    // Only the exact text "1" is accepted; "01" and "1.0" are reported as newer.
    if (*version != "1") {
        error = "This theme file is from a newer version (cxtheme=" + *version + ").";
        return false;
    }
    const std::string *name = find("name");
    if (!name) {
        error = "The theme has no name.";
        return false;
    }
    const std::string *base = find("base");
    if (!base) {
        error = "The theme does not say whether it is based on dark or light.";
        return false;
    }
    // The record keeps the sanitized name, so a theme named "a/b" loads as "a_b".
    const std::string cleanName = sanitizeName(*name);
    if (cleanName.empty()) {
        error = "The theme's name is empty or unusable.";
        return false;
    }
    if (*base != "dark" && *base != "light") {
        error = "base must be dark or light, not '" + quoted(*base) + "'.";
        return false;
    }
    // Starting from the base's defaults lets a file leave out any color. or style line.
    Custom c = Custom::fromBase(*base == "light" ? Scheme::Light : Scheme::Dark, cleanName);
    for (int i = 0; i < kKeyCount; ++i) {
        const std::string key = std::string("color.") + kKeys[i].word;
        const std::string *value = find(key);
        // parseColor writes into the record only on success; a bad value stops the load and names
        // the key in the message.
        if (value && !parseColor(*value, c.color((Key)i))) {
            error = key + " must look like #RRGGBB, not '" + quoted(*value) + "'.";
            return false;
        }
    }
    if (const std::string *value = find("style.rounding")) {
        // Rounding must be from 0 to 12 and spacing from 0.75 to 1.5, both ends included.
        if (!parseNumber(*value, 0.0f, 12.0f, c.rounding)) {
            error = numberError("style.rounding", 0.0f, 12.0f, *value);
            return false;
        }
    }
    if (const std::string *value = find("style.spacing")) {
        if (!parseNumber(*value, 0.75f, 1.5f, c.spacing)) {
            error = numberError("style.spacing", 0.75f, 1.5f, *value);
            return false;
        }
    }
    // out is changed only when every check passed.
    out = std::move(c);
    return true;
}

bool loadThemeFile(const std::string &path, Custom &out, std::string &error)
{
    std::string bytes;
    // Each read outcome has its own message; only Ok reaches the parser.
    switch (readBounded(path, bytes)) {
    case ReadResult::Unreadable:
        error = "Cannot read " + path + ".";
        return false;
    case ReadResult::TooBig:
        error = "That file is too big to be a theme.";
        return false;
    case ReadResult::Ok:
        break;
    }
    return parseTheme(bytes, out, error);
}

bool saveThemeFile(const Custom &custom, const std::string &path, std::string &error)
{
    const std::string text = serializeTheme(custom);
    // On failure the message names only the path.
    if (!writeFileAtomic(path, text.data(), text.size())) {
        error = "Cannot write " + path + ".";
        return false;
    }
    return true;
}

std::vector<Warning> contrastWarnings(const Custom &c)
{
    const Palette p = paletteFor(c);
    std::vector<Warning> out;
    const auto check = [&out](std::string text, Color fg, Color bg, double minimum) {
        const double ratio = contrastRatio(fg, bg);
        // The tiny margin keeps a ratio that equals the minimum up to floating-point error from
        // being reported.
        if (ratio + 0.000000001 < minimum)
            out.push_back(Warning{std::move(text), ratio, minimum});
    };
    // A button is the accent at 40 % over the window.
    const Color button = over((c.accent & 0xFFFFFF) | 102u << 24, c.window);
    check("Text on window", c.text, c.window, 4.5);
    check("Text on input fields", c.text, c.frame, 4.5);
    check("Muted text on window", c.muted, c.window, 4.5);
    check("Muted text on input fields", c.muted, c.frame, 4.5);
    // The button colour was composited with over(), so it is opaque like the other backgrounds.
    check("Text on buttons", c.text, button, 4.5);
    // A hovered button is the full accent colour and needs only 3.0 instead of the 4.5 used for
    // text elsewhere.
    check("Text on a hovered button", c.text, c.accent, 3.0);
    check("Text on the home screen", c.text, c.background, 4.5);
    check("Muted text on the home screen", c.muted, c.background, 4.5);
    check("Text on game cards", c.text, c.card, 4.5);
    // Muted text on cards is checked against the hovered card colour from paletteFor, not the
    // plain card.
    check("Muted text on game cards", c.muted, p.cardHover, 4.5);
    const struct {
        const char *label;
        Color color;
    } marks[] = {{"Warning", c.warning}, {"Error", c.error}, {"Success", c.success}, {"Hardcore", c.gold}};
    // Each status colour is checked as text on both the window and the home background.
    for (const auto &mark : marks) {
        check(std::string(mark.label) + " text on window", mark.color, c.window, 4.5);
        check(std::string(mark.label) + " text on the home screen", mark.color, c.background, 4.5);
    }
    // paletteFor already picked the better of the two bar text colours, so this warns only when
    // neither reaches 4.5.
    check("Dark or white text on the hardcore bar", p.hardcoreBarText, p.hardcoreBar, 4.5);
    return out;
}

}  // namespace theme
}  // namespace cx
