#include "library/disc_hash.h"

#include "library/library.h"

#include <SDL3/SDL_iostream.h>

#include <libchdr/chd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace cx {
namespace lib {

namespace {

// ---- CHD --------------------------------------------------------------------

// A CD frame in a CHD hunk: the sector's 2352 bytes, then 96 of subcode.
constexpr uint32_t kChdHashFrameBytes = 2448;
constexpr uint32_t kChdHashSectorBytes = 2352;
constexpr size_t kChdHashMaxTracks = 99;
// libchdr follows the metadata chain wherever it points, also back to its
// own start; a damaged image whose chain loops would be read for ever.
// Real images hold a few records per track, far below this.
constexpr uint32_t kChdHashMaxMetadata = 512;
constexpr uint32_t kChdHashSessionTag = CHD_MAKE_TAG('C', 'H', 'S', 'E');

struct ChdHashTrack {
    int number = 0;
    bool audio = false;
    int frames = 0;       // as stored, a stored pregap included
    int pregap = 0;
    bool pregapStored = false;
};

// Closes the image on every way out of the function.
struct ChdHashImage {
    chd_file *chd = nullptr;
    ChdHashImage() = default;
    ChdHashImage(const ChdHashImage &) = delete;
    ChdHashImage &operator=(const ChdHashImage &) = delete;
    ~ChdHashImage()
    {
        if (chd)
            chd_close(chd);
    }
};

// A word of a track record, read with a width of 15, ended where the record
// has white space or its end: a longer word is damage, not a word to cut.
bool chdHashWordEnded(const char *text, int at)
{
    return at > 0 && (text[at] == '\0' || isspace((unsigned char)text[at]));
}

// Parses a "CHT2" record (withPregap) or an older "CHTR" one.
bool chdHashParseTrack(const char *text, bool withPregap, ChdHashTrack &track)
{
    char type[16] = "", subtype[16] = "", pgtype[16] = "", pgsub[16] = "";
    int number = 0, frames = 0, pregap = 0, postgap = 0;
    int typeEnd = 0, subtypeEnd = 0, pgtypeEnd = 0, pgsubEnd = 0;
    if (withPregap) {
        if (sscanf(text, "TRACK:%d TYPE:%15s%n SUBTYPE:%15s%n FRAMES:%d PREGAP:%d PGTYPE:%15s%n PGSUB:%15s%n POSTGAP:%d",
                   &number, type, &typeEnd, subtype, &subtypeEnd, &frames, &pregap, pgtype, &pgtypeEnd, pgsub,
                   &pgsubEnd, &postgap) != 8)
            return false;
        if (!chdHashWordEnded(text, pgtypeEnd) || !chdHashWordEnded(text, pgsubEnd))
            return false;
    } else {
        if (sscanf(text, "TRACK:%d TYPE:%15s%n SUBTYPE:%15s%n FRAMES:%d", &number, type, &typeEnd, subtype,
                   &subtypeEnd, &frames) != 4)
            return false;
    }
    if (!chdHashWordEnded(text, typeEnd) || !chdHashWordEnded(text, subtypeEnd))
        return false;
    track.number = number;
    track.audio = strcmp(type, "AUDIO") == 0;
    track.frames = frames;
    track.pregap = pregap;
    track.pregapStored = withPregap && pgtype[0] == 'V';
    return true;
}

// ---- CDI --------------------------------------------------------------------

constexpr uint32_t kCdiHashSectorBytes = 2352;
constexpr uint32_t kCdiHashChunkSectors = 64;
constexpr uint32_t kCdiHashMaxSectors = 405000;
constexpr uint8_t kCdiTrackMarker[10] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

uint32_t cdiHashLe32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Closes the file on every way out of the function.
struct CdiHashFile {
    SDL_IOStream *io = nullptr;
    CdiHashFile() = default;
    CdiHashFile(const CdiHashFile &) = delete;
    CdiHashFile &operator=(const CdiHashFile &) = delete;
    ~CdiHashFile()
    {
        if (io)
            SDL_CloseIO(io);
    }
    bool read(void *to, size_t bytes) { return SDL_ReadIO(io, to, bytes) == bytes; }
    bool skip(int64_t bytes) { return note(SDL_SeekIO(io, bytes, SDL_IO_SEEK_CUR) >= 0); }
    bool seek(int64_t offset) { return note(SDL_SeekIO(io, offset, SDL_IO_SEEK_SET) >= 0); }
    bool note(bool ok)
    {
        seekFailed = seekFailed || !ok;
        return ok;
    }
    bool seekFailed = false;
};

// Records why a checksum failed, when the caller asked; always false.
bool discHashFail(DiscHashFailure *failure, DiscHashFailure why)
{
    if (failure)
        *failure = why;
    return false;
}

}  // namespace

bool crcOfChdTrack1(const std::string &path, uint32_t &crc, const std::atomic<bool> *cancel,
                    DiscHashFailure *failure)
{
    const auto refused = [failure]() { return discHashFail(failure, DiscHashFailure::Refused); };
    const auto unreadable = [failure]() { return discHashFail(failure, DiscHashFailure::Unreadable); };
    discHashFail(failure, DiscHashFailure::None);
    ChdHashImage image;
    const chd_error opened = chd_open(path.c_str(), CHD_OPEN_READ, nullptr, &image.chd);
    if (opened != CHDERR_NONE) {
        image.chd = nullptr;
        // Not a CHD, or one this reader cannot take: the file itself is fine.
        const bool layout = opened == CHDERR_INVALID_FILE || opened == CHDERR_INVALID_DATA ||
                            opened == CHDERR_UNSUPPORTED_VERSION || opened == CHDERR_UNSUPPORTED_FORMAT ||
                            opened == CHDERR_REQUIRES_PARENT || opened == CHDERR_INVALID_PARENT ||
                            opened == CHDERR_NOT_SUPPORTED;
        return layout ? refused() : unreadable();
    }
    const chd_header *header = chd_get_header(image.chd);
    const uint32_t hunkBytes = header ? header->hunkbytes : 0;
    if (hunkBytes == 0 || hunkBytes % kChdHashFrameBytes != 0)
        return refused();
    const uint32_t framesPerHunk = hunkBytes / kChdHashFrameBytes;

    std::vector<ChdHashTrack> tracks;
    bool sessions = false;
    for (uint32_t index = 0;; index++) {
        char text[256];
        uint32_t length = 0, tag = 0;
        uint8_t flags = 0;
        if (chd_get_metadata(image.chd, CHDMETATAG_WILDCARD, index, text, sizeof text - 1, &length, &tag, &flags) !=
            CHDERR_NONE)
            break;
        if (index == kChdHashMaxMetadata)
            return refused();
        // libchdr copies at most the length asked for but reports the
        // record's full length.
        text[length < sizeof text - 1 ? length : sizeof text - 1] = '\0';
        if (tag == kChdHashSessionTag) {
            int session = 0;
            if (sscanf(text, "SESSION:%d", &session) == 1 && session > 0)
                sessions = true;
            continue;
        }
        if (tag != CDROM_TRACK_METADATA2_TAG && tag != CDROM_TRACK_METADATA_TAG)
            continue;
        ChdHashTrack track;
        if (tracks.size() == kChdHashMaxTracks || !chdHashParseTrack(text, tag == CDROM_TRACK_METADATA2_TAG, track))
            return refused();
        if (track.number != (int)tracks.size() + 1 || track.frames < 0 || track.pregap < 0)
            return refused();
        tracks.push_back(track);
    }
    if (tracks.empty())
        return refused();
    bool allAudio = true;
    for (const ChdHashTrack &track : tracks)
        allAudio = allAudio && track.audio;
    // Converted without the disc's session layout: the image's first track is
    // not the disc's first track.
    if (!sessions && allAudio && tracks.size() >= 2)
        return refused();

    const ChdHashTrack &first = tracks[0];
    const uint32_t start = first.pregapStored ? (uint32_t)first.pregap : 0;
    const uint32_t frames = (uint32_t)first.frames;
    if (start >= frames)
        return refused();

    std::unique_ptr<uint8_t[]> hunk(new (std::nothrow) uint8_t[hunkBytes]);
    if (!hunk)
        return unreadable();
    uint32_t loaded = UINT32_MAX;
    uint32_t sum = 0;
    for (uint32_t f = start; f < frames; f++) {
        const uint32_t hunkIndex = f / framesPerHunk;
        if (hunkIndex != loaded) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return unreadable();
            if (chd_read(image.chd, hunkIndex, hunk.get()) != CHDERR_NONE)
                return unreadable();
            loaded = hunkIndex;
        }
        uint8_t *sector = hunk.get() + (size_t)(f % framesPerHunk) * kChdHashFrameBytes;
        // The image keeps audio samples high byte first; the listed value is
        // over samples low byte first.
        if (first.audio)
            for (uint32_t i = 0; i + 1 < kChdHashSectorBytes; i += 2)
                std::swap(sector[i], sector[i + 1]);
        sum = crc32Update(sum, sector, kChdHashSectorBytes);
    }
    crc = sum;
    return true;
}

bool crcOfCdiTrack1(const std::string &path, uint32_t &crc, const std::atomic<bool> *cancel,
                    DiscHashFailure *failure)
{
    discHashFail(failure, DiscHashFailure::None);
    CdiHashFile file;
    // A read that ends early at the end of the file means a table that does
    // not fit the file; a read error or failed seek means the file could not
    // be read just now.
    const auto fail = [&file, failure]() {
        const bool broken = !file.io || SDL_GetIOStatus(file.io) == SDL_IO_STATUS_ERROR || file.seekFailed;
        return discHashFail(failure, broken ? DiscHashFailure::Unreadable : DiscHashFailure::Refused);
    };
    file.io = SDL_IOFromFile(path.c_str(), "rb");
    if (!file.io)
        return fail();
    const int64_t size = SDL_GetIOSize(file.io);
    if (size <= 15)
        return fail();

    uint8_t trailer[8];
    if (!file.seek(size - 8) || !file.read(trailer, sizeof trailer))
        return fail();
    const uint32_t version = cdiHashLe32(trailer);
    const uint32_t locator = cdiHashLe32(trailer + 4);
    int64_t descriptor = 0;
    if (version == 0x80000006u)
        descriptor = size - (int64_t)locator;
    else if (version == 0x80000004u || version == 0x80000005u)
        descriptor = locator;
    else
        return fail();
    if (descriptor < 0 || descriptor >= size || !file.seek(descriptor))
        return fail();

    uint8_t counts[4], word[4];
    if (!file.read(counts, sizeof counts) || (counts[0] | counts[1]) == 0 || (counts[2] | counts[3]) == 0)
        return fail();
    if (!file.read(word, sizeof word) || (cdiHashLe32(word) != 0 && !file.skip(8)))
        return fail();
    uint8_t marks[20];
    if (!file.read(marks, sizeof marks) || memcmp(marks, kCdiTrackMarker, 10) != 0 ||
        memcmp(marks + 10, kCdiTrackMarker, 10) != 0)
        return fail();
    uint8_t nameLength = 0;
    if (!file.skip(4) || !file.read(&nameLength, 1) || !file.skip((int64_t)nameLength + 19))
        return fail();
    if (!file.read(word, sizeof word) || !file.skip(cdiHashLe32(word) == 0x80000000u ? 10 : 2))
        return fail();
    uint8_t block[87];
    if (!file.read(block, sizeof block))
        return fail();
    const uint32_t pregap = cdiHashLe32(block);
    const uint32_t length = cdiHashLe32(block + 4);
    const uint32_t mode = cdiHashLe32(block + 14);
    const uint32_t sectorCode = cdiHashLe32(block + 54);
    if (mode != 0 || sectorCode != 2 || length < 1 || length > kCdiHashMaxSectors)
        return fail();
    // The track's sectors lead the file; a table that promises more than the
    // file holds describes some other layout.
    if ((uint64_t)size < ((uint64_t)pregap + length) * kCdiHashSectorBytes)
        return fail();
    if (!file.seek((int64_t)pregap * kCdiHashSectorBytes))
        return fail();

    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[(size_t)kCdiHashChunkSectors * kCdiHashSectorBytes]);
    if (!chunk)
        return discHashFail(failure, DiscHashFailure::Unreadable);
    uint32_t sum = 0;
    for (uint32_t remaining = length; remaining > 0;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return discHashFail(failure, DiscHashFailure::Unreadable);
        const uint32_t sectors = remaining < kCdiHashChunkSectors ? remaining : kCdiHashChunkSectors;
        const size_t bytes = (size_t)sectors * kCdiHashSectorBytes;
        if (!file.read(chunk.get(), bytes))
            return fail();
        sum = crc32Update(sum, chunk.get(), bytes);
        remaining -= sectors;
    }
    crc = sum;
    return true;
}

}  // namespace lib
}  // namespace cx
