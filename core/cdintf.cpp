// Stand-in: no disc is opened until disc images are emulated.
#include "cdintf.h"

void CDIntfCloseImage(void) {}
