// The content-server client object, its one JSON request, and the checks that
// turn every failed request or malformed field into a sentence for the user.
#include "content_server/content_server_helpers.h"

#include "library/dat.h"

#include <cmath>
#include <stdexcept>

namespace cx::tks {

namespace {

// JSON answers are read whole; larger catalogues are paged by the server.
const uint64_t kJsonMaxBytes = 8u << 20;
// The longest string, in bytes, that text() accepts.
const size_t kMaxTextField = 4096;
const double kMaxFileSize = 8589934592.0;      // 8 GiB
const double kMaxRommId = 9007199254740991.0;  // 2^53 - 1, exact in a double

// A value must be a JSON number that is finite, has no fraction and lies within [low, high]. For
// example, 3.5, NaN and the string "3" all fail.
bool wholeNumberIn(const neuro::Json &value, double low, double high)
{
    return value.type == neuro::Json::kNumberType && std::isfinite(value.numberValue) &&
           std::floor(value.numberValue) == value.numberValue && value.numberValue >= low &&
           value.numberValue <= high;
}

}  // namespace

const char kGoneText[] = "This library or game is no longer available.";

void require(bool ok, const char *text)
{
    if (!ok)
        throw std::runtime_error(text);
}

void checkCancel(const std::atomic<bool> *cancel)
{
    // A null cancel pointer means the job can never be cancelled.
    require(!cancel || !cancel->load(), "Cancelled.");
}

void checkResponse(bool ok, const http::Response &response)
{
    // These three read the same whether or not the transfer finished.
    require(response.status != 401, "Access token required or expired. Check the server token.");
    require(response.status != 403, "This token cannot read this library or game.");
    require(response.status != 404, kGoneText);
    if (ok) {
        // A finished transfer with any status but 200, such as 500, reads "The server returned
        // HTTP 500. Refresh and try again."
        if (response.status != 200)
            throw std::runtime_error("The server returned HTTP " + std::to_string(response.status) +
                                     ". Refresh and try again.");
        return;
    }
    // If the transfer did not finish, the transport's own error text is used, or a generic
    // sentence when that text is empty.
    require(!response.error.empty(), "Could not reach the server.");
    throw std::runtime_error(response.error);
}

std::string text(const neuro::Json &value)
{
    // Only non-empty strings of up to 4096 bytes are accepted.
    require(value.type == neuro::Json::kStringType && !value.stringValue.empty() &&
                value.stringValue.size() <= kMaxTextField,
            "The server returned an invalid text field.");
    return value.stringValue;
}

uint64_t sizeOf(const neuro::Json &value)
{
    require(wholeNumberIn(value, 0, kMaxFileSize), "The server returned an invalid file size.");
    // The range check keeps the value a whole number no larger than 8 GiB, so the conversion is
    // exact.
    return (uint64_t)value.numberValue;
}

std::string rommId(const neuro::Json &value)
{
    require(wholeNumberIn(value, 1, kMaxRommId), "RomM returned an invalid identifier.");
    // 42.0 becomes "42"; zero and negative values are refused.
    return std::to_string((uint64_t)value.numberValue);
}

bool lowerHex(const std::string &s, size_t length)
{
    // The length must match exactly and each character must be one of the sixteen lower-case
    // digits, so "AB" fails where "ab" passes.
    return s.size() == length && allOf(s, "0123456789abcdef");
}

std::string contentPath(const char *collection, const std::string &id)
{
    // collection "roms" with id "42" gives "/api/v1/roms/42/content"; the id is URL-encoded so it
    // stays one path segment.
    return std::string("/api/v1/") + collection + "/" + lib::urlEncode(id) + "/content";
}

Client::Client(std::string origin_, std::string token_, Fetch fetch_, Protocol protocol_)
    : origin(normalizeOrigin(origin_)), token(std::move(token_)), fetch(std::move(fetch_)), protocol(protocol_)
{
}

neuro::Json Client::json(const std::string &path, const std::atomic<bool> *cancel, bool allowMissing) const
{
    checkCancel(cancel);
    http::Options options;
    options.token = token;
    options.followRedirects = false;  // whatever the default, a redirect is an answer here
    http::Response response;
    const bool ok = fetch(origin + path, response, kJsonMaxBytes, cancel, options);
    // With allowMissing, a completed 404 returns a null value before checkResponse could turn it
    // into kGoneText.
    if (allowMissing && ok && response.status == 404)
        return neuro::Json();
    checkResponse(ok, response);

    neuro::Json value;
    std::string error;
    const bool parsed = neuro::Json::parse(std::string(response.body.begin(), response.body.end()), value, error);
    // The body must parse as JSON and be an object at the top level; an array is accepted only
    // from RomM.
    require(parsed && (value.type == neuro::Json::kObjectType ||
                       (protocol == Protocol::Romm && value.type == neuro::Json::kArrayType)),
            "The server returned invalid JSON.");
    return value;
}

}  // namespace cx::tks
