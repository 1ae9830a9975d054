#!/usr/bin/env python3
"""Lists the tests that were skipped, whole or in part, and why, from the
JUnit files ctest writes (--output-junit). A whole skip is ctest's status
(exit 77, or a GoogleTest skip); a part skipped is a "SKIPPED (part):" line
of a test that passed.

With CI=true a skip fails (exit 1) unless its reason contains one of the
lines of VELK_CI_MAY_SKIP (set by .ci/run: what CI cannot have), so that a
missing install step cannot pass for a green run.

  scripts/skip_summary.py JUNIT_FILE...
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree


def Reason(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        match = re.match(r"^SKIPPED(?: \(part\))?: (.*)", line)
        if match:
            return match.group(1)
        # GoogleTest: "file:line: Skipped" and the message below it.
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return re.sub(r"^SKIPPED: ", "", lines[i + 1])
    return "no reason given"


def Skips(path):
    found = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        name = case.get("name", "?")
        if case.get("status") in ("notrun", "disabled") or case.find("skipped") is not None:
            found.append((name, "skipped", Reason(output)))
        elif case.find("failure") is None:
            for line in output.splitlines():
                if line.startswith("SKIPPED (part): "):
                    found.append((name, "part skipped", line[len("SKIPPED (part): "):]))
    return found


def main(paths):
    allowed = [line for line in os.environ.get("VELK_CI_MAY_SKIP", "").splitlines() if line.strip()]
    strict = os.environ.get("CI") == "true"
    refused = 0
    skips = [skip for path in paths if os.path.exists(path) for skip in Skips(path)]
    print(f"{len(skips)} skipped, whole or in part" + (":" if skips else ""))
    for name, how, reason in skips:
        mark = ""
        if strict and not any(a in reason for a in allowed):
            mark = "  <- not allowed with CI=true"
            refused += 1
        print(f"  {name} ({how}): {reason}{mark}")
    if refused:
        print(f"{refused} skips with CI=true whose reason .ci/run does not name (VELK_CI_MAY_SKIP)")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
