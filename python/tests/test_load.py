"""Loading: every kind of source alike, failures as the program reports
them (with the modules' messages, which never reach standard output), and
bad arguments refused clearly."""

import io
import os
import pathlib
import pickle
import subprocess
import sys

import pytest

import tq5
from conftest import CODE, EXAMPLES, run, symbol, words

FORMATS = EXAMPLES / "formats.obj"


@pytest.mark.parametrize("source", [
    str(FORMATS), FORMATS, FORMATS.read_bytes(), bytearray(FORMATS.read_bytes()), memoryview(FORMATS.read_bytes()),
    io.BytesIO(FORMATS.read_bytes()),
], ids=["str", "Path", "bytes", "bytearray", "memoryview", "BytesIO"])
def test_every_source_loads_the_same(source):
    memory = tq5.load(source)
    assert memory == tq5.load(FORMATS)
    assert memory.listing() == FORMATS.with_suffix(".lst").read_text()


def test_a_strided_buffer_loads_its_bytes():
    data = FORMATS.read_bytes()
    doubled = bytes(b for byte in data for b in (byte, 0))
    assert tq5.load(memoryview(doubled)[::2]).listing() == tq5.load(data).listing()


class BytesPath:
    """An os.PathLike whose path is bytes."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def test_file_names_of_any_bytes_load_and_keep_their_bytes(tmp_path):
    """A name that is no UTF-8, as str (surrogateescape), os.PathLike or an
    open file of it: warnings, errors, the sections and a diff's header
    name it with its bytes, as the programs do."""
    name = os.fsencode(tmp_path) + b"/seg\xe9 \xff.obj"
    with open(name, "wb") as file:
        file.write((EXAMPLES / "segments.obj").read_bytes())
    status, out, err = run("tq5_listing", "--sections", name)
    assert status == 0
    with open(name, "rb") as opened:
        for source in (os.fsdecode(name), pathlib.Path(os.fsdecode(name)), BytesPath(name), opened):
            memory = tq5.load(source)
            assert [os.fsencode(f) for f in memory.files] == [name] and os.fsencode(memory.sections[0].file) == name
            assert [f"tq5_listing: {w}\n".encode("utf-8", "surrogateescape") for w in memory.warnings] == \
                err.splitlines(keepends=True)
            assert memory.sections_text(bytes=True) == out
    _, out, _ = run("tq5_diff", "--color=never", name, EXAMPLES / "formats.obj")
    assert tq5.diff(os.fsdecode(name), EXAMPLES / "formats.obj").text(bytes=True) == out
    missing = name + b".missing"
    _, _, err = run("tq5_listing", missing)
    with pytest.raises(tq5.LoadError) as raised:
        tq5.load(os.fsdecode(missing))
    assert os.fsencode(raised.value.file) == missing
    assert err.endswith(f"tq5_listing: {raised.value}\n".encode("utf-8", "surrogateescape"))


ORPHAN = words(CODE, 0x10, [1]) + symbol(0x20, b"NOWHERE")

# Each failure: the files (names of examples, or (name, bytes)), the
# options, and which file fails.
FAILURES = {
    "no such file": (["missing.obj"], [], 0),
    "a directory": ([""], [], 0),
    "a symbol without its word": ([("orphan.obj", ORPHAN)], [], 0),
    "the second file fails, the first loaded": (["formats.obj", "labels.obj"], [], 1),
    "a warning with strict": (["segments.obj"], ["-w", "--strict"], 0),
}


@pytest.mark.parametrize("name", list(FAILURES))
def test_a_failure_is_the_programs(name, tmp_path):
    entries, options, failing = FAILURES[name]
    paths = []
    for entry in entries:
        if isinstance(entry, tuple):
            (tmp_path / entry[0]).write_bytes(entry[1])
            entry = entry[0]
        paths.append(str(tmp_path / entry) if entry in ("", "missing.obj", "orphan.obj") else str(EXAMPLES / entry))
    status, out, err = run("tq5_listing", *options, *paths)
    assert (status, out) == (1, b"")
    with pytest.raises(tq5.LoadError) as raised:
        tq5.load(*paths, strict="--strict" in options)
    error = raised.value
    assert (error.file, error.index) == (paths[failing], failing)
    told = "".join(message + "\n" for message in error.messages) + f"tq5_listing: {error}\n"
    assert told.encode() == err
    assert isinstance(error, tq5.Error)
    copy = pickle.loads(pickle.dumps(error))
    assert (str(copy), copy.file, copy.index, copy.reason, copy.messages) == \
        (str(error), error.file, error.index, error.reason, error.messages)


def test_strict_without_a_warning_loads():
    assert len(tq5.load(FORMATS, strict=True)) == 17


@pytest.mark.parametrize("script, shown", [
    # A failing load: nothing of the modules on standard output, while C code that writes to it
    # still does.
    ("import ctypes, tq5\n"
     "try:\n    tq5.load('/nonexistent.obj')\nexcept tq5.LoadError as e:\n    print(e.messages)\n"
     "ctypes.CDLL(None).printf(b'from C\\n')\n",
     b"('error in open',)\nfrom C\n"),
    # After import, C's `stdout` is the stream it was, buffered as it was (fully, set before): what
    # C writes waits in its buffer, while a write to the descriptor goes out at once.
    ("import ctypes, os\n"
     "libc = ctypes.CDLL(None)\n"
     "stdout = lambda: ctypes.c_void_p.in_dll(libc, 'stdout').value\n"
     "before = stdout()\n"
     "buffer = ctypes.create_string_buffer(4096)\n"
     "libc.setvbuf(ctypes.c_void_p(before), buffer, 0, 4096)\n"  # _IOFBF
     "import tq5\n"
     "libc.printf(b'from C, ')\n"
     "os.write(1, b'same: %d, ' % (stdout() == before))\n"
     "libc.fflush(None)\n",
     b"same: 1, from C, "),
], ids=["module messages stay off it", "import leaves C's stdout as it was"])
def test_standard_output_stays_the_process_own(script, shown):
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, check=True,
                          env=dict(os.environ))
    assert done.stdout == shown
    assert done.stderr == b""


class NotBinary(io.StringIO):
    name = "text.obj"


memory = tq5.load(FORMATS)

BAD_ARGUMENTS = [
    (lambda: tq5.load(), TypeError, "at least one file"),
    (lambda: tq5.load(123), TypeError, "paths, bytes-like objects or binary file objects, not int"),
    (lambda: tq5.load(NotBinary("x")), TypeError, "binary mode"),
    (lambda: tq5.load("a\0b"), ValueError, "zero byte"),
    (lambda: tq5.load(FORMATS, segments=3), ValueError, "power of two from 1 to 65536, not 3"),
    (lambda: tq5.load(FORMATS, segments=131072), ValueError, "power of two"),
    (lambda: tq5.load(FORMATS, segments="4"), TypeError, "segments must be an int"),
    (lambda: tq5.load(FORMATS, segments=True), TypeError, "segments must be an int"),
    (lambda: tq5.load(FORMATS, strict=1), TypeError, "strict must be True or False"),
    (lambda: memory["3000"], TypeError, "an address must be an int, not str"),
    (lambda: memory[True], TypeError, "an address must be an int"),
    (lambda: memory[0x3000:0x3010:2], ValueError, "without a step"),
    (lambda: memory[-1:], ValueError, "start must be from 0x0000 to 0x10000, not -0x0001"),
    (lambda: memory[:"x"], TypeError, "stop must be an int, not str"),
    (lambda: memory.listing(0x3000, 0x3000), ValueError, "stop (0x3000) must be above start (0x3000)"),
    (lambda: memory.listing(stop=0x10001), ValueError, "stop must be from 0x0000 to 0x10000, not 0x10001"),
    (lambda: memory.range(0x10000), ValueError, "start must be from 0x0000 to 0xFFFF, not 0x10000"),
    (lambda: memory.listing(every_instruction=1), TypeError, "every_instruction must be True or False"),
    (lambda: memory.listing(bytes=1), TypeError, "bytes must be True or False"),
    (lambda: memory.to_json(symbols=None), TypeError, "symbols must be True or False"),
    (lambda: memory.sections_text(json="yes"), TypeError, "json must be True or False"),
    (lambda: memory.replace({0x3000: 0x10000}), ValueError, "a word must be from 0x0000 to 0xFFFF, not 0x10000"),
    (lambda: memory.replace({"3000": 1}), TypeError, "an address must be an int, not str"),
    (lambda: memory.replace(labels={0x5000: "NEW"}), KeyError, "0x5000"),
    (lambda: memory.replace(labels={0x3000: 5}), TypeError, "a label must be a str, bytes or None, not int"),
    (lambda: memory.replace(labels={0x3000: "A\0B"}), ValueError, "none of them zero"),
    (lambda: memory.replace(labels={0x3000: b"L" * 65536}), ValueError, "at most 65,535 bytes"),
    (lambda: memory.save(5.0), TypeError, "expected str, bytes or os.PathLike object"),
    (lambda: tq5.Memory(), TypeError, "made by tq5.load()"),
    (lambda: tq5.MemorySlice(), TypeError, "made by slicing a tq5.Memory"),
    (lambda: tq5.disassemble(0x10000), ValueError, "a word must be from 0x0000 to 0xFFFF, not 0x10000"),
    (lambda: tq5.disassemble(1.0), TypeError, "a word must be an int"),
    (lambda: tq5.dump(b"", bytes="yes"), TypeError, "bytes must be True or False"),
    (lambda: tq5.assemble(5), TypeError, "the text must be a bytes-like object, not int"),
    (lambda: tq5.dump("code 3000"), TypeError, "data must be a bytes-like object, not str"),
    (lambda: tq5.Word(1), TypeError, "contents"),
    (lambda: tq5.Word(1, 70000), ValueError, "contents must be from 0x0000 to 0xFFFF, not 0x11170"),
    (lambda: tq5.Word(-1, 0), ValueError, "address must be from 0x0000 to 0xFFFF, not -0x0001"),
    (lambda: tq5.Word(1, 2, b"L"), TypeError, "label must be a str or None"),
]


@pytest.mark.parametrize("call, error, text", BAD_ARGUMENTS, ids=[c[2] for c in BAD_ARGUMENTS])
def test_bad_arguments_are_refused(call, error, text):
    with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
        call()
