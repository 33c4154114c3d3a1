#!/usr/bin/env python3
"""The commands and options a program's --help text names, one a line:

    command NAME
    sub NAME SUB                 (hvxcam's "schedule print")
    global OPTION value|flag     (the usage lines and the Options: section)
    option NAME OPTION value|flag

An option takes a value when one word follows it after a single space and
that word is a placeholder (FILE, N, MODE...) or a choice (hostlink|updater).
The manual and completion tests hold the man pages and completions to this
list, so a command or option added to --help and nowhere else fails them.

usage: help_words.py HELP_TEXT_FILE
"""
import re
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z0-9][a-z0-9-]*)")
VALUE = re.compile(r" ([A-Z][A-Z0-9_.\[\]=-]*|[a-z0-9.]+(?:\|[a-z0-9.]+)+)(?:[\s\]]|$)")
COMMAND = re.compile(r"^[a-z][a-z0-9-]*$")


def options_in(text):
    """{option: takes a value} of every long option in `text`."""
    found = {}
    for m in OPTION.finditer(text):
        found[m.group(1)] = found.get(m.group(1), False) or bool(VALUE.match(text, m.end()))
    return found


def merge(into, more):
    for name, value in more.items():
        into[name] = into.get(name, False) or value


def parse(help_text):
    lines = help_text.splitlines()
    commands = {}  # name -> {"subs": set, "options": {}}
    globals_ = {}
    section = None
    current = None
    for line in lines:
        indent = len(line) - len(line.lstrip(" "))
        body = line.strip()
        if not body:
            continue
        if indent == 0:
            current = None
            if line.startswith("usage:"):
                section = "usage"
                merge(globals_, options_in(body))
            elif "Commands:" in body:
                section = "commands"
            elif body == "Options:":
                section = "options"
            else:
                section = None
            continue
        if section == "usage":
            merge(globals_, options_in(body))
        elif section == "options":
            merge(globals_, options_in(body))
        elif section == "commands":
            if indent == 2 and re.match(r"[a-z]", body):
                head = re.split(r"\s{2,}", body, maxsplit=1)[0]
                current = []
                for alternative in head.split(" | "):
                    words = alternative.split()
                    if not COMMAND.match(words[0]):
                        continue
                    entry = commands.setdefault(words[0], {"subs": set(), "options": {}})
                    if len(words) > 1 and re.match(r"^[a-z]+$", words[1]):
                        entry["subs"].add(words[1])
                    current.append(entry)
            for entry in current or []:
                merge(entry["options"], options_in(body))
    return commands, globals_


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        commands, globals_ = parse(f.read())
    # An option is the same everywhere: one place showing its value is enough.
    takes_value = dict(globals_)
    for entry in commands.values():
        merge(takes_value, entry["options"])
    for entry in [{"options": globals_}] + list(commands.values()):
        for option in entry["options"]:
            entry["options"][option] = takes_value[option]
    for name in sorted(commands):
        print("command", name)
        for sub in sorted(commands[name]["subs"]):
            print("sub", name, sub)
        for option, value in sorted(commands[name]["options"].items()):
            print("option", name, option, "value" if value else "flag")
    for option, value in sorted(globals_.items()):
        print("global", option, "value" if value else "flag")


if __name__ == "__main__":
    main()
