#!/usr/bin/env python3
"""Reads a ctest JUnit report and prints, one per line, the failed tests that reported no fault of
their own but whose leak checker crashed while stopping the threads at exit ("Tracer caught signal").
That crash is a known intermittent fault of the leak checker itself, not a leak and not ours, so
such tests may be run again. Exits 1, naming them, when any test failed in another way."""
import sys
import xml.etree.ElementTree as ElementTree

TRACER_CRASH = "LeakSanitizer has encountered a fatal error"
# What a test prints when it failed on its own account, whatever the leak checker did after.
OTHER_FAULTS = ("[  FAILED  ]", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer: detected",
                "runtime error:", "Failed:", "CMake Error")


def main(report_path):
    try:
        root = ElementTree.parse(report_path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"{report_path}: cannot read the test report: {error}", file=sys.stderr)
        return 1
    retry, other = [], []
    for case in root.iter("testcase"):
        if case.find("failure") is None and case.find("error") is None:
            continue
        output = "".join(node.text or "" for node in case.iter("system-out"))
        crashed = TRACER_CRASH in output and "Tracer caught signal" in output
        reported = any(sign in output for sign in OTHER_FAULTS)
        (retry if crashed and not reported else other).append(case.get("name"))
    if other:
        print("failed for another reason than the leak checker's crash: " + ", ".join(other),
              file=sys.stderr)
        return 1
    print("\n".join(retry))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: lsan_tracer_crashes.py REPORT.xml", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
