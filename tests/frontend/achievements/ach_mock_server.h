// The achievements server of the tests: the canned replies of
// tests/support/data/ra-mock/, answered by the "r" field of rcheevos'
// requests from the loopback HTTP server or at once on the calling thread,
// and a bounded wait for another thread.
#pragma once

#include "tests/frontend/host/http_test_server.h"

#include <rc_client.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include "tests/support/test_paths.h"

// Polls pred until it holds or the (generous) limit passes.
inline bool AchWaitFor(const std::function<bool()> &pred, double seconds = 30.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string AchFixture(const std::string &name)
{
    std::ifstream in(std::string(testpaths::kCoreTestData) + "/ra-mock/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of one field of a form body ("" when absent).
inline std::string AchFormField(const std::string &form, const std::string &key)
{
    size_t at = 0;
    while (at <= form.size()) {
        size_t end = form.find('&', at);
        if (end == std::string::npos)
            end = form.size();
        const std::string piece = form.substr(at, end - at);
        if (piece.compare(0, key.size() + 1, key + "=") == 0)
            return piece.substr(key.size() + 1);
        at = end + 1;
    }
    return "";
}

// The fixture named by the form's "r" field ("" without one), with the
// award's id (the "a" field) in place of "@ID@".
inline std::string AchFixtureFor(const std::string &form)
{
    std::string body = AchFixture(AchFormField(form, "r") + ".json");
    const size_t at = body.find("@ID@");
    if (at != std::string::npos)
        body.replace(at, 4, AchFormField(form, "a"));
    return body;
}

// Answers each request with the fixture named by its "r" field, or 404.
inline httptest::Reply AchFixtureReply(const httptest::Request &request)
{
    const std::string body = AchFixtureFor(request.body);
    return body.empty() ? httptest::reply(404, "{\"Success\":false}") : httptest::reply(200, body);
}

// Answers a request of rcheevos at once from the fixture named by its "r"
// field (404 without one): sign-ins and game loads complete inside the call
// that starts them.
inline void RC_CCONV AchInlineServer(const rc_api_request_t *request, rc_client_server_callback_t callback,
                                     void *callbackData, rc_client_t *)
{
    const std::string body = AchFixtureFor(request->post_data ? request->post_data : "");
    rc_api_server_response_t response{};
    response.body = body.c_str();
    response.body_length = body.size();
    response.http_status_code = body.empty() ? 404 : 200;
    callback(&response, callbackData);
}
