#!/usr/bin/env python3
"""The layer rules of docs/architecture.md, checked: every `#include "part/..."` of src/ and of
service/src must point to the part itself or to a part below it. An include that runs up, or
sideways between two parts of one level (the subsystems, the front ends, the service's parts),
is reported with its file and line, and the check fails.

    check_layers.py [ROOT]      (ROOT: the source tree, by default the one this file is in)
"""
import os
import re
import sys

# What each part may include besides itself. A part not listed here is an error too, so a new
# folder gets its place in the rules before it gets code.
SRC_RULES = {
    "collage": set(),
    "platform": {"collage"},
    "core": {"platform", "collage"},
    # The subsystems of the logic: never one another.
    "account": {"core", "platform", "collage"},
    "download": {"core", "platform", "collage"},
    "output": {"core", "platform", "collage"},
    "app": {"account", "download", "output", "core", "platform", "collage"},
    "codec": {"collage"},
    # The Qt ports: neither the application object nor the launch code.
    "qt": {"codec", "core", "platform", "collage"},
    "launch": {"app", "qt", "codec", "core", "platform", "collage"},
    # The front ends: never one another.
    "cli": {"launch", "qt", "codec", "app", "account", "download", "output", "core", "platform", "collage"},
    "ui/webview": {"platform"},
    "ui": {"ui/webview", "launch", "qt", "codec", "app", "account", "download", "output", "core", "platform",
           "collage"},
}

# The local service: the HTTP server and the tokens at the bottom, the routes (service/src itself) on top.
SERVICE_RULES = {
    "http": set(),
    "base": set(),
    "imaging": set(),
    "people": {"imaging", "base"},
    "photos": {"people", "imaging"},
    "oauth": {"http", "base"},
    "faults": set(),
    "": {"http", "base", "imaging", "people", "photos", "oauth", "faults"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def part_of(relative, rules):
    """The part a path under the tree belongs to: its longest listed folder."""
    folder = os.path.dirname(relative).replace(os.sep, "/")
    best = None
    for part in rules:
        if part == "" and "" in rules:
            candidate_ok = True
        else:
            candidate_ok = folder == part or folder.startswith(part + "/")
        if candidate_ok and (best is None or len(part) > len(best)):
            best = part
    return best


def included_part(target, rules):
    """The part an include names ("app/App.h" -> "app"), or None for one that names no part."""
    if "/" not in target:
        return None
    folder = os.path.dirname(target)
    best = None
    for part in rules:
        if part and (folder == part or folder.startswith(part + "/")) and (best is None or len(part) > len(best)):
            best = part
    return best


def check_tree(base, rules, label):
    problems = []
    if not os.path.isdir(base):
        return problems
    for folder, _, files in os.walk(base):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, base)
            part = part_of(relative, rules)
            if part is None:
                problems.append("%s/%s: in no part of the layer rules" % (label, relative))
                continue
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = included_part(match.group(1), rules)
                    if target is None or target == part or target in rules[part]:
                        continue
                    problems.append("%s/%s:%d: %s includes %s (%s may include only %s)" % (
                        label, relative, number, part or "the service's routes", match.group(1), part or "it",
                        ", ".join(sorted(p for p in rules[part] if p)) or "itself"))
    return problems


def check(root):
    return (check_tree(os.path.join(root, "src"), SRC_RULES, "src") +
            check_tree(os.path.join(root, "service", "src"), SERVICE_RULES, "service/src"))


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print("%d include(s) against the layer rules (docs/architecture.md)" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
