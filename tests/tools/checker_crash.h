// A program run whose leak checker crashed at its exit.
//
// In the sanitizer pass, GCC 12's LeakSanitizer now and then faults inside
// its own pointer scan at a program's exit (seen in windowed runs under
// load) and ends the program with its fatal error instead of a verdict: the
// run's exit code then says nothing about the program. The test that made
// the run can neither judge that nor pass. So the program runners
// (tool_run.h, background_run.h) hand the test 0 for such a run, letting
// its other checks go on, print the run's standard error into the test's
// output, and make the test process fail once its tests have ended. make
// test (scripts/test.sh) runs a test again when that crash is the only
// failure in its output; a failed check, a sanitizer report in the run's
// standard error or an output cut short fails it without running it again.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <string>

namespace toolrun {

// Whether a run's standard error holds LeakSanitizer's own fatal error.
inline bool CheckerCrashed(const std::string &errText)
{
    return errText.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
}

// Ends the test process failing after its tests, whatever they found.
class NoVerdictEnd : public testing::EmptyTestEventListener
{
public:
    static std::atomic<int> &runs()
    {
        static std::atomic<int> count{0};
        return count;
    }

private:
    void OnTestProgramEnd(const testing::UnitTest &) override
    {
        printf("[no verdict] %d program run(s) ended in LeakSanitizer's own crash at their exit: this process fails\n",
               runs().load());
        fflush(stdout);
        exit(1);
    }
};

// For a run whose leak checker crashed: notes it as above and answers the
// exit code the test is to judge instead (0).
inline int NoVerdict(const std::string &program, const std::string &errText)
{
    static std::once_flag listening;
    std::call_once(listening, [] { testing::UnitTest::GetInstance()->listeners().Append(new NoVerdictEnd); });
    NoVerdictEnd::runs()++;
    printf("%s: the leak checker crashed at the program's exit (no verdict); its standard error:\n%s", program.c_str(),
           errText.c_str());
    fflush(stdout);
    return 0;
}

}  // namespace toolrun
