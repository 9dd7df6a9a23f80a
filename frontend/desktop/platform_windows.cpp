/*
 * Runs the update check in the background. start launches check on an async thread and keeps its
 * future in pending. poll hands over the finished message without blocking. stop raises cancelled,
 * which is passed to the HTTP client as its cancel flag, then waits and drops the future. check
 * fetches the latest-release record under apiHost, and messageForRelease compares its tag with
 * this build's version and looks for the expected package name among its assets.
 */
#include "desktop/platform_windows.h"

#include "host/http.h"
#include "host/neuro_json.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <system_error>

namespace cx::windows_portable_updates {

std::string apiHost = kReleaseApiHost;
std::future<std::string> pending;
std::atomic<bool> cancelled{false};

namespace {

// The version this build is, as the user agent and --version give it.
constexpr const char kUpdatesOwnVersion[] = CORVANE_VERSION;

}  // namespace

// Digits go into a 64-bit accumulator so that an overflow of 32 bits is caught before narrowing.
// "1.2.3" gives {1,2,3}, while "1.2", "1..3", "1.2.3." and "1.2.3a" fail. On failure, out may
// already be partly written.
bool parseVersion(std::string_view text, std::array<unsigned, 3> &out)
{
    size_t pos = 0;
    for (int component = 0; component < 3; component++) {
        const size_t begin = pos;
        uint64_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (uint64_t)(text[pos] - '0');
            // Tested after every digit, so 4294967295 passes and 4294967296 fails before the
            // accumulator could grow further.
            if (value > 0xFFFFFFFFull)
                return false;
            pos++;
        }
        if (pos == begin)
            return false;
        out[component] = (unsigned)value;
        if (component < 2) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            pos++;
            if (pos >= text.size())
                return false;
        }
    }
    return pos == text.size();
}

std::string messageForRelease(const std::string &body)
{
    neuro::Json root;
    std::string error;
    if (!neuro::Json::parse(body, root, error))
        return kCheckError;
    const neuro::Json &tagValue = root["tag_name"];
    const std::string tag = tagValue.type == neuro::Json::kStringType ? tagValue.stringValue : std::string();
    std::array<unsigned, 3> release{};
    // Every malformed answer ends in kCheckError: a tag_name that is not a string, a lone "v", no
    // leading "v", or a version that does not parse.
    if (tag.size() <= 1 || tag[0] != 'v' || !parseVersion(std::string_view(tag).substr(1), release))
        return kCheckError;
    std::array<unsigned, 3> own{};
    if (!parseVersion(kUpdatesOwnVersion, own))
        return kCheckError;
    // std::array compares element by element, so tag v1.10.0 is newer than 1.9.9, and an equal
    // version counts as up to date.
    if (release <= own)
        return kUpToDate;
    const std::string version = tag.substr(1);
    // With tag v2.0.1, the name sought is the fixed prefix, then 2.0.1, then this platform's
    // kAssetSuffix; only an exact match counts.
    const std::string expected = "Corvane-" + version + kAssetSuffix;
    const neuro::Json &assets = root["assets"];
    if (assets.type == neuro::Json::kArrayType) {
        for (const neuro::Json &asset : assets.items) {
            const neuro::Json &name = asset["name"];
            if (name.type == neuro::Json::kStringType && name.stringValue == expected)
                return "Corvane " + version + " is available. Open Help > View Stable Downloads.";
        }
    }
    return kNoPackage;
}

std::string releaseAddress()
{
    return apiHost + "/repos/" + kRepoOwner + "/" + kRepoName + "/releases/latest";
}

std::string check()
{
    http::Options options;
    options.followRedirects = false;
    http::Response response;
    // Redirects are refused and the body is capped at kBodyLimit. A failed request or any status
    // other than 200 gives kCheckError.
    if (!http::get(releaseAddress(), response, kBodyLimit, &cancelled, options) || response.status != 200)
        return kCheckError;
    return messageForRelease(std::string(response.body.begin(), response.body.end()));
}

bool start()
{
    // A valid future means a check is running or its result has not been collected, so start
    // refuses rather than replace it.
    if (pending.valid())
        return false;
    // Cleared before launching, so the flag left by an earlier stop does not cancel this check.
    cancelled.store(false);
    try {
        // std::async reports that no thread could be started by throwing std::system_error.
        pending = std::async(std::launch::async, check);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

std::string poll()
{
    // A zero wait only tests readiness. get then empties pending, so each message is returned once
    // and start may run again.
    if (!pending.valid() || pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return {};
    try {
        std::string message = pending.get();
        return message;
    } catch (const std::exception &) {
        return kCheckError;
    }
}

void stop()
{
    cancelled.store(true);
    if (!pending.valid())
        return;
    pending.wait();
    // Dropping the state discards the message (and whatever it threw).
    pending = std::future<std::string>();
}

}  // namespace cx::windows_portable_updates
