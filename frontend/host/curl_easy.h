// What the program's libcurl requests share: an easy handle set up the same
// way for each (libcurl's global set-up done once, no signals, HTTP and HTTPS
// only) and the reading of header lines that tells when the final response's
// headers are all in.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace cx::http {

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using CurlEasy = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlHeaders = std::unique_ptr<curl_slist, CurlDeleter>;

// A new handle with the common options; null when libcurl cannot make one or
// refuses them.
CurlEasy newCurlEasy();

// Follows the header lines of one transfer: every response's block, those of
// followed redirects and interim 1xx answers included.
struct HeaderBlocks {
    bool followsRedirects = false;  // as set on the handle
    // The final response's headers are all in: from here a failure is a
    // failure to read the body, before it a failure of the request.
    bool finalDone = false;
    bool sawLocation = false;
    // Takes one header line; true for the blank line that ends a block.
    bool see(CURL *curl, std::string_view line);
};

// Runs the transfer; status gets the last response's code (0 for none) and
// why, when given, libcurl's words for a failure (empty on success).
// libcurl takes a connection that closes inside the headers as their end: a
// response whose headers never ended is malformed, not complete.
CURLcode performCurl(CURL *curl, const HeaderBlocks &headers, long &status, std::string *why = nullptr);

// What a user is told of a failed transfer: libcurl's detail from its error
// buffer ("Could not resolve host: example.invalid") when it wrote one, else
// its text for the code; never a bare number.
std::string curlFailureText(CURLcode rc, const char *errorBuffer);

}  // namespace cx::http
