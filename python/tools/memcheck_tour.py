#!/usr/bin/env python3
"""Every call of the package once, for valgrind memcheck in CI: no Python
built without the sanitizers can load a sanitized extension, so memcheck
watches the extension's reads and writes instead.

usage: PYTHONMALLOC=malloc valgrind python3 memcheck_tour.py   (tq5 importable)
"""

import io
import os
import pickle
import threading

import tq5

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def example(name):
    return os.path.join(EXAMPLES, name)


def main():
    with open(example("library.obj"), "rb") as file:
        library = file.read()
    memory = tq5.load(example("formats.obj"), example("segments.obj"), io.BytesIO(library))
    memory.listing()
    memory.listing(0x3001, 0x3004, every_instruction=True, escape_labels=True)
    memory.symbol_table(escape_labels=True)
    memory.to_json(symbols=True)
    memory.to_json(every_instruction=True)
    memory.sections_text()
    memory.sections_text(json=True)
    words = list(memory.values())
    list(memory.range(0x3000, 0x3005))
    part = memory[0x3000:0x3005]
    assert list(part.items()) and len(part) == len(list(part)) and dict(part) == dict(part.items())
    assert memory == pickle.loads(pickle.dumps(memory)) and hash(memory)
    changed = memory.replace({0x3000: 0x1284, 0x5000: 1}, labels={0x3001: "NEW", 0x3000: None})
    assert changed != memory and tq5.load(changed.to_bytes()) == changed
    memory.listing(bytes=True)
    memory.sections_text(json=True, bytes=True)
    assert memory.symbols and memory.sections and memory.warnings
    for word in words[:5]:
        address, contents, label, assembly = word
        assert word[1:3] == (contents, label) and hash(word) == hash((address, contents, label, assembly))
        assert pickle.loads(pickle.dumps(word)) == word and repr(word)
        assert word.label_bytes == (None if label is None else label.encode("utf-8", "surrogateescape"))
    differences = tq5.diff(memory, tq5.load(example("formats.obj"), segments=16))
    differences.text(stat=True)
    differences.to_json()
    list(differences)
    graded = tq5.diff(example("grading/reference.obj"), example("grading/student3.obj"))
    assert len(graded) == 1 and graded.moves and graded.summary and graded.similarity == 87
    assert graded.to_svg() == graded._repr_svg_() and memory._repr_svg_() and memory.to_svg(0x3000, 0x3010)
    for keywords in ({"ignore_labels": True, "only": "code"}, {"only": "data", "by_address": True}):
        narrowed = tq5.diff(memory, example("library.obj"), **keywords)
        assert len(narrowed) == len(list(narrowed)) and narrowed.to_json() and narrowed.text(stat=True)
        assert narrowed.to_svg(bytes=True)
        narrowed.moves
    empty = tq5.diff(b"", memory)
    assert empty.warnings and empty.to_json() and tq5.load(b"").sections_text(json=True)
    for failing in ("/nonexistent.obj", example("labels.obj")):
        try:
            tq5.load(failing)
        except tq5.LoadError as error:
            assert error.reason
    with open(example("formats.obj"), "rb") as file:
        formats = file.read()
    assert tq5.assemble(tq5.dump(formats)) == formats == tq5.assemble(tq5.dump(formats, bytes=True))
    try:
        tq5.assemble("code 3000\nADD R9 R1 R1\n")
    except tq5.TextError:
        pass
    threads = [threading.Thread(target=lambda: tq5.load(example("formats.obj")).listing()) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()
