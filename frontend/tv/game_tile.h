// What the screens that show games as box-art tiles (Home, Library) share:
// the tile of one game with the host's picture, and the line that says
// where a game comes from and what it is.
#pragma once

#include "tv/host.h"
#include "tv/widgets.h"

#include <string>

namespace cx {
namespace tv {

// The tile arguments of the game: its title, disc badge and the host's
// picture of it, at the focus highlight given.
widgets::TileArgs gameTileArgs(Host &host, const GameRef &game, float focus);
// "<region> · Jaguar CD" or "<region> · Cartridge"; without the region
// when the game has none.
std::string gameKindLine(const GameRef &game);

}  // namespace tv
}  // namespace cx
