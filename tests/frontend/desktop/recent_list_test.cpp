// The recently-used list on Linux: an opened file is noted in GTK's list,
// which lives in the data home. Test processes run with a data home of their
// own (tests/support/test_homes.cpp), so the entry lands there and never in
// the user's list.
#include "desktop/platform.h"
#include "desktop/platform_os.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

using RecentList = TempDirTest;

TEST_F(RecentList, AnOpenedFileIsNotedInTheTestsOwnDataHome)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: GTK's recent manager needs one; run the tests under xvfb-run";
    const char *home = getenv("CORVANE_TEST_HOME");
    const char *data = getenv("XDG_DATA_HOME");
    ASSERT_TRUE(home && data) << "the test process has no desktop folders of its own";
    const std::string dataHome = data;
    ASSERT_EQ(dataHome.rfind(std::string(home) + "/", 0), 0u) << dataHome << " is not inside " << home;

    // A name with a space and a "#", which the list's address encodes.
    const std::string game = Path("Recent Game #1.j64");
    WriteFile(game, std::string(64, '\0'));
    cx::platform::setServices(nullptr);  // the system's own services
    cx::platform::noteRecent(game);

    const std::string list = ReadFile(dataHome + "/recently-used.xbel");
    const std::string uri = cx::platform::os::fileUri(game);
    ASSERT_NE(uri.find("Recent%20Game%20%231.j64"), std::string::npos) << uri;
    EXPECT_NE(list.find("href=\"" + uri + "\""), std::string::npos) << "not in the list:\n" << list;
    EXPECT_NE(list.find("name=\"Corvane\""), std::string::npos) << "not noted as Corvane's:\n" << list;
}
