// Stand-in: the list and its application behave; codes are not parsed yet, so
// setting a cheat only removes that index's entries.
#include "cheat.h"

#include "jaguar.h"
#include "log.h"

#include <string.h>

int cheat_parse_one(const char *code, uint32_t *address, uint32_t *value, uint32_t *size) { return 0; }

void cheat_list_reset(CheatList *list) { memset(list, 0, sizeof *list); }

// Survivors are compacted in place and keep their order, and the tail is zeroed; indices [1,2,1]
// with index 1 removed leave [2] and count 1.
void cheat_list_remove_index(CheatList *list, int32_t index)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count && i < CHEAT_LIST_MAX; i++)
        if (list->entries[i].index != index)
            list->entries[kept++] = list->entries[i];
    memset(list->entries + kept, 0, (CHEAT_LIST_MAX - kept) * sizeof(CheatEntry));
    list->count = kept;
}

void cheat_list_set(CheatList *list, int32_t index, uint8_t enabled, const char *text)
{
    cheat_list_remove_index(list, index);  // placeholder: the codes are not parsed yet
}

// Only enabled entries are written, in list order, with the caller's user pointer handed through.
void cheat_list_apply(const CheatList *list, cheat_write_t write, void *user)
{
    for (uint32_t i = 0; i < list->count && i < CHEAT_LIST_MAX; i++) {
        const CheatEntry &e = list->entries[i];
        if (e.enabled)
            write(e.address, e.value, e.size, user);
    }
}

void cheat_write_jaguar(uint32_t address, uint32_t value, uint32_t size, void *user)
{
    // Only the low 24 bits are kept, so 0xFF001234 writes to 0x001234; sizes other than 1, 2 and 4
    // are logged and skipped.
    const uint32_t a = address & 0xFFFFFF;
    switch (size) {
    case 1:
        JaguarWriteByte(a, (uint8_t)value, WHO_UNKNOWN);
        break;
    case 2:
        JaguarWriteWord(a, (uint16_t)value, WHO_UNKNOWN);
        break;
    case 4:
        JaguarWriteLong(a, value, WHO_UNKNOWN);
        break;
    default:
        cx_log(RETRO_LOG_WARN, "[Corvane] cheat: unsupported write size %u at 0x%06X\n", size, a);
        break;
    }
}
