// What the achievements tests share beside the mock server's replies: a
// probe of rcheevos' scheduler and a headless App on the scripted core whose
// achievements client talks to that server with a private credential store.
#pragma once

#include "achievements/achievements.h"
#include "achievements/secret_store.h"
#include "shell/app.h"

#include "tests/frontend/achievements/ach_mock_server.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"

#include <gtest/gtest.h>

// The client's own scheduler, so the tests see where its idle steps run.
#include <rc_client_internal.h>
// Its compatibility header takes C++ for C89 and renames snprintf and a few
// string functions to helpers the library (built as C99) does not define.
// Unity builds put other test files after this one: give them the real ones.
#undef snprintf
#undef strncasecmp
#undef strcasecmp
#undef strdup

#include <atomic>
#include <chrono>
#include <list>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

// A callback due at once in rcheevos' scheduler: the next rc_client_idle
// runs it, and it notes the thread that did.
struct IdleProbe {
    rc_client_scheduled_callback_data_t data{};
    std::atomic<bool> ran{false};
    std::atomic<std::thread::id> thread{};

    static void RC_CCONV Fire(rc_client_scheduled_callback_data_t *d, rc_client_t *, rc_clock_t)
    {
        IdleProbe *probe = static_cast<IdleProbe *>(d->data);
        probe->thread = std::this_thread::get_id();
        probe->ran = true;
    }
};

class AchievementsTest : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        store = cx::secret::makeMemoryBackend();
        cx::secret::useBackend(store.get());
        app = std::make_unique<cx::App>();
        StartHeadlessApp(*app, Path("data"));
    }
    void TearDown() override
    {
        if (app)
            app->shutdown();
        app.reset();
        cx::secret::useBackend(nullptr);
        rc_client_set_host(nullptr, nullptr);
        CoreHostTest::TearDown();
    }

    // Points rcheevos (one host for the whole process) at the server.
    static void UseHost(const httptest::Server &server)
    {
        rc_client_set_host(nullptr, ("http://127.0.0.1:" + std::to_string(server.port())).c_str());
    }

    // init with its log lines captured; returns them.
    std::string Init(const cx::CliArgs &args)
    {
        testing::internal::CaptureStderr();
        app->achievements.init(*app, args);
        return testing::internal::GetCapturedStderr();
    }

    // A windowed run's init (no window is needed for what init does).
    static cx::CliArgs Interactive()
    {
        cx::CliArgs args;
        args.headless = false;
        return args;
    }

    cx::Achievements &ach() { return app->achievements; }

    // The client's requests answered at once from the fixtures; then a
    // token sign-in as MockUser.
    void SignInInline()
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        ach().client->callbacks.server_call = AchInlineServer;
        int result = -1;
        rc_client_begin_login_with_token(
            ach().client, "MockUser", "mock-login-token",
            [](int r, const char *, rc_client_t *, void *data) { *static_cast<int *>(data) = r; }, &result);
        ASSERT_EQ(result, RC_OK);
        ASSERT_NE(rc_client_get_user_info(ach().client), nullptr);
    }
    // After SignInInline: rcheevos loads the fixtures' game, and the client
    // counts it as loaded.
    void LoadGameInline()
    {
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        int result = -1;
        rc_client_begin_load_game(
            ach().client, "0123456789abcdef0123456789abcdef",
            [](int r, const char *, rc_client_t *, void *data) { *static_cast<int *>(data) = r; }, &result);
        ASSERT_EQ(result, RC_OK);
        ASSERT_TRUE(rc_client_is_game_loaded(ach().client));
        ach().gameLoaded = true;
    }

    // Schedules a probe in the client; it lives until the client is gone.
    IdleProbe &Probe()
    {
        IdleProbe &probe = probes.emplace_back();
        probe.data.callback = IdleProbe::Fire;
        probe.data.data = &probe;
        std::lock_guard<std::recursive_mutex> lock(ach().clientMutex);
        rc_client_schedule_callback(ach().client, &probe.data);
        return probe;
    }

    std::unique_ptr<cx::secret::Backend> store;
    std::list<IdleProbe> probes;  // declared before the App: destroyed after it
    std::unique_ptr<cx::App> app;
};
