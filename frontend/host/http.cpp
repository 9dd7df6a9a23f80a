#include "host/http.h"

#include "host/curl_easy.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string_view>

namespace cx::http {

namespace {

const char kUserAgent[] = "Corvane/" CORVANE_VERSION;
const long kConnectTimeoutMs = 10000;
// Sending and receiving may stall this long; there is no limit on the whole
// transfer, which would cut large downloads short.
const long kStallSeconds = 20;
const long kChunkBytes = 65536;
const long kMaxRedirects = 5;
// How long a cancel seen by the progress callback is left to the header and
// body callbacks, which stop at exact points (before the first body byte,
// between chunks) while the answer is flowing.
const auto kCancelGrace = std::chrono::milliseconds(500);

enum class Stop { None, Cancelled, TooLarge, SinkRefused };

// What the callbacks of one transfer share with get().
struct Transfer {
    CURL *curl = nullptr;
    Response *response = nullptr;
    uint64_t maxBytes = 0;
    const std::atomic<bool> *cancel = nullptr;
    const Options *options = nullptr;
    HeaderBlocks headers;
    Stop stop = Stop::None;
    std::exception_ptr thrown;  // from the sink or the body's growth
    bool cancelSeen = false;  // by the progress callback, at cancelSeenAt
    std::chrono::steady_clock::time_point cancelSeenAt;
};

bool fail(Response &response, const char *text)
{
    response.error = text;
    return false;
}

bool cancelRequested(const Transfer &t)
{
    return t.cancel && t.cancel->load();
}

// Sees every header line of every response of the transfer, the ones of
// followed redirects and interim 1xx answers included. At the end of each
// block the cancel flag is looked at, so a cancel comes before any body byte.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    Transfer &t = *static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (t.headers.see(t.curl, std::string_view(data, n)) && cancelRequested(t)) {
        t.stop = Stop::Cancelled;
        return 0;
    }
    return n;
}

// Each body chunk in turn: the cancel flag, the size limit, then the sink or
// the body. Returning less than the chunk stops the transfer; stop says why.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    Transfer &t = *static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (cancelRequested(t)) {
        t.stop = Stop::Cancelled;
        return 0;
    }
    if (n == 0)
        return 0;
    Response &r = *t.response;
    if (n > t.maxBytes - r.bytesReceived) {
        t.stop = Stop::TooLarge;
        return 0;
    }
    // An exception must not unwind through libcurl; it is thrown again once
    // the handle is closed.
    try {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data);
        if (t.options->sink) {
            if (!t.options->sink(bytes, n)) {
                t.stop = Stop::SinkRefused;
                return 0;
            }
        } else {
            r.body.insert(r.body.end(), bytes, bytes + n);
        }
    } catch (...) {
        t.thrown = std::current_exception();
        return 0;
    }
    r.bytesReceived += n;
    return n;
}

// libcurl calls this often while data flows and about once a second while it
// waits (resolving, connecting, a server that sends nothing), so a cancel
// ends a transfer in any phase, not only once bytes arrive.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Transfer &t = *static_cast<Transfer *>(user);
    if (!cancelRequested(t))
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (!t.cancelSeen) {
        t.cancelSeen = true;
        t.cancelSeenAt = now;
        return 0;
    }
    if (now - t.cancelSeenAt < kCancelGrace)
        return 0;
    t.stop = Stop::Cancelled;
    return 1;
}

}  // namespace

bool get(const std::string &url, Response &response, uint64_t maxBytes, const std::atomic<bool> *cancel,
         const Options &options)
{
    response = Response();

    // The token goes into a header line, so nothing that could end or bend
    // that line is allowed; checked before the URL.
    for (char c : options.token)
        if ((unsigned char)c < 0x21 || (unsigned char)c > 0x7E)
            return fail(response, "invalid access token");

    const bool https = url.compare(0, 8, "https://") == 0;
    if (!https && url.compare(0, 7, "http://") != 0)
        return fail(response, "unsupported URL scheme");

    // Spaces and bytes above 0x7F in the URL are percent-encoded rather than
    // refused; a zero byte would cut the URL short and is refused.
    CurlUrl parsed(curl_url());
    if (!parsed || url.find('\0') != std::string::npos ||
        curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK)
        return fail(response, "bad URL");

    CurlEasy handle = newCurlEasy();
    CURL *curl = handle.get();
    if (!curl || curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) != CURLE_OK)
        return fail(response, "WinHttpOpen failed");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kChunkBytes);

    if (curl_easy_setopt(curl, CURLOPT_CURLU, parsed.get()) != CURLE_OK)
        return fail(response, "WinHttpConnect failed");

    Transfer t;
    t.curl = curl;
    t.response = &response;
    t.maxBytes = maxBytes;
    t.cancel = cancel;
    t.options = &options;
    t.headers.followsRedirects = options.followRedirects && options.token.empty();

    // libcurl's default Accept header is dropped: the request carries none.
    CurlHeaders headers(curl_slist_append(nullptr, "Accept:"));
    if (headers && !options.token.empty()) {
        curl_slist *more = curl_slist_append(headers.get(), ("Authorization: Bearer " + options.token).c_str());
        if (!more)
            headers.reset();
    }
    if (!headers || curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t) != CURLE_OK)
        return fail(response, "WinHttpOpenRequest failed");
    if (cancel && (curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress) != CURLE_OK ||
                   curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t) != CURLE_OK ||
                   curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) != CURLE_OK))
        return fail(response, "WinHttpOpenRequest failed");

    // Redirects only without a token, so a token never reaches another
    // host, and never from HTTPS down to plain HTTP. Peer and host
    // verification keep libcurl's default: on.
    if (!t.headers.followsRedirects) {
        if (curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) != CURLE_OK)
            return fail(response, "could not disable redirects");
    } else if (curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK ||
               curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) != CURLE_OK ||
               curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https") != CURLE_OK) {
        return fail(response, "WinHttpOpenRequest failed");
    }

    long code = 0;
    std::string why;
    const CURLcode rc = performCurl(curl, t.headers, code, &why);
    handle.reset();
    if (t.thrown)
        std::rethrow_exception(t.thrown);

    if (t.stop != Stop::None || (rc != CURLE_OK && t.headers.finalDone)) {
        // The read phase failed: the status stays, the partial body goes.
        response.status = (int32_t)code;
        response.body.clear();
        switch (t.stop) {
        case Stop::Cancelled: return fail(response, "cancelled");
        case Stop::TooLarge: return fail(response, "response too large");
        case Stop::SinkRefused: return fail(response, "could not write download");
        case Stop::None: break;
        }
        response.error = "read failed: " + why;
        return false;
    }
    if (rc != CURLE_OK) {
        response = Response();
        response.error = "request failed: " + why;
        return false;
    }
    if (code == 0) {
        response = Response();
        return fail(response, "no status line");
    }
    response.status = (int32_t)code;
    return true;
}

bool available()
{
    return true;
}

const char *backendName()
{
    return "libcurl";
}

}  // namespace cx::http
