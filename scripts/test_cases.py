#!/usr/bin/env python3
"""What one CTest run of `make test` did, case by case.

    test_cases.py CONSOLE_LOG LAST_TEST_LOG [LAST_TEST_LOG ...]

CTest runs one process per GoogleTest suite, so a suite whose cases skip
still reports "Passed". This reads the full output CTest keeps of every test
(Testing/Temporary/LastTest.log; a later log replaces the tests it ran again)
and CTest's console output (for tests CTest itself skipped), and prints the
GoogleTest cases passed, failed and skipped, then each case a crash cut short
and each skipped case or test with its reason, one a line. A case that began
but never ended (its process died during it) counts as failed.
"""
import re
import sys

SECTION = re.compile(r'^\d+/\d+ Testing: (.+)$')
END = re.compile(r'^"(.+)" end time:')
OK = re.compile(r'^\[       OK \] (\S+) \(\d+ ms\)$')
FAILED = re.compile(r'^\[  FAILED  \] (\S+)(, where .*)? \(\d+ ms\)$')
SKIPPED = re.compile(r'^\[  SKIPPED \] (\S+) \(\d+ ms\)$')
RUN = re.compile(r'^\[ RUN      \] (\S+)$')
SKIP_HEADER = re.compile(r'(^|: )Skipped$')
NOT_RUN = re.compile(r'^\s*\d+ - (\S+) \(Skipped\)$')


def sections(path):
    """The output of each test in one LastTest.log, by test name."""
    found = {}
    name, lines = None, []
    try:
        with open(path, errors='replace') as log:
            for raw in log:
                line = raw.rstrip('\n')
                start = SECTION.match(line)
                if start:
                    name, lines = start.group(1), []
                    continue
                if name is None:
                    continue
                if END.match(line):
                    found[name] = lines
                    name = None
                    continue
                lines.append(line)
    except OSError:
        pass
    return found


def skip_reason(lines):
    """The text GoogleTest printed after "Skipped" for the case that ends here."""
    for i in range(len(lines) - 1, -1, -1):
        if SKIP_HEADER.search(lines[i]):
            text = ' '.join(l.strip() for l in lines[i + 1:] if l.strip())
            return text or '(no reason given)'
        if RUN.match(lines[i]):
            break
    return '(no reason given)'


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    console, logs = argv[1], argv[2:]
    tests = {}
    for path in logs:
        tests.update(sections(path))

    passed, failed, skipped, unfinished = set(), set(), {}, set()
    for name, lines in tests.items():
        case_lines = []
        running = None
        for line in lines:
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
        if running is not None:
            unfinished.add(running)
    unfinished -= passed | failed | set(skipped)
    failed |= unfinished

    # Tests CTest itself counted as skipped (an exit code or output it was told
    # means "skipped"); their last words say why.
    try:
        with open(console, errors='replace') as log:
            for line in log:
                m = NOT_RUN.match(line.rstrip('\n'))
                if m and m.group(1) not in skipped:
                    out = [l.strip() for l in tests.get(m.group(1), []) if l.strip() and not l.startswith('---')]
                    said = [l for l in out if 'skip' in l.lower()] or out
                    skipped[m.group(1)] = said[-1] if said else '(no reason given)'
    except OSError:
        pass

    print(f'GoogleTest cases: {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped')
    for name in sorted(unfinished):
        print(f'unfinished {name}: its process ended during it (a crash or a kill)')
    for name in sorted(skipped):
        print(f'skipped {name}: {skipped[name]}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
