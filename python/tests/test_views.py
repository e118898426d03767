"""Every view of a loaded memory is the text tq5_listing writes, byte for
byte, and the warnings are its warnings: on the examples and on files made
to be awkward."""

import pytest

import tq5
from conftest import CODE, DATA, EXAMPLES, paths_of, run, shown, symbol, words

HOSTILE = (words(CODE, 0x3000, [0x1283, 0x5FFF, 0x9000, 0x1000, 0x127F])
           + symbol(0x3000, b"\x1b[31mRED") + symbol(0x3001, b"caf\xc3\xa9 \xff\xfe")
           + symbol(0x3002, b"\xe2\x80\xaeevil") + symbol(0x3003, b"a\\b\x7f\t")
           + symbol(0x3004, "\u2066é".encode()))

# Each case: its files, as (name, bytes) or the name of an example.
FILES = {
    "every example alone": ["formats.obj"],
    "two examples into one memory": ["library.obj", "labels.obj"],
    "stray words and a wrapping data section": ["segments.obj"],
    "hostile labels": [("hostile.obj", HOSTILE)],
    "END labels the middle word": [("end.obj", words(CODE, 0x10, [0x1001, 0x1002, 0x1003])
                                    + symbol(0x11, b"END"))],
    "a label of 300 bytes and one with a zero byte": [
        ("long.obj", words(DATA, 0x4000, [1, 2]) + symbol(0x4000, b"L" * 300) + symbol(0x4001, b"AB\0CD"))],
    "malformed: a stray word, a code section cut short": [
        ("cut.obj", b"\x00\x42" + words(CODE, 0xFFFE, [0x1283, 0x128B, 0x5FFF])[:-3])],
    "files that hold no section: empty, a lone byte": [("empty.obj", b""), ("lone.obj", b"\x12"), "formats.obj"],
    "a later file replaces words and keeps labels": [
        "formats.obj", ("patch.obj", words(CODE, 0x3000, [0x5FFF, 0x9999]) + symbol(0x3001, b"NEW"))],
}

# Each view: tq5_listing's options, load()'s keywords, and the call.
VIEWS = [
    ([], {}, lambda m: m.listing()),
    (["--start-address=3001", "--stop-address=3004"], {}, lambda m: m.listing(0x3001, 0x3004)),
    (["--stop-address=10"], {}, lambda m: m.listing(stop=0x10)),
    (["-D"], {}, lambda m: m.listing(every_instruction=True)),
    (["--escape-labels"], {}, lambda m: m.listing(escape_labels=True)),
    (["-D", "--escape-labels", "--start-address=3002"], {},
     lambda m: m.listing(0x3002, every_instruction=True, escape_labels=True)),
    (["--segments", "1"], {"segments": 1}, lambda m: m.listing()),
    (["--segments", "65536", "-D"], {"segments": 65536}, lambda m: m.listing(every_instruction=True)),
    (["-t"], {}, lambda m: m.symbol_table()),
    (["-t", "--escape-labels", "--start-address=3001"], {}, lambda m: m.symbol_table(0x3001, escape_labels=True)),
    (["--format=json"], {}, lambda m: m.to_json()),
    (["--format=json", "-t"], {}, lambda m: m.to_json(symbols=True)),
    (["--format=json", "-D", "--escape-labels", "--stop-address=3003"], {},
     lambda m: m.to_json(stop=0x3003, every_instruction=True, escape_labels=True)),
    (["--sections"], {}, lambda m: m.sections_text()),
    (["--sections", "--escape-labels"], {}, lambda m: m.sections_text(escape_labels=True)),
    (["--sections", "--format=json"], {}, lambda m: m.sections_text(json=True)),
    (["--format=svg"], {}, lambda m: m.to_svg()),
    (["--format=svg", "--start-address=3000", "--stop-address=3010"], {}, lambda m: m.to_svg(0x3000, 0x3010)),
]


@pytest.fixture(params=list(FILES), scope="module")
def files(request, tmp_path_factory):
    return paths_of(FILES[request.param], tmp_path_factory.mktemp("files"))


@pytest.mark.parametrize("options, keywords, view", VIEWS, ids=[" ".join(v[0]) or "listing" for v in VIEWS])
def test_each_view_is_the_programs_text(files, options, keywords, view):
    status, out, err = run("tq5_listing", *options, *files)
    assert status == 0, err
    memory = tq5.load(*files, **keywords)
    assert shown(view(memory)) == out
    assert [f"tq5_listing: {w}\n".encode("utf-8", "surrogateescape") for w in memory.warnings] == \
        err.splitlines(keepends=True)


def test_bytes_and_file_objects_are_files(files):
    """A file given as bytes or as a file object loads as standard input
    redirected from it does, its sections with its size."""
    paths = files
    with open(paths[0], "rb") as file:
        status, out, _ = run("tq5_listing", "--sections", "--format=json", "-", stdin=file)
    assert status == 0
    with open(paths[0], "rb") as file:
        memory = tq5.load(file)
    assert shown(memory.sections_text(json=True)) == out.replace(b'"standard input"', f'"{paths[0]}"'.encode())
    from_bytes = tq5.load(*(open(p, "rb").read() for p in paths))
    assert from_bytes.listing() == tq5.load(*paths).listing()
    assert from_bytes.files == ("<bytes>",) * len(paths)
