"""The extension's allocator is its own: mimalloc, opened on its own, lends
no symbol to anything in the process, so that the interpreter and the C++
library keep theirs (linked to the extension, its operator new and delete
would come before the C++ library's own)."""

import os
import subprocess
import sys

from conftest import EXAMPLES


def test_no_symbol_binds_to_mimalloc():
    script = "import sys, tq5; tq5.load(sys.argv[1]).listing(); tq5.diff(sys.argv[1], sys.argv[1]).text()"
    done = subprocess.run([sys.executable, "-c", script, str(EXAMPLES / "formats.obj")], capture_output=True,
                          text=True, check=True, env=dict(os.environ, LD_DEBUG="bindings"))
    bindings = [line for line in done.stderr.splitlines() if "binding file" in line]
    assert any("_tq5" in line for line in bindings)
    assert [line for line in bindings if " to " in line and "mimalloc" in line.split(" to ")[1]
            and "mimalloc" not in line.split(" to ")[0]] == []
