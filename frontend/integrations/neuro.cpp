#include "integrations/neuro.h"

namespace cx {

namespace neuro {

ControlSet pollAgent(const InputSnapshot &, AgentPlayer &)
{
    return {};
}

}  // namespace neuro

void neuroInit(App &, const CliArgs &) {}

void neuroShutdown(App &) {}

void neuroTick(App &) {}

void neuroHeadlessReport(App &) {}

}  // namespace cx
