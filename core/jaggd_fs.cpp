// Stand-in: only the card folder's path is kept until the file calls are
// emulated.
#include "jaggd_fs.h"

#include <string.h>

static char fsRoot[JGDFS_ROOT_SIZE];

void JGDFSSetRoot(const char *path)
{
    fsRoot[0] = 0;
    if (path && strlen(path) < sizeof fsRoot)
        strcpy(fsRoot, path);
}

const char *JGDFSGetRoot(void) { return fsRoot; }
