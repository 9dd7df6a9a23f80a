// The factories of TV mode's screens. Each returns a new screen that the
// caller owns; screens keep references to the host and the shell, which
// outlive them.
#pragma once

#include "tv/screen.h"

#include <memory>

namespace cx {
namespace tv {

class Host;
class Shell;
struct GameRef;

std::unique_ptr<Screen> makeHomeScreen(Host &host, Shell &shell);
std::unique_ptr<Screen> makeLibraryScreen(Host &host, Shell &shell);
// gameId 0 shows the running game's achievements.
std::unique_ptr<Screen> makeAchievementsScreen(Host &host, Shell &shell, unsigned gameId);
// The game's Details, pushed by the Home and Library screens.
std::unique_ptr<Screen> makeDetailsScreen(Host &host, Shell &shell, const GameRef &game);
std::unique_ptr<Screen> makeSettingsScreen(Host &host, Shell &shell);
std::unique_ptr<Screen> makeOverlaysScreen(Host &host, Shell &shell);

}  // namespace tv
}  // namespace cx
