// The CRC-32 of a disc image's first track, the value the disc databases list
// for the track-1 file of a raw image: 2352-byte sectors, audio samples low
// byte first. CHD images are read through libchdr, CDI images through their
// own track table. Stateless; each call opens, reads and closes its file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace cx {
namespace lib {

// Why a track-1 checksum was not computed: the file could not be opened or
// read (worth trying again later), or its layout is one the checksum refuses
// (the same file will be refused again).
enum class DiscHashFailure : int32_t { None = 0, Unreadable = 1, Refused = 2 };

// True and the CRC of track 1 when the CHD holds a CD whose first track can
// be read in full. False for anything else: not a CD image, damaged track
// metadata, an all-audio image of two or more tracks without session
// metadata (its first track is not the disc's), a read error, or a set cancel
// flag, which is read before each hunk. crc is written only on success;
// failure, when given, tells which kind of failure it was (a cancelled read
// counts as unreadable).
bool crcOfChdTrack1(const std::string &path, uint32_t &crc, const std::atomic<bool> *cancel = nullptr,
                    DiscHashFailure *failure = nullptr);

// The same for a DiscJuggler CDI image whose first track is an audio track of
// 2352-byte sectors; the cancel flag is read before each 64-sector chunk.
bool crcOfCdiTrack1(const std::string &path, uint32_t &crc, const std::atomic<bool> *cancel = nullptr,
                    DiscHashFailure *failure = nullptr);

}  // namespace lib
}  // namespace cx
