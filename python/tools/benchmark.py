#!/usr/bin/env python3
"""The package's figures (a benchmark, not a test: it checks nothing).

1. Instructions (callgrind) of tq5.load() of the 64K-word image plus
   memory.listing(), beyond those of importing tq5, with the package of the
   first BUILD, against the native tq5_listing of each BUILD listing the
   same image (each with mimalloc or the C library's malloc, as it was
   configured: the package allocates as its build's programs do).
2. Iterating all 65,536 words of the image (memory.values()), in ms (the
   best of many runs), against a plain Python loop over a list of 65,536
   tuples: the bare loop, the loop reading each word's contents, and the
   loop unpacking each.

usage: python3 benchmark.py BUILD...   (each BUILD holds tq5_listing; the
       first also python/tq5, built for this Python, and tools/tq5_image)
"""

import os
import re
import subprocess
import sys
import tempfile
import timeit

LOOPS = {
    "bare": "for w in words: pass",
    "reading contents": "for w in words: w.contents",
    "unpacking": "for a, c, l, s in words: pass",
}
TUPLE_LOOPS = {
    "bare": "for w in words: pass",
    "reading contents": "for w in words: w[1]",
    "unpacking": "for a, c, l, s in words: pass",
}


def instructions(command, env=None):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *command],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, text=True, env=env)
    return int(re.search(r"Collected : (\d+)", done.stderr).group(1))


def best_ms(statement, words, runs=50):
    loop = f"def loop(words):\n    {statement}"
    space = {}
    exec(loop, space)  # a function's locals, as a script's loop has them
    return min(timeit.repeat(lambda: space["loop"](words), number=1, repeat=runs)) * 1e3


def main():
    builds = sys.argv[1:] or ["build"]
    package = os.path.join(os.path.abspath(builds[0]), "python")
    sys.path.insert(0, package)
    import tq5  # pylint: disable=import-outside-toplevel
    env = dict(os.environ, PYTHONPATH=package)
    with tempfile.TemporaryDirectory() as scratch:
        image = os.path.join(scratch, "image.obj")
        subprocess.run([os.path.join(builds[0], "tools", "tq5_image"), "65536", image], check=True)
        python = [sys.executable, "-c"]
        imported = instructions(python + ["import tq5"], env)
        listed = instructions(python + ["import sys, tq5; tq5.load(sys.argv[1]).listing()", image], env)
        used = listed - imported
        print(f"tq5.load() + listing() of the 64K-word image ({builds[0]}): {used:,} instructions "
              f"(beyond the {imported:,} of importing tq5)")
        for build in builds:
            native = instructions([os.path.join(build, "tq5_listing"), image])
            print(f"  {build}/tq5_listing: {native:,} instructions; the package takes {used / native:.2f} times")
        memory = tq5.load(image)
        words = memory.values()
        tuples = [tuple(word) for word in words]
        print("iterating the 65,536 words (best of 50 runs):")
        for name, statement in LOOPS.items():
            words_ms = best_ms(statement, words)
            tuples_ms = best_ms(TUPLE_LOOPS[name], tuples)
            print(f"  {name}: {words_ms:.2f} ms, a list of tuples {tuples_ms:.2f} ms: "
                  f"{words_ms / tuples_ms:.2f} times")


if __name__ == "__main__":
    main()
