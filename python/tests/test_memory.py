"""The memory as a mapping of address to Word agrees with the program's own
JSON rows of it, whatever the file; Words behave as the tuples they stand for."""

import json
import pickle

from hypothesis import given, settings, strategies as st

import tq5
from conftest import CODE, DATA, EXAMPLES, SYMBOL, symbol, words

FORMATS = tq5.load(EXAMPLES / "formats.obj")

addresses = st.integers(0, 0xFFFF)
near = st.integers(0x3000, 0x3010)  # where sections and symbols meet often
sections = st.one_of(
    st.builds(words, st.sampled_from([CODE, DATA]), st.one_of(near, addresses),
              st.lists(st.integers(0, 0xFFFF), max_size=12)),
    st.builds(symbol, st.one_of(near, addresses), st.binary(max_size=12)),
    st.binary(max_size=5),  # anything at all: stray words, cut sections
)
object_files = st.lists(sections, max_size=8).map(b"".join)


@settings(max_examples=300, deadline=None)
@given(object_files, st.sampled_from([1, 16, 4096, 65536]), addresses, st.integers(1, 0x10000))
def test_the_mapping_is_the_programs_rows(data, segments, start, stop):
    try:
        memory = tq5.load(data, segments=segments)
    except tq5.LoadError as error:
        assert error.reason == "a symbol names an address that no code or data section filled"
        return
    rows = json.loads(memory.to_json())["rows"]
    assert [(w.address, w.contents, w.assembly) for w in memory] == \
        [(r["address"], r["contents"], r["assembly"]) for r in rows]
    for word, row in zip(memory, rows):
        if word.label is None:
            assert row["label"] is None
        elif word.label_bytes.decode("utf-8", "replace") == word.label:
            assert row["label"] == word.label
        assert word.label_bytes is None or word.label.encode("utf-8", "surrogateescape") == word.label_bytes
        assert memory[word.address] == word and word.address in memory
    assert len(memory) == len(rows)
    assert memory.symbols == {w.address: w.label for w in memory if w.label is not None}
    if start < stop:
        assert list(memory.range(start, stop)) == [w for w in memory if start <= w.address < stop]
    held = {w.address for w in memory}
    assert (start in memory) == (start in held)
    assert memory.get(start, "none") == (memory[start] if start in held else "none")


def test_an_empty_address_is_a_key_error():
    try:
        FORMATS[0x2FFF]
    except KeyError as error:
        assert error.args == (0x2FFF,)
    else:
        raise AssertionError("no KeyError")


def test_words_are_tuples_in_all_but_type():
    word = FORMATS[0x3000]
    assert word == (0x3000, 0x1283, "START", "ADD R1 R2 R3") == tuple(word)
    assert (word.address, word.contents, word.label, word.assembly) == tuple(word)
    assert word[-1] == word[3] == "ADD R1 R2 R3" and len(word) == 4 and word[1:3] == (0x1283, "START")
    assert hash(word) == hash(tuple(word)) and {word: 1}[tq5.Word(*word)] == 1
    assert pickle.loads(pickle.dumps(word)) == word
    assert sorted([FORMATS[0x3001], word]) == [word, FORMATS[0x3001]]
    assert repr(word) == "Word(address=0x3000, contents=0x1283, label='START', assembly='ADD R1 R2 R3')"
    match word:
        case tq5.Word(address, contents, label):
            assert (address, contents, label) == (0x3000, 0x1283, "START")


def test_a_label_of_any_bytes_is_kept_whole():
    label = b"caf\xc3\xa9\xff\x80\xe2\x80\xae\x1b"
    memory = tq5.load(words(CODE, 0x10, [0x1283]) + symbol(0x10, label))
    word = memory[0x10]
    assert word.label_bytes == label and word.label == label.decode("utf-8", "surrogateescape")
    assert memory.symbols == {0x10: word.label}


def test_reprs_say_what_a_thing_is():
    assert repr(FORMATS) == "<tq5.Memory of 17 words from " + str(EXAMPLES / "formats.obj") + ">"
    segments = tq5.load(EXAMPLES / "segments.obj", b"")
    assert repr(segments).endswith("segments.obj, <bytes>, 1 warning>")
    assert str(segments.warnings[0]) == \
        str(EXAMPLES / "segments.obj") + ": warning: byte 0x000E: word 0042 is no section header; passed over"
    assert repr(tq5.TextError(3, "what")) == "TextError('line 3: what')"


def test_disassemble_is_the_listings_text():
    texts = {w.contents: w.assembly for w in tq5.load(EXAMPLES / "formats.obj") if w.assembly}
    assert all(tq5.disassemble(word) == text for word, text in texts.items())
    assert tq5.disassemble(0x9000) is None and tq5.disassemble(0x1FFF) == "ADD R7 R7 #-1"
