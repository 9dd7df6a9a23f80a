#include "content_server/browser.h"

#include "host/config.h"

namespace cx {

void ContentServerBrowser::init(Config &, const std::string &, bool) {}

void ContentServerBrowser::stop() {}

}  // namespace cx
