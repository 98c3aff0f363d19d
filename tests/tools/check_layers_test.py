#!/usr/bin/env python3
"""The layer check finds upward includes and calls, wrong hooks, and objects
that are missing or older than their sources, on small planted trees."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import check_layers as cl  # noqa: E402


def hooked():
    """Symbols in which every hook is defined below and installed above."""
    symbols = {}
    for n, (hook, lower, installer) in enumerate(cl.HOOKS):
        symbols[f"{lower}/hook{n}.cpp"] = ({hook}, set())
        symbols[f"{installer}/install{n}.cpp"] = (set(), {hook})
    return symbols


def write(root, path, text=""):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)
    return full


class Calls(unittest.TestCase):
    # (case, {source: (defined, undefined)}, the fault expected or None)
    CASES = [
        ("downwards", {"errors/raise.cpp": (set(), {"vx_start"}),
                       "core/kernel.cpp": ({"vx_start"}, set())}, None),
        ("upwards", {"config/files.cpp": (set(), {"VXLogPrint"}),
                     "report/log.cpp": ({"VXLogPrint"}, set())},
         "config/files.cpp refers to VXLogPrint of report/log.cpp"),
        ("data upwards", {"platform/posix/entry.cpp": (set(), {"vx_attached"}),
                          "core/kernel.cpp": ({"vx_attached"}, set())},
         "platform/posix/entry.cpp refers to vx_attached"),
        ("into a subfolder that stands apart",
         {"memory/alloc.cpp": (set(), {"VXMemConfigure"}),
          "memory/setup/configure.cpp": ({"VXMemConfigure"}, set())},
         "memory/alloc.cpp refers to VXMemConfigure"),
        ("between peers of one part", {"config/a.cpp": (set(), {"f"}),
                                       "config/ini/b.cpp": ({"f"}, set())}, None),
        ("an inline copy in several objects", {"core/lock.cpp": (set(), {"inl"}),
                                               "time/clock.cpp": ({"inl"}, set()),
                                               "report/log.cpp": ({"inl"}, set())}, None),
    ]

    def test_edges(self):
        for case, planted, expected in self.CASES:
            with self.subTest(case):
                faults, _ = cl.call_faults({**hooked(), **planted})
                if expected is None:
                    self.assertEqual([], faults)
                else:
                    self.assertEqual(1, len(faults), faults)
                    self.assertIn(expected, faults[0])

    def test_hooks(self):
        hook, lower, installer = cl.HOOKS[0]
        mangled = f"_Z{len(hook)}{hook}PFivE"
        # (case, change to the hooked symbols, the fault expected or None)
        cases = [
            ("mangled", {f"{lower}/hook0.cpp": ({mangled}, set()),
                         f"{installer}/install0.cpp": (set(), {mangled})}, None),
            ("not installed", {f"{installer}/install0.cpp": (set(), set())},
             f"hook {hook}: {installer}/ does not install it"),
            ("defined elsewhere", {f"{lower}/hook0.cpp": (set(), set()),
                                   "lifecycle/own.cpp": ({hook}, set())},
             f"hook {hook}: not defined once in {lower}/"),
            ("gone", {f"{lower}/hook0.cpp": (set(), set())},
             f"hook {hook}: not defined once in {lower}/"),
        ]
        for case, change, expected in cases:
            with self.subTest(case):
                faults, _ = cl.call_faults({**hooked(), **change})
                self.assertEqual([] if expected is None else [expected], faults)


class Includes(unittest.TestCase):
    # (case, {path: text}, the fault expected or None)
    CASES = [
        ("downwards", {"report/log.cpp": '#include "errors/errors.h"\n#include "vxrt.h"\n'},
         None),
        ("upwards", {"errors/raise.cpp": '#include "report/log.h"\n'},
         "errors/raise.cpp includes report/log.h: errors/ lies below report/"),
        ("the leaf header from the bottom", {"platform/fs.h": '#include "core/text.h"\n'}, None),
        ("the leaf header including", {"core/text.h": '#include "core/lock.h"\n'},
         "core/text.h includes core/lock.h"),
    ]

    def test_includes(self):
        for case, files, expected in self.CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                write(root, "core/text.h")
                for path, text in files.items():
                    write(root, path, text)
                faults, _ = cl.include_faults(root)
                if expected is None:
                    self.assertEqual([], faults)
                else:
                    self.assertEqual(1, len(faults), faults)
                    self.assertIn(expected, faults[0])


class Objects(unittest.TestCase):
    SOURCES = {
        "core/kernel.cpp": "int vx_core_value(void) { return 1; }\n",
        "platform/posix/entry.cpp":
            "int vx_core_value(void);\nint plat_read(void) { return vx_core_value(); }\n",
        "platform/win32/entry.cpp": "#error not built on Linux\n",
    }

    def build(self, root):
        """Compiles the sources as the build lays out its objects; the listing."""
        objects = []
        for source, text in self.SOURCES.items():
            if source.startswith("platform/win32/"):
                continue
            write(root, source, text)
            obj = os.path.join(root, "build", cl.OBJECT_DIR, source + ".o")
            os.makedirs(os.path.dirname(obj), exist_ok=True)
            subprocess.run(["c++", "-c", os.path.join(root, source), "-o", obj], check=True)
            objects.append(obj)
        write(root, "platform/win32/entry.cpp", self.SOURCES["platform/win32/entry.cpp"])
        return write(root, "build/objects.txt", "\n".join(objects) + "\n"), objects

    def test_a_real_upward_call_is_read_with_nm(self):
        with tempfile.TemporaryDirectory() as root:
            listing, _ = self.build(root)
            objects, faults = cl.find_objects(root, listing)
            self.assertEqual([], faults)
            self.assertEqual(["core/kernel.cpp", "platform/posix/entry.cpp"], sorted(objects))
            saved, cl.HOOKS = cl.HOOKS, []
            try:
                faults, _ = cl.call_faults(cl.read_symbols("nm", objects))
            finally:
                cl.HOOKS = saved
            self.assertEqual(1, len(faults), faults)
            self.assertIn("platform/posix/entry.cpp refers to _Z13vx_core_valuev of "
                          "core/kernel.cpp", faults[0])

    def test_objects_that_are_missing_or_stale(self):
        # (case, what is done to the built tree, the fault expected)
        cases = [
            ("an object removed", lambda root, objs: os.remove(objs[0]),
             "kernel.cpp.o: missing; build first"),
            ("an object older than its source",
             lambda root, objs: os.utime(objs[0], (0, 0)), "older than core/kernel.cpp"),
            ("a source without an object",
             lambda root, objs: write(root, "time/clock.cpp"), "time/clock.cpp: no object"),
        ]
        for case, change, expected in cases:
            with self.subTest(case), tempfile.TemporaryDirectory() as root:
                listing, objs = self.build(root)
                change(root, objs)
                _, faults = cl.find_objects(root, listing)
                self.assertTrue(any(expected in f for f in faults), faults)


if __name__ == "__main__":
    unittest.main()
