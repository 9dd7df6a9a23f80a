// Whether interface windows may leave the main window (Dear ImGui's platform
// windows). This build of Dear ImGui has no multi-viewport support, so the
// decision is always "no".
#pragma once

#include <cstdint>
#include <string>

namespace cx {
namespace viewports {

enum class Why : uint32_t { NotBuilt = 0 };

// The default of ui.viewports: on.
bool defaultEnabled();
// The decision in bit 0, the reason (Why) in the upper half.
uint32_t decide(bool wanted, const char *videoDriver, bool fullscreen);
std::string explain(Why why);

}  // namespace viewports
}  // namespace cx
