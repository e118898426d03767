"""The memory is a mapping of address to Word: a dict of the program's own
JSON rows of it, whatever the file, sliced by addresses; equal memories are
equal and hash alike; Words behave as the tuples they stand for."""

import json
import pickle

import pytest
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


def row_word(row):
    """The Word of one of the program's JSON rows: its label exactly, from
    label_bytes where it is no UTF-8."""
    label = row["label"]
    if "label_bytes" in row:
        label = bytes.fromhex(row["label_bytes"]).decode("utf-8", "surrogateescape")
    return tq5.Word(row["address"], row["contents"], label, row["assembly"])


@settings(max_examples=300, deadline=None)
@given(object_files, st.sampled_from([1, 16, 4096, 65536]), addresses, st.integers(0, 0x10000))
def test_the_mapping_is_a_dict_of_the_programs_rows(data, segments, start, stop):
    try:
        memory = tq5.load(data, segments=segments)
    except tq5.LoadError as error:
        assert error.reason == "a symbol names an address that no code or data section filled"
        return
    rows = {row["address"]: row_word(row) for row in json.loads(memory.to_json())["rows"]}
    assert list(memory) == list(memory.keys()) == list(rows)
    assert list(memory.values()) == list(rows.values()) and list(memory.items()) == list(rows.items())
    assert dict(memory) == rows and memory == rows and len(memory) == len(rows)
    assert (start in memory) == (start in rows) and memory.get(start, "none") == rows.get(start, "none")
    assert memory.symbols == {a: w.label for a, w in rows.items() if w.label is not None}
    part = memory[start:stop]
    inside = {a: w for a, w in rows.items() if start <= a < stop}
    assert dict(part) == inside and list(part) == list(inside) and len(part) == len(inside)
    assert list(part.values()) == list(memory.range(start, stop)) if start < stop else not part
    assert dict(part[start + 1:]) == {a: w for a, w in inside.items() if a > start}
    for address in (start, stop - 1):
        assert (address in part) == (address in inside) and part.get(address) == inside.get(address)


def test_an_address_without_a_word_is_a_key_error_shown_in_hexadecimal():
    for key in (0x2FFF, -1, 0x10000):
        with pytest.raises(KeyError) as raised:
            FORMATS[key]
        assert raised.value.args == (key,) and str(raised.value) == ("-0x0001" if key < 0 else f"0x{key:04X}")
    with pytest.raises(KeyError):
        FORMATS[0x3000:0x3002][0x3002]
    assert all(key not in FORMATS and FORMATS.get(key) is None for key in (-1, 0x10000, "3000", 1.5, None))
    assert (0x3000, FORMATS[0x3000]) in FORMATS.items() and ("x", None) not in FORMATS.items()
    assert FORMATS[0x3000] in FORMATS.values() and tuple(FORMATS[0x3000]) in FORMATS.values()


def test_equal_memories_are_equal_however_they_were_loaded():
    again = tq5.load((EXAMPLES / "formats.obj").read_bytes(), segments=1)
    assert FORMATS == again and hash(FORMATS) == hash(again) and {FORMATS: 1}[again] == 1
    assert FORMATS != tq5.load(EXAMPLES / "segments.obj") and FORMATS != FORMATS.replace({0x3000: 0x1284})
    assert FORMATS != FORMATS.replace(labels={0x3000: "BEGIN"}) and FORMATS != 5
    assert FORMATS[0x3000:0x3005] == again[0x3000:0x3005] != again[0x3000:0x3006]


def test_memories_and_diffs_pickle_as_their_files():
    memory = tq5.load(EXAMPLES / "segments.obj")
    copy = pickle.loads(pickle.dumps(memory))
    assert copy == memory and copy.to_bytes() == memory.to_bytes() and copy.files == ("<bytes>",)
    for keywords in ({"context": 1, "by_address": True}, {"ignore_labels": True, "only": "data"}):
        check_pickled(tq5.diff(memory, EXAMPLES / "formats.obj", **keywords))


def check_pickled(differences):
    again = pickle.loads(pickle.dumps(differences))
    # The JSON lists the warnings of the files' loading; a pickled memory is
    # its object file as written, which draws none.
    def unwarned(document):
        return {key: value for key, value in json.loads(document).items() if key != "warnings"}
    assert (again.text(stat=True), unwarned(again.to_json()), list(again), again.moves, again.similarity) == \
        (differences.text(stat=True), unwarned(differences.to_json()), list(differences), differences.moves,
         differences.similarity)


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


def test_reprs_say_what_a_thing_is_with_addresses_in_hexadecimal():
    assert repr(FORMATS) == "<tq5.Memory of 17 words from " + str(EXAMPLES / "formats.obj") + ">"
    assert repr(FORMATS[0x3000:0x3005]) == "<tq5.MemorySlice 0x3000:0x3005 of 5 words>"
    segments = tq5.load(EXAMPLES / "segments.obj", b"")
    assert repr(segments).endswith("segments.obj, <bytes>, 2 warnings>")
    file = str(EXAMPLES / "segments.obj")
    assert str(segments.warnings[0]) == file + ": warning: byte 0x000E: word 0042 is no section header; passed over"
    assert repr(segments.warnings[0]) == \
        f"LoadWarning(file={file!r}, offset=0x000E, text='word 0042 is no section header; passed over')"
    assert repr(segments.sections[0]) == (f"Section(file={file!r}, kind='data', offset=0x0000, size=14, first=0xDADA, "
                                          "address=0xFFFE, count=4, held=4, name=None, labelled=False, warning=None)")
    change = next(iter(tq5.diff(FORMATS, FORMATS.replace({0x3000: 0x1284}))))
    assert repr(change) == ("Change(address=0x3000, old=" + repr(FORMATS[0x3000]) + ", new=Word(address=0x3000, "
                            "contents=0x1284, label='START', assembly='ADD R1 R2 R4'), kind='changed')")
    assert repr(tq5.TextError(3, "what")) == "TextError('line 3: what')"


def test_disassemble_is_the_listings_text_of_an_int_or_a_word():
    for word in tq5.load(EXAMPLES / "formats.obj").values():
        if word.assembly:
            assert tq5.disassemble(word) == tq5.disassemble(word.contents) == word.assembly
    assert tq5.disassemble(0x9000) is None and tq5.disassemble(0x1FFF) == "ADD R7 R7 #-1"
