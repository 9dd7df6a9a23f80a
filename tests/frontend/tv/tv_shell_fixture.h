// A TV shell over the fake host, for the shell's tests: TV mode on with no
// game loaded unless a test says otherwise, and stub screens whose lives are
// counted in `life`.
#pragma once

#include "tv/shell.h"

#include "tests/frontend/tv/fake_host.h"
#include "tests/frontend/tv/stub_screen.h"

#include <gtest/gtest.h>

#include <string>

class TvShellTest : public testing::Test
{
protected:
    // TV mode on, the first frame made the Home screen; returns a stub
    // pushed over it, which receives what the base's top screen gets.
    tvtest::StubScreen *StartWithStub(const std::string &kind = "stub")
    {
        host.tv = true;
        shell.frame(0);
        tvtest::StubScreen *stub = nullptr;
        shell.push(tvtest::MakeStub(life, kind, stub));
        return stub;
    }

    tvtest::FakeHost host;
    tvtest::StubLife life;
    cx::tv::Shell shell{host};
};
