"""What CTest kept of each test's run (Testing/Temporary/LastTest.log), its
verdict on each test (its console output), and whether a failed run's only
failure is LeakSanitizer's own checker crashing.

Shared by test_cases.py (make test's summary) and checker_crashes.py (the
tests the sanitizer pass runs again).
"""
import re

SECTION = re.compile(r'^\d+/\d+ Testing: (.+)$')
END = re.compile(r'^"(.+)" end time:')
RULE = '-' * 58
OUTPUT_END = '<end of output>'

# LeakSanitizer's fatal error, and the last line it writes before it ends the
# process: a crash message without that line was cut short.
CHECKER_CRASH = re.compile(r'LeakSanitizer has encountered a fatal error')
CHECKER_CRASH_LAST = re.compile(r'HINT: LeakSanitizer does not work under ptrace \(strace, gdb, etc\)$')
CHECKER_CRASH_WORDS = re.compile(r'(LeakSanitizer has encountered a fatal error|Tracer caught signal).*')
# Each of these is a failure of its own: a GoogleTest case, any sanitizer's
# report (a leak report among them, whichever of its lines survives when
# two processes' output interleaves) or a failed check of a program-run
# script (tests/tools/program_threads_run.sh).
OTHER_FAILURES = [
    r'\[  FAILED  \]',
    r'ERROR: \w*Sanitizer',
    r'detected memory leaks',
    r'runtime error:',
    r'WARNING: ThreadSanitizer',
    r'SUMMARY: \w*Sanitizer',
    r'Sanitizer:DEADLYSIGNAL',
    r'^FAIL: ',
]
OTHER_FAILURE = re.compile('|'.join(OTHER_FAILURES))
# How a run that was not cut short ends: GoogleTest's summary, whose counts
# must add up, or a program-run script's line saying that its checks passed
# but its program's leak checker crashed.
GTEST_RAN = re.compile(r'^\[==========\] (\d+) tests? from \d+ test suites? ran\.')
GTEST_PASSED = re.compile(r'^\[  PASSED  \] (\d+) tests?\.$')
GTEST_SKIPPED = re.compile(r'^\[  SKIPPED \] (\d+) tests?, listed below:$')
SCRIPT_NO_VERDICT = re.compile(r'^NO VERDICT: ')


# CTest's verdict on a test, in the line its console output gives the test
# when it ends:
#    4/16 Test  #4: Name .............................***Timeout   1.02 sec
# LastTest.log cannot tell them apart: it says "Test Passed." of a test CTest
# did not run at all (its program missing, a fixture that failed, a required
# file missing) and "Test Failed." of a time-out and of a death by a signal.
VERDICT = re.compile(r'^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+\s*(\S.*?)\s+\d+\.\d+ sec$')
# The kinds of verdict, as the summary names them; all but the first and
# the last two are failures.
PASSED, EXIT_CODE, NOT_RUN, TIMEOUT, SIGNAL, OUTPUT_PATTERN, OTHER, SKIPPED, DISABLED = (
    'passed', 'failed', 'not run', 'timed out', 'ended by a signal', 'failed by an output pattern',
    'failed otherwise', 'skipped', 'disabled')
FAILED_KINDS = (EXIT_CODE, NOT_RUN, TIMEOUT, SIGNAL, OUTPUT_PATTERN, OTHER)


def verdict_kind(status):
    """The kind of one verdict: "***Failed" alone is a test failed by its exit
    code; after "***Failed" CTest names a FAIL_REGULAR_EXPRESSION found or a
    PASS_REGULAR_EXPRESSION missing in its output; a signal is an
    "Exception" ("Subprocess aborted***Exception:", "***Exception: SegFault")."""
    if status == 'Passed':
        return PASSED
    if status == '***Failed':
        return EXIT_CODE
    if status.startswith('***Failed'):
        return OUTPUT_PATTERN
    if status.startswith('***Timeout'):
        return TIMEOUT
    if status == '***Skipped':
        return SKIPPED
    if status == '***Not Run (Disabled)':
        return DISABLED
    if status.startswith('***Not Run'):
        return NOT_RUN
    if 'Exception' in status:
        return SIGNAL
    return OTHER


def verdicts(path):
    """CTest's verdicts in a console log, in order: (test name, kind, what
    CTest said), one per test and run; none when it cannot be read."""
    found = []
    try:
        with open(path, errors='replace') as log:
            for line in log:
                m = VERDICT.match(line.rstrip('\n'))
                if m:
                    found.append((m.group(1), verdict_kind(m.group(2)), m.group(2)))
    except OSError:
        pass
    return found


def failed_names(path):
    """The tests CTest's LastTestsFailed.log lists ("NUMBER:NAME" a line)."""
    try:
        with open(path, errors='replace') as log:
            return {line.rstrip('\n').split(':', 1)[1] for line in log if ':' in line}
    except OSError:
        return set()


class Run:
    """One test's section of a LastTest.log."""

    def __init__(self, name):
        self.name = name
        self.output = []        # what the test wrote
        self.passed = False     # CTest's "Test Passed."
        self.complete = False   # its output and the section were written whole


def runs(path):
    """The runs of one LastTest.log by test name; none when it cannot be read."""
    found = {}
    run, state = None, None
    try:
        with open(path, errors='replace') as log:
            for raw in log:
                line = raw.rstrip('\n')
                start = SECTION.match(line)
                if start:
                    run, state = Run(start.group(1)), 'head'
                    found[run.name] = run
                elif run is None:
                    continue
                elif END.match(line):
                    run.complete = state == 'tail'
                    run = None
                elif state == 'head':
                    if line == 'Output:':
                        state = 'rule'
                elif state == 'rule':
                    state = 'output'
                    if line != RULE:
                        run.output.append(line)
                elif state == 'output':
                    if line == OUTPUT_END:
                        state = 'tail'
                    else:
                        run.output.append(line)
                elif line == 'Test Passed.':
                    run.passed = True
    except OSError:
        pass
    return found


def gtest_finished(output):
    """Whether the output holds GoogleTest's summary, every one (one per
    --gtest_repeat) with its cases all passed or skipped."""
    summaries = []
    for line in output:
        m = GTEST_RAN.match(line)
        if m:
            summaries.append([int(m.group(1)), 0, 0])
        elif summaries and GTEST_PASSED.match(line):
            summaries[-1][1] = int(GTEST_PASSED.match(line).group(1))
        elif summaries and GTEST_SKIPPED.match(line):
            summaries[-1][2] = int(GTEST_SKIPPED.match(line).group(1))
    return bool(summaries) and all(ran == passed + skipped for ran, passed, skipped in summaries)


def checker_crash_only(run):
    """Whether a failed run's only failure is LeakSanitizer's checker
    crashing, in the test's process or in a program it ran: the run was
    written whole and reached its end, holds the checker's fatal error
    written whole, and no other failure."""
    if run.passed or not run.complete:
        return False
    crashes = [i for i, line in enumerate(run.output) if CHECKER_CRASH.search(line)]
    if not crashes:
        return False
    # The checker writes two hints after its fatal error, then ends.
    if not all(any(CHECKER_CRASH_LAST.search(line) for line in run.output[i + 1:i + 5]) for i in crashes):
        return False
    if any(OTHER_FAILURE.search(line) for line in run.output):
        return False
    return gtest_finished(run.output) or any(SCRIPT_NO_VERDICT.match(line) for line in run.output)


def failure_reason(run):
    """One line saying why a failed run failed, for the summary."""
    if checker_crash_only(run):
        said = [m.group(0).strip() for m in map(CHECKER_CRASH_WORDS.search, run.output) if m]
        return "LeakSanitizer's checker crashed, no other failure: " + '; '.join(dict.fromkeys(said))
    if not run.complete:
        return 'its output was cut short'
    for line in run.output:
        if OTHER_FAILURE.search(line):
            return line.strip()
    if any(CHECKER_CRASH.search(line) for line in run.output):
        return "LeakSanitizer's checker crashed, and its output was cut short"
    if gtest_finished(run.output):
        return 'its process failed after its cases passed'
    return 'its output ends before the end of its cases'
