#include "host/curl_easy.h"

#include "host/text_util.h"

namespace cx::http {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); i++)
        if (text::asciiLower(s[i]) != prefix[i])
            return false;
    return true;
}

bool hasValue(std::string_view headerLine, size_t nameLength)
{
    for (size_t i = nameLength; i < headerLine.size(); i++)
        if (headerLine[i] != ' ' && headerLine[i] != '\t' && headerLine[i] != '\r' && headerLine[i] != '\n')
            return true;
    return false;
}

// libcurl's process-wide set-up, done once before the first request; it is
// never torn down, since other threads may still be in a request at exit.
bool globalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

CurlEasy newCurlEasy()
{
    globalInit();
    CurlEasy handle(curl_easy_init());
    // Threads of their own run requests: no signals for time-outs.
    if (handle && (curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L) != CURLE_OK ||
                   curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK))
        handle.reset();
    return handle;
}

CURLcode performCurl(CURL *curl, const HeaderBlocks &headers, long &status, std::string *why)
{
    char buffer[CURL_ERROR_SIZE] = "";
    const bool buffered = curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, buffer) == CURLE_OK;
    CURLcode rc = curl_easy_perform(curl);
    // The buffer lives only here: libcurl must not keep it.
    if (buffered)
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    const bool headersCut = rc == CURLE_OK && !headers.finalDone;
    if (headersCut)
        rc = CURLE_WEIRD_SERVER_REPLY;
    status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (why)
        *why = rc == CURLE_OK ? std::string() : curlFailureText(rc, buffered && !headersCut ? buffer : nullptr);
    return rc;
}

std::string curlFailureText(CURLcode rc, const char *errorBuffer)
{
    std::string text = errorBuffer ? errorBuffer : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty()) {
        const char *plain = curl_easy_strerror(rc);
        text = plain ? plain : "";
    }
    if (text.empty())
        text = "libcurl error " + std::to_string((int)rc);
    return text;
}

bool HeaderBlocks::see(CURL *curl, std::string_view line)
{
    if (startsWithNoCase(line, "http/")) {
        finalDone = false;
        sawLocation = false;
        return false;
    }
    if (startsWithNoCase(line, "location:")) {
        sawLocation = hasValue(line, 9);
        return false;
    }
    if (line != "\r\n" && line != "\n")
        return false;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    const bool interim = code >= 100 && code < 200;
    // libcurl follows any 3xx that names a location when following is on.
    const bool followed = followsRedirects && sawLocation && code >= 300 && code < 400;
    finalDone = !interim && !followed;
    return true;
}

}  // namespace cx::http
