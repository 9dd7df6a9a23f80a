/*
 * Builds a tile's arguments from a game and the art the host supplies for it, and also builds the
 * line that names the game's medium.
 */
#include "tv/game_tile.h"

namespace cx {
namespace tv {

widgets::TileArgs gameTileArgs(Host &host, const GameRef &game, float focus)
{
    const Image art = host.art(game);
    widgets::TileArgs args;
    args.title = game.title;
    args.disc = game.disc;
    args.art = art.texture;
    args.artW = art.width;
    args.artH = art.height;
    args.focus = focus;
    return args;
}

std::string gameKindLine(const GameRef &game)
{
    const std::string kind = game.disc ? "Jaguar CD" : "Cartridge";
    // With no region the line is only the medium; otherwise it is the region, a separator and then
    // the medium.
    return game.region.empty() ? kind : game.region + " \xc2\xb7 " + kind;
}

}  // namespace tv
}  // namespace cx
