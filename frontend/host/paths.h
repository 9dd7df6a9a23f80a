// Where the front-end keeps its files: the data directory with its fixed
// files and folders, the per-instance variants, and the free functions every
// other part uses for file names and whole files. Paths are UTF-8; a slash and
// a backslash both count as separators when a path is taken apart, and the
// front-end itself always joins with a slash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {

// Filled once at start-up (resolve, then applyInstance) before other threads
// start; read without a lock afterwards. Every folder ends with a separator.
struct Paths {
    std::string dataDir;
    std::string savesDir;   // saves/, or saves/instance-N/ for instance N > 1
    std::string statesDir;  // shared by all instances
    std::string systemDir;  // shared: BIOS images and the core's system files
    std::string configFile; // always the shared config.ini
    std::string imguiFile;  // imgui.ini, or imgui-N.ini for instance N > 1
    bool portable = false;  // chosen through portable.txt beside the executable
    int32_t instance = 1;
    std::string sharedSavesDir;     // instance N > 1: the shared saves folder
    std::string instanceConfigFile; // instance N > 1: config-N.ini

    // Chooses the data directory (--data-dir, else portable.txt beside the
    // executable, else the per-user folder), derives the rest and creates the
    // folders. False with a message in error on failure.
    bool resolve(const std::string &dataDirArg, std::string &error);
    // resolve with the executable's folder given (empty when unknown).
    bool resolveFrom(const std::string &dataDirArg, const std::string &exeDir, std::string &error);
    // Takes instance number n (below 1 counts as 1); from 2 on switches the
    // saves folder, layout file and settings overlay to the instance's own.
    bool applyInstance(int n, std::string &error);
};

// The file name without folder and without its last extension (".hidden"
// stays whole).
std::string pathStem(const std::string &path);
// The last extension of the path, lower-cased, without the dot; empty when
// the last dot lies in a folder name or ends the path.
std::string pathExt(const std::string &path);
// Everything up to and including the last separator; empty without one.
std::string pathDir(const std::string &path);
// Absolute and lexically normalised; the input unchanged when that fails.
std::string absolutePath(const std::string &path);
// fileExists, readFile and writeFileAtomic take a path holding a NUL byte
// (which names no file) as missing, unreadable and unwritable.
//
// True only for an existing regular file (not a folder).
bool fileExists(const std::string &path);
// No limit on the size readFile takes.
inline constexpr uint64_t kReadAnySize = UINT64_MAX;
// Why readFile refused a file.
enum class ReadFailure { None, NotRegular, TooLarge, Unreadable };
// The whole file into out; on failure false and out untouched. Only a
// regular file (a link to one counts) is read: anything else, a FIFO, a
// device or a folder, is refused from its status without waiting on it.
// A file over maxBytes is refused before it is read, and so is one that
// grows past it while it is read. error, when given, gets the reason for
// the user ("X is not a regular file", "X is over 16 MiB", "cannot read X:
// ..."), failure its kind.
bool readFile(const std::string &path, std::vector<uint8_t> &out, uint64_t maxBytes = kReadAnySize,
              std::string *error = nullptr, ReadFailure *failure = nullptr);
// A size as the refusals above word it: "16 MiB", "64 KiB", "300 bytes",
// "16 MiB and 512 bytes".
std::string byteSizeText(uint64_t bytes);
// Writes path.<pid>.tmp and renames it over path, so readers see the old or
// the new file, never a partial one. Two threads of one process must not
// write the same target at once (they would share the temporary name).
// error, when given, gets the system's reason of a failure ("Permission
// denied", "Is a directory", "No space left on device").
bool writeFileAtomic(const std::string &path, const void *data, size_t size, std::string *error = nullptr);
int processId();

}  // namespace cx
