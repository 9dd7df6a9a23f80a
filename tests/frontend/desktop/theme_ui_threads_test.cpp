// The theme editor's dialog mailbox between SDL's dialog callbacks on
// another thread and the UI thread's per-frame hook: every result arrives
// once, the last one standing, with no data race (this suite also runs under
// ThreadSanitizer).
#include "desktop/theme_ui.h"
#include "tests/frontend/host/core_host_fixture.h"
#include "tests/frontend/shell/app_start.h"
#include "tests/support/bounded_wait.h"

#include "shell/app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

class ThemeMailboxThreads : public CoreHostTest
{
protected:
    void SetUp() override
    {
        CoreHostTest::SetUp();
        cx::theme_ui::resetForTests();
        owned = std::make_unique<cx::App>();
        StartHeadlessApp(*owned, Path("data"));
    }
    void TearDown() override
    {
        if (owned)
            owned->shutdown();
        owned.reset();
        cx::theme_ui::resetForTests();
        cx::theme::setMode(cx::theme::System);
        CoreHostTest::TearDown();
    }
    std::unique_ptr<cx::App> owned;
};

TEST_F(ThemeMailboxThreads, ExportsFromAnotherThreadReachTheHookWithoutARace)
{
    constexpr int kExports = 40;
    std::atomic<bool> done{false};
    bounded::Thread dialogs("the dialogs' exports", [&] {
        for (int i = 0; i < kExports; ++i) {
            const std::string path = Path("theme" + std::to_string(i) + ".ini");
            const char *files[] = {path.c_str(), nullptr};
            cx::theme_ui::exportDone(new std::string("text"), files, 0);
        }
        done = true;
    });
    const bounded::Deadline deadline;
    while (!done.load() && !deadline.passed("the dialogs' exports")) {
        cx::themeFrameHook(*owned);
    }
    dialogs.join();
    cx::themeFrameHook(*owned);
    EXPECT_EQ(cx::theme_ui::status(), "Exported to " + Path("theme" + std::to_string(kExports - 1) + ".ini"));
    for (int i = 0; i < kExports; ++i)
        EXPECT_TRUE(Exists(Path("theme" + std::to_string(i) + ".ini"))) << i;
}

}  // namespace
