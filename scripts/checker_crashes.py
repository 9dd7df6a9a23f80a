#!/usr/bin/env python3
"""The failed tests of one CTest run whose only failure is LeakSanitizer's own
checker crashing (it gave no verdict), one name a line; nothing when any
other test failed, since that run fails anyway.

    checker_crashes.py TEMPORARY_DIR CONSOLE_LOG

TEMPORARY_DIR is the run's Testing/Temporary (its LastTest.log and
LastTestsFailed.log), CONSOLE_LOG what that run alone printed. A test is
failed when any of the three says so. Each failed test must have failed by
its exit code alone in CTest's verdict (not a test CTest did not run, a
time-out, a death by a signal or an output pattern's verdict), and its output
must hold the checker's crash and nothing else that fails (see
ctest_log.checker_crash_only).
"""
import os
import sys

import ctest_log


def crashed_alone(temporary, console):
    """The names, in the run's order; empty unless every failed test is one."""
    runs = ctest_log.runs(os.path.join(temporary, 'LastTest.log'))
    said = {}
    for name, kind, _ in ctest_log.verdicts(console):
        said.setdefault(name, []).append(kind)
    failed = {name for name, run in runs.items() if not run.passed}
    failed |= ctest_log.failed_names(os.path.join(temporary, 'LastTestsFailed.log'))
    failed |= {name for name, kinds in said.items() if any(k in ctest_log.FAILED_KINDS for k in kinds)}

    def alone(name):
        kinds = said.get(name, [])
        return (bool(kinds) and all(k == ctest_log.EXIT_CODE for k in kinds) and name in runs
                and ctest_log.checker_crash_only(runs[name]))

    if not failed or not all(alone(name) for name in failed):
        return []
    return [name for name in runs if name in failed]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for name in crashed_alone(argv[1], argv[2]):
        print(name)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
