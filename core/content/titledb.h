// Title database: per-title option presets, known-bad values and byte hooks,
// keyed by the CRC-32 of the content after a prepended header is removed.
#pragma once

#include <stdint.h>

#define TITLEDB_MAX_ENTRIES 4
#define TITLEHOOK_MAX_LEN 64
#define TITLEHOOK_KIND_PATCH 1

// A byte patch of the cartridge image (console address $800000 + offset).
struct TitleHook
{
    uint8_t kind;  // 1 = byte patch; 0 ends a list
    uint8_t len;   // 1..64
    uint32_t offset;
    const uint8_t *expect;
    const uint8_t *patch;
    const char *name;
};

// An option value used instead of the option's default.
struct TitlePreset
{
    const char *key;  // NULL ends a list
    const char *value;
    int32_t cls;       // 1 compatibility preset, 0 enhancement preset
    const char *note;  // carried, not read
};

// An option value known to break the title; "*" is every value but the
// option's default.
struct TitleNegative
{
    const char *key;  // NULL ends a list
    const char *value;
};

struct TitleRow
{
    uint32_t crc;
    const char *title;
    TitlePreset presets[TITLEDB_MAX_ENTRIES];
    TitleHook hooks[TITLEDB_MAX_ENTRIES];
    TitleNegative knownBad[TITLEDB_MAX_ENTRIES];
};

// Selects the row of the content's CRC; no data forgets the content.
void TitleDBSetContent(const uint8_t *data, uint32_t size);
void TitleDBSetCRC(uint32_t crc);
// Selects a disc row (only from the disc-row override table); leaves the
// content CRC alone.
void TitleDBSetDisc(uint32_t crc);
uint32_t TitleDBContentCRC(void);
// The current row's title, or NULL.
const char *TitleDBTitleName(void);
// The preset value for a key, or NULL; its class, or -1 without one.
const char *TitleDBOverride(const char *key);
int32_t TitleDBOverrideClass(const char *key);
// Whether `value` is known to break the title. `def` (may be NULL) is the
// option's default, which "*" does not match.
bool TitleDBUnsafeValue(const char *key, const char *value, const char *def);
// The hooks of the title (override table first), or NULL with 0.
const TitleHook *TitleDBHooks(int *count);
const TitleRow *TitleDBTable(int *count);
const TitleRow *TitleDBDiscTable(int *count);

// Override tables; NULL or a count below 1 removes one.
void TitleDBSetHooksForTest(const TitleHook *hooks, int count);
void TitleDBSetNegativeForTest(const TitleNegative *entries, int count);
void TitleDBSetPairsForTest(const TitlePreset *entries, int count);
void TitleDBSetDiscRowsForTest(const TitleRow *rows, int count);
// Removes the hook, known-bad and preset overrides (unload and deinit).
void TitleDBClearOverrides(void);
