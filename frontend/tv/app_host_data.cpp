// The TV host's data: games, box art, save states, favourites, launches,
// achievement views, overlay rows and the chrome's texts. Not in this build
// yet: every list is empty, every picture absent, every text empty and
// every action refused; only the achievements header says whether a client
// exists and a user is signed in.
#include "tv/app_host.h"

#include "shell/app.h"

namespace cx {
namespace tv {

std::string AppHost::gameTitle() const
{
    return {};
}

std::string AppHost::glyph(Intent) const
{
    return {};
}

std::string AppHost::clockText() const
{
    return {};
}

std::string AppHost::raStatus() const
{
    return {};
}

std::vector<GameRef> AppHost::games(List)
{
    return {};
}

Image AppHost::art(const GameRef &)
{
    return {};
}

std::vector<StateRef> AppHost::states(const GameRef &)
{
    return {};
}

Image AppHost::stateThumb(const GameRef &, const StateRef &)
{
    return {};
}

bool AppHost::launch(const GameRef &)
{
    return false;
}

bool AppHost::launchState(const GameRef &, const StateRef &)
{
    return false;
}

bool AppHost::isFavorite(const GameRef &)
{
    return false;
}

void AppHost::setFavorite(const GameRef &, bool) {}

AchHeader AppHost::achHeader()
{
    AchHeader header;
    header.available = app.achievements.clientExists();
    header.signedIn = app.achievements.signedIn();
    return header;
}

std::vector<AchItem> AppHost::achItems()
{
    return {};
}

std::vector<AchGame> AppHost::achGames()
{
    return {};
}

Image AppHost::achImage(const std::string &)
{
    return {};
}

void AppHost::achPlay(unsigned) {}

unsigned AppHost::achGameId(const GameRef &)
{
    return 0;
}

std::vector<ToggleRow> AppHost::overlayRows()
{
    return {};
}

void AppHost::toggleOverlay(const std::string &) {}

const lib::Entry *AppHost::entryFor(const GameRef &) const
{
    return nullptr;
}

}  // namespace tv
}  // namespace cx
