#!/usr/bin/env python3
"""What one CTest run of `make test` did, case by case.

    test_cases.py CONSOLE_LOG LAST_TEST_LOG [LAST_TEST_LOG ...]

CTest runs one process per GoogleTest suite, so a suite whose cases skip
still reports "Passed". This reads the full output CTest keeps of every test
(Testing/Temporary/LastTest.log: the first run's, then one per run of the
tests run again, in that order) and CTest's console output (its verdicts,
and the tests it skipped), and prints CTest's verdicts over every run
counted by kind, each test not run, timed out, ended by a signal or failed by
an output pattern, the GoogleTest cases passed, failed and skipped over
every run, then each test run again with why its earlier runs failed, each
case a crash cut short and each skipped case or test with its reason, one a
line. A case that began but never ended (its process died during it)
counts as failed, and so does a case that failed in any run.
"""
import re
import sys

import ctest_log

OK = re.compile(r'^\[       OK \] (\S+) \(\d+ ms\)$')
FAILED = re.compile(r'^\[  FAILED  \] (\S+)(, where .*)? \(\d+ ms\)$')
SKIPPED = re.compile(r'^\[  SKIPPED \] (\S+) \(\d+ ms\)$')
RUN = re.compile(r'^\[ RUN      \] (\S+)$')
SKIP_HEADER = re.compile(r'(^|: )Skipped$')
NOT_RUN = re.compile(r'^\s*\d+ - (\S+) \(Skipped\)$')
ORDINALS = ['first', 'second', 'third']


def skip_reason(lines):
    """The text GoogleTest printed after "Skipped" for the case that ends here."""
    for i in range(len(lines) - 1, -1, -1):
        if SKIP_HEADER.search(lines[i]):
            text = ' '.join(l.strip() for l in lines[i + 1:] if l.strip())
            return text or '(no reason given)'
        if RUN.match(lines[i]):
            break
    return '(no reason given)'


def cases(run):
    """The cases of one run: passed, failed, skipped (with reasons) and
    unfinished (begun, never ended: its process died during it)."""
    passed, failed, skipped = set(), set(), {}
    case_lines, running = [], None
    for line in run.output:
        if RUN.match(line):
            running = RUN.match(line).group(1)
            case_lines = [line]
            continue
        case_lines.append(line)
        if OK.match(line):
            passed.add(OK.match(line).group(1))
            running = None
        elif FAILED.match(line):
            failed.add(FAILED.match(line).group(1))
            running = None
        elif SKIPPED.match(line):
            skipped[SKIPPED.match(line).group(1)] = skip_reason(case_lines[:-1])
            running = None
    unfinished = {running} - passed - failed - set(skipped) if running else set()
    return passed, failed, skipped, unfinished


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    console, logs = argv[1], argv[2:]
    # Every run of each test, the first first.
    history = {}
    for path in logs:
        for name, run in ctest_log.runs(path).items():
            history.setdefault(name, []).append(run)

    # A case that failed in any run counts as failed, though it passed when
    # run again.
    passed, failed, skipped, unfinished = set(), set(), {}, set()
    for runs in history.values():
        for run in runs:
            p, f, s, u = cases(run)
            passed |= p
            failed |= f | u
            skipped.update(s)
            unfinished |= u
    passed -= failed
    for name in failed:
        skipped.pop(name, None)

    # Tests CTest itself counted as skipped (an exit code or output it was told
    # means "skipped"); their last words say why.
    try:
        with open(console, errors='replace') as log:
            for line in log:
                m = NOT_RUN.match(line.rstrip('\n'))
                if m and m.group(1) not in skipped:
                    runs = history.get(m.group(1))
                    out = [l.strip() for l in (runs[-1].output if runs else []) if l.strip()]
                    said = [l for l in out if 'skip' in l.lower()] or out
                    skipped[m.group(1)] = said[-1] if said else '(no reason given)'
    except OSError:
        pass

    said = ctest_log.verdicts(console)
    kinds = [ctest_log.PASSED, ctest_log.EXIT_CODE, ctest_log.NOT_RUN, ctest_log.TIMEOUT, ctest_log.SIGNAL,
             ctest_log.OUTPUT_PATTERN, ctest_log.SKIPPED]
    kinds += [k for k in (ctest_log.OTHER, ctest_log.DISABLED) if any(kind == k for _, kind, _ in said)]
    print('CTest verdicts over every run: ' +
          ', '.join(f'{sum(kind == k for _, kind, _ in said)} {k}' for k in kinds))
    for name, kind, status in said:
        if kind in ctest_log.FAILED_KINDS and kind != ctest_log.EXIT_CODE:
            print(f'{kind} {name} (CTest: {status})')
    print(f'GoogleTest cases: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped')
    for name in sorted(history):
        earlier = history[name][:-1]
        if earlier:
            why = '; '.join(f'{ORDINALS[min(i, 2)]} run: {ctest_log.failure_reason(run)}'
                            for i, run in enumerate(earlier))
            print(f'run again {name} ({why})')
    for name in sorted(unfinished):
        print(f'unfinished {name}: its process ended during it (a crash or a kill)')
    for name in sorted(skipped):
        print(f'skipped {name}: {skipped[name]}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
