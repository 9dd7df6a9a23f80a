// The disc identities' thread against the threads that ask: a newer request
// drops the computation under way, whose waiter is released with nothing,
// while the newer file is computed; and a waiter on another thread gets what
// the computing thread wrote.
#include "library/disc_identities.h"

#include "library/library.h"
#include "tests/frontend/library/disc_identity_wait.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

using cx::DiscIdentities;

class DiscIdentitiesThreads : public TempDirTest
{
protected:
    void TearDown() override
    {
        cx::lib::setScanReadHookForTest(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(DiscIdentitiesThreads, ANewerRequestDropsTheOlderAndReleasesItsWaiter)
{
    const std::string older = disc_fixture::WriteCueSingle(dir, "Older", {disc_fixture::MakeTrack(0, 1, 20, 0, 1)});
    const std::string newer = disc_fixture::WriteCueSingle(dir, "Newer", {disc_fixture::MakeTrack(0, 1, 9, 0, 2)});
    const std::string newerBin = ReadFile(dir + "/Newer.bin");

    // The older disc's track is held at its read until the newer request
    // has been made.
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false, release = false;
    cx::lib::setScanReadHookForTest([&](const std::string &path) {
        if (path.find("Older.bin") == std::string::npos)
            return true;
        std::unique_lock<std::mutex> lock(mutex);
        reading = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        return true;
    });

    DiscIdentities identities;
    identities.request(older);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reading; }))
            << "the older disc's checksum never began";
    }
    DiscIdentities::State olderState = DiscIdentities::State::Pending;
    bounded::Thread waiter("the older disc's waiter", [&] {
        cx::lib::StateIdentity identity;
        olderState = WaitDiscIdentity(identities, older, identity);
    });
    identities.request(newer);
    // Longer than the waiter's own limit: its wait ends first and says so.
    waiter.join(2 * bounded::kLimit);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_EQ(olderState, DiscIdentities::State::None) << "the waiter learns that nothing is coming";

    cx::lib::StateIdentity identity;
    ASSERT_EQ(WaitDiscIdentity(identities, newer, identity), DiscIdentities::State::Known);
    EXPECT_EQ(identity.crc, cx::lib::crc32Update(0, newerBin.data(), newerBin.size()));
    EXPECT_EQ(identity.size, newerBin.size());
    // The dropped computation wrote nothing when it ended.
    EXPECT_EQ(identities.result(older, identity), DiscIdentities::State::None);
    EXPECT_FALSE(identity.known());
}

TEST_F(DiscIdentitiesThreads, AWaiterOnAnotherThreadGetsTheComputedIdentity)
{
    const std::string disc = disc_fixture::WriteCueSingle(dir, "Disc", {disc_fixture::MakeTrack(0, 1, 400, 0, 3)});
    const std::string bin = ReadFile(dir + "/Disc.bin");
    DiscIdentities identities;
    identities.request(disc);
    cx::lib::StateIdentity seen;
    DiscIdentities::State state = DiscIdentities::State::None;
    bounded::Thread waiter("the disc's waiter", [&] { state = WaitDiscIdentity(identities, disc, seen); });
    // Meanwhile this thread may look without waiting.
    cx::lib::StateIdentity now;
    const DiscIdentities::State looked = identities.result(disc, now);
    EXPECT_TRUE(looked == DiscIdentities::State::Pending || looked == DiscIdentities::State::Known);
    waiter.join(2 * bounded::kLimit);
    ASSERT_EQ(state, DiscIdentities::State::Known);
    EXPECT_EQ(seen.crc, cx::lib::crc32Update(0, bin.data(), bin.size()));
    EXPECT_EQ(seen.size, bin.size());
}

}  // namespace
