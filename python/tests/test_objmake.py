"""assemble() and dump() are tq5_objmake's two ways, byte for byte, and dump
rebuilds any bytes."""

import pytest
from hypothesis import given, settings, strategies as st

import tq5
from conftest import CODE, EXAMPLES, run, shown, symbol, words

OBJECTS = {
    "formats": (EXAMPLES / "formats.obj").read_bytes(),
    "segments": (EXAMPLES / "segments.obj").read_bytes(),
    "empty": b"",
    "one byte": b"\xca",
    "a name no text holds": words(CODE, 1, [2]) + symbol(1, b"\xff\n# \x00x"),
    "a section cut short": words(CODE, 0xFFFF, [1, 2, 3])[:-1],
}


@pytest.mark.parametrize("name", list(OBJECTS))
def test_dump_is_the_programs(name, tmp_path):
    path = tmp_path / "object.obj"
    path.write_bytes(OBJECTS[name])
    status, out, err = run("tq5_objmake", "--dump", path)
    assert status == 0, err
    assert shown(tq5.dump(OBJECTS[name])) == out
    assert tq5.assemble(out) == tq5.assemble(tq5.dump(OBJECTS[name])) == OBJECTS[name]


TEXTS = {
    "an example": (EXAMPLES / "formats.tq5").read_bytes(),
    "a byte order mark and instructions": "\ufeffcode 3000\n  add r1, r2, #-3\n  1234 5678\n".encode(),
    "a register out of range": b"code 3000\nADD R1 R8 R2\n",
    "a word outside a section": b"# nothing yet\n1234\n",
    "a bad address": b"data 10000\n",
    "text that is no UTF-8": b"symbol 3000 \xff\xfe\n",
}


@pytest.mark.parametrize("name", list(TEXTS))
def test_assemble_is_the_programs(name, tmp_path):
    path = tmp_path / "text.tq5"
    path.write_bytes(TEXTS[name])
    status, out, err = run("tq5_objmake", path, tmp_path / "out.obj")
    if status == 0:
        assert tq5.assemble(TEXTS[name]) == (tmp_path / "out.obj").read_bytes()
        assert tq5.assemble(TEXTS[name].decode("utf-8", "surrogateescape")) == (tmp_path / "out.obj").read_bytes()
        return
    with pytest.raises(tq5.TextError) as raised:
        tq5.assemble(TEXTS[name])
    assert err == f"tq5_objmake: {path}:{raised.value.line}: {raised.value.reason}\n".encode()


@settings(max_examples=500, deadline=None)
@given(st.binary(max_size=200) | st.lists(st.sampled_from([words(CODE, 0x3000, [0x1283]), symbol(0x3000, b"A B"),
                                                          b"\xc3\xb7", b"\xca\xde\x00"])).map(b"".join))
def test_dump_rebuilds_any_bytes(data):
    assert tq5.assemble(tq5.dump(data)) == data
