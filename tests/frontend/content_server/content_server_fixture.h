// What the content-server client's tests share: a fake transport answering
// from a map of URLs (streaming through the sink in small chunks, with the
// HTTP layer's size limit and texts), and the text an operation throws.
#pragma once

#include "content_server/content_server_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cstest {

struct FakeReply {
    int status = 200;
    std::string body;
    std::string transportError;  // non-empty: the fetch fails with it
};

class FakeTransport
{
public:
    std::map<std::string, FakeReply> replies;  // by full URL; others get a 404
    size_t chunkBytes = 5;
    // Called after every chunk the sink accepted (chunk number from 0).
    std::function<void(size_t chunk)> afterChunk;

    std::vector<std::string> urls;
    std::vector<cx::http::Options> options;
    std::vector<uint64_t> limits;

    cx::tks::Fetch fetch()
    {
        return [this](const std::string &url, cx::http::Response &response, uint64_t maxBytes,
                      const std::atomic<bool> *, const cx::http::Options &opts) {
            return answer(url, response, maxBytes, opts);
        };
    }

private:
    bool answer(const std::string &url, cx::http::Response &response, uint64_t maxBytes,
                const cx::http::Options &opts)
    {
        response = cx::http::Response();
        urls.push_back(url);
        options.push_back(opts);
        limits.push_back(maxBytes);
        const auto it = replies.find(url);
        const FakeReply reply = it == replies.end() ? FakeReply{404, "", ""} : it->second;
        if (!reply.transportError.empty()) {
            response.error = reply.transportError;
            return false;
        }
        response.status = reply.status;
        if (reply.body.size() > maxBytes) {
            response.error = "response too large";
            return false;
        }
        if (!opts.sink) {
            response.body.assign(reply.body.begin(), reply.body.end());
            response.bytesReceived = reply.body.size();
            return true;
        }
        size_t chunk = 0;
        for (size_t at = 0; at < reply.body.size(); at += chunkBytes, chunk++) {
            const size_t n = std::min(chunkBytes, reply.body.size() - at);
            if (!opts.sink(reinterpret_cast<const uint8_t *>(reply.body.data()) + at, n)) {
                response.error = "could not write download";
                return false;
            }
            response.bytesReceived += n;
            if (afterChunk)
                afterChunk(chunk);
        }
        return true;
    }
};

// The text of the runtime_error that f throws, or "(no exception)".
template <class F>
std::string ThrownText(F &&f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace cstest
