// Stand-in: no title is known until the title database is emulated.
#include "titledb.h"

void TitleDBSetContent(const uint8_t *data, uint32_t size) {}
