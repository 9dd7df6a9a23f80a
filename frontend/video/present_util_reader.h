// The preset-file reader behind inspectPreset: the line grammar of .slangp
// files, "#reference" chains with their loop and depth rules, and relative
// file names. It interprets no key; the shader runtime reads the preset again
// itself. Not for use outside the preset utilities (the tests reach it here).
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cx::presetfile {

// Deepest "#reference" nesting below the top file.
constexpr int kMaxReferenceDepth = 8;
// Most "#reference" lines followed in one reading: the same file may be
// referenced many times at every level, so the depth alone does not bound the
// files read.
constexpr size_t kMaxReferences = 256;
// Largest preset file read; anything larger is refused unread.
constexpr unsigned long long kMaxPresetBytes = 1024ull * 1024ull;

// The setting of one key.
struct Entry {
    std::string value; // unquoted
    std::string dir;   // folder of the file that set it (pathDir: ends in a separator or is empty)
};

// The state and result of one reading, shared by the nested calls.
struct Parse {
    std::map<std::string, Entry> values;   // merged over the whole chain
    std::vector<std::string> references;   // resolved "#reference" paths, depth first
    std::set<std::string> openFiles;       // identities of the files on the current chain
    std::string error;                     // set by the failure that ended the reading
};

// Reads a preset file and everything it references into parse; depth is 0
// for the top file. False with parse.error set when any file of the chain
// cannot be read, the chain loops, nests too deep or follows more than
// kMaxReferences references.
bool parseFile(const std::string &path, Parse &parse, int depth);

// Without leading and trailing ASCII white space (space, tab, LF, VT, FF, CR).
std::string trim(const std::string &text);
// A value as written: the text between matching quotes (an unclosed quote
// takes the rest), else the text before the first " #", trimmed.
std::string unquote(const std::string &text);
// path as it is when absolute ("/", "\" or a drive letter and colon with at
// least one more byte), else appended to dir.
std::string resolveRel(const std::string &dir, const std::string &path);

}  // namespace cx::presetfile
