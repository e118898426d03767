#!/usr/bin/env python3
"""How tq5.diff() scales with threads (a benchmark, not a test: it checks
nothing): batches of pairs whose words moved, compared as a grading script
compares them (the Diff made, its len() and its differences listed), in one
thread and in 8, the best wall time of several runs of each. The machine's
load average is said before and after, since other work shares it.

Each batch is 8 pairs of one shape and size, each NEW made from its OLD of
random words (of the benchmark image's kinds): one word inserted in the
first eighth, so that most words after it moved (the last word falling out
at 65,536); 8 words inserted spread along it, 8 runs of moves; and a block
of a sixteenth moved ahead, which the alignment tells as the block deleted
and inserted, the words between moved: as many differences as twice the
block's words, each a Change made holding the interpreter's lock. Each at
4,096, 16,384 and 65,536 words; then the grading example (reference.obj
and student3.obj, 7 words) alone, where the call itself is all the work.

usage: python3 diff_threads.py [BUILD]   (BUILD holds python/tq5, built for
       this Python; default build)
"""

import os
import random
import struct
import sys
import time
from concurrent.futures import ThreadPoolExecutor

THREADS = (1, 8)
RUNS = 5
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def object_file(words, start=0):
    """Code sections of up to 4,096 of the words from start."""
    out = []
    for first in range(0, len(words), 4096):
        part = words[first:first + 4096]
        out.append(struct.pack(f">3H{len(part)}H", 0xCADE, start + first, len(part), *part))
    return b"".join(out)


def shapes(rng, size):
    """(name, OLD's words, NEW's) of each shape of that size."""
    old = [(0x1000 if rng.random() < 0.5 else 0x5000) | rng.randrange(0x1000) for _ in range(size)]
    at = rng.randrange(size // 8)
    yield "one word inserted", old, (old[:at] + [0x0000] + old[at:])[:65536]
    spread = list(old)
    for k in range(8, 0, -1):
        spread.insert(k * size // 9, 0xF025)
    yield "8 words inserted", old, spread[:65536]
    block, to = size // 16, size // 2
    yield "a block moved", old, old[:at] + old[at + block:to] + old[at:at + block] + old[to:]


def seconds(pool, pairs, repeat, work):
    started = time.perf_counter()
    list(pool.map(work, pairs * repeat))
    return time.perf_counter() - started


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    sys.path.insert(0, os.path.join(os.path.abspath(build), "python"))
    import tq5  # pylint: disable=import-outside-toplevel

    def work(pair):
        differences = tq5.diff(*pair)
        return len(differences) == len(list(differences))

    rng = random.Random(5)
    batches = []
    for size in (4096, 16384, 65536):
        made = [list(shapes(rng, size)) for _ in range(8)]
        for k, (shape, _, _) in enumerate(made[0]):
            pairs = [(tq5.load(object_file(pair[k][1])), tq5.load(object_file(pair[k][2]))) for pair in made]
            batches.append((f"{shape}, {size:,} words", pairs, max(1, 2 ** 19 // size)))
    grading = (tq5.load(os.path.join(EXAMPLES, "grading", "reference.obj")),
               tq5.load(os.path.join(EXAMPLES, "grading", "student3.obj")))
    batches.append(("the grading example (7 words)", [grading] * 8, 200))
    print(f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.2f} before")
    for name, pairs, repeat in batches:
        best = {}
        for threads in THREADS:
            with ThreadPoolExecutor(threads) as pool:
                seconds(pool, pairs, 1, work)
                best[threads] = min(seconds(pool, pairs, repeat, work) for _ in range(RUNS))
        count = len(pairs) * repeat
        one, many = best[THREADS[0]], best[THREADS[-1]]
        differences = sum(len(tq5.diff(*pair)) for pair in pairs) / len(pairs)
        print(f"{name} ({differences:,.0f} differences): {count:,} comparisons, 1 thread {one * 1e3:.1f} ms "
              f"({one / count * 1e6:.1f} us each), 8 threads {many * 1e3:.1f} ms: {one / many:.2f} times faster")
    print(f"load average {os.getloadavg()[0]:.2f} after")


if __name__ == "__main__":
    main()
