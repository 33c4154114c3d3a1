#!/usr/bin/env python3
"""The updater's polkit action as the package installs it: valid against
polkit's DTD, running the installed program with the display kept
(allow_gui), and asking for an administrator's password in every session.

usage: polkit_policy_test.py POLICY_FILE PROGRAM_PATH [DTD]
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

DEFAULT_DTD = "/usr/share/polkit-1/policyconfig-1.dtd"


def main():
    policy, program = sys.argv[1], sys.argv[2]
    dtd = sys.argv[3] if len(sys.argv) > 3 else DEFAULT_DTD
    failures = []
    checked = subprocess.run(["xmllint", "--noout", "--dtdvalid", dtd, policy], capture_output=True, text=True)
    if checked.returncode != 0:
        failures.append("not valid against " + dtd + ": " + checked.stderr.strip())
    actions = ET.parse(policy).getroot().findall("action")
    if len(actions) != 1:
        failures.append(f"{len(actions)} actions, expected one")
    for action in actions:
        notes = {a.get("key"): (a.text or "").strip() for a in action.findall("annotate")}
        if notes.get("org.freedesktop.policykit.exec.path") != program:
            failures.append("exec.path is " + repr(notes.get("org.freedesktop.policykit.exec.path")) + ", not " + program)
        if notes.get("org.freedesktop.policykit.exec.allow_gui") != "true":
            failures.append("allow_gui is not true: pkexec would drop the display")
        for kind in ("allow_any", "allow_inactive", "allow_active"):
            value = action.findtext("defaults/" + kind)
            if value != "auth_admin":
                failures.append(f"{kind} is {value!r}, not auth_admin")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
