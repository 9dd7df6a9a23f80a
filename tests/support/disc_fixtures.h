// Small disc images written by the tests and benchmarks: CUE sheets with BIN
// files, DiscJuggler CDI images (versions 2, 3 and 3.5) and uncompressed
// CHD files (header version 5, no codecs) with CD track metadata.
//
// Track bytes are kept in BIN order (16-bit words low byte first); the boot
// header is built in the console's order and swapped.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace disc_fixture {

constexpr uint32_t kSector = 2352;

struct Track
{
    int type = 0;      // 0 audio, 1 mode 1, 2 mode 2
    int session = 1;
    uint32_t pregap = 0; // sectors before index 1, stored with the track
    uint32_t sectorSize = kSector;
    std::vector<uint8_t> bytes; // sectors * sectorSize, BIN order

    uint32_t Sectors() const { return (uint32_t)(bytes.size() / sectorSize); }
};

inline void SwapWords(uint8_t *p, size_t len)
{
    for (size_t i = 0; i + 1 < len; i += 2) {
        uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

inline void PutBE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

inline void PutLE16(std::vector<uint8_t> &b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

inline void PutLE32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(v >> (8 * i)));
}

// Bytes that differ from sector to sector and from track to track.
inline void FillPattern(uint8_t *p, size_t len, uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < len; i++) {
        x = x * 1103515245u + 12345u;
        p[i] = (uint8_t)(x >> 16);
    }
}

// A track of `sectors` sectors of pattern bytes; pregap sectors are silence.
inline Track MakeTrack(int type, int session, uint32_t sectors, uint32_t pregap = 0, uint32_t seed = 1,
                       uint32_t sectorSize = kSector)
{
    Track t;
    t.type = type;
    t.session = session;
    t.pregap = pregap;
    t.sectorSize = sectorSize;
    t.bytes.assign((size_t)sectors * sectorSize, 0);
    for (uint32_t s = pregap; s < sectors; s++)
        FillPattern(t.bytes.data() + (size_t)s * sectorSize, sectorSize, seed * 100003u + s);
    return t;
}

// The boot header in the console's order: two zero bytes, "ATRI" x 16, the
// magic, the load address, the length and the stub.
inline std::vector<uint8_t> BootHeader(uint32_t loadAddr, const std::vector<uint8_t> &stub, uint32_t lengthField)
{
    std::vector<uint8_t> h(2, 0);
    for (int i = 0; i < 16; i++)
        h.insert(h.end(), {'A', 'T', 'R', 'I'});
    const char *magic = "ATARI APPROVED DATA HEADER ATRI ";
    h.insert(h.end(), magic, magic + 32);
    uint8_t word[4];
    PutBE32(word, loadAddr);
    h.insert(h.end(), word, word + 4);
    PutBE32(word, lengthField);
    h.insert(h.end(), word, word + 4);
    h.insert(h.end(), stub.begin(), stub.end());
    if (h.size() & 1)
        h.push_back(0);
    return h;
}

inline std::vector<uint8_t> MakeStub(size_t len, uint32_t seed = 77)
{
    std::vector<uint8_t> s(len);
    FillPattern(s.data(), len, seed);
    return s;
}

// Writes the console-order bytes at byte `at` of the track, in BIN order.
// `at` and the length are even.
inline void PutConsoleBytes(Track &t, size_t at, std::vector<uint8_t> bytes)
{
    SwapWords(bytes.data(), bytes.size());
    memcpy(t.bytes.data() + at, bytes.data(), bytes.size());
}

// A session-2 game track whose index-1 sector starts with the boot header.
inline Track BootTrack(uint32_t sectors, uint32_t pregap, uint32_t loadAddr, const std::vector<uint8_t> &stub,
                       uint32_t seed = 9)
{
    Track t = MakeTrack(0, 2, sectors, pregap, seed);
    PutConsoleBytes(t, (size_t)pregap * kSector, BootHeader(loadAddr, stub, (uint32_t)stub.size()));
    return t;
}

inline bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty vector's data() may be null, which fwrite must not get.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

inline bool WriteText(const std::string &path, const std::string &text)
{
    return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::string Msf(uint32_t lba)
{
    char s[16];
    snprintf(s, sizeof s, "%02u:%02u:%02u", lba / 4500, lba / 75 % 60, lba % 75);
    return s;
}

inline const char *CueType(const Track &t)
{
    if (t.type == 0)
        return "AUDIO";
    static char word[16];
    snprintf(word, sizeof word, "MODE%d/%u", t.type, t.sectorSize);
    return word;
}

inline std::string CueSessionLine(const std::vector<Track> &tracks, size_t i)
{
    if (i == 0 || tracks[i].session != tracks[i - 1].session)
        return "REM SESSION " + std::to_string(tracks[i].session) + "\n";
    return "";
}

// One BIN holding every track back to back; INDEX 01 at each track's first
// sector (this sheet kind does not model pregaps). Returns the sheet path.
inline std::string WriteCueSingle(const std::string &dir, const std::string &base, const std::vector<Track> &tracks)
{
    std::vector<uint8_t> bin;
    std::string cue = "FILE \"" + base + ".bin\" BINARY\n";
    uint32_t lba = 0;
    for (size_t i = 0; i < tracks.size(); i++) {
        char line[64];
        snprintf(line, sizeof line, "  TRACK %02zu %s\n", i + 1, CueType(tracks[i]));
        cue += CueSessionLine(tracks, i) + line + "    INDEX 01 " + Msf(lba) + "\n";
        bin.insert(bin.end(), tracks[i].bytes.begin(), tracks[i].bytes.end());
        lba += tracks[i].Sectors();
    }
    WriteBytes(dir + "/" + base + ".bin", bin);
    WriteText(dir + "/" + base + ".cue", cue);
    return dir + "/" + base + ".cue";
}

// A two-session disc in one BIN: an audio track, then the session-2 boot
// track whose stub branches to itself, and a second audio track. Returns
// the sheet path.
inline std::string WriteTwoSessionBootCue(const std::string &dir, const std::string &base, uint32_t seed = 11)
{
    const std::vector<Track> tracks = {MakeTrack(0, 1, 100, 0, seed), BootTrack(20, 0, 0x5000, {0x60, 0xFE}),
                                       MakeTrack(0, 2, 60, 0, seed + 2)};
    return WriteCueSingle(dir, base, tracks);
}

// One BIN per track ("<base> (Track NN).bin"), pregaps inside the files.
inline std::string WriteCueMulti(const std::string &dir, const std::string &base, const std::vector<Track> &tracks)
{
    std::string cue;
    for (size_t i = 0; i < tracks.size(); i++) {
        char name[256], line[64];
        snprintf(name, sizeof name, "%s (Track %02zu).bin", base.c_str(), i + 1);
        snprintf(line, sizeof line, "  TRACK %02zu %s\n", i + 1, CueType(tracks[i]));
        cue += CueSessionLine(tracks, i) + "FILE \"" + name + "\" BINARY\n" + line;
        if (tracks[i].pregap)
            cue += "    INDEX 00 00:00:00\n";
        cue += "    INDEX 01 " + Msf(tracks[i].pregap) + "\n";
        WriteBytes(dir + "/" + name, tracks[i].bytes);
    }
    WriteText(dir + "/" + base + ".cue", cue);
    return dir + "/" + base + ".cue";
}

// ---- DiscJuggler CDI -------------------------------------------------------

constexpr uint32_t kCdiV2 = 0x80000004u, kCdiV3 = 0x80000005u, kCdiV35 = 0x80000006u;

struct CdiOptions
{
    bool extraWords = false;    // the optional 8-byte fields in every track descriptor
    bool explicitStart = false; // start LBAs written instead of 0 (running position)
};

// Every track's bytes back to back, as the descriptors place them.
inline std::vector<uint8_t> CdiData(const std::vector<Track> &tracks)
{
    std::vector<uint8_t> data;
    for (const Track &t : tracks)
        data.insert(data.end(), t.bytes.begin(), t.bytes.end());
    return data;
}

// The data area (normally CdiData(tracks)) followed by the descriptors and
// the version/position footer.
inline std::vector<uint8_t> CdiImage(uint32_t version, const std::vector<Track> &tracks, const std::vector<uint8_t> &data,
                                     CdiOptions opt = {})
{
    std::vector<uint8_t> img = data;
    const uint32_t headerPos = (uint32_t)img.size();
    int sessions = 0;
    for (const Track &t : tracks)
        sessions = t.session > sessions ? t.session : sessions;
    PutLE16(img, (uint32_t)sessions);
    uint32_t lba = 0;
    for (int s = 1; s <= sessions; s++) {
        if (s > 1)
            lba += 11400; // lead-out and lead-in between the sessions
        uint32_t count = 0;
        for (const Track &t : tracks)
            count += t.session == s;
        PutLE16(img, count);
        for (const Track &t : tracks) {
            if (t.session != s)
                continue;
            PutLE32(img, opt.extraWords ? 1 : 0);
            if (opt.extraWords)
                img.insert(img.end(), 8, 0xEE);
            const uint8_t marker[10] = {0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
            img.insert(img.end(), marker, marker + 10);
            img.insert(img.end(), marker, marker + 10);
            img.insert(img.end(), 4, 0);
            const char *name = "track.iso";
            img.push_back((uint8_t)strlen(name));
            img.insert(img.end(), name, name + strlen(name));
            img.insert(img.end(), 19, 0);
            PutLE32(img, opt.extraWords ? 0x80000000u : 0);
            if (opt.extraWords)
                img.insert(img.end(), 8, 0xEE);
            img.insert(img.end(), 2, 0);
            std::vector<uint8_t> block;
            auto put = [&block](size_t at, uint32_t v) {
                for (int i = 0; i < 4; i++)
                    block[at + i] = (uint8_t)(v >> (8 * i));
            };
            block.assign(87, 0);
            put(0, t.pregap);
            put(4, t.Sectors() - t.pregap);
            put(14, (uint32_t)t.type);
            put(30, opt.explicitStart ? lba : 0);
            put(34, t.Sectors());
            uint32_t code = t.type == 0 ? 2 : t.sectorSize == 2048 ? 0 : t.sectorSize == 2336 ? 1 : 2;
            put(54, code);
            img.insert(img.end(), block.begin(), block.end());
            if (version != kCdiV2) {
                img.insert(img.end(), 5, 0);
                PutLE32(img, opt.extraWords ? 0xFFFFFFFFu : 0);
                if (opt.extraWords)
                    img.insert(img.end(), 78, 0xEE);
            }
            lba += t.Sectors();
        }
        img.insert(img.end(), version == kCdiV2 ? 12 : 13, 0);
    }
    img.insert(img.end(), 16, 0); // disc information that the reader skips
    const uint32_t total = (uint32_t)img.size() + 8;
    PutLE32(img, version);
    PutLE32(img, version == kCdiV35 ? total - headerPos : headerPos);
    return img;
}

// ---- CHD (header version 5, uncompressed) ----------------------------------

constexpr uint32_t kChdFrame = 2448;

struct ChdOptions
{
    bool sessionItems = true;  // "CHSE" items before each session's tracks
    bool trackItems = true;
    bool oldTrackItems = false; // "CHTR" items instead of "CHT2"
    bool virtualPregap = false; // PGTYPE "V..." for tracks with a pregap
    uint32_t hunkFrames = 8;
    uint32_t hunkBytesOverride = 0; // a hunk size that is not whole frames
    uint32_t dropHunks = 0;     // hunks left out of the logical size
    std::vector<std::string> extraTrackItems; // raw "CHT2" texts appended
    bool metadataLoop = false;  // the last item links back to the first
};

inline void PutBE64(std::vector<uint8_t> &b, size_t at, uint64_t v)
{
    PutBE32(b.data() + at, (uint32_t)(v >> 32));
    PutBE32(b.data() + at + 4, (uint32_t)v);
}

inline std::vector<uint8_t> ChdImage(const std::vector<Track> &tracks, ChdOptions opt = {})
{
    // Metadata texts in order: tag and text.
    std::vector<std::pair<std::string, std::string>> items;
    int lastSession = 0;
    for (size_t i = 0; i < tracks.size(); i++) {
        const Track &t = tracks[i];
        if (opt.sessionItems && t.session != lastSession)
            items.push_back({"CHSE", "SESSION:" + std::to_string(t.session)});
        lastSession = t.session;
        if (!opt.trackItems)
            continue;
        const char *type = t.type == 0 ? "AUDIO" : t.type == 1 ? "MODE1_RAW" : "MODE2_RAW";
        char text[256];
        if (opt.oldTrackItems)
            snprintf(text, sizeof text, "TRACK:%zu TYPE:%s SUBTYPE:NONE FRAMES:%u", i + 1, type, t.Sectors());
        else
            snprintf(text, sizeof text, "TRACK:%zu TYPE:%s SUBTYPE:NONE FRAMES:%u PREGAP:%u PGTYPE:%s%s PGSUB:NONE POSTGAP:0",
                     i + 1, type, t.Sectors(), t.pregap, opt.virtualPregap && t.pregap ? "V" : "", type);
        items.push_back({opt.oldTrackItems ? "CHTR" : "CHT2", text});
    }
    for (const std::string &text : opt.extraTrackItems)
        items.push_back({"CHT2", text});

    // Frames: every track padded to a multiple of 4, audio stored high byte
    // first, 96 bytes of empty sub-code per frame.
    std::vector<uint8_t> frames;
    for (const Track &t : tracks) {
        uint32_t n = t.Sectors(), padded = (n + 3) / 4 * 4;
        for (uint32_t s = 0; s < padded; s++) {
            uint8_t frame[kChdFrame] = {};
            // A virtual pregap is not part of the image: its frames are empty.
            bool virtualFrame = opt.virtualPregap && s < t.pregap;
            if (s < n && !virtualFrame) {
                memcpy(frame, t.bytes.data() + (size_t)s * kSector, kSector);
                if (t.type == 0)
                    SwapWords(frame, kSector);
            }
            frames.insert(frames.end(), frame, frame + kChdFrame);
        }
    }

    const uint32_t hunkBytes = opt.hunkBytesOverride ? opt.hunkBytesOverride : opt.hunkFrames * kChdFrame;
    uint64_t logical = frames.size();
    uint32_t hunks = (uint32_t)((logical + hunkBytes - 1) / hunkBytes);
    if (opt.dropHunks && opt.dropHunks < hunks) {
        hunks -= opt.dropHunks;
        logical = (uint64_t)hunks * hunkBytes;
    }
    frames.resize((size_t)hunks * hunkBytes, 0);

    std::vector<uint8_t> img(124, 0);
    memcpy(img.data(), "MComprHD", 8);
    PutBE32(img.data() + 8, 124);
    PutBE32(img.data() + 12, 5);
    const uint64_t mapOffset = 124;
    const uint64_t metaOffset = mapOffset + (uint64_t)hunks * 4;
    PutBE64(img, 32, logical);
    PutBE64(img, 40, mapOffset);
    PutBE64(img, 48, items.empty() ? 0 : metaOffset);
    PutBE32(img.data() + 56, hunkBytes);
    PutBE32(img.data() + 60, kChdFrame);

    img.resize(metaOffset, 0);
    for (size_t i = 0; i < items.size(); i++) {
        const std::string &text = items[i].second;
        size_t at = img.size();
        uint32_t len = (uint32_t)text.size() + 1;
        img.resize(at + 16 + len, 0);
        memcpy(img.data() + at, items[i].first.data(), 4);
        PutBE32(img.data() + at + 4, (1u << 24) | len);
        PutBE64(img, at + 8, i + 1 < items.size() ? at + 16 + len : opt.metadataLoop ? metaOffset : 0);
        memcpy(img.data() + at + 16, text.c_str(), len);
    }
    const uint64_t dataStart = (img.size() + hunkBytes - 1) / hunkBytes * hunkBytes;
    for (uint32_t h = 0; h < hunks; h++)
        PutBE32(img.data() + mapOffset + (size_t)h * 4, (uint32_t)(dataStart / hunkBytes + h));
    img.resize(dataStart, 0);
    img.insert(img.end(), frames.begin(), frames.end());
    return img;
}

}  // namespace disc_fixture
