#!/usr/bin/python3
"""tq5_diff's text read by the unified diff readers of other tools: lsdiff,
filterdiff and diffstat (patchutils, diffstat) and Python's unidiff read the
texts of the docs' pairs (an edit of formats.obj, three students against a
reference, hostile labels and names) under each way of comparing, and count
the files, hunks and lines that tq5_diff counts in its own JSON.
usage: diff_readers_test.py TQ5_DIFF TQ5_OBJMAKE EXAMPLES_DIR
(Debian's python3, which has python3-unidiff.)"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import unidiff

DIFF, OBJMAKE, EXAMPLES = sys.argv[1:4]
failures = []


def run(argv, cwd, expect=(0, 1)):
    done = subprocess.run(argv, cwd=cwd, capture_output=True)
    if done.returncode not in expect:
        raise SystemExit(f"{argv}: exit status {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done


def check(holds, what):
    if not holds:
        failures.append(what)
        print("broken:", what)


def files(work):
    """The docs' pairs: formats.obj and its edit, the grading files, and a
    file whose label and name hold line breaks."""
    shutil.copytree(EXAMPLES, os.path.join(work, "examples"))
    dumped = run([OBJMAKE, "--dump", "examples/formats.obj"], work).stdout.decode()
    edited = re.sub(r"(?m)^  DIV R1 R2 R3 ", "  DIV R1 R2 R4 ", dumped)
    edited = re.sub(r"(?m)^symbol 3004 LOOP$", "symbol 3004 AGAIN", edited)
    edited = re.sub(r"(?m)^  FFFF\n", "", edited)
    with open(os.path.join(work, "formats.tq5"), "w") as text:
        text.write(edited)
    run([OBJMAKE, "formats.tq5", "formats.obj"], work)
    # formats.obj with its table moved and nothing else: hunks of context alone.
    with open(os.path.join(work, "moved.tq5"), "w") as text:
        text.write(re.sub(r"(?m)^(data|symbol) 4000", r"\1 4010", dumped))
    run([OBJMAKE, "moved.tq5", "moved.obj"], work)
    # formats.obj with a symbol no text form can hold, under a name that
    # holds a newline and a quote.
    with open(os.path.join(EXAMPLES, "formats.obj"), "rb") as original:
        forged = original.read()
    name = b'x"\n-3005  1E2F  ADD R7 R0 #15\r\t\\'
    forged += bytes([0xC3, 0xB7, 0x30, 0x01, 0, len(name)]) + name
    with open(os.path.join(work, 'we\nname "2".obj'), "wb") as out:
        out.write(forged)


def pairs_counted(document):
    """Of one document: ('+' lines, '-' lines) of each pair that differs
    (in its words or where they stand)."""
    documents = document["comparisons"] if "comparisons" in document else [document]
    counted = []
    for each in documents:
        entries = each.get("differences", each.get("sections"))
        if not entries and not each.get("moves"):
            continue
        counted.append((sum(entry["new"] is not None for entry in entries),
                        sum(entry["old"] is not None for entry in entries)))
    return counted


def diffstat(text, work):
    """diffstat's insertions and deletions in all (it adds up the files of
    the same name)."""
    table = subprocess.run(["diffstat", "-t"], input=text, capture_output=True, cwd=work).stdout
    rows = list(csv.reader(io.StringIO(table.decode(errors="replace"))))[1:]
    return sum(int(row[0]) for row in rows), sum(int(row[1]) for row in rows)


def read_by_all(args, work):
    text = run([DIFF] + args, work).stdout
    document = json.loads(run([DIFF, "--format=json"] + args, work).stdout)
    counted = pairs_counted(document)
    plus, minus = sum(p for p, _ in counted), sum(m for _, m in counted)
    hunks = len(re.findall(rb"(?m)^@@ ", text))
    name = " ".join(args)
    # Python's unidiff: every file, hunk and line.
    patch = unidiff.PatchSet(io.StringIO(text.decode("utf-8", "surrogateescape")))
    check(len(patch) == len(counted), f"unidiff reads a file for each pair that differs: {name}")
    check([(f.added, f.removed) for f in patch] == counted, f"unidiff counts each file's lines: {name}")
    check(sum(len(f) for f in patch) == hunks, f"unidiff reads every hunk: {name}")
    # diffstat: each file's insertions and deletions.
    check(diffstat(text, work) == (plus, minus), f"diffstat counts the lines: {name}")
    # lsdiff: a file for each pair that differs, and nothing it does not understand.
    listed = subprocess.run(["lsdiff"], input=text, capture_output=True, cwd=work)
    check(listed.returncode == 0 and listed.stderr == b"", f"lsdiff reads it all: {name}: {listed.stderr}")
    check(len(listed.stdout.splitlines()) == len(counted), f"lsdiff lists each pair that differs: {name}")
    # filterdiff: every hunk passes, and counts the same.
    filtered = subprocess.run(["filterdiff"], input=text, capture_output=True, cwd=work)
    check(filtered.returncode == 0 and filtered.stderr == b"", f"filterdiff reads it all: {name}: {filtered.stderr}")
    check(len(re.findall(rb"(?m)^@@ ", filtered.stdout)) == hunks, f"filterdiff passes every hunk: {name}")
    check(diffstat(filtered.stdout, work) == (plus, minus), f"filterdiff keeps every line: {name}")


def main():
    work = tempfile.mkdtemp(prefix="tq5-readers-")
    try:
        files(work)
        grading = ["--from-file=examples/grading/reference.obj"] + [
            f"examples/grading/student{i}.obj" for i in (1, 2, 3)]
        runs = [
            ["examples/formats.obj", "formats.obj"],
            ["-U", "0", "examples/formats.obj", "formats.obj"],
            ["--stat", "-U", "1", "--by-address", "examples/formats.obj", "formats.obj"],
            ["--sections", "examples/formats.obj", "formats.obj"],
            grading,
            ["--stat"] + grading,
            ["--by-address"] + grading,
            ["--to-file=examples/grading/reference.obj", "examples/grading/student3.obj", "formats.obj"],
            ["examples/formats.obj", 'we\nname "2".obj'],
            ["-U", "0", "examples/formats.obj", "moved.obj"],
            ["-U", "0"] + grading,
            ["--escape-labels", "--sections", "examples/formats.obj", 'we\nname "2".obj'],
        ]
        for args in runs:
            read_by_all(args, work)
    finally:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
