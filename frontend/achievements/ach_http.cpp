#include "achievements/ach_http.h"

#include "achievements/achievements.h"
#include "host/curl_easy.h"
#include "host/http.h"

#include <utility>

namespace cx {

namespace {

const long kAchConnectTimeoutMs = 10000;
// Sending and receiving may stall this long before the request fails.
const long kAchStallSeconds = 30;
const long kAchMaxRedirects = 5;

// What the callbacks of one request share with httpPerform.
struct AchTransfer {
    CURL *curl = nullptr;
    HttpResponse *response = nullptr;
    http::HeaderBlocks headers;
    bool tooLarge = false;  // over the cap, or no memory for more
};

size_t onAchHeader(char *data, size_t size, size_t count, void *user)
{
    AchTransfer &t = *static_cast<AchTransfer *>(user);
    const size_t n = size * count;
    t.headers.see(t.curl, std::string_view(data, n));
    return n;
}

size_t onAchBody(char *data, size_t size, size_t count, void *user)
{
    AchTransfer &t = *static_cast<AchTransfer *>(user);
    const size_t n = size * count;
    std::string &body = t.response->body;
    if (n > kAchHttpMaxBody - body.size()) {
        t.tooLarge = true;
        return 0;
    }
    // An exception must not unwind through libcurl.
    try {
        body.append(data, n);
    } catch (...) {
        t.tooLarge = true;
        return 0;
    }
    return n;
}

HttpResponse failed(const std::string &error)
{
    HttpResponse r;
    r.error = error;
    return r;
}

bool headerSafe(const std::string &value)
{
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

}  // namespace

HttpResponse httpPerform(const HttpRequest &request)
{
    // The URL must name a host; its scheme is checked by the protocol limit.
    http::CurlUrl url(curl_url());
    char *host = nullptr;
    const bool parsed = url && request.url.find('\0') == std::string::npos &&
                        curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(),
                                                CURLU_ALLOW_SPACE | CURLU_URLENCODE) == CURLUE_OK &&
                        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl_free(host);
    if (!parsed)
        return failed("invalid URL");
    const bool https = request.url.compare(0, 8, "https://") == 0;

    http::CurlEasy handle = http::newCurlEasy();
    CURL *curl = handle.get();
    if (!curl || !headerSafe(request.userAgent) ||
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str()) != CURLE_OK)
        return failed("WinHttpOpen failed");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kAchConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kAchStallSeconds);
    // The body carries a password or a token: certificates are checked, and
    // a redirect never leaves HTTPS.
    if (curl_easy_setopt(curl, CURLOPT_CURLU, url.get()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kAchMaxRedirects) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https") != CURLE_OK)
        return failed("WinHttpConnect failed");

    HttpResponse response;
    AchTransfer t;
    t.curl = curl;
    t.response = &response;
    t.headers.followsRedirects = true;

    // No Accept header, no Expect, and a Content-Type only for a POST that
    // names one (libcurl would otherwise add its own).
    const bool post = !request.postData.empty();
    http::CurlHeaders headers(curl_slist_append(nullptr, "Accept:"));
    const char *extra[] = {"Expect:", nullptr};
    std::string contentType = "Content-Type:";
    if (post && !request.contentType.empty())
        contentType += " " + request.contentType;
    extra[1] = contentType.c_str();
    for (const char *line : extra)
        if (headers && !curl_slist_append(headers.get(), line))
            headers.reset();
    if (!headers || !headerSafe(request.contentType) || curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onAchHeader) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onAchBody) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t) != CURLE_OK)
        return failed("WinHttpOpenRequest failed");
    if (post) {
        if (curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)request.postData.size()) != CURLE_OK ||
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postData.data()) != CURLE_OK)
            return failed("WinHttpOpenRequest failed");
    } else if (curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) != CURLE_OK) {
        return failed("WinHttpOpenRequest failed");
    }

    long code = 0;
    std::string why;
    const CURLcode rc = http::performCurl(curl, t.headers, code, &why);
    handle.reset();

    // A reply cut short or too large is no reply at all: rcheevos must not
    // take part of a body for the whole of it.
    if (t.tooLarge)
        return failed("response too large");
    if (rc != CURLE_OK)
        return failed((t.headers.finalDone ? "read failed: " : "request failed: ") + why);
    if (code == 0)
        return failed("");
    response.status = (int32_t)code;
    return response;
}

AchHttp::~AchHttp()
{
    shutdown();
}

bool AchHttp::available()
{
    return http::available();
}

void AchHttp::request(HttpRequest request, Done done)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        ensureWorker();
        jobs_.push_back(Job{std::move(request), std::move(done)});
    }
    wake_.notify_one();
}

void AchHttp::ensureWorker()
{
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread(&AchHttp::worker, this);
}

bool AchHttp::workerStarted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

size_t AchHttp::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.size();
}

void AchHttp::worker()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        HttpResponse response = httpPerform(job.request);
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;  // the reply and its completion are dropped
        results_.push_back(Result{std::move(response), std::move(job.done)});
    }
}

void AchHttp::pump()
{
    std::deque<Result> taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (results_.empty())
            return;
        taken.swap(results_);
    }
    for (Result &r : taken)
        if (r.done)
            r.done(std::move(r.response));
}

void AchHttp::shutdown()
{
    std::thread worker;
    std::deque<Job> jobs;
    std::deque<Result> results;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs.swap(jobs_);
        results.swap(results_);
        worker = std::move(thread_);
        started_ = false;
    }
    wake_.notify_all();
    if (worker.joinable())
        worker.join();
    // The dropped completions are destroyed here, outside the lock.
}

void RC_CCONV AchCallbacks::serverCall(const rc_api_request_t *request, rc_client_server_callback_t callback,
                                       void *callbackData, rc_client_t *client)
{
    Achievements *ach = Achievements::ofClient(client);
    if (!ach || !request)
        return;
    std::string postData = request->post_data ? request->post_data : "";
    // The mock session answers from its fixtures: nothing reaches the network.
    if (!ach->mockDir.empty()) {
        ach->mockRespond(postData, callback, callbackData);
        return;
    }
    HttpRequest r;
    r.url = request->url ? request->url : "";
    r.postData = std::move(postData);
    r.contentType = request->content_type ? request->content_type : "";
    char clause[96] = {};
    rc_client_get_user_agent_clause(client, clause, sizeof clause);
    r.userAgent = std::string("Corvane/" CORVANE_VERSION " ") + clause;
    ach->http.request(std::move(r), [ach, callback, callbackData](HttpResponse reply) {
        // No reply reaches rcheevos as its retryable client error, with the
        // reason as the body.
        rc_api_server_response_t response{};
        const std::string &body = reply.status != 0 ? reply.body : reply.error;
        response.body = body.data();
        response.body_length = body.size();
        response.http_status_code = reply.status != 0 ? reply.status : RC_API_SERVER_RESPONSE_RETRYABLE_CLIENT_ERROR;
        ach->coreCall([&] { callback(&response, callbackData); });
    });
}

}  // namespace cx
