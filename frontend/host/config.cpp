/*
 * Keeps a settings file as an ordered key-to-text map. load and overlay both feed file text
 * through parseInto, and save writes serialize's text back. set refuses any key or value that
 * would not read back as the same pair, so a saved file reloads to the same map. dirty records a
 * change since the last load or save, and only a dirty store with a path is written.
 */
#include "host/config.h"

#include "host/paths.h"
#include "host/text_util.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace cx {

namespace {

const char kHeader[] = "# Corvane settings\n";

bool isLineBreakOrNul(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

// Where a key stops being storable, or npos when all of it is fine. Loading
// trims each line and skips those that start with "#": a key with a blank at
// either end, or a "#" first, would read back as another key or a comment.
size_t firstBadKeyByte(const std::string &key)
{
    // A key that starts with "#" or a blank fails at byte 0: "#x" and " a" both return 0.
    if (!key.empty() && (key[0] == '#' || text::isBlank(key[0])))
        return 0;
    // "a " returns 1, the index of its trailing blank.
    if (!key.empty() && text::isBlank(key.back()))
        return key.size() - 1;
    // "=" is refused anywhere in the key because parsing splits each line at its first "=".
    for (size_t i = 0; i < key.size(); i++)
        if (key[i] == '=' || isLineBreakOrNul(key[i]))
            return i;
    return std::string::npos;
}

bool hasLineBreakOrNul(const std::string &value)
{
    for (char c : value)
        if (isLineBreakOrNul(c))
            return true;
    return false;
}

}  // namespace

std::string trim(std::string_view text)
{
    size_t begin = 0, end = text.size();
    // Two cursors move inward from the ends. An all-blank text leaves begin equal to end and gives
    // an empty string.
    while (begin < end && text::isBlank(text[begin]))
        begin++;
    while (end > begin && text::isBlank(text[end - 1]))
        end--;
    return std::string(text.substr(begin, end - begin));
}

void Config::parseInto(std::string_view text, std::map<std::string, std::string> &into)
{
    for (const std::string_view raw : text::lines(text)) {
        const std::string line = trim(raw);
        // Blank lines, "#" comments and lines without "=" are skipped without any error.
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The split is at the first "=", so "a = b=c" stores key "a" with value "b=c". A repeated
        // key overwrites the earlier one.
        into[trim(std::string_view(line).substr(0, eq))] = trim(std::string_view(line).substr(eq + 1));
    }
}

bool Config::load(const std::string &file)
{
    // The path is kept before reading, so a missing file still gets created by the next save.
    // dirty is cleared because the map now matches the file.
    path = file;
    entries.clear();
    dirty = false;
    std::vector<uint8_t> bytes;
    if (readFile(file, bytes))
        parseInto(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), entries);
    return true;
}

void Config::overlay(const std::string &file)
{
    std::vector<uint8_t> bytes;
    if (!readFile(file, bytes))
        return;
    std::map<std::string, std::string> over;
    parseInto(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), over);
    // Overlaid values win. dirty does not change, so they are written only by a save that some
    // other change makes necessary.
    for (auto &[key, value] : over)
        entries[key] = std::move(value);
}

std::string Config::serialize() const
{
    std::string text = kHeader;
    for (const auto &[key, value] : entries) {
        // With prefixes {"core."}, "core.x" is written and "ui.y" is skipped. Without prefixes,
        // every entry is written.
        if (!savePrefixes.empty()) {
            bool wanted = false;
            for (const std::string &prefix : savePrefixes)
                wanted |= key.compare(0, prefix.size(), prefix) == 0;
            if (!wanted)
                continue;
        }
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

bool Config::save()
{
    // Nothing changed, or no file is set: reports success without touching the disk.
    if (!dirty || path.empty())
        return true;
    const std::string text = serialize();
    if (!writeFileAtomic(path, text.data(), text.size()))
        return false;
    dirty = false;
    return true;
}

bool Config::has(const std::string &key) const
{
    return entries.find(key) != entries.end();
}

std::string Config::get(const std::string &key, const std::string &def) const
{
    auto it = entries.find(key);
    return it == entries.end() ? def : it->second;
}

int Config::getInt(const std::string &key, int def) const
{
    auto it = entries.find(key);
    if (it == entries.end())
        return def;
    // long is wider than 32 bits here: strtol's own saturation is not enough.
    long v = strtol(it->second.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int)v;
}

float Config::getFloat(const std::string &key, float def) const
{
    auto it = entries.find(key);
    if (it == entries.end())
        return def;
    // Unparsable text reads as 0, not as def. getInt does the same.
    return (float)strtod(it->second.c_str(), nullptr);
}

bool Config::getBool(const std::string &key, bool def) const
{
    auto it = entries.find(key);
    if (it == entries.end())
        return def;
    // Any other text, including "yes" or an empty value, reads as false.
    return it->second == "1" || it->second == "true";
}

void Config::set(const std::string &key, const std::string &value)
{
    const size_t badKey = firstBadKeyByte(key);
    if (badKey != std::string::npos || hasLineBreakOrNul(value)) {
        // Name the key without echoing the bad byte or anything after it.
        const std::string shown = key.substr(0, badKey);
        fprintf(stderr, "[config] refused a line break or NUL in %s\n", shown.c_str());
        return;
    }
    auto it = entries.find(key);
    if (it != entries.end()) {
        // Setting the same value again returns early, so it does not mark the store dirty or cause
        // a write.
        if (it->second == value)
            return;
        it->second = value;
    } else {
        entries.emplace(key, value);
    }
    dirty = true;
}

bool Config::keyStorable(const std::string &key)
{
    return firstBadKeyByte(key) == std::string::npos;
}

void Config::setInt(const std::string &key, int value)
{
    set(key, std::to_string(value));
}

void Config::setFloat(const std::string &key, float value)
{
    char buf[48];
    // %g keeps six significant digits: 0.1234567 is stored as "0.123457".
    snprintf(buf, sizeof buf, "%g", (double)value);
    set(key, buf);
}

void Config::setBool(const std::string &key, bool value)
{
    set(key, value ? "1" : "0");
}

void Config::erase(const std::string &key)
{
    // Only an actual removal marks the store dirty.
    if (entries.erase(key))
        dirty = true;
}

std::vector<std::pair<std::string, std::string>> Config::withPrefix(const std::string &prefix) const
{
    std::vector<std::pair<std::string, std::string>> out;
    // The map is ordered, so all keys with the prefix sit together from lower_bound on, and the
    // first key without it ends the scan. Prefix "recent." turns "recent.1" into ("1", value).
    for (auto it = entries.lower_bound(prefix); it != entries.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        out.emplace_back(it->first.substr(prefix.size()), it->second);
    }
    return out;
}

}  // namespace cx
