#include "achievements/ra_images.h"

namespace cx::ra {

void ImageCache::start(const std::string &, const Options &) {}

void ImageCache::stop() {}

void ImageCache::pump() {}

}  // namespace cx::ra
