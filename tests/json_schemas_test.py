#!/usr/bin/python3
"""The JSON Schemas of docs/schemas hold for what the programs write: every
JSON document of tq5_diff (the words aligned and address by address, the
layouts, many pairs) and of tq5_listing's views (rows, symbols, files), over
the shipped examples, the grading files, files with hostile labels and
malformed ones; and they refuse a document that strays from them.
usage: json_schemas_test.py TQ5_LISTING TQ5_DIFF EXAMPLES_DIR SCHEMAS_DIR
(Debian's python3, which has python3-jsonschema.)"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

LISTING, DIFF, EXAMPLES, SCHEMAS = sys.argv[1:5]
failures = []


def validator(name):
    with open(os.path.join(SCHEMAS, name)) as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    resolver = jsonschema.RefResolver(base_uri="file://" + os.path.abspath(SCHEMAS) + "/", referrer=schema)
    return jsonschema.Draft202012Validator(schema, resolver=resolver)


def document(argv, work):
    done = subprocess.run(argv, cwd=work, capture_output=True)
    if done.returncode not in (0, 1, 2) or not done.stdout:
        raise SystemExit(f"{argv}: exit status {done.returncode}, {done.stderr!r}")
    return json.loads(done.stdout)


def holds(schema, argv, work):
    found = sorted(schema.iter_errors(document(argv, work)), key=lambda error: error.path)
    for error in found[:3]:
        print(f"{' '.join(argv[1:])}: {list(error.path)}: {error.message}")
    if found:
        failures.append(argv)


def files(work):
    """The examples, the grading files, and files that hold what JSON
    strings cannot keep as they are."""
    for path in glob.glob(os.path.join(EXAMPLES, "*.obj")) + glob.glob(os.path.join(EXAMPLES, "grading", "*.obj")):
        shutil.copy(path, work)
    with open(os.path.join(EXAMPLES, "formats.obj"), "rb") as original:
        formats = original.read()
    names = [b"A\xfe", b"\x1b[31m\"\\\n", b"B\xc0\xaf", b"\xe2\x80\xae"]
    hostile = formats + b"".join(bytes([0xC3, 0xB7, 0x30, index, 0, len(name)]) + name
                                 for index, name in enumerate(names))
    with open(os.path.join(work, "hostile.obj"), "wb") as out:
        # A stray word, a section the end cuts short and a lone byte after them.
        out.write(hostile + bytes([0x00, 0x42, 0xCA, 0xDE, 0x40, 0x10, 0x00, 0x05, 0x12, 0x34, 0x77]))
    # A file name that is not UTF-8: its bytes beside it.
    shutil.copy(os.path.join(EXAMPLES, "formats.obj"), os.path.join(os.fsencode(work), b"caf\xe9.obj"))


def main():
    work = tempfile.mkdtemp(prefix="tq5-schemas-")
    try:
        files(work)
        objects = sorted(name for name in os.listdir(work) if name.endswith(".obj") and name != "labels.obj")
        pairs = [(a, b) for a in ["formats.obj", "hostile.obj", "reference.obj"] for b in objects]
        aligned, by_address = validator("tq5_diff-words.schema.json"), validator("tq5_diff-words-by-address.schema.json")
        sections, many = validator("tq5_diff-sections.schema.json"), validator("tq5_diff-comparisons.schema.json")
        for old, new in pairs:
            for labels in (["--raw-labels"], ["--escape-labels"]):
                holds(aligned, [DIFF, "--format=json", "-w"] + labels + [old, new], work)
                holds(by_address, [DIFF, "--format=json", "-w", "--by-address"] + labels + [old, new], work)
                holds(sections, [DIFF, "--format=json", "-w", "--sections"] + labels + [old, new], work)
        for mode in ([], ["--by-address"], ["--sections"]):
            holds(many, [DIFF, "--format=json", "-w"] + mode + ["--from-file=reference.obj"] + objects +
                  ["missing.obj"], work)
            holds(many, [DIFF, "--format=json", "-w"] + mode + ["--to-file=hostile.obj", "formats.obj"], work)
        rows, symbols = validator("tq5_listing-rows.schema.json"), validator("tq5_listing-symbols.schema.json")
        listed = validator("tq5_listing-files.schema.json")
        for name in objects + ["library.obj labels.obj"]:
            for view in ([], ["-D"], ["--start-address=3004"]):
                holds(rows, [LISTING, "--format=json", "-w"] + view + name.split(), work)
            holds(symbols, [LISTING, "--format=json", "-t", "-w"] + name.split(), work)
        holds(listed, [LISTING, "--format=json", "--sections"] + objects + ["labels.obj", "missing.obj"], work)
        # What strays from a schema is refused.
        stray = document([DIFF, "--format=json", "formats.obj", "hostile.obj"], work)
        for broken in [dict(stray, extra=1), {k: v for k, v in stray.items() if k != "moves"},
                       dict(stray, summary=dict(stray["summary"], moved=-1))]:
            if aligned.is_valid(broken):
                print("a document that strays from the schema passes:", sorted(broken))
                failures.append("strays")
    finally:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
