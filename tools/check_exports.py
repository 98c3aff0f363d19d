#!/usr/bin/env python3
"""Checks the names a built kernel library exports.

Usage: check_exports.py LIBRARY OBJDUMP HEADER MAP

The library (ELF shared object or Windows DLL) must export exactly the names
that the public header declares with VXAPI and that the export map's global
patterns take in, nothing more and nothing less.  A DLL must also import from
the system's own DLLs only.  Exits 1 with what differs.
"""
import fnmatch
import re
import subprocess
import sys

DECLARED = re.compile(r"^VXAPI\b[^;]*?\b(VX\w+)\s*[\(\[;]", re.M)
# What a DLL linked -static may import: Windows itself and its C runtime.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ntdll.dll"}


def map_patterns(path):
    text = open(path).read()
    section = re.search(r"global:(.*?)(local:|\})", text, re.S).group(1)
    return [p.strip() for p in section.split(";") if p.strip()]


def declared(header, patterns):
    names = set(DECLARED.findall(open(header, encoding="latin-1").read()))
    return {n for n in names if any(fnmatch.fnmatchcase(n, p) for p in patterns)}


def dll_tables(objdump, library):
    out = subprocess.run([objdump, "-p", library], capture_output=True, text=True, check=True).stdout
    exports, imports, in_names = set(), set(), False
    for line in out.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
            continue
        if in_names:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if m:
                exports.add(m.group(1))
                continue
            in_names = False
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            imports.add(m.group(1))
    return exports, imports


def elf_exports(objdump, library):
    out = subprocess.run([objdump, "-T", library], capture_output=True, text=True, check=True).stdout
    # Defined dynamic symbols: "ADDRESS FLAGS SECTION SIZE VERSION NAME".
    return {line.split()[-1] for line in out.splitlines()
            if re.match(r"^[0-9a-f]{8,}\s", line) and "*UND*" not in line and "*ABS*" not in line}


def main():
    library, objdump, header, map_file = sys.argv[1:5]
    want = declared(header, map_patterns(map_file))
    faults = []
    if library.lower().endswith(".dll"):
        have, imports = dll_tables(objdump, library)
        faults += [f"imports {d}, not a system DLL" for d in sorted(imports) if d.lower() not in SYSTEM_DLLS]
    else:
        have = elf_exports(objdump, library)
    faults += [f"missing export {n}" for n in sorted(want - have)]
    faults += [f"unexpected export {n}" for n in sorted(have - want)]
    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(have)} exports, as the header declares")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
