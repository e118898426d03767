#!/usr/bin/env python3
"""A million loads leave nothing behind: loads of every kind of source, good
and failing, with their views. The process's resident size is watched over
the 900,000 after the first tenth (which warms the caches and pools), and
Python's allocations are traced over the last tenth (tracemalloc slows
every allocation fivefold). Fails (status 1) when either grows past its
bound.

usage: python3 leak_check.py [LOADS]   (default 1000000; tq5 importable)
"""

import io
import os
import sys
import tracemalloc

import tq5

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "formats.obj")
GRADING = [os.path.join(os.path.dirname(EXAMPLE), "grading", name) for name in ("reference.obj", "student3.obj")]
TRACED_BOUND = 256 * 1024  # bytes of Python objects
RESIDENT_BOUND = 4096      # KB of the whole process


def resident_kb():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def one_load(i, data):
    kind = i % 4
    if kind == 0:
        memory = tq5.load(data, segments=16)
    elif kind == 1:
        memory = tq5.load(EXAMPLE, segments=16)
    elif kind == 2:
        memory = tq5.load(io.BytesIO(data), data, segments=16)
    else:
        try:
            tq5.load(data, "/nonexistent/tq5.obj", segments=16)
        except tq5.LoadError:
            return
        raise AssertionError("a missing file loaded")
    if i % 1000 == 1:
        memory = tq5.load(data)  # the default segments, and every view
        memory.listing(every_instruction=True, escape_labels=True)
        memory.to_json()
        memory.sections_text(json=True)
        tq5.diff(memory, tq5.load(data, segments=16)).text(stat=True)
        graded = tq5.diff(GRADING[0], GRADING[1], ignore_labels=i % 2000 == 1, only="code" if i % 3000 == 1 else None)
        assert len(list(graded)) == len(graded) and graded.moves and graded.warnings == ()
        assert graded.to_svg() and memory.to_svg(0x3000, 0x3100)
        tq5.diff(b"", data).to_json()
        tq5.assemble(tq5.dump(data))
    for word in memory.values():
        pass


def main():
    loads = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    with open(EXAMPLE, "rb") as file:
        data = file.read()
    tenth = loads // 10
    for i in range(tenth):
        one_load(i, data)
    resident = resident_kb()
    for i in range(tenth, loads - tenth):
        one_load(i, data)
    grown_resident = resident_kb() - resident
    tracemalloc.start()
    traced = tracemalloc.get_traced_memory()[0]
    for i in range(loads - tenth, loads):
        one_load(i, data)
    grown_traced = tracemalloc.get_traced_memory()[0] - traced
    tracemalloc.stop()
    print(f"leak_check: {loads} loads; the resident size grew by {grown_resident} KB over "
          f"{loads - 2 * tenth} of them, Python's traced memory by {grown_traced} bytes over {tenth}")
    return 0 if grown_traced < TRACED_BOUND and grown_resident < RESIDENT_BOUND else 1


if __name__ == "__main__":
    sys.exit(main())
