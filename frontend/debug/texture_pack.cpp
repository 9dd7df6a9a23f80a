/*
 * Reads a texture dump's manifest.tsv into a Manifest, checks pictures against its tiles, and
 * indexes, checks and writes pack art. readManifest passes each line to readLine, which sends '#'
 * lines to readHeader, 7-field rows to readTileRow and all other rows to readPaletteRow; a
 * malformed line only raises notUnderstood. Palette hashes are collected first and matched once
 * every tile is known. PackCheck lists the folder in begin(), then classifies files in slices
 * through step(), keeping firstOfHash_, pictures_ and ready_ across calls. checkArt is
 * checkPicture plus the tile's rules, and both step() and writeArt use it.
 */
#include "debug/texture_pack.h"

#include "common/png.h"
#include "host/paths.h"
#include "host/text_util.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace cx {
namespace texpack {

namespace fs = std::filesystem;

namespace {

bool hexDigit(char c, uint32_t &v)
{
    if (c >= '0' && c <= '9')
        v = (uint32_t)(c - '0');
    else if (c >= 'a' && c <= 'f')
        v = (uint32_t)(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        v = (uint32_t)(c - 'A' + 10);
    else
        return false;
    return true;
}

// 1 to `maxDigits` hex digits, the whole text.
bool parseHex(const std::string &text, size_t maxDigits, uint32_t &value)
{
    // The digit cap also prevents overflow: at most 8 hex digits fit a uint32_t.
    if (text.empty() || text.size() > maxDigits)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        uint32_t d;
        if (!hexDigit(c, d))
            return false;
        // Each digit shifts the value four bits; for example, "1aF" gives 0x1AF.
        v = v << 4 | d;
    }
    value = v;
    return true;
}

// Decimal, at most 9 digits (no sign).
bool parseDecimal(const std::string &text, uint32_t &value)
{
    // Nine digits reach at most 999,999,999, which fits a uint32_t without overflow.
    if (text.empty() || text.size() > 9)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (uint32_t)(c - '0');
    }
    value = v;
    return true;
}

std::vector<std::string> splitTabs(const std::string &line)
{
    // Every tab ends a field, so "a\t\tb" gives three fields with an empty middle, a trailing tab
    // gives a trailing empty field, and an empty line gives one empty field.
    std::vector<std::string> fields;
    size_t at = 0;
    for (;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return fields;
        at = tab + 1;
    }
}

// "key=value": the value when the key matches.
bool field(const std::string &text, const char *key, std::string &value)
{
    const size_t n = strlen(key);
    // The key must be followed by '='. "crc=" gives an empty value, while a bare "crc" or a longer
    // key such as "crcx=1" is rejected.
    if (text.size() <= n || text.compare(0, n, key) != 0 || text[n] != '=')
        return false;
    value = text.substr(n + 1);
    return true;
}

bool readHeader(const std::string &line, Manifest &m)
{
    const std::vector<std::string> f = splitTabs(line);
    std::string crc, title;
    // Needs the exact version marker, a crc field second and at least a third field.
    if (f.size() < 3 || f[0] != "# texdump v1" || !field(f[1], "crc", crc))
        return false;
    uint32_t value;
    if (!parseHex(crc, 8, value))
        return false;
    // The title is the rest of the line, tabs and all.
    const size_t at = line.find("\ttitle=");
    // The title key must start the third field; an earlier "\ttitle=" elsewhere does not count.
    // For example, "# texdump v1\tcrc=0A1B2C3D\ttitle=A\tB" gives the title "A\tB".
    if (at == std::string::npos || at != f[0].size() + 1 + f[1].size())
        return false;
    // Only the first header is kept. A later valid header is still accepted and not counted as not
    // understood.
    if (!m.header) {
        m.header = true;
        m.crc = value;
        // 7 is the length of "\ttitle=".
        m.title = line.substr(at + 7);
    }
    return true;
}

bool readTileRow(const std::vector<std::string> &f, Manifest &m)
{
    Tile t;
    std::string frame, src, clut, flags;
    if (f.size() != 7 || !parseHash(f[0], t.hash))
        return false;
    // The size is split at its first 'x', so "64x32" parses, while "x32" or "64x" fails on an
    // empty half. Both sides must be 1 to 65535.
    const size_t x = f[1].find('x');
    if (x == std::string::npos || !parseDecimal(f[1].substr(0, x), t.width) ||
        !parseDecimal(f[1].substr(x + 1), t.height) || t.width == 0 || t.height == 0 || t.width > 65535 ||
        t.height > 65535)
        return false;
    if (!parseDecimal(f[2], t.bits) || (t.bits != 1 && t.bits != 2 && t.bits != 4 && t.bits != 8 && t.bits != 16 &&
                                        t.bits != 32))
        return false;
    // The source takes up to 6 hex digits, and the flags field must be present and non-empty.
    if (!field(f[3], "frame", frame) || !parseDecimal(frame, t.frame) || !field(f[4], "src", src) ||
        !parseHex(src, 6, t.source) || !field(f[5], "clut", clut) || !field(f[6], "flags", flags) || flags.empty())
        return false;
    if (clut != "-") {
        // A palette reference must be exactly 8 hex digits; "-" leaves the tile as direct colour.
        if (clut.size() != 8 || !parseHex(clut, 8, t.clut))
            return false;
        t.indexed = true;
    }
    t.flags = flags;
    // The first row of a hash wins. A later row is still fully validated before being dropped, so
    // a malformed repeat counts as not understood.
    if (m.index.count(t.hash))
        return true; // a later run's sighting of a known tile
    m.index[t.hash] = m.tiles.size();
    // sixteenBit counts distinct tiles only, because repeats return before this point.
    if (t.bits == 16)
        ++m.sixteenBit;
    m.tiles.push_back(t);
    return true;
}

bool readPaletteRow(const std::vector<std::string> &f, Manifest &m, std::vector<uint64_t> &palettes)
{
    uint64_t hash;
    uint32_t clut, frame;
    std::string c, fr;
    // The palette reference and frame are validated but not kept; only the hash is recorded, for
    // matching later.
    if (f.size() != 3 || !parseHash(f[0], hash) || !field(f[1], "clut", c) || c.size() != 8 || !parseHex(c, 8, clut) ||
        !field(f[2], "frame", fr) || !parseDecimal(fr, frame))
        return false;
    palettes.push_back(hash);
    return true;
}

void readLine(std::string line, Manifest &m, std::vector<uint64_t> &palettes)
{
    // Strips the CR of a CRLF line end before the empty and length checks.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return;
    // readManifest trims lines to kManifestMaxLine + 2, so an overlong line still arrives over the
    // bound and is counted here.
    if (line.size() > kManifestMaxLine) {
        ++m.notUnderstood;
        return;
    }
    if (line[0] == '#') {
        if (!readHeader(line, m))
            ++m.notUnderstood;
        return;
    }
    const std::vector<std::string> f = splitTabs(line);
    // A row without exactly 7 fields is tried as a palette row, which accepts only 3 fields.
    const bool ok = f.size() == 7 ? readTileRow(f, m) : readPaletteRow(f, m, palettes);
    if (!ok)
        ++m.notUnderstood;
}

}  // namespace

std::string hashText(uint64_t hash)
{
    char text[17];
    // Always 16 zero-padded lower-case digits.
    snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

bool parseHash(const std::string &text, uint64_t &hash)
{
    if (text.size() != 16)
        return false;
    uint32_t hi, lo;
    // The two halves are parsed separately because parseHex yields 32 bits; "00000001ffffffff"
    // gives 0x1FFFFFFFF.
    if (!parseHex(text.substr(0, 8), 8, hi) || !parseHex(text.substr(8), 8, lo))
        return false;
    hash = (uint64_t)hi << 32 | lo;
    return true;
}

bool packFileHash(const std::string &name, uint64_t &hash)
{
    // Exactly 20 characters, so any folder part or extra suffix is rejected.
    return name.size() == 20 && name.compare(16, 4, ".png") == 0 && parseHash(name.substr(0, 16), hash);
}

Manifest readManifest(const std::string &text)
{
    Manifest m;
    std::vector<uint64_t> palettes;
    for (const std::string_view line : text::lines(text))
        readLine(std::string(line.substr(0, kManifestMaxLine + 2)), m, palettes);
    // Palette rows may come before a later run's repeat of the tile, so
    // they are matched once every tile is known.
    for (uint64_t hash : palettes) {
        // Every well-formed palette row counts, even one whose tile is unknown.
        ++m.paletteRows;
        const auto it = m.index.find(hash);
        if (it != m.index.end())
            ++m.tiles[it->second].palettes;
    }
    return m;
}

bool loadManifest(const std::string &folder, Manifest &out, std::string &error)
{
    const std::string path = folder + "/manifest.tsv";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no manifest.tsv in " + folder;
        return false;
    }
    // Read a chunk at a time up to one byte past the bound, into room for
    // what the file holds: a buffer of the bound itself would touch 64 MiB
    // for every read of a small manifest.
    std::string text;
    std::error_code sizeError;
    const uintmax_t size = fs::file_size(path, sizeError);
    // If the size cannot be read, the reserve is skipped and reading proceeds as usual.
    if (!sizeError)
        text.reserve((size_t)std::min<uintmax_t>(size, kManifestMaxBytes + 1));
    std::vector<char> chunk(1u << 16);
    // Reads at most one byte past the bound. For a 100-byte file, the first read gets 100 bytes
    // and the second gets 0, which ends the loop.
    while (text.size() <= kManifestMaxBytes) {
        const size_t want = std::min(chunk.size(), kManifestMaxBytes + 1 - text.size());
        in.read(chunk.data(), (std::streamsize)want);
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        text.append(chunk.data(), (size_t)got);
    }
    const bool cut = text.size() > kManifestMaxBytes;
    if (cut) {
        // Only whole lines of the first 64 MiB; the one cut counts as not
        // understood.
        text.resize(kManifestMaxBytes);
        const size_t last = text.rfind('\n');
        // With no newline in the first 64 MiB, nothing is read.
        text.resize(last == std::string::npos ? 0 : last + 1);
    }
    out = readManifest(text);
    out.cut = cut;
    if (cut)
        ++out.notUnderstood;
    error.clear();
    return true;
}

std::vector<size_t> sixteenBitTiles(const Manifest &manifest)
{
    std::vector<size_t> list;
    list.reserve(manifest.sixteenBit);
    for (size_t i = 0; i < manifest.tiles.size(); ++i)
        if (manifest.tiles[i].bits == 16)
            list.push_back(i);
    return list;
}

ArtCheck checkPicture(const std::vector<uint8_t> &bytes)
{
    ArtCheck c;
    // Size limits are checked before any decoding.
    if (bytes.empty() || bytes.size() > kArtMaxBytes) {
        c.problem = "the file is empty or over 8 MiB";
        return c;
    }
    PngImage image{};
    if (const char *why = PngDecode(bytes.data(), bytes.size(), &image)) {
        c.problem = std::string("not usable as pack art: ") + why;
        return c;
    }
    c.width = image.width;
    c.height = image.height;
    // Only the dimensions are kept; the decoded pixels are freed at once.
    PngImageFree(&image);
    c.ok = true;
    c.scale = 1;
    return c;
}

ArtCheck checkArt(const std::vector<uint8_t> &bytes, const Tile &tile)
{
    ArtCheck c = checkPicture(bytes);
    if (!c.ok)
        return c;
    // The picture passed its own checks; ok and scale are cleared until the tile's checks pass
    // too.
    c.ok = false;
    c.scale = 0;
    char text[160];
    if (tile.bits != 16) {
        snprintf(text, sizeof text, "only 16-bit tiles are replaced; this tile has %u bits per pixel", tile.bits);
        c.problem = text;
        return c;
    }
    // For a 32x16 tile, a 32x16 picture gives scale 1 and a 64x32 picture gives scale 2, while a
    // 64x16 picture stays at 0.
    if (c.width == tile.width && c.height == tile.height)
        c.scale = 1;
    else if (c.width == tile.width * 2 && c.height == tile.height * 2)
        c.scale = 2;
    if (c.scale == 0) {
        snprintf(text, sizeof text, "the picture is %ux%u; art for this tile is %ux%u, or %ux%u for Internal Resolution 2x",
                 c.width, c.height, tile.width, tile.height, tile.width * 2, tile.height * 2);
        c.problem = text;
        return c;
    }
    c.ok = true;
    return c;
}

bool readArtFile(const std::string &path, std::vector<uint8_t> &out, std::string &problem)
{
    // The shared reader takes only regular files and no more than the bound,
    // and allocates what the file holds, not the bound.
    ReadFailure failure = ReadFailure::None;
    std::string error;
    if (!readFile(path, out, kArtMaxBytes, &error, &failure)) {
        if (failure == ReadFailure::TooLarge)
            problem = "the file is empty or over 8 MiB";
        else if (failure == ReadFailure::NotRegular)
            problem = error;  // "PATH is not a regular file": a folder, a FIFO, a device
        else
            problem = "cannot read " + path;
        return false;
    }
    // A successful read of an empty file gets the same text as the art checks.
    if (out.empty()) {
        problem = "the file is empty or over 8 MiB";
        return false;
    }
    return true;
}

bool pngSize(const std::vector<uint8_t> &head, uint32_t &width, uint32_t &height)
{
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes hold the 8-byte signature, the chunk length, "IHDR", and then the width and height.
    if (head.size() < 24 || memcmp(head.data(), sig, 8) != 0 || memcmp(head.data() + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](size_t at) {
        // PNG stores the width and height big-endian.
        return (uint32_t)head[at] << 24 | (uint32_t)head[at + 1] << 16 | (uint32_t)head[at + 2] << 8 | head[at + 3];
    };
    width = be32(16);
    height = be32(20);
    return true;
}

PackIndex indexPack(const std::string &packDir)
{
    PackIndex index;
    std::error_code ec;
    std::vector<std::string> names;
    // A listing error ends the loop silently with the names gathered so far, and an entry whose
    // type cannot be read is skipped.
    for (fs::directory_iterator it(packDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(it->path().filename().string());
    }
    // Sorting by name decides which file wins when two names differ only in the case of their hex
    // digits.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        uint64_t hash;
        if (!packFileHash(name, hash) || index.sizes.count(hash))
            continue;
        std::ifstream in(packDir + "/" + name, std::ios::binary);
        std::vector<uint8_t> head(24, 0);
        in.read((char *)head.data(), 24);
        // A short or unreadable file leaves a shorter head, so pngSize fails.
        head.resize((size_t)in.gcount());
        uint32_t w = 0, h = 0;
        if (pngSize(head, w, h))
            index.sizes[hash] = {w, h};
        else
            index.sizes[hash] = {0, 0};
    }
    return index;
}

ArtState artState(const PackIndex &index, const Tile &tile)
{
    const auto it = index.sizes.find(tile.hash);
    if (it == index.sizes.end())
        return ArtState::None;
    if (it->second.first == tile.width && it->second.second == tile.height)
        return ArtState::Art;
    if (it->second.first == tile.width * 2 && it->second.second == tile.height * 2)
        return ArtState::Art2x;
    return ArtState::WrongSize;
}

const char *artStateText(ArtState state)
{
    switch (state) {
    case ArtState::Art:
        return "art";
    case ArtState::Art2x:
        return "2x art";
    case ArtState::WrongSize:
        return "wrong size";
    // Also covers None.
    default:
        return "none";
    }
}

std::string previewPath(const std::string &dumpDir, uint64_t hash)
{
    const std::string base = dumpDir + "/" + hashText(hash);
    // The plain name is preferred, then the -cry variant, then the -rgb variant.
    for (const char *suffix : {".png", "-cry.png", "-rgb.png"})
        if (fileExists(base + suffix))
            return base + suffix;
    return "";
}

void PackCheck::begin(const std::string &packDir, const Manifest *manifest)
{
    *this = PackCheck();
    started_ = true;
    dir_ = packDir;
    manifest_ = manifest;
    std::error_code ec;
    std::vector<std::string> names;
    fs::directory_iterator it(packDir, ec);
    // With no listing, files_ stays empty and done() is true at once.
    if (ec) {
        listError_ = "cannot list " + packDir + ": " + ec.message();
        return;
    }
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    files_.reserve(names.size());
    for (std::string &name : names) {
        PackFile f;
        f.name = std::move(name);
        files_.push_back(std::move(f));
    }
}

bool PackCheck::step(size_t count)
{
    // A count of 0 only reports done().
    for (; count > 0 && next_ < files_.size(); --count) {
        PackFile &f = files_[next_++];
        uint64_t hash;
        // Files with other names are not counted as pictures, yet problems() counts them, like
        // warnings, because it is everything checked minus the ready files.
        if (!packFileHash(f.name, hash)) {
            f.kind = Verdict::Ignored;
            f.verdict = "ignored: pack files are named with 16 hex digits and .png";
            continue;
        }
        const auto first = firstOfHash_.find(hash);
        // A second file of the same hash, for example one named in the other letter case, is a
        // problem and is never read.
        if (first != firstOfHash_.end()) {
            f.kind = Verdict::Problem;
            f.verdict = "the same tile as " + first->second + ": the core keeps one";
            continue;
        }
        firstOfHash_[hash] = f.name;
        // Counted after the duplicate test and before reading, so every distinct hash past the
        // 12,288th is refused, readable or not.
        if (++pictures_ > kPackMaxPictures) {
            f.kind = Verdict::Problem;
            f.verdict = "the core loads at most 12,288 pictures";
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string problem;
        if (!readArtFile(dir_ + "/" + f.name, bytes, problem)) {
            f.kind = Verdict::Problem;
            f.verdict = problem;
            continue;
        }
        const Tile *tile = nullptr;
        if (manifest_) {
            const auto it = manifest_->index.find(hash);
            if (it != manifest_->index.end())
                tile = &manifest_->tiles[it->second];
        }
        // Without a manifest, or for a hash it lacks, only the picture's own checks apply.
        const ArtCheck c = tile ? checkArt(bytes, *tile) : checkPicture(bytes);
        // The size is shown whenever the picture decoded, even if the tile's checks then fail.
        if (c.width || c.height)
            f.picture = std::to_string(c.width) + "x" + std::to_string(c.height);
        if (!c.ok) {
            f.kind = Verdict::Problem;
            f.verdict = c.problem;
        } else if (!tile) {
            f.kind = Verdict::Warning;
            f.verdict = "no such tile in this title's dump";
        } else {
            f.kind = Verdict::Ready;
            f.verdict = c.scale == 2 ? "ready at 2x (Internal Resolution 2x)" : "ready";
            ++ready_;
        }
    }
    return done();
}

WriteResult writeArt(const std::string &packDir, const Tile &tile, const std::vector<uint8_t> &bytes, bool replace,
                     std::string &message)
{
    const ArtCheck c = checkArt(bytes, tile);
    if (!c.ok) {
        message = c.problem;
        return WriteResult::Refused;
    }
    const std::string name = hashText(tile.hash);
    const std::string path = packDir + "/" + name + ".png";
    // Nothing is written; the caller can call again with replace set once the user confirms.
    if (!replace && fileExists(path)) {
        message = "Replace the art of " + name + "?";
        return WriteResult::Exists;
    }
    std::error_code ec;
    // An existing folder does not set an error.
    fs::create_directories(packDir, ec);
    if (ec) {
        message = "cannot make " + packDir + ": " + ec.message();
        return WriteResult::Failed;
    }
    if (!writeFileAtomic(path, bytes.data(), bytes.size())) {
        message = "cannot write " + path;
        return WriteResult::Failed;
    }
    message = "Saved art for " + name + ": Reload pack to see it";
    return WriteResult::Saved;
}

}  // namespace texpack
}  // namespace cx
