// The base layer of TV mode: the full-screen chrome around the section's
// screens. Not in this build yet: the base layer draws nothing.
#include "tv/shell.h"

namespace cx {
namespace tv {

void Shell::drawBase(ImVec2, ImVec2) {}

}  // namespace tv
}  // namespace cx
