// What the content-server client's sources share among themselves (and with
// their tests): checks that turn bad answers into user sentences, the JSON
// field readers, and the staged download of a verified file set. Not for
// other subsystems: they go through cx::tks::Client.
#pragma once

#include "content_server/content_server.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace cx::tks {

// ---- Checks and field readers (content_server.cpp) -------------------------

// Throws std::runtime_error(text) when ok is false.
void require(bool ok, const char *text);
// Throws "Cancelled." when the flag is given and set.
void checkCancel(const std::atomic<bool> *cancel);
// Returns for a fetch that succeeded with status 200; otherwise throws the
// sentence for the status, the transport's own text, or "Could not reach the
// server." when that is empty.
void checkResponse(bool ok, const http::Response &response);
// A string of 1 to 4096 bytes.
std::string text(const neuro::Json &value);
// A whole number from 0 to 8 GiB inclusive.
uint64_t sizeOf(const neuro::Json &value);
// A whole number from 1 to 2^53 - 1, as decimal text.
std::string rommId(const neuro::Json &value);
// A to Z lowered; every other byte, UTF-8 included, unchanged.
std::string lower(std::string text);
// Whether every byte of s is one of allowed.
bool allOf(const std::string &s, const char *allowed);
// Exactly length characters from "0123456789abcdef".
bool lowerHex(const std::string &s, size_t length);
// "/api/v1/" + collection + "/" + the URL-encoded id + "/content".
std::string contentPath(const char *collection, const std::string &id);

// ---- Staged downloads (content_server_download.cpp) ------------------------

// One file of a download set.
struct File {
    std::string id;            // the server's identifier
    std::string relativePath;  // UTF-8, "/"-separated, below the download folder
    std::string requestPath;   // path and query of the content request
    std::string sha256;        // expected digest or empty; the computed one after the transfer
    uint64_t size = 0;         // declared length in bytes
    bool bootCandidate = false;
};

// (bytes done, bytes in all) of a whole download.
using Progress = std::function<void(uint64_t done, uint64_t all)>;

// Numbers every staging attempt of the process, so that two downloads never
// pick the same staging folder even within one clock tick.
extern std::atomic<uint64_t> sequence;

// Downloads the set into a staging folder below root / sha256(identity),
// verifies sizes and digests, checks and (for games) renames the disc
// descriptors and the launch file, and publishes the folder under the digest
// of its manifest, reusing an identical earlier download. Returns the launch
// file's path in the published folder. Every failure throws and removes the
// staging folder. files is updated in place (digests, new names).
std::string downloadFiles(const std::string &origin, const std::string &token, const Fetch &fetch,
                          std::vector<File> &files, const std::string &launch, uint64_t total,
                          const std::filesystem::path &root, const std::string &identity, bool gameMode,
                          const std::atomic<bool> *cancel, const Progress &progress);

// ---- Download planning (content_server_games.cpp) -------------------------

// A game's checked file set, its launch file and the sum of its sizes.
struct DownloadPlan {
    std::vector<File> files;
    std::string launch;  // relativePath of the file to boot
    uint64_t total = 0;
};

// Asks the server which files make up the game and checks the set; throws
// with a sentence for the user before any game data is fetched.
DownloadPlan planDownload(const Client &client, const Game &game, const std::atomic<bool> *cancel);
// The set holds 1 to 512 files with safe paths unique without case and at
// most 8 GiB in all; sets plan.total.
void checkFileSet(DownloadPlan &plan);
// Unless a disc group named it, sets plan.launch from the boot candidates:
// a playlist before a cue sheet before a CHD before a CDI before a
// cartridge; two of the first kind found are two games. The launch file
// must be a cartridge or disc image.
void chooseLaunch(DownloadPlan &plan);

// Throws on the first cue sheet or playlist of the set that is too large,
// unreadable, or names anything but a file of the set.
void checkDescriptors(const std::vector<File> &files, const std::filesystem::path &staging);
// Throws unless the reference, resolved against the descriptor's folder,
// names a file of the set (lowerPaths: every relativePath ASCII-lowered).
void checkReference(const File &descriptor, const std::string &reference, const std::set<std::string> &lowerPaths);
// Gives the launch file (and in a playlist game every disc image) a name of
// its own for this catalogue entry, rewriting playlists to match; returns the
// launch file's new relativePath.
std::string namespaceGameFiles(std::vector<File> &files, const std::string &launch,
                               const std::filesystem::path &staging, const std::string &identity);
// Whether folder holds every file of the set, with its size and digest,
// reached without any symbolic link between base and the file.
bool cachedFilesMatch(const std::filesystem::path &folder, const std::filesystem::path &base,
                      const std::vector<File> &files);
// The SHA-256 of a file on disk, read in 64 KiB pieces.
std::string fileHash(const std::filesystem::path &file);

}  // namespace cx::tks
