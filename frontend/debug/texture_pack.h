// What the Textures window knows about a title's texture dump and its
// replacement pack, without drawing: the dump's manifest read into one tile
// per hash, the pack's file-name rule, the checks a picture must pass to be
// pack art as the core reads it, the pack check file by file, and art
// written into the pack. Every path built here comes from a hash whose 16
// hex digits were checked, so nothing leaves the two folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cx {
namespace texpack {

constexpr size_t kManifestMaxBytes = 64u << 20;
constexpr size_t kManifestMaxLine = 1024;
constexpr size_t kArtMaxBytes = 8u << 20;
// The core's pack table holds this many pictures.
constexpr size_t kPackMaxPictures = 12288;

struct Tile {
    uint64_t hash = 0;
    uint32_t width = 0, height = 0, bits = 0;
    uint32_t frame = 0;
    uint32_t source = 0;
    bool indexed = false; // a "clut=XXXXXXXX" row; "clut=-" is direct colour
    uint32_t clut = 0;
    std::string flags;
    // Palette rows seen for this tile.
    size_t palettes = 0;
};

struct Manifest {
    bool header = false;
    uint32_t crc = 0;
    std::string title;
    std::vector<Tile> tiles;          // in the order of their first rows
    std::map<uint64_t, size_t> index; // hash -> tiles index
    size_t sixteenBit = 0;
    size_t paletteRows = 0;
    size_t notUnderstood = 0;
    bool cut = false; // the file was longer than kManifestMaxBytes
};

// "0123456789abcdef"
std::string hashText(uint64_t hash);
// Exactly 16 hex digits, either case.
bool parseHash(const std::string &text, uint64_t &hash);
// A pack file name: 16 hex digits and ".png", nothing else (no folder).
bool packFileHash(const std::string &name, uint64_t &hash);

// Reads manifest text (CRLF or LF line ends); later rows of a known tile
// are merged into its first one.
Manifest readManifest(const std::string &text);
// folder/manifest.tsv, at most kManifestMaxBytes; false with a reason when
// the file cannot be opened.
bool loadManifest(const std::string &folder, Manifest &out, std::string &error);
// Indexes of the 16-bit tiles.
std::vector<size_t> sixteenBitTiles(const Manifest &manifest);

// The outcome of the art checks of one picture against one tile.
struct ArtCheck {
    bool ok = false;
    int scale = 0; // 1 or 2 when ok
    uint32_t width = 0, height = 0; // the picture's, once decoded
    std::string problem;
};
// The picture's own checks (size, decode), then the tile's (16 bits, size).
ArtCheck checkArt(const std::vector<uint8_t> &bytes, const Tile &tile);
// Only the size and decode checks (for a picture whose tile is unknown).
ArtCheck checkPicture(const std::vector<uint8_t> &bytes);

// Reads a regular file of at most kArtMaxBytes, never waiting on what is
// not one (a FIFO without a writer); false with the art checks' text for an
// empty or larger file, "PATH is not a regular file", or "cannot read PATH".
bool readArtFile(const std::string &path, std::vector<uint8_t> &out, std::string &problem);

// Width and height from a PNG's header, without decoding; false when the
// header is not there.
bool pngSize(const std::vector<uint8_t> &head, uint32_t &width, uint32_t &height);

// The art a tile already has in the pack, from the pictures' headers.
enum class ArtState { None, Art, Art2x, WrongSize };
struct PackIndex {
    // hash -> width, height of the first file of that hash
    std::map<uint64_t, std::pair<uint32_t, uint32_t>> sizes;
};
PackIndex indexPack(const std::string &packDir);
ArtState artState(const PackIndex &index, const Tile &tile);
// "art", "2x art", "wrong size", "none"
const char *artStateText(ArtState state);

// The dump's preview of a tile: HASH.png, else HASH-cry.png, else
// HASH-rgb.png; empty when there is none.
std::string previewPath(const std::string &dumpDir, uint64_t hash);

enum class Verdict { Ready, Warning, Problem, Ignored };
struct PackFile {
    std::string name;
    std::string picture; // "64x64", or empty
    std::string verdict;
    Verdict kind = Verdict::Problem;
};

// The pack check: the folder listed once (regular files only, by name),
// then checked a slice at a time.
class PackCheck
{
public:
    void begin(const std::string &packDir, const Manifest *manifest);
    // Checks up to `files` more; true once every file is checked.
    bool step(size_t files);
    bool done() const { return next_ >= files_.size(); }
    bool started() const { return started_; }
    size_t checked() const { return next_; }
    size_t total() const { return files_.size(); }
    size_t ready() const { return ready_; }
    size_t problems() const { return next_ - ready_; }
    const std::vector<PackFile> &files() const { return files_; }
    std::string listError() const { return listError_; }

private:
    std::string dir_;
    const Manifest *manifest_ = nullptr;
    std::vector<PackFile> files_;
    std::map<uint64_t, std::string> firstOfHash_;
    size_t next_ = 0, ready_ = 0, pictures_ = 0;
    bool started_ = false;
    std::string listError_;
};

enum class WriteResult { Saved, Exists, Refused, Failed };
// Writes the picture's own bytes as packDir/HASH.png once the art checks
// pass; an existing file is replaced only with `replace`. `message` says
// what happened ("Saved art for HASH: Reload pack to see it", the check's
// problem, or why it could not be written).
WriteResult writeArt(const std::string &packDir, const Tile &tile, const std::vector<uint8_t> &bytes, bool replace,
                     std::string &message);

}  // namespace texpack
}  // namespace cx
