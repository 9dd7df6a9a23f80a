#!/usr/bin/env python3
"""make test's reading of CTest's logs, over made-up test outputs and CTest
verdicts: which failed tests the sanitizer pass runs again
(scripts/checker_crashes.py: only those whose only failure is LeakSanitizer's
own checker crashing) and what the summary says of them and of CTest's
verdicts (scripts/test_cases.py).

    ctest_log_test.py SCRIPTS_DIR
"""
import contextlib
import io
import os
import re
import sys
import tempfile
import unittest

RULE = '-' * 58
PASSED_RUN = ['[==========] Running 2 tests from 1 test suite.',
              '[ RUN      ] Suite.First', '[       OK ] Suite.First (3 ms)',
              '[ RUN      ] Suite.Second', '[       OK ] Suite.Second (1 ms)',
              '[==========] 2 tests from 1 test suite ran. (4 ms total)',
              '[  PASSED  ] 2 tests.']
CRASH = ['Tracer caught signal 11: addr=0x8 pc=0x7f0012345678 sp=0x7f0011223344',
         '==4242==LeakSanitizer has encountered a fatal error.',
         '==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1',
         '==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)']
# A program the test ran whose checker crashed: the test prints the
# program's standard error and ends failing after its summary
# (tests/tools/checker_crash.h).
CHILD_CRASH = (PASSED_RUN[:3] + ["build/corvane: the leak checker crashed at the program's exit (no verdict); its "
                                 'standard error:', '[startup] ready (12 ms)'] + CRASH + PASSED_RUN[3:] +
               ["[no verdict] 1 program run(s) ended in LeakSanitizer's own crash at their exit: this process fails"])
FAILED_CASE = ['[ RUN      ] Suite.Third', 'tests/x_test.cpp:12: Failure', 'Expected equality of these values:',
               '[  FAILED  ] Suite.Third (2 ms)']


def section(name, output, passed=False, whole=True):
    """One test's section of a LastTest.log; `whole` false ends it where a
    killed ctest would have stopped writing."""
    lines = [f'1/1 Testing: {name}', f'1/1 Test: {name}', f'Command: "/bin/{name}"', 'Directory: /tmp',
             f'"{name}" start time: Dec 16 14:48 UTC', 'Output:', RULE] + output
    if not whole:
        return lines
    return lines + ['<end of output>', 'Test time =   0.06 sec', RULE,
                    'Test Passed.' if passed else 'Test Failed.',
                    f'"{name}" end time: Dec 16 14:48 UTC', f'"{name}" time elapsed: 00:00:00', RULE, '']


def write_log(folder, file_name, sections):
    path = os.path.join(folder, file_name)
    with open(path, 'w') as log:
        log.write('\n'.join(['Start testing: Dec 16 14:48 UTC', RULE] + sum(sections, []) +
                            ['End testing: Dec 16 14:48 UTC', '']))
    return path


# What CTest's console says of a test that ended, by the kind of its end.
PASSED = '   Passed'
FAILED = '***Failed'
NOT_RUN = '***Not Run'
TIMEOUT = '***Timeout'
ABORTED = 'Subprocess aborted***Exception:'
SEGFAULT = '***Exception: SegFault'
FAIL_REGEX = '***Failed  Error regular expression found in output. Regex=[MATCHED]'
PASS_REGEX = '***Failed  Required regular expression not found. Regex=[fine]'
SKIPPED = '***Skipped'


def console_lines(verdicts):
    """CTest's console lines for (name, what it said) pairs, between other
    output."""
    lines = ['Test project /tmp/build']
    for i, (name, status) in enumerate(verdicts, 1):
        lines += [f'      Start {i}: {name}',
                  f'{i}/{len(verdicts)} Test #{i}: {name} {"." * max(3, 30 - len(name))}{status}   0.03 sec',
                  'some output of the test']
    return lines + ['', 'Errors while running CTest']


def write_console(folder, file_name, verdicts):
    path = os.path.join(folder, file_name)
    with open(path, 'w') as log:
        log.write('\n'.join(console_lines(verdicts)) + '\n')
    return path


def script(module, *args):
    """What a script prints, run in this process (each Python start is slow)."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        assert module.main([module.__name__] + list(args)) == 0
    return out.getvalue()


class CheckerCrashes(unittest.TestCase):
    def retried(self, *sections, verdicts=None, failed_list=()):
        """The tests run again after a run of these sections. CTest's console
        says "Passed" of a passed section and "***Failed" of a failed one
        unless `verdicts` says otherwise ((name, what it said) pairs);
        `failed_list` is LastTestsFailed.log's."""
        if verdicts is None:
            verdicts = [(lines[0].split(': ', 1)[1], PASSED if 'Test Passed.' in lines else FAILED)
                        for lines in sections]
        with tempfile.TemporaryDirectory() as folder:
            write_log(folder, 'LastTest.log', sections)
            if failed_list:
                with open(os.path.join(folder, 'LastTestsFailed.log'), 'w') as log:
                    log.write(''.join(f'{i}:{name}\n' for i, name in enumerate(failed_list, 1)))
            return script(checker_crashes, folder, write_console(folder, 'console.log', verdicts)).split()

    def test_which_failed_tests_run_again(self):
        ok = section('Fine', PASSED_RUN, passed=True)
        # (what, the failed test's output, whether it runs again)
        rows = [
            ('the checker crashed after every case passed', PASSED_RUN + CRASH, True),
            ('a program the test ran crashed in its checker', CHILD_CRASH, True),
            ('the checker crashed after cases that passed or skipped',
             PASSED_RUN[:5] + ['[ RUN      ] Suite.Third', '[  SKIPPED ] Suite.Third (0 ms)',
                               '[==========] 3 tests from 1 test suite ran. (4 ms total)', '[  PASSED  ] 2 tests.',
                               '[  SKIPPED ] 1 test, listed below:', '[  SKIPPED ] Suite.Third'] + CRASH, True),
            ('a program-run script whose checks passed and whose program crashed in its checker',
             ['[startup] ready (12 ms)'] + CRASH + ['NO VERDICT: windowed: every check passed, but LeakSanitizer '
                                                    "crashed at the program's exit"], True),
            ('a GoogleTest failure beside the crash', PASSED_RUN[:5] + FAILED_CASE + CRASH, False),
            ('the summary line of a failure beside the crash',
             PASSED_RUN + ['[  FAILED  ] 1 test, listed below:'] + CRASH, False),
            ("a summary whose counts do not add up (a case's end lost)",
             PASSED_RUN[:-2] + ['[==========] 3 tests from 1 test suite ran. (4 ms total)', '[  PASSED  ] 2 tests.']
             + CRASH, False),
            ('a leak report beside the crash',
             PASSED_RUN + ['==4242==ERROR: LeakSanitizer: detected memory leaks', 'Direct leak of 8 byte(s)'] + CRASH,
             False),
            ('a leak report in a program the test ran',
             CHILD_CRASH[:4] + ['==77==ERROR: LeakSanitizer: detected memory leaks'] + CHILD_CRASH[4:], False),
            ('an AddressSanitizer report beside the crash',
             PASSED_RUN + ['==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020'] + CRASH, False),
            ('undefined behaviour beside the crash',
             PASSED_RUN + ['core/x.cpp:3:9: runtime error: signed integer overflow'] + CRASH, False),
            ('a ThreadSanitizer report beside the crash', PASSED_RUN + ['WARNING: ThreadSanitizer: data race'] + CRASH,
             False),
            ('a failed check of a program-run script',
             ['[startup] ready (12 ms)'] + CRASH + ['FAIL: no screenshot'], False),
            ('the process killed mid-case after a program\'s crash was printed',
             CHILD_CRASH[:9] + ['[ RUN      ] Suite.Second', 'half a li'], False),
            ('the process killed while the checker wrote its message',
             PASSED_RUN + CRASH[:2] + ['==4242==HINT: For debugging, try sett'], False),
            ('the process killed before GoogleTest ended', PASSED_RUN[:4] + CRASH, False),
            ('no crash at all, only a failed exit', PASSED_RUN, False),
        ]
        for what, output, again in rows:
            with self.subTest(what):
                self.assertEqual(self.retried(ok, section('Batch', output)), ['Batch'] if again else [])

    def test_each_failure_pattern_alone_means_no_run_again(self):
        # One line per failure pattern that matches that pattern alone: the
        # line of a report whose other lines were lost or interleaved with
        # another process's output.
        rows = [
            ('[  FAILED  ] Suite.Third (2 ms)', r'\[  FAILED  \]'),
            ('==4242==ERROR: AddressSanitizer: stack-buffer-overflow', r'ERROR: \w*Sanitizer'),
            ('LeakSanitizer detected memory leaks', r'detected memory leaks'),
            ('core/x.cpp:3:9: runtime error: shift exponent 40', r'runtime error:'),
            ('WARNING: ThreadSanitizer: data race (pid=4242)', r'WARNING: ThreadSanitizer'),
            ('SUMMARY: AddressSanitizer: 8 byte(s) leaked in 1 allocation(s).', r'SUMMARY: \w*Sanitizer'),
            ('AddressSanitizer:DEADLYSIGNAL', r'Sanitizer:DEADLYSIGNAL'),
            ('FAIL: the screenshot is empty', r'^FAIL: '),
        ]
        self.assertCountEqual([pattern for _, pattern in rows], ctest_log.OTHER_FAILURES,
                              'a row for every failure pattern')
        self.assertEqual(self.retried(section('Batch', PASSED_RUN + CRASH)), ['Batch'], 'without the line')
        for line, pattern in rows:
            with self.subTest(pattern):
                self.assertEqual([p for p in ctest_log.OTHER_FAILURES if re.search(p, line)], [pattern],
                                 'the row matches its pattern alone')
                self.assertEqual(self.retried(section('Batch', PASSED_RUN + [line] + CRASH)), [])

    def test_ctests_own_verdict_other_than_the_exit_code_means_no_run_again(self):
        crashed = section('Batch', PASSED_RUN + CRASH)
        # A test CTest did not run: LastTest.log says "Test Passed." of it.
        not_run = section('Missing', [], passed=True)
        # (what, the sections, CTest's verdicts, LastTestsFailed.log)
        rows = [
            ('the crash alone', [crashed], [('Batch', FAILED)], ['Batch']),
            ('a test not run beside the crash', [crashed, not_run], [('Batch', FAILED), ('Missing', NOT_RUN)],
             ['Batch', 'Missing']),
            ('a test CTest lists as failed beside the crash', [crashed, not_run], [('Batch', FAILED), ('Missing', PASSED)],
             ['Batch', 'Missing']),
            ('a test whose verdict says it failed beside the crash', [crashed, not_run],
             [('Batch', FAILED), ('Missing', NOT_RUN)], []),
            ('the crash, then a time-out', [crashed], [('Batch', TIMEOUT)], ['Batch']),
            ('the crash, then SIGABRT', [crashed], [('Batch', ABORTED)], ['Batch']),
            ('the crash, then SIGSEGV', [crashed], [('Batch', SEGFAULT)], ['Batch']),
            ('the crash and a FAIL_REGULAR_EXPRESSION match', [crashed], [('Batch', FAIL_REGEX)], ['Batch']),
            ('the crash and no PASS_REGULAR_EXPRESSION match', [crashed], [('Batch', PASS_REGEX)], ['Batch']),
            ('the crash without a verdict of CTest', [crashed], [], ['Batch']),
            ('the crash, and a failure in another line of the same name', [crashed],
             [('Batch', FAILED), ('Batch', TIMEOUT)], ['Batch']),
        ]
        for what, sections, verdicts, failed_list in rows:
            with self.subTest(what):
                self.assertEqual(self.retried(*sections, verdicts=verdicts, failed_list=failed_list),
                                 ['Batch'] if what == 'the crash alone' else [])

    def test_a_log_cut_short_runs_nothing_again(self):
        self.assertEqual(self.retried(section('Batch', PASSED_RUN + CRASH, whole=False)), [])

    def test_another_failed_test_means_nothing_runs_again(self):
        self.assertEqual(self.retried(section('Batch', PASSED_RUN + CRASH), section('Other', FAILED_CASE)), [])
        self.assertEqual(self.retried(section('Batch', PASSED_RUN + CRASH), section('Batch2', CHILD_CRASH)),
                         ['Batch', 'Batch2'])


class Summary(unittest.TestCase):
    def test_runs_again_are_named_with_their_reasons_and_counted(self):
        with tempfile.TemporaryDirectory() as folder:
            console = write_log(folder, 'ctest.log', [])
            first = write_log(folder, 'LastTest.run1.log', [section('Batch', PASSED_RUN + CRASH),
                                                            section('Other', PASSED_RUN[:5] + FAILED_CASE)])
            second = write_log(folder, 'LastTest.run2.log', [section('Batch', CHILD_CRASH)])
            last = write_log(folder, 'LastTest.log', [section('Batch', PASSED_RUN, passed=True),
                                                      section('Other', PASSED_RUN, passed=True)])
            lines = script(test_cases, console, first, second, last).splitlines()
        # Suite.Third failed in a first run: it counts as failed, though
        # Suite.First and Suite.Second passed in every run.
        self.assertIn('GoogleTest cases: 2 passed, 1 failed, 0 skipped', lines)
        self.assertIn("run again Batch (first run: LeakSanitizer's checker crashed, no other failure: Tracer caught "
                      "signal 11: addr=0x8 pc=0x7f0012345678 sp=0x7f0011223344; LeakSanitizer has encountered a fatal "
                      "error.; second run: LeakSanitizer's checker crashed, no other failure: Tracer caught signal 11: "
                      "addr=0x8 pc=0x7f0012345678 sp=0x7f0011223344; LeakSanitizer has encountered a fatal error.)",
                      lines)
        self.assertIn('run again Other (first run: [  FAILED  ] Suite.Third (2 ms))', lines)

    def test_ctests_verdicts_are_counted_and_each_failure_but_an_exit_codes_named(self):
        with tempfile.TemporaryDirectory() as folder:
            # A first run, and a run again of the test whose checker crashed
            # appended to it, as the sanitizer pass writes them.
            console = write_console(folder, 'ctest.log', [
                ('Fine', PASSED), ('Crashed', FAILED), ('Missing', NOT_RUN), ('Slow', TIMEOUT),
                ('Aborted', ABORTED), ('Segv', SEGFAULT), ('Pattern', FAIL_REGEX), ('NoPattern', PASS_REGEX),
                ('NoData', SKIPPED)])
            with open(console, 'a') as log:
                log.write('\n'.join(console_lines([('Crashed', PASSED)])) + '\n')
            last = write_log(folder, 'LastTest.log', [])
            lines = script(test_cases, console, last).splitlines()
        self.assertEqual(lines[0], 'CTest verdicts over every run: 2 passed, 1 failed, 1 not run, 1 timed out, '
                                   '2 ended by a signal, 2 failed by an output pattern, 1 skipped')
        self.assertEqual(lines[1:7], [
            'not run Missing (CTest: ***Not Run)', 'timed out Slow (CTest: ***Timeout)',
            'ended by a signal Aborted (CTest: Subprocess aborted***Exception:)',
            'ended by a signal Segv (CTest: ***Exception: SegFault)',
            'failed by an output pattern Pattern (CTest: ***Failed  Error regular expression found in output. '
            'Regex=[MATCHED])',
            'failed by an output pattern NoPattern (CTest: ***Failed  Required regular expression not found. '
            'Regex=[fine])'])


if __name__ == '__main__':
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.path.insert(0, sys.argv.pop(1))
    import checker_crashes
    import ctest_log
    import test_cases
    unittest.main(verbosity=1)
