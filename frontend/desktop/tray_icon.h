// The tray's picture, compiled into the program: a 64 x 64 RGBA PNG.
#pragma once

#include <cstddef>

namespace cx {
namespace platform {
namespace tray {

extern const unsigned char kIcon[];
extern const size_t kIconSize;

}  // namespace tray
}  // namespace platform
}  // namespace cx
