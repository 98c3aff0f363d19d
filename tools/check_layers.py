#!/usr/bin/env python3
"""Checks that the kernel's layers include and call only downwards.

LAYERS orders the kernel's parts, bottom first; a part is a folder, or a
subfolder that stands apart from the rest of its folder.  A file may include
the headers of its own part and of the parts below it, and an object file may
refer to the functions and data of those alone.  The order is total, so an
edge that does not run downwards is reported and no cycle can remain.  Every
folder may include the public header (include/vxrt.h, as "vxrt.h", outside
the layers) and core/text.h, which must itself include no header of the
project.

Includes are read from the sources.  Calls and references to data are read
from the objects of a build with nm: a symbol that one object leaves
undefined and one other object defines is an edge from the first object's
part to the second's (a symbol that several objects define is an inline copy
and its header's include is the edge).  Every kernel source of the build's
system must have an object no older than itself, so that the check never
passes over what it did not see.

Where a lower part reaches a higher one, it calls a function pointer that
the higher part installs; HOOKS lists each, and each must be defined in its
lower part and referred to by the part that installs it.

    check_layers.py ROOT [--nm NM] [--objects LIST]

LIST names one object per line (the build writes it); without it the objects
of ROOT/build/x64 are taken.  Prints the edges, or the faults and exits 1.
"""
import argparse
import os
import re
import subprocess
import sys

LAYERS = [
    "platform",
    "core",
    "errors",  # the raise, the thread state, the messages and text lists
    "memory",
    "config",  # text routines, paths and files, ini files and the settings
    "memory/setup",  # the allocator's set-up from the settings
    "charset",
    "time",
    "report",  # the log, the error log, reports, the dialog, the fatal path
    "lifecycle",
]

# (hook, the part that holds and calls it, the part that installs it)
HOOKS = [
    ("plat_entry_hook", "platform", "lifecycle"),  # process attach and detach
    ("plat_fault_filter_set", "platform", "lifecycle"),  # the crash-dump filter
    ("vx_log_line_hook", "errors", "report"),  # a raise's log line, a file trace
    ("vx_error_record_hook", "errors", "report"),  # a raise's record in the error log
    ("vx_fatal_hook", "errors", "report"),  # the fatal path of an ini change
]

LEAF_HEADER = "core/text.h"
SYSTEMS = {"posix": "platform/posix", "win32": "platform/win32"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
OBJECT_DIR = "vxrt_objects.dir/"
DEFINED = set("TDBRSGCIViWu")
UNDEFINED = set("Uwv")


def part_of(path):
    """The part of a path relative to the root: the longest matching prefix."""
    best = None
    for part in LAYERS:
        if path.startswith(part + "/") and (best is None or len(part) > len(best)):
            best = part
    return best


def rank(part):
    return LAYERS.index(part)


def kernel_files(root, suffixes, system=None):
    """Kernel sources relative to root; with a system, the other one's left out."""
    other = {d for s, d in SYSTEMS.items() if system and s != system}
    tops = sorted({p.split("/")[0] for p in LAYERS})
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if name.endswith(suffixes) and not any(path.startswith(d + "/") for d in other):
                    yield path


def include_faults(root):
    """(faults, edges) of the #include lines."""
    faults, edges = [], {}
    with open(os.path.join(root, LEAF_HEADER), encoding="latin-1") as f:
        for target in INCLUDE.findall(f.read()):
            faults.append(f"{LEAF_HEADER} includes {target}: it may include the C library only")
    for path in kernel_files(root, (".h", ".cpp")):
        src = part_of(path)
        if src is None:
            faults.append(f"{path} is in no layer")
            continue
        with open(os.path.join(root, path), encoding="latin-1") as f:
            for target in INCLUDE.findall(f.read()):
                dest = part_of(target)
                if dest is None or target == LEAF_HEADER or dest == src:
                    continue
                edges.setdefault(src, set()).add(dest)
                if rank(dest) > rank(src):
                    faults.append(f"{path} includes {target}: {src}/ lies below {dest}/")
    return faults, edges


def read_symbols(nm, objects):
    """{source: (defined, undefined)} of each object, by nm."""
    symbols = {}
    for source, obj in objects.items():
        out = subprocess.run([nm, "-P", obj], capture_output=True, text=True)
        if out.returncode != 0:
            raise SystemExit(f"{nm} -P {obj} failed: {out.stderr.strip()}")
        defined, undefined = set(), set()
        for line in out.stdout.splitlines():
            fields = line.split()
            if len(fields) < 2:
                continue
            if fields[1] in DEFINED:
                defined.add(fields[0])
            elif fields[1] in UNDEFINED:
                undefined.add(fields[0])
        symbols[source] = (defined, undefined)
    return symbols


def names_hook(symbol, hook):
    """Whether a symbol is the hook: its name, or a function of that name mangled
    (with the leading underscore of 32-bit Windows or without)."""
    for name in (symbol, symbol[1:]):
        if name == hook or name.startswith(f"_Z{len(hook)}{hook}"):
            return True
    return False


def call_faults(symbols):
    """(faults, edges) of the references between objects; symbols as read_symbols gives."""
    faults, edges = [], {}
    owners = {}
    for source, (defined, _) in symbols.items():
        for name in defined:
            owners.setdefault(name, []).append(source)
    reported = set()
    for source, (_, undefined) in sorted(symbols.items()):
        src = part_of(source)
        for name in sorted(undefined):
            found = owners.get(name, [])
            if len(found) != 1:
                continue
            dest = part_of(found[0])
            if dest == src:
                continue
            edges.setdefault(src, set()).add(dest)
            if rank(dest) > rank(src) and (source, found[0]) not in reported:
                reported.add((source, found[0]))
                faults.append(f"{source} refers to {name} of {found[0]}: {src}/ lies below {dest}/")
    for hook, lower, installer in HOOKS:
        names = {n for n in owners if names_hook(n, hook)}
        found = [s for n in names for s in owners[n]]
        if [part_of(s) for s in found] != [lower]:
            faults.append(f"hook {hook}: not defined once in {lower}/")
        elif not any(part_of(s) == installer and names & u for s, (_, u) in symbols.items()):
            faults.append(f"hook {hook}: {installer}/ does not install it")
        elif rank(installer) <= rank(lower):
            faults.append(f"hook {hook}: {installer}/ lies below {lower}/")
    return faults, edges


def source_of(obj):
    """The kernel source an object of the build was compiled from, or None."""
    obj = obj.replace(os.sep, "/")
    at = obj.rfind(OBJECT_DIR)
    if at < 0:
        return None
    return os.path.splitext(obj[at + len(OBJECT_DIR):])[0]


def find_objects(root, listing):
    """({source: object}, faults): every kernel source of the build's system with its object."""
    if listing:
        with open(listing) as f:
            names = [line.strip() for line in f if line.strip()]
    else:
        base = os.path.join(root, "build", "x64", "CMakeFiles", OBJECT_DIR)
        names = [os.path.join(d, n) for d, _, fs in os.walk(base) for n in fs if n.endswith(".o")]
        # Objects of sources since moved or removed are no part of the build.
        names = [n for n in names if os.path.exists(os.path.join(root, source_of(n) or ""))]
    objects, seen, faults = {}, set(), []
    for name in names:
        source = source_of(name)
        seen.add(source)
        if source is None or part_of(source) is None:
            faults.append(f"{name}: not an object of a kernel source")
        elif not os.path.exists(name):
            faults.append(f"{name}: missing; build first")
        elif os.path.getmtime(name) < os.path.getmtime(os.path.join(root, source)):
            faults.append(f"{name}: older than {source}; build again")
        else:
            objects[source] = name
    system = "win32" if any(s.startswith(SYSTEMS["win32"] + "/") for s in objects) else "posix"
    for source in kernel_files(root, (".cpp",), system):
        if source not in seen:
            faults.append(f"{source}: no object; build first")
    return objects, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--objects", help="a file naming one object per line")
    args = parser.parse_args()
    faults, include_edges = include_faults(args.root)
    objects, missing = find_objects(args.root, args.objects)
    faults += missing
    call_edges = {}
    if not missing:
        more, call_edges = call_faults(read_symbols(args.nm, objects))
        faults += more
    for fault in faults:
        print(fault)
    if not faults:
        for kind, edges in (("includes", include_edges), ("calls", call_edges)):
            shown = ", ".join(f"{a} -> {' '.join(sorted(b, key=rank))}" for a, b in
                              sorted(edges.items(), key=lambda e: rank(e[0])))
            print(f"{kind}: {shown}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
