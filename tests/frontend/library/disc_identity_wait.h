// DiscIdentities::wait for the tests, within a limit: a computation that
// never settles fails the test saying which disc it waited for, and answers
// Pending.
#pragma once

#include "library/disc_identities.h"

#include "tests/support/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

inline cx::DiscIdentities::State WaitDiscIdentity(const cx::DiscIdentities &identities, const std::string &path,
                                                  cx::lib::StateIdentity &identity,
                                                  cx::lib::DiscHashFailure *failure = nullptr,
                                                  std::chrono::milliseconds limit = bounded::kLimit)
{
    const cx::DiscIdentities::State state = identities.waitFor(path, limit, identity, failure);
    if (state == cx::DiscIdentities::State::Pending)
        ADD_FAILURE() << "waited " << limit.count() << " ms for the identity of " << path << " in vain";
    return state;
}
