#include "achievements/ach_http.h"

#include "achievements/achievements.h"
#include "host/curl_easy.h"
#include "host/http.h"
#include "host/text_util.h"

#include <utility>

namespace cx {

namespace {

const long kAchConnectTimeoutMs = 10000;
// Sending and receiving may stall this long before the request fails.
const long kAchStallSeconds = 30;
const long kAchMaxRedirects = 5;

const char kAchRedirectedAway[] = "the server redirected the request to another host";

// Where a URL leads: scheme and host in lower case, and the port (the
// scheme's own when none is written).
struct AchOrigin {
    std::string scheme, host, port;
    bool operator==(const AchOrigin &) const = default;
};

bool achOriginOf(CURLU *url, AchOrigin &out)
{
    const struct {
        CURLUPart part;
        std::string *into;
        unsigned flags;
    } parts[] = {{CURLUPART_SCHEME, &out.scheme, 0},
                 {CURLUPART_HOST, &out.host, 0},
                 {CURLUPART_PORT, &out.port, CURLU_DEFAULT_PORT}};
    for (const auto &p : parts) {
        char *value = nullptr;
        if (curl_url_get(url, p.part, &value, p.flags) != CURLUE_OK || !value)
            return false;
        *p.into = text::asciiLower(value);
        curl_free(value);
    }
    return true;
}

// What the callbacks of one request share with httpPerform.
struct AchTransfer {
    CURL *curl = nullptr;
    HttpResponse *response = nullptr;
    http::HeaderBlocks headers;
    AchOrigin origin;         // of the request as rcheevos made it
    bool tooLarge = false;    // over the cap, or no memory for more
    long redirectedAway = 0;  // the status of a redirect that left the origin
};

// Whether a redirect's Location, taken relative to the URL being fetched,
// stays on the request's scheme, host and port.
bool achStaysHome(const AchTransfer &t, std::string_view location)
{
    char *current = nullptr;
    if (curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current)
        return false;
    http::CurlUrl target(curl_url());
    const std::string where(location);
    AchOrigin origin;
    return target && where.find('\0') == std::string::npos &&
           curl_url_set(target.get(), CURLUPART_URL, current, 0) == CURLUE_OK &&
           curl_url_set(target.get(), CURLUPART_URL, where.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE) ==
               CURLUE_OK &&
           achOriginOf(target.get(), origin) && origin == t.origin;
}

size_t onAchHeader(char *data, size_t size, size_t count, void *user)
{
    AchTransfer &t = *static_cast<AchTransfer *>(user);
    const size_t n = size * count;
    t.headers.see(t.curl, std::string_view(data, n));
    // A redirect that would take the request, its body (a password or a
    // token) included, to another host ends the transfer before libcurl
    // follows it.
    std::string_view line(data, n);
    long code = 0;
    if (line.size() > 9 && text::asciiLower(std::string(line.substr(0, 9))) == "location:" &&
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code >= 300 && code < 400) {
        line.remove_prefix(9);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && std::string_view(" \t\r\n").find(line.back()) != std::string_view::npos)
            line.remove_suffix(1);
        if (!achStaysHome(t, line)) {
            t.redirectedAway = code;
            return 0;
        }
    }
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
    AchOrigin origin;
    if (!achOriginOf(url.get(), origin))
        return failed("invalid URL");

    http::CurlEasy handle = http::newCurlEasy();
    CURL *curl = handle.get();
    if (!curl || !headerSafe(request.userAgent) ||
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str()) != CURLE_OK)
        return failed("WinHttpOpen failed");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kAchConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kAchStallSeconds);
    // The body carries a password or a token: certificates are checked, a
    // redirect never leaves HTTPS, and none leaves the request's scheme, host
    // and port (onAchHeader stops it).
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
    t.origin = origin;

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

    if (t.redirectedAway != 0) {
        HttpResponse away = failed(kAchRedirectedAway);
        away.status = (int32_t)t.redirectedAway;
        return away;
    }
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
        // reason as the body; a refused reply keeps its status, with the
        // reason as the body too.
        rc_api_server_response_t response{};
        const std::string &body = reply.error.empty() ? reply.body : reply.error;
        response.body = body.data();
        response.body_length = body.size();
        response.http_status_code = reply.status != 0 ? reply.status : RC_API_SERVER_RESPONSE_RETRYABLE_CLIENT_ERROR;
        ach->coreCall([&] { callback(&response, callbackData); });
    });
}

}  // namespace cx
