// The settings store: an ordered map of key text to value text, read from and
// written to a plain "key=value" file. It knows nothing about what the keys
// mean; typed getters and setters convert at the edge. The application keeps
// one for config.ini; other parts reuse it for their own small files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cx {

// The text without leading and trailing tab, carriage-return and space bytes
// (and only those: vertical tab and form feed stay).
std::string trim(std::string_view text);

// Not thread-safe: whoever shares one store between threads serialises the
// calls (the application uses its store on the UI thread only).
class Config
{
public:
    // The file that save writes: the last path given to load, or whatever the
    // owner points it at afterwards (an instance's own overlay file).
    std::string path;
    // Ordered byte by byte, so "recent.10" comes before "recent.2".
    std::map<std::string, std::string> entries;
    // When not empty, save writes only keys beginning with one of these.
    std::vector<std::string> savePrefixes;
    // The map differs from what was last loaded or saved.
    bool dirty = false;

    // Remembers the path, empties the store and reads the file. A missing or
    // unreadable file leaves an empty store; the result is always true.
    bool load(const std::string &file);
    // Copies every entry of a second file over this store; path and dirty do
    // not change, and an unreadable file changes nothing.
    void overlay(const std::string &file);
    // Writes the whole file atomically when something changed and a path is
    // set; true when nothing needed writing. A failed write keeps dirty.
    bool save();

    // True when the key is stored at all, whatever its value (even empty).
    bool has(const std::string &key) const;
    std::string get(const std::string &key, const std::string &def = {}) const;
    int getInt(const std::string &key, int def = 0) const;
    float getFloat(const std::string &key, float def = 0.0f) const;
    // True only for the stored texts "1" and "true".
    bool getBool(const std::string &key, bool def = false) const;

    // Refuses (keeping the old value) a value with CR, LF or NUL and a key
    // with "=", CR, LF or NUL, a leading "#" or a blank at either end:
    // written out, such a pair would read back as other keys or as a comment.
    void set(const std::string &key, const std::string &value);
    // Whether set takes this key (and so whether a name may become part of
    // one): no "=", CR, LF or NUL, no leading "#", no blank at either end.
    static bool keyStorable(const std::string &key);
    void setInt(const std::string &key, int value);
    void setFloat(const std::string &key, float value);
    void setBool(const std::string &key, bool value);
    void erase(const std::string &key);

    // Every entry whose key begins with the prefix, in key order, as (the key
    // without the prefix, value).
    std::vector<std::pair<std::string, std::string>> withPrefix(const std::string &prefix) const;

    // The file text save would write now: the header, then each entry that
    // passes savePrefixes.
    std::string serialize() const;

private:
    // Adds the settings of a file's text to the map; a later line wins.
    static void parseInto(std::string_view text, std::map<std::string, std::string> &into);
};

}  // namespace cx
