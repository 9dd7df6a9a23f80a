// The service's part of the library view: the delayed save after zooming
// and the tile under a point of the grid last drawn.
#include "library/library_service.h"

namespace cx {

namespace {

// A burst of zoom steps writes the settings file once, this long after the last.
constexpr uint64_t kViewZoomSaveDelayMs = 600;
// The grid counts as on screen for this many frames after it was laid out.
constexpr int kViewTileFrames = 2;

}  // namespace

void LibraryService::zoomChanged()
{
    // On the library's clock, so tests can let the delay run out.
    zoomSaveAt = (uint64_t)(nowSec() * 1000.0) + kViewZoomSaveDelayMs;
}

void LibraryService::flushZoom()
{
    if (zoomSaveAt != 0 && (uint64_t)(nowSec() * 1000.0) >= zoomSaveAt)
        saveSettings();
}

const LibraryService::CoverTile *LibraryService::tileAt(float x, float y, int frame) const
{
    // In 64 bits: a frame counter far from tilesFrame must not wrap round.
    if ((int64_t)frame - (int64_t)tilesFrame > kViewTileFrames)
        return nullptr;
    for (const CoverTile &tile : tiles)
        if (tile.left <= x && x < tile.right && tile.top <= y && y < tile.bottom)
            return &tile;
    return nullptr;
}

}  // namespace cx
