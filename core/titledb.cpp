// The content key of the title database. Stand-in: the table has no rows
// yet, so no title is ever selected.
#include "titledb.h"

#include "crc32.h"
#include "file.h"

static uint32_t contentCRC = 0;

void TitleDBSetContent(const uint8_t *data, uint32_t size)
{
    contentCRC = 0;
    if (!data || size == 0)
        return;
    const uint32_t skip = DetectPrependedHeaderSize(data, size);
    contentCRC = crc32_calcCheckSum(data + skip, size - skip);
}

void TitleDBSetDisc(uint32_t crc) {}

uint32_t TitleDBContentCRC(void) { return contentCRC; }

const char *TitleDBTitleName(void) { return nullptr; }
