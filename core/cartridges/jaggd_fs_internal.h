// The SD card's path resolution, shared by the file calls and state loading.
#pragma once

#include "cartridges/jaggd_fs.h"

#include <stddef.h>

extern uint32_t fs_access;
extern char fs_root[JGDFS_ROOT_SIZE];

enum JGDFSResolved
{
    JGDFS_INVALID = 0,
    JGDFS_MISSING,  // the last component does not exist yet
    JGDFS_FILE,
    JGDFS_DIR,
};

struct JGDFSPath
{
    char rel[JGDFS_REL_SIZE];    // relative path in the host's spelling, "" for the root
    char full[JGDFS_ROOT_SIZE];  // root + "/" + rel
    const char *name;            // last component inside rel ("" for the root)
};

// Usable card folder (created when missing with read-write access).
bool jgdfs_root_ready(void);
// Game paths refused since the card folder was set (the first 16 are logged).
extern uint32_t jgdfs_refused_paths;
// Resolves a game path inside the card. Nothing that leaves the root
// resolves: ".." components, and host paths whose real location (symbolic
// links followed) lies outside the root's.
JGDFSResolved jgdfs_resolve(const char *path, JGDFSPath *out);
// The real location of full (or, for a missing last component, of its
// directory) lies inside the root.
bool jgdfs_inside_root(const char *full, bool missing);
// Host size and directory flag of an entry inside the card; a failed query,
// or an entry that leads outside the root, gives a file of size 0.
void jgdfs_host_info(const char *full, uint32_t *size, bool *isDir);
// The FAT-style record of a name.
void jgdfs_fill_info(uint8_t *record, int longForm, const char *name, uint32_t size, bool isDir);
