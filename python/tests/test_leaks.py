"""Loads and views leave nothing behind: Python's own allocations (traced)
and the process's resident size stay flat over many loads. The million
loads of tools/python_leak_check run the same in CI."""

import tracemalloc

import tq5
from conftest import EXAMPLES


def resident_kb():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def churn(data, count):
    for i in range(count):
        memory = tq5.load(data)
        memory.listing(every_instruction=i % 2 == 0)
        list(memory.values())
        try:
            tq5.load(data, b"\xc3\xb7\x00\x00\x00\x01X")
        except tq5.LoadError:
            pass


def test_no_leak_over_many_loads():
    data = (EXAMPLES / "formats.obj").read_bytes()
    churn(data, 1000)  # what stays once: caches, the allocator's pools
    tracemalloc.start()
    before_traced, before_resident = tracemalloc.get_traced_memory()[0], resident_kb()
    churn(data, 5000)
    grown_traced = tracemalloc.get_traced_memory()[0] - before_traced
    grown_resident = resident_kb() - before_resident
    tracemalloc.stop()
    assert grown_traced < 64 * 1024, grown_traced
    assert grown_resident < 2048, grown_resident
