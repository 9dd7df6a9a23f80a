// The achievements client's own HTTP. rcheevos never reaches the network
// itself: each request it makes becomes an HttpRequest that one worker thread
// performs after the other (AchHttp, over httpPerform), and the replies wait
// until the UI thread's pump hands them back to rcheevos on the thread that
// owns the client (AchCallbacks::serverCall).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace cx {

// One request as rcheevos built it.
struct HttpRequest {
    std::string url;          // scheme, host, optional port, path and query
    std::string postData;     // the body; empty sends a GET
    std::string contentType;  // the Content-Type of a POST; empty for none
    std::string userAgent;
};

struct HttpResponse {
    int32_t status = 0;  // the HTTP status; 0 when no (complete) reply came
    std::string body;
    // What went wrong when status is 0; with a status, why the reply was
    // refused ("the server redirected the request to another host").
    std::string error;
};

// The largest reply body taken; a longer one fails as "response too large".
inline constexpr size_t kAchHttpMaxBody = 16u << 20;

// One blocking request. Failures come back in the response, never thrown.
HttpResponse httpPerform(const HttpRequest &request);

class AchHttp
{
public:
    using Done = std::function<void(HttpResponse)>;
    struct Job {
        HttpRequest request;
        Done done;
    };
    struct Result {
        HttpResponse response;
        Done done;
    };

    AchHttp() = default;
    AchHttp(const AchHttp &) = delete;
    AchHttp &operator=(const AchHttp &) = delete;
    ~AchHttp();

    // Queues a request (any thread; never waits for the network). The first
    // one starts the worker. After shutdown the request is dropped and done
    // never runs.
    void request(HttpRequest request, Done done);
    // UI thread: runs the completions of every finished request, in order,
    // outside the lock.
    void pump();
    // Stops for good: queued jobs and undelivered results are dropped unrun;
    // a request in flight is finished by the worker, whose reply is dropped.
    void shutdown();
    // Whether requests can be made at all in this build.
    static bool available();
    // Whether a worker thread runs (or ran until shutdown).
    bool workerStarted() const;
    // Finished requests whose completions wait for pump.
    size_t waiting() const;

private:
    // The caller holds mutex_.
    void ensureWorker();
    void worker();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Result> results_;
    std::thread thread_;
    bool stopping_ = false;
    bool started_ = false;
};

}  // namespace cx
