#!/usr/bin/python3
"""tq5_diff's aligned script on random pairs of memories up to a few hundred
words (few values or many, labels or none, runs of equal words, one side
an edit of the other): its text, applied as patch applies a unified diff,
turns OLD's words into NEW's, and its '-' and '+' lines are as few as a
longest common subsequence of the two word sequences allows, so never more
than GNU diff's over the two word dumps (one word a line, contents and
label).
usage: diff_property_test.py TQ5_DIFF
(Debian's python3, which has python3-hypothesis.)"""
import os
import re
import subprocess
import sys
import tempfile

from hypothesis import HealthCheck, given, settings, strategies as st

DIFF = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="tq5-property-")


def object_file(start, words):
    """An object file of one code section from `start`, and a symbol for
    each labelled word."""
    data = bytearray(b"\xca\xde" + start.to_bytes(2, "big") + len(words).to_bytes(2, "big"))
    for contents, _ in words:
        data += contents.to_bytes(2, "big")
    for offset, (_, label) in enumerate(words):
        if label is not None:
            name = label.encode()
            data += b"\xc3\xb7" + ((start + offset) & 0xFFFF).to_bytes(2, "big") + len(name).to_bytes(2, "big") + name
    return bytes(data)


def dump(words):
    return "".join(f"{contents:04X} {label if label is not None else ''}\n" for contents, label in words)


def common_length(a, b):
    row = [0] * (len(b) + 1)
    for x in a:
        previous, row = row, [0]
        for j, y in enumerate(b):
            row.append(previous[j] + 1 if x == y else max(previous[j + 1], row[j]))
    return row[-1]


HEADER = re.compile(r"@@ -(\d+),(\d+) \+(\d+),(\d+) @@")
LINE = re.compile(r"([ +-])([0-9A-F]{4})(?:>([0-9A-F]{4}))?  ([0-9A-F]{4})(?:  .*?)?(?:  \"(.*)\")?$")


def applied(text, old, new):
    """The words (contents, label) that the text's hunks make of OLD's, each
    line checked against the word (address, contents, label) it names; a
    word between hunks keeps its place among them, and may have moved."""
    lines = text.splitlines()
    assert lines[:2] == ["--- old.obj", "+++ new.obj"], lines[:2]
    result, taken, at = [], 0, 2
    while at < len(lines):
        a, b, c, d = map(int, HEADER.match(lines[at]).groups())
        at += 1
        old_at = a - 1 if b > 0 else a
        result += [word[1:] for word in old[taken:old_at]]
        taken = old_at
        assert len(result) == (c - 1 if d > 0 else c), "a hunk's place in NEW is where OLD's words bring it"
        seen_old = seen_new = 0
        while seen_old < b or seen_new < d:
            mark, first, second, contents, label = LINE.match(lines[at]).groups()
            at += 1
            word = (int(contents, 16), label)
            if mark != "+":
                assert (int(first, 16),) + word == old[taken], (lines[at - 1], old[taken])
                taken += 1
                seen_old += 1
            if mark != "-":
                address = int(second or first, 16)
                assert (address,) + word == new[len(result)], (lines[at - 1], new[len(result)])
                assert mark == "+" or (second is not None) == (int(first, 16) != address)
                result.append(word)
                seen_new += 1
    return result + [word[1:] for word in old[taken:]]


def gnu_lines(old, new):
    paths = [os.path.join(WORK, name) for name in ("old.dump", "new.dump")]
    for path, words in zip(paths, (old, new)):
        with open(path, "w") as out:
            out.write(dump(words))
    done = subprocess.run(["diff"] + paths, capture_output=True, text=True)
    return sum(line[:1] in "<>" for line in done.stdout.splitlines())


# Words from a few values or many, labelled now and then (some labels alike
# in their first 8 bytes and more).
labels = st.one_of(st.none(), st.none(), st.none(),
                   st.sampled_from(["A", "B", "LOOP", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJ1", "ABCDEFGHIJ2"]))


@st.composite
def pairs(draw):
    """Two sequences of words, each from its own start: drawn alike, or the
    second a few edits of the first."""
    value = draw(st.sampled_from([st.integers(0, 1), st.integers(0, 3), st.integers(0, 40), st.integers(0, 0xFFFF)]))
    word = st.tuples(value, labels)
    old = draw(st.lists(word, max_size=300))
    if draw(st.booleans()):
        new = list(old)
        for _ in range(draw(st.integers(0, 12))):
            place = draw(st.integers(0, len(new)))
            if draw(st.booleans()) and place < len(new):
                del new[place]
            else:
                new.insert(place, draw(word))
    else:
        new = draw(st.lists(word, max_size=300))
    return draw(st.integers(0, 0x100)), old, draw(st.integers(0, 0x100)), new


def addressed(start, words):
    return [(start + offset, contents, label) for offset, (contents, label) in enumerate(words)]


@settings(max_examples=200, deadline=None, database=None, suppress_health_check=[HealthCheck.too_slow])
@given(pairs())
def test_the_script_applies_and_is_shortest(pair):
    old_start, old, new_start, new = pair
    for name, start, words in (("old.obj", old_start, old), ("new.obj", new_start, new)):
        with open(os.path.join(WORK, name), "wb") as out:
            out.write(object_file(start, words))
    done = subprocess.run([DIFF, "-U", "0", "old.obj", "new.obj"], cwd=WORK, capture_output=True, text=True,
                          errors="surrogateescape")
    assert done.returncode in (0, 1), done.stderr
    old_words, new_words = addressed(old_start, old), addressed(new_start, new)
    if done.stdout:
        assert applied(done.stdout, old_words, new_words) == new
    else:
        assert old_words == new_words
    script = sum(line[:1] in "-+" for line in done.stdout.splitlines()[2:])
    shortest = len(old) + len(new) - 2 * common_length(old, new)
    assert script == shortest, (script, shortest)
    assert script <= gnu_lines(old, new)


if __name__ == "__main__":
    try:
        test_the_script_applies_and_is_shortest()
    finally:
        for name in os.listdir(WORK):
            os.remove(os.path.join(WORK, name))
        os.rmdir(WORK)
