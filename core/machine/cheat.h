// Cheat codes: memory pokes applied after every field, kept in a fixed-size
// list filled from the front-end's cheat texts.
#pragma once

#include <stdint.h>

#define CHEAT_LIST_MAX 256

struct CheatEntry
{
    uint32_t address;  // 24 bits used
    uint32_t value;
    uint8_t size;      // 1, 2 or 4
    int32_t index;     // cheat index the entry came from
    uint8_t enabled;
};

struct CheatList
{
    CheatEntry entries[CHEAT_LIST_MAX];
    uint32_t count;
};

static_assert(sizeof(CheatEntry) == 20 && sizeof(CheatList) == 5124, "cheat list layout");

typedef void (*cheat_write_t)(uint32_t address, uint32_t value, uint32_t size, void *user);

// 1 when the code parsed into an address, value and size, else 0.
int cheat_parse_one(const char *code, uint32_t *address, uint32_t *value, uint32_t *size);
void cheat_list_reset(CheatList *list);
void cheat_list_remove_index(CheatList *list, int32_t index);
// Replaces the entries of index with the codes of text (only when enabled is 1).
void cheat_list_set(CheatList *list, int32_t index, uint8_t enabled, const char *text);
// Calls write(address, value, size, user) for each enabled entry in order.
void cheat_list_apply(const CheatList *list, cheat_write_t write, void *user);
// The core's write callback: a bus write of 1, 2 or 4 bytes.
void cheat_write_jaguar(uint32_t address, uint32_t value, uint32_t size, void *user);
