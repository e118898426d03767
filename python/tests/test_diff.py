"""tq5.diff is tq5_diff: its text and JSON byte for byte, its counts those
of its JSON, and empty exactly when the two memories are equal."""

import json

import pytest
from hypothesis import given, settings, strategies as st

import tq5
from conftest import CODE, EXAMPLES, paths_of, run, shown, symbol, words

from test_memory import object_files

RELABELLED = words(CODE, 0x3000, [0x1283, 0x128B]) + symbol(0x3000, b"\xffSTART\x1b") + symbol(0x3001, b"B")

# Each pair: OLD and NEW, as example names or (name, bytes).
PAIRS = {
    "two examples": ("formats.obj", "segments.obj"),
    "the same file": ("formats.obj", "formats.obj"),
    "a file and its patch": ("library.obj", ("patched.obj", (EXAMPLES / "library.obj").read_bytes()
                                              + words(CODE, 0x0101, [0x5E3F]) + symbol(0x0102, b"NEW"))),
    "labels that differ, hostile": (("old.obj", words(CODE, 0x3000, [0x1283, 0x128B]) + symbol(0x3000, b"START")),
                                    ("new.obj", RELABELLED)),
}

# Each set of options: tq5_diff's, and diff()'s keywords and text()'s.
OPTIONS = [
    ([], {}, {}),
    (["--stat"], {}, {"stat": True}),
    (["-U", "0", "--stat"], {"context": 0}, {"stat": True}),
    (["-U", "1", "--start-address=0100", "--stop-address=3001"], {"context": 1, "start": 0x100, "stop": 0x3001}, {}),
    (["--escape-labels"], {"escape_labels": True}, {}),
    (["--format=json"], {}, None),
    (["--format=json", "--escape-labels", "--start-address=3000"], {"escape_labels": True, "start": 0x3000}, None),
    (["--by-address", "--stat"], {"by_address": True}, {"stat": True}),
    (["--by-address", "--format=json", "-U", "1"], {"by_address": True, "context": 1}, None),
]


@pytest.fixture(params=list(PAIRS), scope="module")
def pair(request, tmp_path_factory):
    return paths_of(PAIRS[request.param], tmp_path_factory.mktemp("pair"))


@pytest.mark.parametrize("options, keywords, text", OPTIONS, ids=[" ".join(o[0]) or "text" for o in OPTIONS])
def test_diff_is_the_programs(pair, options, keywords, text):
    status, out, err = run("tq5_diff", "--color=never", *options, *pair)
    assert status in (0, 1), err
    differences = tq5.diff(*pair, **keywords)
    assert bool(differences) == (status == 1)
    written = differences.to_json() if text is None else differences.text(**text)
    assert shown(written) == out
    status, out, _ = run("tq5_diff", "--format=json", *[o for o in options if o != "--stat"], *pair)
    summary = json.loads(out)["summary"]
    assert (differences.changed, differences.removed, differences.added, differences.relabelled,
            differences.moved) == tuple(summary.get(k, 0) for k in ("changed", "removed", "added", "relabelled", "moved"))


def test_the_changes_are_the_words_that_differ():
    """Address by address, the changes are every address whose words
    differ; aligned, a word put in is one change and those after it moved."""
    old, new = tq5.load(EXAMPLES / "library.obj"), tq5.load(EXAMPLES / "library.obj", EXAMPLES / "labels.obj")
    changes = list(tq5.diff(old, new, by_address=True))
    assert changes == [tq5.Change(a, old.get(a), new.get(a), "changed") for a in old if old[a][:3] != new[a][:3]]
    placed = [(0x3000, 0x1283), (0x3001, 0x128B), (0x3002, 0x1293)]
    before = tq5.load(b"".join(words(CODE, a, [c]) for a, c in placed))
    after = tq5.load(b"".join(words(CODE, a + (a > 0x3000), [c]) for a, c in placed)
                     + words(CODE, 0x3001, [0x5FFF]))
    aligned = tq5.diff(before, after)
    assert [(c.kind, c.address) for c in aligned] == [("added", 0x3001), ("moved", 0x3001), ("moved", 0x3002)]
    assert (aligned.added, aligned.moved) == (1, 2)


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
    assert len(differences) <= differences.changed + differences.removed + differences.added + \
        differences.relabelled + differences.moved
    assert bool(tq5.diff(old, new, by_address=True)) == (not equal)


def test_bad_arguments_to_diff():
    memory = tq5.load(EXAMPLES / "formats.obj")
    for call, error in [(lambda: tq5.diff(memory, 5), TypeError), (lambda: tq5.diff(memory, memory, -1), ValueError),
                        (lambda: tq5.diff(memory, memory, "3"), TypeError),
                        (lambda: tq5.diff(memory, memory, start=5, stop=5), ValueError),
                        (lambda: tq5.diff(memory, memory).text(stat=1), TypeError)]:
        with pytest.raises(error):
            call()
