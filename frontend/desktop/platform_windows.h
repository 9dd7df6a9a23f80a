// The portable build's update check: on the user's request it asks the
// project's release-metadata endpoint for the latest release on a thread of
// its own and turns the answer into one short message. It only reports; it
// downloads and runs nothing. start, poll and stop belong to the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <future>
#include <string>
#include <string_view>

namespace cx::windows_portable_updates {

// The one message of every failed check, whatever went wrong.
inline constexpr const char kCheckError[] = "Could not check for a Corvane update.";
inline constexpr const char kUpToDate[] = "This portable build is up to date.";
inline constexpr const char kNoPackage[] = "The latest release has no portable ZIP for this architecture.";
// The response body limit (1 MiB).
inline constexpr uint64_t kBodyLimit = 0x100000;
// The web page of the latest release, opened by Help > View Stable Downloads.
inline constexpr const char kReleasePageUrl[] = "https://github.com/corvane-emu/corvane/releases/latest";
// The release-metadata service (HTTPS) and the project's repository there.
inline constexpr const char kReleaseApiHost[] = "https://api.github.com";
inline constexpr const char kRepoOwner[] = "corvane-emu";
inline constexpr const char kRepoName[] = "corvane";
// The ending of the portable package's name after the version, one per
// platform.
#if defined(_WIN32)
inline constexpr const char kAssetSuffix[] = "-windows-x64.zip";
#else
inline constexpr const char kAssetSuffix[] = "-linux-x86_64.zip";
#endif

// The scheme and host the check asks; tests point it at a loopback server.
// Written only while no check runs.
extern std::string apiHost;
// The running (or finished, uncollected) check; empty when none.
extern std::future<std::string> pending;
// Set by stop, cleared by start; the HTTP client's cancel flag.
extern std::atomic<bool> cancelled;

// Starts one check in the background: false, changing nothing, while one
// runs or its result has not been collected, and when no thread can be made.
bool start();
// Never blocks: the finished check's message once (kCheckError when it
// threw), else an empty string.
std::string poll();
// Cancels and waits for a running check, discarding its message; with none
// it only sets cancelled.
void stop();

// The address of the latest release's record under apiHost.
std::string releaseAddress();
// The task body: one request, one message.
std::string check();
// Exactly three dot-separated runs of decimal digits, each at most
// 4294967295, and nothing else.
bool parseVersion(std::string_view text, std::array<unsigned, 3> &out);
// The message for a release record's body (the part of check after the
// download).
std::string messageForRelease(const std::string &body);

}  // namespace cx::windows_portable_updates
