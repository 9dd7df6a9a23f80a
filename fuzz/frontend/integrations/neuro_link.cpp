// The game-API link over arbitrary server messages, split at zero bytes, with
// a profile's and the generic actions offered and a tick after every message.
// Whatever arrives, every text sent is one JSON object naming its command and
// game, and the queued input never passes its limit.
#include "integrations/neuro_link.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

const char kProfile[] = R"({"game_name":"Fuzz","titles":["Fuzz"],"about":"A game.",
  "actions":[{"name":"fire","steps":[{"buttons":["b"],"frames":600}],"gap":600,"max_times":1000},
             {"name":"move","steps":[{"buttons":["left"],"frames":4}]}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace cx::neuro;
    Profile profile;
    std::string error;
    check(parseProfile(kProfile, profile, error));
    InputQueue queue;
    ActionSet actions(queue);
    actions.setProfile(&profile);
    Link link(actions);
    link.send = [](const std::string &text) {
        Json value;
        std::string why;
        check(Json::parse(text, value, why) && value.type == Json::kObjectType);
        check(value["command"].type == Json::kStringType && value["game"].type == Json::kStringType);
    };
    link.log = [](const std::string &line) { check(line.rfind("neuro: ", 0) == 0); };
    link.onConnected();
    const std::string input(reinterpret_cast<const char *>(data), size);
    double now = 0;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        link.onMessage(input.substr(start, end - start));
        now += 0.75;
        link.tick(now, queue.steps().empty(), "state");
        uint64_t frames = 0;
        for (const Step &step : queue.steps())
            frames += step.frames;
        check(frames <= kMaxQueuedFrames);
        start = end + 1;
    }
    return 0;
}
