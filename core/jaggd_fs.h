// GameDrive SD card: a host folder the cartridge's file calls work in.
#pragma once

#define JGDFS_ROOT_SIZE 1400

// Host path of the card folder; NULL, empty or 1400 characters or more
// empties the root (no card).
void JGDFSSetRoot(const char *path);
const char *JGDFSGetRoot(void);
