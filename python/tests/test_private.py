"""No input to any call of the extension tq5._tq5 crashes the interpreter:
each either gives its result or raises, whatever it is given; and its
memories and comparisons are made by _load and _diff alone (a bare __new__
is refused)."""

import pytest

from hypothesis import given, settings, strategies as st

import tq5
from tq5 import _tq5
from conftest import CODE, EXAMPLES, symbol, words

MEMORY = tq5.load(EXAMPLES / "segments.obj")._core
DIFF = tq5.diff(EXAMPLES / "formats.obj", EXAMPLES / "segments.obj")._core

numbers = st.sampled_from([0, 1, 2, 3, 16, 0xFFFF, 0x10000, 0x10001, 65536, 2**31, 2**32, 2**62, 2**64, -1, -2**63])
# Classes, for the calls that make records of one.
classes = st.sampled_from([tuple, tq5.Change, tq5.Move, int, type("Loose", (tuple,), {})])
scalars = st.one_of(st.none(), st.booleans(), numbers, st.integers(), st.floats(), st.sampled_from(["", "x", "\udcff", "é"]),
                    st.binary(max_size=12), st.sampled_from([MEMORY, DIFF]), classes)
files = st.builds(lambda name, path, data: (name, path, data), st.one_of(st.binary(max_size=4), scalars),
                  st.one_of(st.none(), st.sampled_from([b"", b"/nonexistent", b"a\0b", b"."]), scalars),
                  st.one_of(st.none(), st.binary(max_size=40), st.just(words(CODE, 1, [2]) + symbol(1, b"A")),
                            scalars))
values = st.one_of(scalars, st.lists(st.one_of(files, scalars), max_size=3),
                   st.dictionaries(st.one_of(numbers, scalars), st.one_of(numbers, scalars, st.binary()), max_size=3),
                   st.tuples(scalars, scalars))
CALLS = {
    "_load": _tq5._load, "disassemble": _tq5.disassemble, "_assemble": _tq5._assemble, "_dump": _tq5._dump,
    "_diff": _tq5._diff, "Word": _tq5.Word,
}
CALLS.update({f"_Memory.{name}": getattr(_tq5._Memory, name) for name in dir(_tq5._Memory)
              if not name.startswith("__") or name == "__len__"})
CALLS.update({f"_Diff.{name}": getattr(_tq5._Diff, name) for name in ("text", "json", "map", "changes", "moves")})


@pytest.mark.parametrize("kind", [_tq5._Memory, _tq5._Diff])
def test_only_the_extension_makes_its_memories_and_comparisons(kind):
    for make in (lambda: kind.__new__(kind), kind, lambda: type("Sub", (kind,), {})(), lambda: object.__new__(kind)):
        with pytest.raises(TypeError):
            make()


@settings(max_examples=3000, deadline=None)
@given(st.sampled_from(sorted(CALLS)), st.one_of(st.none(), st.sampled_from([MEMORY, DIFF])),
       st.lists(values, max_size=10))
def test_no_call_crashes(name, own, arguments):
    call = CALLS[name]
    if "." in name and own is not None:
        arguments = [own, *arguments]
    try:
        call(*arguments)
    except Exception:  # refused, as it must be: anything but a crash
        pass
