// Disc images: CUE/BIN, CDI and CHD, read by sector.
#pragma once

// Closes every file of the open image and forgets the disc.
void CDIntfCloseImage(void);
