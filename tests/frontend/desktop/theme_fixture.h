// The theme model is process-wide state that other tests change too: this
// fixture starts and ends every theme test in system mode with an unknown OS
// scheme and no query hook, and records what the listeners are told. The
// model never removes a listener, so one recording listener is added once
// per process.
#pragma once

#include "desktop/theme.h"
#include "desktop/theme_custom.h"

#include <gtest/gtest.h>

#include <vector>

struct ThemeListenerLog {
    static std::vector<cx::theme::Scheme> &calls()
    {
        static std::vector<cx::theme::Scheme> told;
        return told;
    }
    static void install()
    {
        static const bool installed = [] {
            cx::theme::addListener([](cx::theme::Scheme s) { calls().push_back(s); });
            return true;
        }();
        (void)installed;
    }
};

// What the replaced OS query answers, and how often it was asked.
struct ThemeFakeOs {
    static cx::theme::SystemScheme &answer()
    {
        static cx::theme::SystemScheme scheme = cx::theme::SystemScheme::Unknown;
        return scheme;
    }
    static int &asked()
    {
        static int count = 0;
        return count;
    }
    static cx::theme::SystemScheme query()
    {
        ++asked();
        return answer();
    }
};

class ThemeStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ThemeListenerLog::install();
        Reset();
    }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        cx::theme::setSystemQuery(nullptr);
        cx::theme::setMode(cx::theme::System);
        cx::theme::setSystem(cx::theme::SystemScheme::Unknown);
        ThemeFakeOs::answer() = cx::theme::SystemScheme::Unknown;
        ThemeFakeOs::asked() = 0;
        ThemeListenerLog::calls().clear();
    }

    static std::vector<cx::theme::Scheme> &Told() { return ThemeListenerLog::calls(); }
};
