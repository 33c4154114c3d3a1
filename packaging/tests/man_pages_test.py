#!/usr/bin/env python3
"""Each command-line program's man page names every command, subcommand and
option its --help names (in bold, as scdoc writes them), and gives the same
exit codes.

usage: man_pages_test.py MAN_DIR PROGRAM...   (the scdoc sources, the built programs)
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import help_words  # noqa: E402


def exit_codes(text):
    """The codes of the text after "Exit status" (help) or "# EXIT STATUS" (man)."""
    m = re.search(r"(?:Exit status:|# EXIT STATUS)(.*?)(?:\n\n[A-Z#]|\Z)", text, re.S)
    return set(re.findall(r"(?<![\w-])(\d)(?=[ :])", m.group(1))) if m else set()


def bold(option):
    """`option` inside a bold span (*--opt* or *cmd --opt*)."""
    return r"\*[^*\n]*(?<![\w-])" + re.escape(option) + r"(?![\w-])[^*\n]*\*"


def main():
    man_dir, programs = sys.argv[1], sys.argv[2:]
    failures = []
    for program in programs:
        tool = os.path.basename(program)
        help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
        with open(os.path.join(man_dir, tool + ".1.scd"), encoding="utf-8") as f:
            page = f.read()
        commands, globals_ = help_words.parse(help_text)
        wanted = []
        for name, entry in commands.items():
            wanted.append((name, r"\*" + re.escape(name) + r"[* ]"))
            wanted += [(name + " " + sub, re.escape(name + " " + sub)) for sub in entry["subs"]]
            wanted += [(option, bold(option)) for option in entry["options"]]
        wanted += [(option, bold(option)) for option in globals_]
        for what, pattern in wanted:
            if not re.search(pattern, page):
                failures.append(f"{tool}(1) does not name {what}")
        if exit_codes(help_text) != exit_codes(page):
            failures.append(f"{tool}(1) gives exit codes {sorted(exit_codes(page))}, --help {sorted(exit_codes(help_text))}")
    for failure in sorted(set(failures)):
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
