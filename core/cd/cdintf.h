// Disc images under the CD unit: one open disc (CUE/BIN, DiscJuggler CDI or
// CHD) as up to 99 tracks in one or two sessions, read as 2352-byte sectors
// by logical block address (LBA, 0 at the first track's first sector).
//
// Sectors are delivered in BIN byte order: each 16-bit word low byte first,
// so the console's data reads with the two bytes of every word swapped.
// Minute:second:frame positions are LBA + 150 at 75 frames per second.
#pragma once

#include "common/file_stream.h"

#include <stdint.h>

#define CDINTF_MAX_TRACKS 99
#define CDINTF_PATH_MAX 4096
#define CDINTF_SECTOR_BYTES 2352
// The boot stub buffers: 256 sectors.
#define CDINTF_BOOT_BUFFER_BYTES (256 * CDINTF_SECTOR_BYTES)

struct CDIntfTrack
{
    uint32_t number;     // 1..99
    uint32_t session;    // 1 or 2
    uint32_t type;       // 0 audio, 1 mode 1 data, 2 mode 2 data
    uint32_t startLBA;   // first sector, pregap included
    uint32_t index1LBA;  // first sector after the pregap
    uint32_t length;     // sectors from startLBA, pregap included
    uint64_t fileOffset; // byte offset in the file of the sector startLBA
    uint32_t sectorSize; // bytes per sector in the file: 2048, 2336 or 2352
    int32_t readShift;   // bytes added to every file offset of the track
    uint8_t synthPrefix; // rebuild the boot header's constant prefix on reads
    char path[CDINTF_PATH_MAX]; // the track's own file, empty when it has none
};

struct CDIntfSession
{
    uint32_t firstTrack;
    uint32_t lastTrack;
    uint32_t leadoutLBA; // the sector after the session's last track
};

struct CDIntfDisc
{
    uint8_t loaded;
    uint32_t numTracks;
    uint32_t numSessions;
    CDIntfTrack tracks[CDINTF_MAX_TRACKS]; // indexed by track number - 1
    CDIntfSession sessions[2];
    char imagePath[CDINTF_PATH_MAX];
    RFILE *imageFile; // reads of tracks without a path of their own
};

// Cleared whenever an image is opened or closed.
extern CDIntfDisc disc;

// The boot track's first 98 bytes in BIN order: two zero bytes, the sync run
// "TAIR" x 16 and the magic; cdi_needle is its last 32 bytes (the magic).
extern const uint8_t cdi_canon_prefix[98];
extern const uint8_t *const cdi_needle;

// Whether an image is open and readable.
int CDIntfInit(void);
int CDIntfIsImageLoaded(void);
void CDIntfDone(void);

// 1 when the image was parsed and can be read; 0 leaves the record cleared.
// The extension picks the reader: "cdi", "chd", "iso" (refused), else a CUE
// sheet.
int CDIntfOpenImage(const char *path);
void CDIntfCloseImage(void);

// Fills 2352 bytes. Outside every track: silence, the virtual-pregap flag and
// 1. A read that cannot reach the file: zeros and 0.
int CDIntfReadBlock(uint32_t lba, uint8_t *buf);
int CDIntfLastReadWasVirtualPregap(void);
void CDIntfClearLastReadVirtualPregap(void);
uint32_t CDIntfLastVirtualPregapLBA(void);

uint32_t CDIntfGetNumSessions(void);
uint32_t CDIntfGetNumTracks(void);
// session 0 or 1; what: 0 first track, 1 last track, 2/3/4 minutes/seconds/
// frames of the lead-out. -1 for a bad session or what.
int CDIntfGetSessionInfo(uint32_t session, uint32_t what);
// Track start (index 1) + 150 as minutes/seconds/frames for what 0/1/2; -1
// for a bad track or what.
int CDIntfGetTrackInfo(uint32_t track, uint32_t what);
// Length without the pregap as minutes/seconds/frames; 0 for a bad track or
// what.
int CDIntfGetTrackDuration(uint32_t track, uint32_t what);
uint8_t CDIntfGetTrackSession(uint32_t track);
// Sub-channel position of lba: the track number (0 when no track holds it);
// index 0 with the distance to index 1 inside the pregap, else index 1 with
// the distance from it; isData for data tracks and session-2 audio tracks.
// Every out-argument may be null.
uint32_t CDIntfGetQPosition(uint32_t lba, uint32_t *track, uint32_t *index, uint32_t *relative, uint32_t *isData);
int CDIntfIsSession2Sector(uint32_t lba);
uint32_t CDIntfGetDiscTotalSectors(void);

uint32_t CDIntfGetSession2TrackCount(void);
uint32_t CDIntfGetSession2TrackLBA(uint32_t n);
uint32_t CDIntfGetSession2FirstTrackLBA(void);
// Start of the longest session-2 track (the first on a tie), 0 when none.
uint32_t CDIntfGetSession2GameDataLBA(void);

// Copies the boot stub of the first session-2 track into buf and returns its
// load address and length; 1 on success.
int CDIntfExtractBootStub(uint8_t *buf, uint32_t bufSize, uint32_t *loadAddr, uint32_t *length);
// The first sector after the extracted boot stub, 0 when none.
uint32_t CDIntfGetBootStubEndLBA(void);

void CDIntfSelectDrive(uint32_t drive);
uint32_t CDIntfGetCurrentDrive(void);
// "CD Image" when an image is loaded, else "NONE".
const char *CDIntfGetDriveName(uint32_t drive);
