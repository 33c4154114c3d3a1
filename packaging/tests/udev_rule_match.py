#!/usr/bin/env python3
"""Evaluates a udev rules file against recorded devices, for machines whose
udevadm cannot verify rules offline. Understands the keys the kit's rule uses
(ACTION, SUBSYSTEM, KERNEL, ENV, ATTR, and SUBSYSTEMS/KERNELS/DRIVERS/ATTRS over
the device and its parents, GOTO/LABEL, TAG+=); any other key is an error, so
a rule the matcher cannot judge never passes by being skipped.

Each fixture holds `udevadm info --query=property` lines, then the
`udevadm info --attribute-walk` output, and a first line "# expect: uaccess" or
"# expect: none". Usage: udev_rule_match.py RULES FIXTURE..."""
import fnmatch
import re
import sys

KEY = re.compile(r'\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*(?:,|$)')
PARENT_KEYS = {"SUBSYSTEMS", "KERNELS", "DRIVERS", "ATTRS"}
OWN_KEYS = {"ACTION", "SUBSYSTEM", "KERNEL", "DRIVER", "ENV", "ATTR"}


def parse_rules(path):
    rules, pending = [], ""
    for number, raw in enumerate(open(path, encoding="utf-8"), 1):
        line = raw.rstrip("\n")
        if line.endswith("\\"):
            pending += line[:-1]
            continue
        line, pending = (pending + line).strip(), ""
        if not line or line.startswith("#"):
            continue
        keys, pos = [], 0
        while pos < len(line):
            m = KEY.match(line, pos)
            if not m:
                raise SystemExit(f"{path}:{number}: cannot read '{line[pos:]}'")
            keys.append(m.groups())
            pos = m.end()
        for name, _, op, _ in keys:
            if name not in PARENT_KEYS | OWN_KEYS | {"TAG", "GOTO", "LABEL"}:
                raise SystemExit(f"{path}:{number}: key {name} is not understood here")
            if name in ("TAG", "GOTO", "LABEL") and op in ("==", "!="):
                raise SystemExit(f"{path}:{number}: {name} is an assignment")
        rules.append((number, keys))
    labels = {v for _, keys in rules for n, _, _, v in keys if n == "LABEL"}
    for number, keys in rules:
        for n, _, _, v in keys:
            if n == "GOTO" and v not in labels:
                raise SystemExit(f"{path}:{number}: GOTO {v} has no LABEL")
    return rules


def parse_fixture(path):
    expect, env, chain = None, {}, []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("# expect:"):
            expect = line.split(":", 1)[1].strip()
        elif line.startswith("#") or not line.strip():
            continue
        elif line.strip().startswith("looking at"):
            chain.append({"KERNEL": "", "SUBSYSTEM": "", "DRIVER": "", "ATTR": {}})
        elif chain:
            m = re.match(r'\s*([A-Z]+?)S?(?:\{([^}]*)\})?=="(.*)"$', line)
            if m:
                name, attr, value = m.groups()
                if attr is not None:
                    chain[-1]["ATTR"][attr] = value
                else:
                    chain[-1][name] = value
        elif "=" in line:
            k, v = line.split("=", 1)
            env[k] = v
    if expect not in ("uaccess", "none") or not chain:
        raise SystemExit(f"{path}: needs '# expect: uaccess|none' and an attribute walk")
    return expect, env, chain


def matches(pattern, value, is_attr=False):
    if is_attr and not pattern.endswith(" "):
        value = value.rstrip()
    return any(fnmatch.fnmatchcase(value, p) for p in pattern.split("|"))


def own_value(name, attr, env, device):
    if name == "ACTION":
        return env.get("ACTION", "add")
    if name == "ENV":
        return env.get(attr, "")
    if name == "ATTR":
        return device["ATTR"].get(attr)
    return device[name]


def tags(rules, env, chain):
    result, skip_to = set(), None
    for _, keys in rules:
        label = next((v for n, _, _, v in keys if n == "LABEL"), None)
        if skip_to is not None:
            if label != skip_to:
                continue
            skip_to = None
        ok = True
        for name, attr, op, value in keys:
            if op not in ("==", "!=") or name in PARENT_KEYS:
                continue
            actual = own_value(name, attr, env, chain[0])
            hit = actual is not None and matches(value, actual, name == "ATTR")
            ok = ok and (hit if op == "==" else not hit)
        parent = [(n, a, op, v) for n, a, op, v in keys if n in PARENT_KEYS]
        if ok and parent:
            def fits(device):
                for name, attr, op, value in parent:
                    actual = device["ATTR"].get(attr) if name == "ATTRS" else device[name[:-1]]
                    hit = actual is not None and matches(value, actual, name == "ATTRS")
                    if hit != (op == "=="):
                        return False
                return True
            ok = any(fits(d) for d in chain)
        if not ok:
            continue
        for name, _, op, value in keys:
            if name == "TAG" and op == "+=":
                result.add(value)
            elif name == "TAG" and op == "-=":
                result.discard(value)
            elif name == "GOTO":
                skip_to = value
    return result


def main():
    rules = parse_rules(sys.argv[1])
    failures = 0
    for fixture in sys.argv[2:]:
        expect, env, chain = parse_fixture(fixture)
        got = "uaccess" if "uaccess" in tags(rules, env, chain) else "none"
        mark = "ok  " if got == expect else "FAIL"
        failures += got != expect
        print(f"{mark} {fixture.rsplit('/', 1)[-1]}: {got} (expected {expect})")
    print(f"{len(sys.argv) - 2 - failures} of {len(sys.argv) - 2} devices as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
