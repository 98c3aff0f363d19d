#!/usr/bin/env python3
"""Checks the kernel's layers from the #include lines of its sources.

lifecycle/ is on top, the subsystems below it, core/ and platform/ at the
bottom: core/ includes only core/ and platform/, platform/ only itself, and
no folder but lifecycle/ includes lifecycle/.  Every folder may include the
public header (include/vxrt.h, included as "vxrt.h", outside the layers) and
core/text.h, which must itself include no header of the project.  The graph of folders must have no cycle.  Exits 1
with the offending includes.
"""
import os
import re
import sys

KERNEL = ["lifecycle", "config", "errors", "memory", "time", "charset", "core", "platform"]
SHARED_HEADERS = {"core/text.h"}
LEAF_HEADER = "core/text.h"
ALLOWED_BELOW = {"core": {"core", "platform"}, "platform": {"platform"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(root):
    """(folder, including file, included path) for every kernel include."""
    for top in KERNEL:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="latin-1") as f:
                    for target in INCLUDE.findall(f.read()):
                        dest = target.split("/")[0]
                        if dest in KERNEL and target not in SHARED_HEADERS and dest != top:
                            yield top, os.path.relpath(path, root), target


def find_cycle(edges):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return trail[trail.index(nxt):] + [nxt] if nxt in trail else trail + [nxt]
            if nxt not in state:
                found = visit(nxt, trail + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    edges, where, faults = {}, {}, []
    with open(os.path.join(root, LEAF_HEADER), encoding="latin-1") as f:
        for target in INCLUDE.findall(f.read()):
            faults.append(f"{LEAF_HEADER} includes {target}: it may include the C library only")
    for top, path, target in includes(root):
        dest = target.split("/")[0]
        edges.setdefault(top, set()).add(dest)
        where.setdefault((top, dest), f"{path} includes {target}")
        if dest == "lifecycle" or dest not in ALLOWED_BELOW.get(top, set(KERNEL)):
            faults.append(f"{path} includes {target}: {top}/ may not include {dest}/")
    cycle = find_cycle(edges)
    if cycle:
        faults.append("cycle " + " -> ".join(cycle) + ":")
        faults += [f"  {where[(a, b)]}" for a, b in zip(cycle, cycle[1:])]
    for fault in faults:
        print(fault)
    if not faults:
        print("layers: " + ", ".join(f"{a} -> {' '.join(sorted(b))}" for a, b in sorted(edges.items())))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
