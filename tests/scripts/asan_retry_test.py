#!/usr/bin/env python3
"""The sanitizer pass's run again of tests whose only failure is LeakSanitizer's
own checker crashing, for real: small CTest projects whose tests fail once and
pass when run again go through scripts/test.sh's own asan_tests (and its
summary). The checker's crash alone is run again and ends green; the same
crash beside a test CTest did not run, a time-out, a death by SIGABRT, a
FAIL_REGULAR_EXPRESSION match or a run again that finds no test ends red.

    asan_retry_test.py SOURCE_DIR

The projects need cmake and ctest on PATH; xvfb-run is replaced by a stand-in
that runs its command, since these tests open no window.
"""
import os
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE = None

# A test's script: its first run ends as KIND says, every later run passes.
# Its output is GoogleTest's for one passed case, with LeakSanitizer's
# checker crash after it when KIND starts with "crash".
CASE_SH = textwrap.dedent('''\
    #!/bin/sh
    name=$1 kind=$2 state=$3
    printf '%s\\n' '[==========] Running 1 test from 1 test suite.' '[ RUN      ] Suite.Case' \\
      '[       OK ] Suite.Case (1 ms)' '[==========] 1 test from 1 test suite ran. (1 ms total)' '[  PASSED  ] 1 test.'
    [ -e "$state/$name.ran" ] && exit 0
    : >"$state/$name.ran"
    case $kind in
    crash*)
      printf '%s\\n' 'Tracer caught signal 11: addr=0x8 pc=0x7f0012345678 sp=0x7f0011223344' \\
        '==4242==LeakSanitizer has encountered a fatal error.' \\
        '==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1' \\
        '==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)' ;;
    esac
    case $kind in
    crash) exit 1 ;;
    crash-timeout) exec sleep 600 ;;
    crash-abort) kill -ABRT $$ ;;
    crash-pattern) echo 'MATCHED'; exit 1 ;;
    esac
    exit 0
    ''')

# Runs the command after xvfb-run's options, without a display.
FAKE_XVFB_RUN = textwrap.dedent('''\
    #!/bin/sh
    while [ $# -gt 0 ]; do
      case $1 in
      -a) shift ;;
      -s) shift 2 ;;
      *) break ;;
      esac
    done
    exec "$@"
    ''')


def executable(path, text):
    with open(path, 'w') as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class AsanRetry(unittest.TestCase):
    def run_pass(self, cmake_tests):
        """Configures a project of the given add_test lines (CASE runs the
        case script, STATE is its folder) and runs asan_tests then the
        summary on it; asan_tests's status and what the two printed."""
        with tempfile.TemporaryDirectory() as folder:
            state, bin_dir, build = (os.path.join(folder, d) for d in ('state', 'bin', 'build'))
            os.mkdir(state)
            os.mkdir(bin_dir)
            executable(os.path.join(folder, 'case.sh'), CASE_SH)
            executable(os.path.join(bin_dir, 'xvfb-run'), FAKE_XVFB_RUN)
            case = f'sh {folder}/case.sh'
            with open(os.path.join(folder, 'CMakeLists.txt'), 'w') as f:
                f.write('cmake_minimum_required(VERSION 3.16)\nproject(retry NONE)\nenable_testing()\n' +
                        cmake_tests.replace('CASE', case).replace('STATE', state).replace('FOLDER', folder))
            subprocess.run(['cmake', '-S', folder, '-B', build], check=True, stdout=subprocess.DEVNULL)
            env = dict(os.environ, ASAN_BUILD=build, JOBS='2', PATH=bin_dir + os.pathsep + os.environ['PATH'])
            run = subprocess.run(['bash', '-c', 'source "$1" && { asan_tests; rc=$?; summary sanitizer "$ASAN_BUILD"; '
                                  'exit $rc; }', 'asan_tests', os.path.join(SOURCE, 'scripts', 'test.sh')],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
            return run.returncode, run.stdout

    def test_the_checkers_crash_alone_is_run_again_and_passes(self):
        rc, out = self.run_pass('add_test(NAME Crashed COMMAND CASE Crashed crash STATE)\n'
                                'add_test(NAME Fine COMMAND CASE Fine pass STATE)\n')
        self.assertEqual(rc, 0, out)
        self.assertIn("crashed (and nothing else failed) in: Crashed; running them again (1 of 2)", out)
        self.assertIn('[make]     CTest verdicts over every run: 2 passed, 1 failed, 0 not run, 0 timed out, '
                      '0 ended by a signal, 0 failed by an output pattern, 0 skipped', out)

    def test_the_crash_beside_any_other_failure_fails_without_a_run_again(self):
        crashed = 'add_test(NAME Crashed COMMAND CASE Crashed crash STATE)\n'
        # (what, the project's tests, a line the summary prints)
        rows = [
            ('a test whose program is missing', crashed + 'add_test(NAME Missing COMMAND FOLDER/no-such-program)\n',
             'not run Missing (CTest: ***Not Run)'),
            ('a test whose fixture failed (by the checker crash alone)',
             'add_test(NAME Setup COMMAND CASE Setup crash STATE)\n'
             'set_tests_properties(Setup PROPERTIES FIXTURES_SETUP fixture)\n'
             'add_test(NAME Needs COMMAND CASE Needs pass STATE)\n'
             'set_tests_properties(Needs PROPERTIES FIXTURES_REQUIRED fixture)\n',
             'not run Needs (CTest: ***Not Run)'),
            ('a test whose required file is missing',
             crashed + 'add_test(NAME Needs COMMAND CASE Needs pass STATE)\n'
             'set_tests_properties(Needs PROPERTIES REQUIRED_FILES FOLDER/no-such-file)\n',
             'not run Needs (CTest: ***Not Run)'),
            ('a time-out after the crash and the summary',
             'add_test(NAME Crashed COMMAND CASE Crashed crash-timeout STATE)\n'
             'set_tests_properties(Crashed PROPERTIES TIMEOUT 2)\n',
             'timed out Crashed (CTest: ***Timeout)'),
            ('SIGABRT after the crash and the summary', 'add_test(NAME Crashed COMMAND CASE Crashed crash-abort STATE)\n',
             'ended by a signal Crashed (CTest: Subprocess aborted***Exception:)'),
            ('a FAIL_REGULAR_EXPRESSION match beside the crash',
             'add_test(NAME Crashed COMMAND CASE Crashed crash-pattern STATE)\n'
             'set_tests_properties(Crashed PROPERTIES FAIL_REGULAR_EXPRESSION MATCHED)\n',
             'failed by an output pattern Crashed (CTest: ***Failed  Error regular expression found in output. '
             'Regex=[MATCHED])'),
        ]
        for what, tests, said in rows:
            with self.subTest(what):
                rc, out = self.run_pass(tests)
                self.assertNotEqual(rc, 0, out)
                self.assertNotIn('running them again', out)
                self.assertIn('[make]     ' + said, out)

    def test_a_run_again_that_finds_no_test_fails(self):
        # The crashed test is gone when it is to run again (its executable's
        # list of suites changed, say).
        rc, out = self.run_pass(
            'set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES FOLDER/vanishing.cmake)\n'
            'file(WRITE FOLDER/vanishing.cmake [=[if(NOT EXISTS "STATE/Vanishing.ran")\n'
            '  add_test(Vanishing CASE Vanishing crash STATE)\nendif()\n]=])\n')
        self.assertIn('running them again (1 of 2)', out)
        self.assertIn('No tests were found', out)
        self.assertNotEqual(rc, 0, out)


if __name__ == '__main__':
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    SOURCE = sys.argv.pop(1)
    unittest.main(verbosity=1)
