// A failure that ends the program before its window: the message box is
// asked for only in a windowed run with a display (a stand-in records the
// call instead of showing it), never in a headless run or without a display,
// where it would wait for a click nobody gives; a copy that another started
// for a new window sends the failure to that copy instead, and shows the
// box only when nobody takes the word.
#include "shell/failure_box.h"

#include "host/start_report.h"
#include "tests/support/env_var.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct BoxCall {
    SDL_MessageBoxFlags flags = 0;
    std::string title, message;
    bool parent = false;
};

std::vector<BoxCall> g_calls;

bool SDLCALL RecordBox(SDL_MessageBoxFlags flags, const char *title, const char *message, SDL_Window *window)
{
    g_calls.push_back(BoxCall{flags, title ? title : "", message ? message : "", window != nullptr});
    return true;
}

const char kFailure[] = "16 copies of Corvane are already running on /data/";

TEST(FailureBox, AskedForOnlyInAWindowedRunWithADisplay)
{
    const struct {
        const char *name;
        bool headless;
        const char *display, *wayland; // nullptr: not set
        bool asked;
    } cases[] = {
        {"a desktop on X", false, ":0", nullptr, true},
        {"a desktop on Wayland", false, nullptr, "wayland-0", true},
        {"a headless run with a display", true, ":0", "wayland-0", false},
        {"no display", false, nullptr, nullptr, false},
        {"empty display names", false, "", "", false},
    };
    ScopedEnvVar channel("CX_START_REPORT_FD", nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvVar display("DISPLAY", c.display);
        ScopedEnvVar wayland("WAYLAND_DISPLAY", c.wayland);
        g_calls.clear();
        EXPECT_EQ(cx::tellFailure(cx::kStartupFailureTitle, kFailure, c.headless, RecordBox), c.asked);
        ASSERT_EQ(g_calls.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(g_calls[0].flags, (SDL_MessageBoxFlags)SDL_MESSAGEBOX_ERROR);
            EXPECT_EQ(g_calls[0].title, "Corvane could not start");
            EXPECT_EQ(g_calls[0].message, kFailure);
            EXPECT_FALSE(g_calls[0].parent) << "no window to own it";
        }
    }
}

// The channel's descriptor named in the environment is taken once, and the
// name is gone from the environment; the failure goes there and the box
// stays shut. With nobody reading any more, the box is asked for after all.
TEST(FailureBox, ACopyStartedForANewWindowSendsTheFailureToTheCopyThatStartedIt)
{
    ScopedEnvVar display("DISPLAY", ":0");
    for (const bool reader : {true, false}) {
        SCOPED_TRACE(reader ? "read" : "nobody reads");
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        ScopedEnvVar channel("CX_START_REPORT_FD", std::to_string(pair[1]).c_str());
        cx::takeStartChannel();
        EXPECT_EQ(getenv("CX_START_REPORT_FD"), nullptr) << "no program started later sees it";
        ASSERT_TRUE(cx::startChannelOpen());
        if (!reader)
            close(pair[0]);
        g_calls.clear();
        EXPECT_EQ(cx::tellFailure(cx::kGraphicsFailureTitle, kFailure, false, RecordBox), !reader);
        EXPECT_FALSE(cx::startChannelOpen()) << "closed once told";
        EXPECT_EQ(g_calls.size(), reader ? 0u : 1u);
        if (reader) {
            EXPECT_EQ(cx::readStartChannel(pair[0]), kFailure);
        } else {
            EXPECT_EQ(g_calls[0].title, "Corvane graphics initialization");
        }
    }
}

// A name that is no number, or a descriptor that is no socket, is not taken
// (nor closed); the name goes all the same.
TEST(FailureBox, OnlyASocketNamedByNumberIsTaken)
{
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    for (const std::string &named : {std::string("x3"), std::string("3x"), std::string(""), std::to_string(pipeFds[1])}) {
        SCOPED_TRACE("\"" + named + "\"");
        ScopedEnvVar channel("CX_START_REPORT_FD", named.c_str());
        cx::takeStartChannel();
        EXPECT_FALSE(cx::startChannelOpen());
        EXPECT_EQ(getenv("CX_START_REPORT_FD"), nullptr);
    }
    EXPECT_NE(fcntl(pipeFds[1], F_GETFD), -1) << "a pipe named is left alone";
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// The channel of a copy whose window came up closes without a word.
TEST(FailureBox, AStartUpThatWentThroughClosesTheChannelWithoutAWord)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ScopedEnvVar channel("CX_START_REPORT_FD", std::to_string(pair[1]).c_str());
    cx::takeStartChannel();
    ASSERT_TRUE(cx::startChannelOpen());
    cx::closeStartChannel();
    EXPECT_FALSE(cx::startChannelOpen());
    EXPECT_EQ(cx::readStartChannel(pair[0]), "");
    EXPECT_FALSE(cx::tellStartChannel(kFailure)) << "nothing to tell once closed";
}

}  // namespace
