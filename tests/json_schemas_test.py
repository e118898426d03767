#!/usr/bin/python3
"""The JSON Schemas of docs/schemas hold for what the programs write: every
JSON document of tq5_diff (the words aligned and address by address, the
layouts, a pair that failed, many pairs) and of tq5_listing's views (rows,
symbols, files, files and symbols), under every combination of the options
that choose what is written, over the shipped examples, the grading files,
files with hostile labels, malformed ones and an empty one; each schema has
the $id of its file, and they refuse a document that strays from them.
usage: json_schemas_test.py TQ5_LISTING TQ5_DIFF EXAMPLES_DIR SCHEMAS_DIR
(Debian's python3, which has python3-jsonschema.)"""
import glob
import itertools
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

LISTING, DIFF, EXAMPLES, SCHEMAS = sys.argv[1:5]
ID = "https://tq5.invalid/schemas/"
failures = []


def schemas():
    """Every schema by its file's name, each its own $id, resolving its
    references among the others alone."""
    found = {}
    for path in sorted(glob.glob(os.path.join(SCHEMAS, "*.schema.json"))):
        with open(path) as file:
            found[os.path.basename(path)] = json.load(file)
    store = {schema["$id"]: schema for schema in found.values()}
    validators = {}
    for name, schema in found.items():
        if schema.get("$id") != ID + name:
            print(f"{name}: $id is {schema.get('$id')!r}, not {ID + name!r}")
            failures.append(name)
        jsonschema.Draft202012Validator.check_schema(schema)
        resolver = jsonschema.RefResolver(base_uri=schema["$id"], referrer=schema, store=store)
        validators[name] = jsonschema.Draft202012Validator(schema, resolver=resolver)
    return validators


def document(argv, work):
    """The exit status and the document; None for a run that failed before
    writing any (a reference that could not be loaded)."""
    done = subprocess.run(argv, cwd=work, capture_output=True)
    if done.returncode not in (0, 1, 2) or (not done.stdout and done.returncode != 2):
        raise SystemExit(f"{argv}: exit status {done.returncode}, {done.stderr!r}")
    return done.returncode, json.loads(done.stdout) if done.stdout else None


def holds(validator, argv, work):
    written = document(argv, work)[1]
    found = [] if written is None else sorted(validator.iter_errors(written), key=lambda error: error.path)
    for error in found[:3]:
        print(f"{' '.join(argv[1:])}: {list(error.path)}: {error.message}")
    if found:
        failures.append(argv)


def files(work):
    """The examples, the grading files, files that hold what JSON strings
    cannot keep as they are, and a file of no byte."""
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
    open(os.path.join(work, "empty.obj"), "wb").close()


# Options that change what a document holds, each combination tried.
DIFF_MODES = [[], ["--by-address"], ["--sections"]]
DIFF_EXTRAS = [[], ["--ignore-labels"], ["--only=code"], ["--only=data", "--strict"], ["-U", "0", "--stat"]]


def check_diff(validators, objects, work):
    """tq5_diff: a pair, as it compared or failed, and many pairs."""
    single = {(): "tq5_diff-words.schema.json", ("--by-address",): "tq5_diff-words-by-address.schema.json",
              ("--sections",): "tq5_diff-sections.schema.json"}
    pairs = [(a, b) for a in ["formats.obj", "hostile.obj", "reference.obj", "empty.obj"] for b in objects]
    for mode, extra, labels in itertools.product(DIFF_MODES, DIFF_EXTRAS, (["--raw-labels"], ["--escape-labels"])):
        for old, new in pairs + [("formats.obj", "missing.obj")]:
            argv = [DIFF, "--format=json", "-w"] + mode + extra + labels + [old, new]
            status, _ = document(argv, work)
            holds(validators["tq5_diff-failed.schema.json" if status == 2 else single[tuple(mode)]], argv, work)
    many = validators["tq5_diff-comparisons.schema.json"]
    for mode, extra in itertools.product(DIFF_MODES, DIFF_EXTRAS):
        holds(many, [DIFF, "--format=json", "-w"] + mode + extra + ["--from-file=reference.obj"] + objects +
              ["missing.obj"], work)
        holds(many, [DIFF, "--format=json", "-w"] + mode + extra + ["--to-file=hostile.obj", "formats.obj"], work)
    # What strays from a schema is refused.
    aligned = validators["tq5_diff-words.schema.json"]
    stray = document([DIFF, "--format=json", "formats.obj", "hostile.obj"], work)[1]
    for broken in [dict(stray, extra=1), {k: v for k, v in stray.items() if k != "moves"},
                   dict(stray, summary=dict(stray["summary"], moved=-1)), dict(stray, similarity=101),
                   {k: v for k, v in stray.items() if k != "warnings"}]:
        if aligned.is_valid(broken):
            print("a document that strays from the schema passes:", sorted(broken))
            failures.append("strays")


def check_listing(validators, objects, work):
    """tq5_listing: each view, whatever chooses its words."""
    rows, symbols = validators["tq5_listing-rows.schema.json"], validators["tq5_listing-symbols.schema.json"]
    listed, both = validators["tq5_listing-files.schema.json"], validators["tq5_listing-files-symbols.schema.json"]
    chosen = [[], ["-D"], ["--start-address=3004"], ["--segments", "16", "--segment", "3"]]
    for name, words in itertools.product(objects + ["library.obj labels.obj"], chosen):
        holds(rows, [LISTING, "--format=json", "-w"] + words + name.split(), work)
        holds(symbols, [LISTING, "--format=json", "-t", "-w"] + words + name.split(), work)
    for strict in ([], ["--strict"]):
        holds(listed, [LISTING, "--format=json", "--sections"] + strict + objects + ["labels.obj", "missing.obj"], work)
        for name in objects + ["library.obj labels.obj"]:
            holds(both, [LISTING, "--format=json", "--sections", "-t"] + strict + name.split(), work)


def main():
    work = tempfile.mkdtemp(prefix="tq5-schemas-")
    try:
        validators = schemas()
        files(work)
        objects = sorted(name for name in os.listdir(work) if name.endswith(".obj") and name != "labels.obj")
        check_diff(validators, objects, work)
        check_listing(validators, objects, work)
    finally:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
