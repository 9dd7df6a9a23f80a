// Table of contents: the session table, track and session positions, the
// sub-channel position of a sector and the session-2 track helpers.
#include "cd/cdintf_internal.h"

#include "machine/log.h"

// Added before splitting into minutes, seconds and frames, so LBA 0 reports as 00:02:00.
#define MSF_OFFSET 150

// what 0 gives minutes, 1 seconds and 2 frames. For example, 4653 sectors gives 1, 2 and 3.
static int MsfPart(uint32_t sectors, uint32_t what)
{
    switch (what) {
    case 0: return (int)(sectors / (75 * 60));
    case 1: return (int)(sectors / 75 % 60);
    case 2: return (int)(sectors % 75);
    default: return -1;
    }
}

// Track numbers are 1-based and must lie within both the track count and the table.
static bool GoodTrack(uint32_t track) { return track >= 1 && track <= disc.numTracks && track <= CDINTF_MAX_TRACKS; }

// Index 1, or the track start when no index 1 was recorded.
static uint32_t TrackStart(const CDIntfTrack &t) { return t.index1LBA ? t.index1LBA : t.startLBA; }

// This is the first sector after the track, so any pregap is counted in the length.
static uint32_t TrackEnd(const CDIntfTrack &t) { return t.startLBA + t.length; }

void CDIntfFinalizeSessions(void)
{
    // These start values survive when a session has no tracks: first 99 and last 1 for session 1.
    // Tracks with any session other than 1 or 2 are ignored.
    uint32_t s1First = 99, s1Last = 1, s2First = 99, s2Last = 0;
    bool haveS2 = false;
    for (uint32_t i = 0; i < disc.numTracks; i++) {
        const CDIntfTrack &t = disc.tracks[i];
        if (t.session == 1) {
            if (t.number < s1First)
                s1First = t.number;
            if (t.number > s1Last)
                s1Last = t.number;
        } else if (t.session == 2) {
            haveS2 = true;
            if (t.number < s2First)
                s2First = t.number;
            if (t.number > s2Last)
                s2Last = t.number;
        }
    }
    // Track numbers are 1..99 wherever they come from; entry 1 stands in for
    // a session without tracks.
    auto entry = [](uint32_t number) -> const CDIntfTrack & {
        return disc.tracks[number >= 1 && number <= CDINTF_MAX_TRACKS ? number - 1 : 0];
    };
    disc.sessions[0].firstTrack = s1First;
    disc.sessions[0].lastTrack = s1Last;
    if (haveS2) {
        disc.numSessions = 2;
        // Session 1's lead-out is placed at the start of session 2's first track, which in
        // multi-file sheets includes the session gap.
        disc.sessions[0].leadoutLBA = entry(s2First).startLBA;
        disc.sessions[1].firstTrack = s2First;
        disc.sessions[1].lastTrack = s2Last;
        disc.sessions[1].leadoutLBA = TrackEnd(entry(s2Last));
    } else {
        disc.numSessions = 1;
        disc.sessions[0].leadoutLBA = TrackEnd(entry(s1Last));
    }
}

uint32_t CDIntfGetNumSessions(void) { return disc.loaded ? disc.numSessions : 0; }
uint32_t CDIntfGetNumTracks(void) { return disc.loaded ? disc.numTracks : 0; }

// session is 0-based and at most 1. what 0 and 1 give the first and last track, and 2 to 4 give
// the lead-out's minutes, seconds and frames with the 150-sector offset. Returns -1 otherwise.
int CDIntfGetSessionInfo(uint32_t session, uint32_t what)
{
    if (!disc.loaded || session > 1 || session >= disc.numSessions)
        return -1;
    const CDIntfSession &s = disc.sessions[session];
    switch (what) {
    case 0: return (int)s.firstTrack;
    case 1: return (int)s.lastTrack;
    case 2:
    case 3:
    case 4: return MsfPart(s.leadoutLBA + MSF_OFFSET, what - 2);
    default: return -1;
    }
}

int CDIntfGetTrackInfo(uint32_t track, uint32_t what)
{
    if (disc.loaded != 1 || !GoodTrack(track))
        return -1;
    // Reports the position of index 1, falling back to the track start. A what above 2 yields -1
    // from MsfPart.
    return MsfPart(TrackStart(disc.tracks[track - 1]) + MSF_OFFSET, what);
}

int CDIntfGetTrackDuration(uint32_t track, uint32_t what)
{
    // Returns 0 for bad input, the same value as an empty track.
    if (!disc.loaded || !GoodTrack(track) || what > 2)
        return 0;
    const CDIntfTrack &t = disc.tracks[track - 1];
    uint32_t pregap = t.index1LBA > t.startLBA ? t.index1LBA - t.startLBA : 0;
    if (pregap >= t.length)
        return 0;
    // The pregap is excluded. For example, a length of 1000 with index 1 at 150 sectors after the
    // start gives 850 sectors, reported as 0 min, 11 s, 25 frames.
    return MsfPart(t.length - pregap, what);
}

uint8_t CDIntfGetTrackSession(uint32_t track)
{
    if (!disc.loaded || !GoodTrack(track))
        return 0;
    return (uint8_t)disc.tracks[track - 1].session;
}

// Returns the track number, or 0 with no outputs written when there is no disc or no track holds
// lba. relative counts down to index 1 inside the pregap and up from it afterwards.
uint32_t CDIntfGetQPosition(uint32_t lba, uint32_t *track, uint32_t *index, uint32_t *relative, uint32_t *isData)
{
    if (!disc.loaded)
        return 0;
    int i = CDIntfFindTrack(lba);
    if (i < 0)
        return 0;
    const CDIntfTrack &t = disc.tracks[i];
    bool inPregap = lba < t.index1LBA;
    if (track)
        *track = t.number;
    if (index)
        *index = inPregap ? 0 : 1;
    if (relative)
        *relative = inPregap ? t.index1LBA - lba : lba - t.index1LBA;
    // Tracks in a data mode count as data, and so does every session-2 track, including audio
    // ones.
    if (isData)
        *isData = t.type != 0 || t.session == 2;
    return t.number;
}

int CDIntfIsSession2Sector(uint32_t lba)
{
    if (!disc.loaded || disc.numSessions != 2)
        return 0;
    // The first entry from the top starting at or before lba decides. A sector in the gap between
    // sessions therefore counts as part of session 1.
    for (int i = (int)disc.numTracks - 1; i >= 0; i--)
        if (disc.tracks[i].startLBA <= lba)
            return disc.tracks[i].session == 2;
    return 0;
}

uint32_t CDIntfGetDiscTotalSectors(void)
{
    if (!disc.loaded)
        return 0;
    // The last session's lead-out marks the end of the disc.
    return disc.numSessions == 2 ? disc.sessions[1].leadoutLBA : disc.sessions[0].leadoutLBA;
}

uint32_t CDIntfGetSession2TrackCount(void)
{
    if (!disc.loaded || disc.numSessions < 2)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < disc.numTracks; i++)
        n += disc.tracks[i].session > 1;
    return n;
}

// n is 0-based among tracks above session 1, in table order. Returns 0 when n runs past them.
uint32_t CDIntfGetSession2TrackLBA(uint32_t n)
{
    if (!disc.loaded)
        return 0;
    for (uint32_t i = 0; i < disc.numTracks; i++) {
        if (disc.tracks[i].session <= 1)
            continue;
        if (n-- == 0)
            return TrackStart(disc.tracks[i]);
    }
    return 0;
}

uint32_t CDIntfGetSession2FirstTrackLBA(void) { return CDIntfGetSession2TrackLBA(0); }

uint32_t CDIntfGetSession2GameDataLBA(void)
{
    if (!disc.loaded)
        return 0;
    const CDIntfTrack *best = nullptr;
    for (uint32_t i = 0; i < disc.numTracks; i++) {
        const CDIntfTrack &t = disc.tracks[i];
        // The strictly longest track wins, so on a tie the earliest is kept.
        if (t.session > 1 && (!best || t.length > best->length))
            best = &t;
    }
    if (!best)
        return 0;
    uint32_t lba = TrackStart(*best);
    cx_log(RETRO_LOG_INFO, "[CD-S2TRACK] Selected largest track %u (len=%u) dataLBA=%u\n", best->number, best->length, lba);
    return lba;
}
