/*
 * Passes the name straight to fopen, refusing null or empty names and modes.
 */
#include "common/fopen_utf8.h"

FILE *fopen_utf8(const char *filename, const char *mode)
{
    if (!filename || !*filename || !mode || !*mode)
        return nullptr;
    return fopen(filename, mode);
}
