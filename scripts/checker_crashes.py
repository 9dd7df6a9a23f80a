#!/usr/bin/env python3
"""The failed tests of one CTest run whose only failure is LeakSanitizer's own
checker crashing (it gave no verdict), one name a line; nothing when any
other test failed, since that run fails anyway.

    checker_crashes.py LAST_TEST_LOG

See ctest_log.checker_crash_only for what counts as that crash alone.
"""
import sys

import ctest_log


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = [run for run in ctest_log.runs(argv[1]).values() if not run.passed]
    if failed and all(ctest_log.checker_crash_only(run) for run in failed):
        for run in failed:
            print(run.name)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
