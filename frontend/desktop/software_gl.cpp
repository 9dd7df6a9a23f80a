// Which side of the software-OpenGL relaunch this process is on.
#include "desktop/platform.h"

#include <stdlib.h>

namespace cx {

bool softwareGLChild()
{
    // Only the relaunch sets the marker; its value carries nothing.
    return getenv("CX_SOFTWARE_OPENGL_RETRY") != nullptr;
}

}  // namespace cx
