// Discs in a running session. Not in this build yet: a disc change is not
// followed, so achievements and cheats stay with the disc that was opened.
#include "shell/app.h"

namespace cx {

void App::followDiscSwap() {}

}  // namespace cx
