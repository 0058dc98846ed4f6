#!/usr/bin/env python3
"""Prints each test that a run of ctest skipped, with its reason, one line each.

skipped-tests.py JUNIT   (the file of ctest --output-junit)

The reason is what the test said: GoogleTest's message after "Skipped", else the test's own
line that says it skipped, else its last line.
"""
import sys
import xml.etree.ElementTree as ElementTree


def reason(output):
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for number, line in enumerate(lines[:-1]):
        if line.endswith(": Skipped"):  # GTEST_SKIP() << "...": file:line: Skipped, then the text
            return lines[number + 1]
    for line in reversed(lines):
        if "skipped" in line.lower() and not line.startswith("[  SKIPPED ]"):
            return line.split("skipped: ", 1)[-1]  # "full_disks: skipped: WHY": WHY
    return lines[-1] if lines else "(it said nothing)"


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    for case in ElementTree.parse(arguments[0]).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            # A parametrised GoogleTest name carries "  # GetParam() = ..." after it.
            name = case.get("name").split("  # GetParam()")[0]
            print(f"  skipped: {name}: {reason(case.findtext('system-out') or '')}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
