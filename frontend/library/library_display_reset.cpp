// The library's part of the Interface tab's reset: its display settings.
#include "library/library_service.h"

namespace cx {

void LibraryService::resetDisplaySettings()
{
    downloadArt.store(true);
    hideOnLaunch = true;
    tileScale = 1.0f;
    section = lib::Cart;
    favoritesShow = 3;
    recentsShow = 3;
    saveSettings();
}

}  // namespace cx
