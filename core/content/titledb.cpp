// The built-in title table and the lookups of the current title.
#include "content/titledb.h"

#include "machine/crc32.h"
#include "content/file.h"

#include <stddef.h>
#include <string.h>

// Each preset is {key, value, class, note}. Class 0 marks these three as enhancement presets.
#define P_IDLE {"corvane_risc_idle_skip", "enabled", 0, "idle loops are safe to fast-forward"}
#define P_HIRES {"corvane_internal_resolution", "2x", 0, "verified to benefit from 2x rendering"}
#define P_TRUE {"corvane_true_color", "enabled", 0, "smoother gouraud shading"}
// ROW_DOOM gives the hi-res and idle-skip presets and is also used for titles other than Doom. The
// {} parts are zero-filled, so the hook and known-bad lists end at once (kind 0, key NULL).
#define ROW_DOOM(crc, title) {crc, title, {P_HIRES, P_IDLE}, {}, {}}
#define ROW_IDLE(crc, title) {crc, title, {P_IDLE}, {}, {}}

// Preset arrays shorter than TITLEDB_MAX_ENTRIES are zero-filled, so a NULL key ends each list.
// Lookups take the first row with a matching CRC, which is why a title can have several rows with
// different CRCs.
static const TitleRow kTitles[] = {
    {0xDC187F82, "Alien vs Predator", {P_HIRES, P_IDLE}, {}, {}},
    {0xBDE67498, "Cybermorph", {P_TRUE}, {}, {}},
    {0xECF854E7, "Cybermorph", {P_TRUE}, {}, {}},
    {0x40E1A1D0, "Air Cars", {P_TRUE, P_IDLE}, {}, {}},
    ROW_DOOM(0x5E2CDBC0, "Doom"),
    ROW_DOOM(0x754096DB, "Doom EX (JagDoomEX)"),
    ROW_DOOM(0x4643E9DB, "Doom EX (JagDoomEX 2)"),
    ROW_DOOM(0x35743B9C, "Doom EX (JagDoomEX 3)"),
    ROW_DOOM(0xAD6B68BA, "Doom EX (JagDoomEX 4)"),
    ROW_DOOM(0xC4F4CACF, "Doom EX (JagDoomEX 5)"),
    ROW_DOOM(0x1F4EE4A5, "Doom EX (JagDoomEX 6)"),
    ROW_DOOM(0x013A5359, "Doom EX (spectral)"),
    ROW_DOOM(0xB92D1CA3, "Doom EX (transparent)"),
    ROW_DOOM(0xEA12E234, "Doom EX (JagDoom2EX)"),
    ROW_DOOM(0x4899628F, "Hover Strike"),
    {0x97EB4651, "I-War", {P_HIRES, P_TRUE, P_IDLE}, {}, {}},
    {0x0957A072, "Kasumi Ninja", {P_TRUE, P_IDLE}, {}, {}},
    ROW_DOOM(0xDA9C4162, "Missile Command 3D"),
    {0x4471BFA0, "Skyhammer", {P_HIRES, P_TRUE}, {}, {}},
    {0x6B2B95AD, "Tempest 2000", {P_TRUE, P_IDLE}, {}, {}},
    ROW_IDLE(0xE28756DE, "Atari Karts"),
    ROW_IDLE(0xCD5BF827, "Attack of the Mutant Penguins"),
    ROW_IDLE(0xBCB1A4BF, "Brutal Sports Football"),
    ROW_IDLE(0x2E17D5DA, "Bubsy in Fractured Furry Tales"),
    ROW_IDLE(0xBDA405C6, "Cannon Fodder"),
    ROW_IDLE(0xFA7775AE, "Checkered Flag"),
    ROW_IDLE(0xEEE8D61D, "Club Drive"),
    ROW_IDLE(0x27594C6A, "Defender 2000"),
    ROW_IDLE(0x348E6449, "Double Dragon V"),
    ROW_IDLE(0x8FEA5AB0, "Dragon - The Bruce Lee Story"),
    ROW_IDLE(0x0EC5369D, "Evolution - Dino Dudes"),
    ROW_IDLE(0x3615AF6A, "Fever Pitch Soccer"),
    ROW_IDLE(0xB14C4753, "Fight for Life"),
    ROW_IDLE(0xDE55DCC7, "Flashback"),
    ROW_IDLE(0x892BC67C, "Flip Out!"),
    ROW_IDLE(0x08F15576, "Iron Soldier"),
    ROW_IDLE(0xD6C19E34, "Iron Soldier 2"),
    ROW_IDLE(0x5CFF14AB, "Pinball Fantasies"),
    ROW_IDLE(0x817A2273, "Pitfall - The Mayan Adventure"),
    ROW_IDLE(0x1660F070, "Power Drive Rally"),
    ROW_IDLE(0x0509C85E, "Raiden"),
    ROW_IDLE(0xA9F8A00E, "Rayman"),
    ROW_IDLE(0x5B6BB205, "Ruiner Pinball"),
    ROW_IDLE(0x5A101212, "Sensible Soccer - International Edition"),
    ROW_IDLE(0x6F8B2547, "Super Burnout"),
    ROW_IDLE(0xEC22F572, "SuperCross 3D"),
    ROW_IDLE(0x1E451446, "Trevor McFur in the Crescent Galaxy"),
    ROW_IDLE(0x38A130ED, "Troy Aikman NFL Football"),
    ROW_IDLE(0xE91BD644, "Wolfenstein 3D"),
    ROW_IDLE(0x8975F48B, "Zool 2"),
    ROW_IDLE(0xC5562581, "Zoop!"),
    {0x14915F20,
     "White Men Can't Jump",
     {{"corvane_blitter_timing", "m68k", 1,
       "the intro completes only with the 68000 charged for its blits"}},
     {},
     {}},
};
#define TITLE_COUNT ((int)(sizeof kTitles / sizeof kTitles[0]))

// No disc is known yet: discs get rows only from an override table.
static const TitleRow kDiscTitles[1] = {};

// 0 means no content. current_row points into kTitles or into the disc override table, never into
// a copy.
static uint32_t content_crc = 0;
static const TitleRow *current_row = nullptr;

// An override table, when set, replaces the matching list of the current row completely, and it
// applies even when no row is selected.
static const TitleHook *override_hooks = nullptr;
static int override_hook_count = 0;
static const TitleNegative *override_negative = nullptr;
static int override_negative_count = 0;
static const TitlePreset *override_presets = nullptr;
static int override_preset_count = 0;
static const TitleRow *override_discs = nullptr;
static int override_disc_count = 0;

// current_row is cleared first, so an unlisted CRC leaves no row from the previous content. A CRC
// of 0 never matches.
void TitleDBSetCRC(uint32_t crc)
{
    content_crc = crc;
    current_row = nullptr;
    if (!crc)
        return;
    for (int i = 0; i < TITLE_COUNT; i++)
        if (kTitles[i].crc == crc) {
            current_row = &kTitles[i];
            return;
        }
}

void TitleDBSetContent(const uint8_t *data, uint32_t size)
{
    if (!data || !size) {
        TitleDBSetCRC(0);
        return;
    }
    // The clamp keeps data+skip inside the buffer. If the header covers everything, the CRC is
    // taken over zero bytes.
    uint32_t skip = DetectPrependedHeaderSize(data, size);
    if (skip > size)
        skip = size;
    TitleDBSetCRC(crc32_calcCheckSum(data + skip, size - skip));
}

void TitleDBSetDisc(uint32_t crc)
{
    // The content CRC is left alone, so TitleDBContentCRC keeps the cartridge value. Without a
    // disc override table, this call only clears the row.
    current_row = nullptr;
    if (!crc || !override_discs)
        return;
    for (int i = 0; i < override_disc_count; i++)
        if (override_discs[i].crc == crc) {
            current_row = &override_discs[i];
            return;
        }
}

uint32_t TitleDBContentCRC(void) { return content_crc; }

const char *TitleDBTitleName(void) { return current_row ? current_row->title : nullptr; }

// The first preset for a key, from the override table when set.
static const TitlePreset *FindPreset(const char *key)
{
    if (!key)
        return nullptr;
    const TitlePreset *list = override_presets;
    int count = override_preset_count;
    if (!list) {
        if (!current_row)
            return nullptr;
        list = current_row->presets;
        count = TITLEDB_MAX_ENTRIES;
    }
    for (int i = 0; i < count && list[i].key; i++)
        if (!strcmp(list[i].key, key))
            return &list[i];
    return nullptr;
}

const char *TitleDBOverride(const char *key)
{
    const TitlePreset *p = FindPreset(key);
    return p ? p->value : nullptr;
}

int32_t TitleDBOverrideClass(const char *key)
{
    const TitlePreset *p = FindPreset(key);
    // -1 tells "no preset" apart from the classes 0 and 1.
    return p ? p->cls : -1;
}

// Entries with a NULL value are skipped. With the entry {"k","*"} and def "off", the value "on" is
// unsafe and "off" is not. With def NULL, "*" matches every value.
bool TitleDBUnsafeValue(const char *key, const char *value, const char *def)
{
    if (!key || !value)
        return false;
    const TitleNegative *list = override_negative;
    int count = override_negative_count;
    if (!list) {
        if (!current_row)
            return false;
        list = current_row->knownBad;
        count = TITLEDB_MAX_ENTRIES;
    }
    for (int i = 0; i < count && list[i].key; i++) {
        if (strcmp(list[i].key, key) || !list[i].value)
            continue;
        if (!strcmp(list[i].value, value))
            return true;
        if (!strcmp(list[i].value, "*") && (!def || strcmp(value, def)))
            return true;
    }
    return false;
}

// A row's list reports 4 hooks even when it holds fewer, so callers must stop at kind 0. A row
// without hooks returns a non-NULL pointer whose first entry has kind 0.
const TitleHook *TitleDBHooks(int *count)
{
    const TitleHook *hooks = nullptr;
    int n = 0;
    if (override_hooks) {
        hooks = override_hooks;
        n = override_hook_count;
    } else if (current_row) {
        hooks = current_row->hooks;
        n = TITLEDB_MAX_ENTRIES;
    }
    if (count)
        *count = n;
    return hooks;
}

const TitleRow *TitleDBTable(int *count)
{
    if (count)
        *count = TITLE_COUNT;
    return kTitles;
}

const TitleRow *TitleDBDiscTable(int *count)
{
    // Reports 0 rows, so callers read no entries of kDiscTitles.
    if (count)
        *count = 0;
    return kDiscTitles;
}

void TitleDBSetHooksForTest(const TitleHook *hooks, int count)
{
    // A NULL pointer or a count below 1 turns the override off, so the row's own list is used
    // again.
    override_hooks = hooks && count >= 1 ? hooks : nullptr;
    override_hook_count = override_hooks ? count : 0;
}

void TitleDBSetNegativeForTest(const TitleNegative *entries, int count)
{
    override_negative = entries && count >= 1 ? entries : nullptr;
    override_negative_count = override_negative ? count : 0;
}

void TitleDBSetPairsForTest(const TitlePreset *entries, int count)
{
    override_presets = entries && count >= 1 ? entries : nullptr;
    override_preset_count = override_presets ? count : 0;
}

void TitleDBSetDiscRowsForTest(const TitleRow *rows, int count)
{
    // Whether current_row points into the old disc table is worked out before that table is
    // replaced. A row from kTitles is kept.
    const bool wasDisc = current_row && override_discs && current_row >= override_discs &&
                         current_row < override_discs + override_disc_count;
    override_discs = rows && count >= 1 ? rows : nullptr;
    override_disc_count = override_discs ? count : 0;
    if (wasDisc)
        current_row = nullptr;  // the row it pointed into is gone
}

// The disc-row override is not cleared here, so a row selected from it stays selected.
void TitleDBClearOverrides(void)
{
    TitleDBSetHooksForTest(nullptr, 0);
    TitleDBSetNegativeForTest(nullptr, 0);
    TitleDBSetPairsForTest(nullptr, 0);
}
