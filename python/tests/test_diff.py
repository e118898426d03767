"""tq5.diff is tq5_diff: its text and JSON byte for byte, its differences,
moves, counts, similarity and warnings those of its JSON, under each of its
options, and empty exactly when nothing compared differs."""

import json

import pytest
from hypothesis import given, settings, strategies as st

import tq5
from conftest import CODE, DATA, EXAMPLES, paths_of, run, shown, symbol, words

from test_memory import object_files

RELABELLED = words(CODE, 0x3000, [0x1283, 0x128B]) + symbol(0x3000, b"\xffSTART\x1b") + symbol(0x3001, b"B")
# A table that moved from a data section into the code, renamed.
CODE_AND_DATA = (("old.obj", words(CODE, 0x3000, [0x1283, 0x128B]) + words(DATA, 0x4000, [0x0040, 0xFFFF, 7])
                  + symbol(0x4000, b"TABLE")),
                 ("new.obj", words(CODE, 0x3000, [0x1283, 0x128B, 0x0040]) + words(DATA, 0x4001, [0xFFFF, 8])
                  + symbol(0x3002, b"TABLE2")))

# Each pair: OLD and NEW, as example names or (name, bytes).
PAIRS = {
    "two examples": ("formats.obj", "segments.obj"),
    "the same file": ("formats.obj", "formats.obj"),
    "a word inserted, the rest moved": ("grading/reference.obj", "grading/student3.obj"),
    "a file and its patch": ("library.obj", ("patched.obj", (EXAMPLES / "library.obj").read_bytes()
                                              + words(CODE, 0x0101, [0x5E3F]) + symbol(0x0102, b"NEW"))),
    "labels that differ, hostile": (("old.obj", words(CODE, 0x3000, [0x1283, 0x128B]) + symbol(0x3000, b"START")),
                                    ("new.obj", RELABELLED)),
    "code and data": CODE_AND_DATA,
    "files that warn, one holds no section": (("empty.obj", b""), ("cut.obj", words(CODE, 0x3000, [1, 2])[:-1])),
}

# Each set of options: tq5_diff's, and diff()'s keywords and the Diff's call
# that writes what the program does.
TEXT, STAT = (lambda d: d.text()), (lambda d: d.text(stat=True))
JSON, SVG = (lambda d: d.to_json()), (lambda d: d.to_svg())
OPTIONS = [
    ([], {}, TEXT),
    (["--stat"], {}, STAT),
    (["-U", "0", "--stat"], {"context": 0}, STAT),
    (["-U", "1", "--start-address=0100", "--stop-address=3001"], {"context": 1, "start": 0x100, "stop": 0x3001}, TEXT),
    (["--escape-labels"], {"escape_labels": True}, TEXT),
    (["--format=json"], {}, JSON),
    (["--format=json", "--escape-labels", "--start-address=3000"], {"escape_labels": True, "start": 0x3000}, JSON),
    (["--by-address", "--stat"], {"by_address": True}, STAT),
    (["--by-address", "--format=json", "-U", "1"], {"by_address": True, "context": 1}, JSON),
    (["--ignore-labels", "--stat"], {"ignore_labels": True}, STAT),
    (["--only=code", "--stat"], {"only": "code"}, STAT),
    (["--only=data", "--format=json"], {"only": "data"}, JSON),
    (["--only=code", "--ignore-labels", "--by-address", "--stat"],
     {"only": "code", "ignore_labels": True, "by_address": True}, STAT),
    (["--format=svg"], {}, SVG),
    (["--format=svg", "--start-address=3000", "--stop-address=3010"], {"start": 0x3000, "stop": 0x3010}, SVG),
    (["--format=svg", "--only=code", "--by-address"], {"only": "code", "by_address": True}, SVG),
]


def side_of(word):
    """A Word as the program's JSON gives a side of a difference, its label
    as bytes: (address, contents, label bytes). (The JSON's assembly is
    every such word's, as -D gives it.)"""
    return None if word is None else (word.address, word.contents, word.label_bytes)


def json_side(side, address):
    """A side of one of the JSON's differences, as side_of gives a Word."""
    if side is None:
        return None
    label = side["label"]
    label = bytes.fromhex(side["label_bytes"]) if "label_bytes" in side else label and label.encode()
    return side.get("address", address), side["contents"], label


def assert_is_the_json(differences, document):
    """The differences, moves, counts, similarity and warnings of a Diff
    are those of the program's JSON document of the same comparison."""
    expected = [("changed" if d.get("change", "changed") == "changed" and d["old"] and d["new"]
                 else "removed" if d["new"] is None else "added",
                 json_side(d["old"], d.get("address")), json_side(d["new"], d.get("address")))
                for d in document["differences"]]
    kinds = {"relabelled": "changed"}
    assert [(kinds.get(c.kind, c.kind), side_of(c.old), side_of(c.new)) for c in differences] == expected
    assert len(differences) == len(expected) and list(differences) == list(differences.changes)
    for change in differences:
        assert change.address == (change.old or change.new).address
        contents_same = change.old is not None and change.new is not None and change.old[1] == change.new[1]
        assert (change.kind == "relabelled") == contents_same
    assert [m._asdict() for m in differences.moves] == document.get("moves", [])
    summary = document["summary"]
    assert differences.summary == tuple(summary.get(k, 0) for k in tq5.Summary._fields)
    assert (differences.changed, differences.moved) == (summary["changed"], summary.get("moved", 0))
    assert differences.similarity == document["similarity"]
    assert [w._asdict() for w in differences.warnings] == document["warnings"]


@pytest.fixture(params=list(PAIRS), scope="module")
def pair(request, tmp_path_factory):
    return paths_of(PAIRS[request.param], tmp_path_factory.mktemp("pair"))


@pytest.mark.parametrize("options, keywords, write", OPTIONS, ids=[" ".join(o[0]) or "text" for o in OPTIONS])
def test_diff_is_the_programs(pair, options, keywords, write):
    status, out, err = run("tq5_diff", "--color=never", *options, *pair)
    assert status in (0, 1), err
    differences = tq5.diff(*pair, **keywords)
    assert bool(differences) == (status == 1)
    assert shown(write(differences)) == out
    plain = [o for o in options if o not in ("--stat", "--escape-labels") and not o.startswith("--format")]
    status, out, _ = run("tq5_diff", "--format=json", *plain, *pair)
    assert_is_the_json(differences, json.loads(out))


def test_the_changes_are_the_words_that_differ():
    """Address by address, the changes are every address whose words
    differ; aligned, a word put in is one change and those after it a run
    of moves, no change."""
    old, new = tq5.load(EXAMPLES / "library.obj"), tq5.load(EXAMPLES / "library.obj", EXAMPLES / "labels.obj")
    changes = list(tq5.diff(old, new, by_address=True))
    assert changes == [tq5.Change(a, old.get(a), new.get(a), "relabelled" if old[a][1] == new[a][1] else "changed")
                       for a in old if old[a][:3] != new[a][:3]]
    placed = [(0x3000, 0x1283), (0x3001, 0x128B), (0x3002, 0x1293)]
    before = tq5.load(b"".join(words(CODE, a, [c]) for a, c in placed))
    after = tq5.load(b"".join(words(CODE, a + (a > 0x3000), [c]) for a, c in placed)
                     + words(CODE, 0x3001, [0x5FFF]))
    aligned = tq5.diff(before, after)
    assert [(c.kind, c.address) for c in aligned] == [("added", 0x3001)] and len(aligned) == 1
    assert aligned.moves == (tq5.Move(0x3001, 0x3002, 2, 1),) and aligned.summary == (0, 0, 1, 0, 2)
    assert aligned.similarity == 75
    assert repr(aligned.moves[0]) == "Move(old=0x3001, new=0x3002, count=2, by=+1)"
    assert repr(aligned.changes[0]) == ("Change(address=0x3001, old=None, new=Word(address=0x3001, contents=0x5FFF, "
                                        "label=None, assembly='AND R7 R7 #-1'), kind='added')")
    assert repr(aligned.summary) == "Summary(changed=0, removed=0, added=1, relabelled=0, moved=2)"


def test_the_files_diff_loads_keep_their_warnings(write):
    """The warnings of a file that tq5.diff loads are the Diff's, OLD's
    first, as a warning's text the program's."""
    cut, empty = write("cut.obj", words(CODE, 0x3000, [1, 2])[:-1]), write("empty.obj", b"")
    differences = tq5.diff(cut, empty)
    assert [str(w) for w in differences.warnings] == [
        f"{cut}: warning: byte 0x0000: code section at 3000 declares 2 words, the file holds 1; 1 loaded",
        f"{empty}: warning: holds no section"]
    assert repr(differences.warnings[1]) == f"LoadWarning(file={str(empty)!r}, offset=None, text='holds no section')"
    with pytest.raises(tq5.LoadError, match="malformed object file"):
        tq5.load(empty, strict=True)


# Random memories of a few values, in code and data sections and labelled
# alike, so that aligning them pairs, changes and moves words.
@st.composite
def alike_files(draw):
    pieces = draw(st.lists(st.tuples(st.sampled_from([CODE, DATA]), st.sampled_from([0x3000, 0x3003, 0x3010]),
                                     st.lists(st.sampled_from([0x1283, 0x128B, 0x5FFF, 0x0000]), max_size=24)),
                           max_size=3))
    filled = sorted({address + k for _, address, values in pieces for k in range(len(values))})
    named = draw(st.lists(st.tuples(st.sampled_from(filled), st.sampled_from([b"A", b"B", b"\xff"])),
                          max_size=6)) if filled else []
    return b"".join(words(*piece) for piece in pieces) + b"".join(symbol(*label) for label in named)


keywords = st.fixed_dictionaries({"by_address": st.booleans(), "ignore_labels": st.booleans(),
                                  "only": st.sampled_from([None, "code", "data"])})


@settings(max_examples=150, deadline=None)
@given(alike_files(), alike_files(), keywords)
def test_random_pairs_are_the_programs(tmp_path_factory, a, b, options):
    folder = tmp_path_factory.mktemp("random")
    paths = [folder / "a.obj", folder / "b.obj"]
    paths[0].write_bytes(a)
    paths[1].write_bytes(b)
    status, out, _ = run("tq5_diff", "--format=json", *paths, *(["--by-address"] if options["by_address"] else []),
                         *(["--ignore-labels"] if options["ignore_labels"] else []),
                         *([f"--only={options['only']}"] if options["only"] else []))
    if status == 2:
        with pytest.raises(tq5.LoadError):
            tq5.diff(*paths, **options)
        return
    differences = tq5.diff(*paths, **options)
    assert shown(differences.to_json()) == out and bool(differences) == (status == 1)
    assert_is_the_json(differences, json.loads(out))


@settings(max_examples=300, deadline=None)
@given(object_files, object_files, st.sampled_from([1, 4096, 65536]), st.sampled_from([16, 4096]))
def test_a_diff_is_empty_exactly_when_the_memories_are_equal(a, b, old_segments, new_segments):
    try:
        old, new = tq5.load(a, segments=old_segments), tq5.load(b, segments=new_segments)
    except tq5.LoadError:
        return
    assert not tq5.diff(old, old) and tq5.diff(old, old).text() == ""
    differences = tq5.diff(old, new)
    equal = [w[:3] for w in old.values()] == [w[:3] for w in new.values()]
    assert (not differences) == equal == (differences.text() == "")
    assert bool(tq5.diff(old, new, by_address=True)) == (not equal)
    assert not tq5.diff(old, new, ignore_labels=True) == ([w[:2] for w in old.values()] == [w[:2] for w in new.values()])


def test_bad_arguments_to_diff():
    memory = tq5.load(EXAMPLES / "formats.obj")
    for call, error in [(lambda: tq5.diff(memory, 5), TypeError), (lambda: tq5.diff(memory, memory, -1), ValueError),
                        (lambda: tq5.diff(memory, memory, "3"), TypeError),
                        (lambda: tq5.diff(memory, memory, start=5, stop=5), ValueError),
                        (lambda: tq5.diff(memory, memory).text(stat=1), TypeError),
                        (lambda: tq5.diff(memory, memory, ignore_labels=1), TypeError),
                        (lambda: tq5.diff(memory, memory, only="words"), ValueError),
                        (lambda: tq5.diff(memory, memory, only=1), TypeError),
                        (lambda: memory.to_svg(0x3000, 0x3000), ValueError),
                        (lambda: memory.to_svg(bytes=1), TypeError),
                        (lambda: tq5.diff(memory, memory).to_svg(bytes="yes"), TypeError)]:
        with pytest.raises(error):
            call()
