"""Ctrl-C stops a load that would not end by itself (a device that never
ends, a FIFO that no one writes), in a process of its own: the load raises
KeyboardInterrupt and leaves nothing behind, so the next load works."""

import os
import signal
import subprocess
import sys
import time

import pytest

SCRIPT = """
import sys, tq5
print("loading", flush=True)
try:
    tq5.load(sys.argv[1])
except KeyboardInterrupt:
    print(len(tq5.load(sys.argv[2])), flush=True)
"""


@pytest.mark.parametrize("kind", ["a device", "a FIFO without a writer"])
def test_ctrl_c_stops_a_load(kind, tmp_path):
    path = "/dev/zero"
    if kind != "a device":
        path = str(tmp_path / "fifo.obj")
        os.mkfifo(path)
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "formats.obj")
    child = subprocess.Popen([sys.executable, "-c", SCRIPT, path, example], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=dict(os.environ))
    assert child.stdout.readline() == "loading\n"
    time.sleep(0.3)
    child.send_signal(signal.SIGINT)
    try:
        out, err = child.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        raise AssertionError(f"Ctrl-C did not stop the load of {kind}") from None
    assert (child.returncode, out, err) == (0, "17\n", "")
