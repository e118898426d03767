"""A Memory written: to_bytes() loads back to the same memory, each run of
code or data words in one section of its kind, and replace() is the memory
that tq5_objmake makes of the edited dump, the original left as it was."""

import os

import pytest
from hypothesis import given, settings

import tq5
from conftest import CODE, DATA, EXAMPLES, run, words
from test_memory import object_files


def kinds(memory):
    """Each word's kind, by the sections that loaded it, a later over an earlier."""
    kind = {}
    for section in memory.sections:
        if section.kind in ("code", "data"):
            for i in range(section.held):
                kind[(section.address + i) & 0xFFFF] = section.kind
    return {address: kind[address] for address in memory}


def runs(kind):
    """How many runs of consecutive addresses of one kind there are."""
    addresses = sorted(kind)
    return sum(1 for i, a in enumerate(addresses) if i == 0 or a != addresses[i - 1] + 1 or kind[a] != kind[a - 1])


def check_written(memory):
    data = memory.to_bytes()
    again = tq5.load(data)
    assert again == memory and again.to_bytes() == data
    # No warning, but for the file of no words, which holds no section.
    assert [w.text for w in again.warnings] == ([] if memory else ["holds no section"])
    assert kinds(again) == kinds(memory)
    assert sum(1 for s in again.sections if s.kind != "symbol") == runs(kinds(memory))
    assert sum(1 for s in again.sections if s.kind == "symbol") == len(memory.symbols)


@pytest.mark.parametrize("name", sorted(p.name for p in EXAMPLES.glob("*.obj") if p.name != "labels.obj"))
def test_each_example_is_written_as_it_loads(name):
    check_written(tq5.load(EXAMPLES / name))


@settings(max_examples=300, deadline=None)
@given(object_files)
def test_any_memory_is_written_as_it_loads(data):
    try:
        memory = tq5.load(data)
    except tq5.LoadError:
        return
    check_written(memory)


def test_a_run_longer_than_a_section_takes_two():
    memory = tq5.load(words(CODE, 0, list(range(0x8000))) + words(CODE, 0x8000, list(range(0x8000))))
    again = tq5.load(memory.to_bytes())
    assert again == memory and [(s.address, s.count) for s in again.sections] == [(0, 0xFFFF), (0xFFFF, 1)]


def test_a_changed_memory_is_what_objmake_makes_of_the_edited_dump(tmp_path):
    formats = EXAMPLES / "formats.obj"
    original = tq5.load(formats)
    written = original.to_bytes()
    changed = original.replace({0x3004: 0x14A1, 0x4001: 0x0002, 0x5000: 0x1234},
                               labels={0x3004: "LOOP2", 0x300C: None, 0x5000: b"NEW\xff"})
    status, text, err = run("tq5_objmake", "--dump", formats)
    assert status == 0, err
    edits = [(b"  ADD R2 R3 #-16  # 14F0\n", b"  14A1\n"), (b"  FFFF\n", b"  0002\n"),
             (b"symbol 3004 LOOP\n", b"symbol 3004 LOOP2\n"), (b"symbol 300C END\n", b"")]
    for old, new in edits:
        assert text.count(old) == 1, old
        text = text.replace(old, new)
    (tmp_path / "edited.tq5").write_bytes(text + b"code 5000\n  1234\nsymbol 5000 NEW\xff\n")
    status, _, err = run("tq5_objmake", tmp_path / "edited.tq5", tmp_path / "edited.obj")
    assert status == 0, err
    edited = tq5.load(tmp_path / "edited.obj")
    assert changed == edited and kinds(changed) == kinds(edited)
    assert changed.listing(bytes=True) == run("tq5_listing", tmp_path / "edited.obj")[1]
    assert original.to_bytes() == written and original == tq5.load(formats)


def test_save_writes_the_file_at_any_path(tmp_path):
    memory = tq5.load(EXAMPLES / "segments.obj")
    path = os.fsencode(tmp_path) + b"/saved \xe9\xff.obj"
    for target in (path, os.fsdecode(path), tmp_path / "saved.obj"):
        memory.save(target)
        assert tq5.load(target if not isinstance(target, bytes) else os.fsdecode(target)) == memory
    with open(path, "rb") as file:
        assert file.read() == memory.to_bytes()


def test_data_words_stay_data():
    memory = tq5.load(words(DATA, 0x10, [1, 2, 3]) + words(CODE, 0x13, [0x1283]))
    assert kinds(memory.replace({0x11: 7, 0x14: 8})) == {0x10: "data", 0x11: "data", 0x12: "data", 0x13: "code",
                                                          0x14: "code"}
