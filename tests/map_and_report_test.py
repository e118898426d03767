#!/usr/bin/python3
"""The pictures and the page against what the programs say otherwise:
tq5_listing --format=svg parsed as XML, each kind of cell's runs against the
words of the listing, the sections the loader read and the symbols (the
examples and random files, the whole space and zoomed ranges, the outlines
edge by edge, the words written in the cells of a small range);
tq5_diff --format=svg's cells against its JSON differences and NEW's words;
tq5_diff --format=html's rows against the same differences and its table of
many pairs against the counts and the errors said; labels and file names that
try to be markup staying text; the same bytes from the same files.
usage: map_and_report_test.py TQ5_LISTING TQ5_DIFF EXAMPLES_DIR
(Debian's python3: the standard library alone.)"""
import html.parser
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

LISTING, DIFF, EXAMPLES = sys.argv[1:4]
SVG = "{http://www.w3.org/2000/svg}"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def run(argv, work, statuses=(0,)):
    done = subprocess.run(argv, cwd=work, capture_output=True)
    if done.returncode not in statuses:
        raise SystemExit(f"{argv}: exit status {done.returncode}, {done.stderr!r}")
    return done


# Object files: code and data sections of words, and symbols.
def section(kind, address, words):
    header = {"code": 0xCADE, "data": 0xDADA}[kind]
    return struct.pack(">HHH", header, address, len(words)) + b"".join(struct.pack(">H", w) for w in words)


def symbol(address, name):
    return struct.pack(">HHH", 0xC3B7, address, len(name)) + name


def random_file(rng):
    """Sections anywhere (some past FFFF, some over others) and symbols on
    words they load; labels of letters and the characters of markup."""
    parts, loaded = [], []
    for _ in range(rng.randint(1, 12)):
        address = rng.choice([rng.randrange(0x10000), rng.randrange(0xFF00, 0x10000), rng.randrange(0x3000, 0x3200)])
        count = rng.choice([1, 2, rng.randint(1, 40), rng.randint(100, 700)])
        parts.append(section(rng.choice(["code", "data"]), address, [rng.randrange(0x10000) for _ in range(count)]))
        loaded += [(address + k) & 0xFFFF for k in range(count)]
    for _ in range(rng.randint(0, 10)):
        name = "".join(rng.choice("AB09_&<>\"'") for _ in range(rng.randint(0, 14))).encode()
        parts.append(symbol(rng.choice(loaded), name))
    return b"".join(parts)


# The map's geometry, as its rule says: the fewest rows of 16 to 256 words
# (a power of two) that a square holds.
def geometry(start, stop):
    width = 16
    while width < 256 and width * width < stop - start:
        width *= 2
    first = start & ~(width - 1)
    return width, first, (stop - 1 - first) // width + 1


STROKE = re.compile(r"([Mmhv])(-?\d+)(?: (-?\d+))?")


def strokes(data):
    """The strokes of a path: (x, y, length, across) each, in cells."""
    x = y = 0
    found = []
    for command, a, b in STROKE.findall(data):
        if command in "Mm":
            x, y = (int(a), int(b)) if command == "M" else (x + int(a), y + int(b))
            continue
        found.append((x, y, int(a), command == "h"))
        x, y = (x + int(a), y) if command == "h" else (x, y + int(a))
    return found


def kind_of(path):
    paint = path.get("stroke", "")
    return paint[len("url(#tq5-map-"):-1] if paint else path.get("class")


def drawn(svg, start, stop):
    """The addresses of each kind's runs in a picture, and its outline's
    unit edges (each must be drawn once)."""
    root = ElementTree.fromstring(svg)
    width, first, rows = geometry(start, stop)
    runs = root.find(f"{SVG}g[@class='runs']")
    check(runs.get("transform").endswith(f"scale({1024 // width})"), f"cells of {1024 // width} for rows of {width}")
    # What a reader (the web page) finds the cells by: the geometry, each
    # path's kind (a fill or a mark) and the legend's word for each kind.
    check([runs.get(f"data-{name}") for name in ("first", "columns", "start", "stop")] ==
          [str(value) for value in (first, width, start, stop)], f"the runs' geometry of {start:04X}-{stop:04X}")
    legend = {text.get("data-kind") for text in root.iter(f"{SVG}text") if text.get("data-kind") is not None}
    kinds = {}
    for path in runs.findall(f"{SVG}path"):
        named = path.get("data-fill") or path.get("data-mark")
        check(named == (None if kind_of(path) == "nothing" else kind_of(path)) and named in legend | {None},
              f"a path of {kind_of(path)} names its kind")
        check(path.get("data-mark") in (None, "overlap", "labelled"), "only marks are data-mark")
        cells = kinds.setdefault(kind_of(path), set())
        for x, y, length, _ in strokes(path.get("d")):
            cells.update(first + y * width + x + k for k in range(length))
    for rect in runs.findall(f"{SVG}rect"):  # the rows the range fills whole, under the cells
        top = int(float(rect.get("y")) + .5)
        kinds.setdefault(rect.get("class"), set()).update(
            range(first + top * width, first + (top + int(rect.get("height"))) * width))
    edges = []
    for group in root.findall(f"{SVG}g"):
        for path in group.findall(f"{SVG}path[@class='outline']"):
            for x, y, length, across in strokes(path.get("d")):
                edges += [("h", x + k, y) if across else ("v", x, y + k) for k in range(length)]
    check(len(edges) == len(set(edges)), "no outline edge is drawn twice")
    return root, kinds, set(edges)


def listing_json(args, work):
    return json.loads(run([LISTING, "-w", "--format=json"] + args, work).stdout)


def expected_cells(files, start, stop, work):
    """What the other views say of each address in the range: the kind of
    the last section to load it, whether more than one did, its labels, and
    which section loaded it last."""
    words = {row["address"]: row for row in listing_json(files, work)["rows"] if start <= row["address"] < stop}
    last, loads, section_of = {}, {}, {}
    number = 0
    for entry in listing_json(["--sections"] + files, work)["files"]:
        for piece in entry["sections"]:
            if piece["kind"] not in ("code", "data") or piece["held"] == 0:
                continue
            number += 1
            for k in range(piece["held"]):
                address = (piece["address"] + k) & 0xFFFF
                last[address] = piece["kind"]
                loads[address] = loads.get(address, 0) + 1
                section_of[address] = number
    inside = lambda cells: {a for a in cells if start <= a < stop}
    return {
        "code": inside(a for a, kind in last.items() if kind == "code"),
        "data": inside(a for a, kind in last.items() if kind == "data"),
        "overlap": inside(a for a, count in loads.items() if count > 1),
        "labelled": {a for a, row in words.items() if row["label"] is not None},
    }, words, {a: n for a, n in section_of.items() if start <= a < stop}


def outline_edges(section_of, start, stop):
    width, first, rows = geometry(start, stop)
    region = lambda r, c: section_of.get(first + r * width + c, 0) if 0 <= r < rows and 0 <= c < width else 0
    edges = {("h", c, y) for y in range(rows + 1) for c in range(width) if region(y - 1, c) != region(y, c)}
    return edges | {("v", x, r) for r in range(rows) for x in range(width + 1) if region(r, x - 1) != region(r, x)}


def check_listing_map(files, work, start=0, stop=0x10000, name=None):
    name = name or " ".join(files)
    where = [f"--start-address={start:X}", f"--stop-address={stop:X}"]
    svg = run([LISTING, "-w", "--format=svg"] + where + files, work).stdout
    root, kinds, edges = drawn(svg, start, stop)
    wanted, words, section_of = expected_cells(where + files, start, stop, work)
    for kind, cells in wanted.items():
        check(kinds.get(kind, set()) == cells, f"{name} {start:04X}-{stop:04X}: the {kind} cells")
    check(set(words) == wanted["code"] | wanted["data"], f"{name}: the words listed are those loaded")
    check(kinds.get("nothing") == set(range(start, stop)), f"{name} {start:04X}-{stop:04X}: the range under the cells")
    check(edges == outline_edges(section_of, start, stop), f"{name} {start:04X}-{stop:04X}: the outlines")
    counts = (f"{len(words)} word{'s' * (len(words) != 1)}: {len(wanted['code'])} code, {len(wanted['data'])} data; "
              f"{len(wanted['labelled'])} labelled; {len(wanted['overlap'])} loaded more than once")
    check(counts in root.find(f"{SVG}desc").text, f"{name}: the description's counts: {counts}")
    width, first, _ = geometry(start, stop)
    if width == 16:
        shown = {}
        for text in root.iter(f"{SVG}text"):
            if text.get("class") in ("word", "label"):
                address = first + (int(text.get("y")) - 72) // 64 * 16 + (int(text.get("x")) - 69) // 64
                shown.setdefault(address, {})[text.get("class")] = text.text or ""
        check(set(shown) == set(words), f"{name}: a word in each cell of a small range")
        for address, row in words.items():
            label = row["label"]
            cut = label if label is None or len(label) <= 9 else label[:9] + "\u2026"
            check(shown.get(address, {}).get("word") == f"{row['contents']:04X}" and
                  shown.get(address, {}).get("label") == cut, f"{name}: the word at {address:04X}")
    return svg


def check_diff_map(old, new, match, work):
    """Each cell of the comparison's map shows what the JSON says of the word
    of NEW there (or of OLD, for one only in OLD), the one that differs more
    where two meet; with --only, of the words compared alone."""
    rank = ["same", "moved", "relabelled", "added", "removed", "changed"]
    document = json.loads(run([DIFF, "-w", "--format=json"] + match + [old, new], work, (0, 1)).stdout)
    cells = {row["address"]: "same" for row in listing_json([new], work)["rows"]}
    if "--only=code" in match:  # NEW's words compared: those that a code section loaded last
        code = expected_cells([new], 0, 0x10000, work)[0]["code"]
        cells = {address: kind for address, kind in cells.items() if address in code}

    def show(address, kind):
        if rank.index(kind) > rank.index(cells.get(address, "same")) or address not in cells:
            cells[address] = kind

    for difference in document["differences"]:
        old_side, new_side = difference["old"], difference["new"]
        address = lambda side: side.get("address", difference.get("address"))
        if old_side is None:
            show(address(new_side), "added")
        elif new_side is None:
            show(address(old_side), "removed")
        elif difference.get("change") == "moved":
            show(address(new_side), "moved")
        else:
            show(address(new_side), "changed" if old_side["contents"] != new_side["contents"] else "relabelled")
    for move in document.get("moves", []):
        for k in range(move["count"]):
            show(move["new"] + k, "moved")
    _, kinds, _ = drawn(run([DIFF, "-w", "--format=svg"] + match + [old, new], work, (0, 1)).stdout, 0, 0x10000)
    for kind in rank:
        check(kinds.get(kind, set()) == {a for a, k in cells.items() if k == kind},
              f"{old} {new} {match}: the {kind} cells")
    return document


class Page(html.parser.HTMLParser):
    """A page's elements, as (tag, attributes, text) for the rows and cells."""

    def __init__(self, text):
        super().__init__()
        self.rows, self.ids, self.links, self.tags, self.cell, self.table = [], set(), [], [], None, None
        self.pairs = []  # the rows of the table of pairs
        self.feed(text)

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        self.tags.append(tag)
        if "id" in attributes:
            self.ids.add(attributes["id"])
        if tag == "a":
            self.links.append(attributes["href"])
        if tag == "table":
            self.table = attributes.get("class")
        if tag == "tr":
            self.rows.append((attributes.get("class", ""), []))
            if self.table == "pairs":
                self.pairs.append(self.rows[-1][1])
        if tag in ("td", "th") and self.rows:
            self.cell = []
            self.rows[-1][1].append(self.cell)

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def word_rows(page):
    """The rows of words: their class and their two sides' cells' texts."""
    rows = []
    for kind, cells in page.rows:
        texts = ["".join(cell) for cell in cells]
        if kind not in ("", "hunk", "gap") and len(texts) >= 5:
            rows.append((kind, texts))
    return rows


def side_of(texts, old):
    """(address, contents, label) of one side of a row, or None for none."""
    if len(texts) == 6:  # one side spans its four cells
        absent_first = texts[1] == ""
        if absent_first == old:
            return None
        cells = texts[2:6] if absent_first else texts[1:5]
    else:
        cells = texts[1:5] if old else texts[5:9]
    return int(cells[0], 16), int(cells[1], 16), cells[3][1:-1] if cells[3] else None


def address_and_contents(side):
    return None if side is None else side[:2]


def check_page(old, new, match, document, work):
    """The rows of a pair's page, every entry in one hunk: each difference of
    the JSON a row of its kind, in order, and every moved word a row."""
    page = Page(run([DIFF, "-w", "--format=html", "-U", "70000"] + match + [old, new], work, (0, 1)).stdout.decode())
    rows = word_rows(page)
    differences = [(kind, address_and_contents(side_of(texts, True)), address_and_contents(side_of(texts, False)))
                   for kind, texts in rows if kind not in ("same", "moved")]
    wanted = []
    for difference in document["differences"]:
        sides = []
        for side in (difference["old"], difference["new"]):
            sides.append(None if side is None else (side.get("address", difference.get("address")), side["contents"]))
        if difference.get("change") == "moved":
            continue
        kind = ("added" if sides[0] is None else "removed" if sides[1] is None else
                "changed" if sides[0][1] != sides[1][1] else "relabelled")
        wanted.append((kind, sides[0], sides[1]))
    check(differences == wanted, f"{old} {new} {match}: the page's differences")
    moved = sum(kind == "moved" for kind, _ in rows)
    check(moved == document["summary"].get("moved", 0), f"{old} {new} {match}: a row per moved word")
    check("script" not in page.tags and "img" not in page.tags, f"{old} {new}: no element from a label")


def check_many(work):
    """The table of many pairs: a row each, its status, counts, similarity
    and error as --stat and standard error say them, linking to its
    section."""
    files = ["student1.obj", "student2.obj", "missing.obj", "student3.obj"]
    done = run([DIFF, "--format=html", "--from-file=reference.obj"] + files, work, (2,))
    page = Page(done.stdout.decode())
    table = [["".join(cell) for cell in cells] for cells in page.pairs]
    stat = run([DIFF, "--stat", "--from-file=reference.obj"] + files, work, (2,)).stdout.decode()
    line = (r"^(\S+): (\d+) words? changed, (\d+) only in OLD, (\d+) only in NEW, (\d+) labels? changed, (\d+) "
            r"moved.*, similarity (\d+%)$")
    counts = {found[0]: found[1:] for found in re.findall(line, stat, re.M)}
    check([row[0] for row in table] == ["File"] + files, "a row a pair, in order")
    reason = re.search(r"tq5_diff: missing\.obj: (.*)", done.stderr.decode()).group(1)
    for row in table[1:]:
        if row[0] == "missing.obj":
            check(row[1] == "trouble" and row[8] == reason, "the failed pair's status and its error")
        else:
            check(tuple(row[2:8]) == counts[row[0]], f"{row[0]}: the counts and the similarity of --stat")
            check(row[1] == ("the same" if set(row[2:7]) == {"0"} else "differs"), f"{row[0]}: its status")
    check(page.links == [f"#pair-{n}" for n in range(1, 5)] and {f"pair-{n}" for n in range(1, 5)} <= page.ids,
          "each pair's link leads to its section")


HOSTILE_LABELS = [
    # label bytes, what a cell of the map shows (at most 9 characters)
    (b"<script>alert(1)</script>", "<script>a\u2026"),
    (b"&amp;\"'", "&amp;\"'"),
    (b"\x1b[2J", "\\x1B[2J"),
    (b"A\xff\\", "A\\xFF\\\\"),
    (b"\xef\xbf\xbf\xe2\x80\xaeZ", "\\xEF\\xBF\u2026"),
    (b"\xc3\xa9t\xc3\xa9", "\u00e9t\u00e9"),
]


def edited(old, new, rng, work):
    """A copy of `old` with words changed, cut out and repeated, and more
    sections after them; edited again until it loads."""
    with open(os.path.join(work, old), "rb") as original:
        body = original.read()
    while True:
        copy = bytearray(body)
        for _ in range(rng.randint(1, 6)):
            at = rng.randrange(6, len(copy) - 1) & ~1
            copy[at:at + 2] = rng.choice([b"", bytes(copy[at:at + 2]) * 2, bytes(2)])
        with open(os.path.join(work, new), "wb") as out:
            out.write(bytes(copy) + random_file(rng))
        if subprocess.run([LISTING, "-w", "-t", new], cwd=work, capture_output=True).returncode == 0:
            return new


def check_hostile(work):
    """Labels and a file name that would be markup, controls or no UTF-8:
    the picture parses, and shows them as text by the rule."""
    name = "<b>&\"x\".obj"
    body = section("code", 0x100, list(range(len(HOSTILE_LABELS))))
    body += b"".join(symbol(0x100 + i, label) for i, (label, _) in enumerate(HOSTILE_LABELS))
    with open(os.path.join(work, name), "wb") as out:
        out.write(body)
    svg = run([LISTING, "--format=svg", "--start-address=100", "--stop-address=110", name], work).stdout
    root = ElementTree.fromstring(svg)
    check(root.find(f"{SVG}title").text == "Memory map of " + name, "a file name as text in the title")
    labels = [text.text for text in root.iter(f"{SVG}text") if text.get("class") == "label"]
    check(labels == [shown for _, shown in HOSTILE_LABELS], f"labels shown by the rule: {labels}")
    check(not any(element.tag.endswith("script") for element in root.iter()), "no element from a label")
    with open(os.path.join(work, "plain.obj"), "wb") as out:
        out.write(section("code", 0x100, list(range(len(HOSTILE_LABELS)))))
    page = run([DIFF, "--format=html", "plain.obj", name], work, (1,)).stdout.decode()
    parsed = Page(page)
    check("script" not in parsed.tags and "b" not in parsed.tags, "the page: no element from a name or a label")
    labels = [side_of(texts, False)[2] for _, texts in word_rows(parsed)]
    check(labels == ["<script>alert(1)</script>", "&amp;\"'", "\\x1B[2J", "A\\xFF\\\\", "\\xEF\\xBF\\xBF\\xE2\\x80\\xAEZ",
                     "\u00e9t\u00e9"], f"the page's labels by the rule: {labels}")


def check_same_bytes(work):
    """The same files give the same bytes, however the memory is held and
    wherever the picture goes."""
    args = ["formats.obj", "segments.obj"]
    first = run([LISTING, "-w", "--format=svg"] + args, work).stdout
    check(run([LISTING, "-w", "--format=svg", "--segments", "1"] + args, work).stdout == first, "any --segments")
    run([LISTING, "-w", "--format=svg", "-o", "map.svg"] + args, work)
    with open(os.path.join(work, "map.svg"), "rb") as written:
        check(written.read() == first, "-o writes the same bytes")
    for argv in ([DIFF, "--format=svg", "formats.obj", "segments.obj"],
                 [DIFF, "--format=html", "--to-file=formats.obj", "segments.obj", "library.obj"]):
        check(run(argv, work, (1,)).stdout == run(argv, work, (1,)).stdout, f"{argv[1]}: the same bytes twice")


def main():
    work = tempfile.mkdtemp(prefix="tq5-pictures-")
    try:
        for directory in (EXAMPLES, os.path.join(EXAMPLES, "grading")):
            for name in os.listdir(directory):
                if name.endswith(".obj"):
                    shutil.copy(os.path.join(directory, name), work)
        for files in (["overview.obj"], ["formats.obj"], ["segments.obj"], ["library.obj", "labels.obj"],
                      ["formats.obj", "segments.obj", "overview.obj"]):
            check_listing_map(files, work)
        check_listing_map(["formats.obj"], work, 0x3000, 0x3100)
        check_listing_map(["formats.obj"], work, 0x300B, 0x4002)
        rng = random.Random(35)
        names = []
        for n in range(24):
            names.append(f"random{n}.obj")
            with open(os.path.join(work, names[-1]), "wb") as out:
                out.write(random_file(rng))
        for n in range(0, 24, 2):
            check_listing_map(names[n:n + 1 + n % 3], work)
            start = rng.choice([0, rng.randrange(0x10000), 0x3000, 0xFF00])
            stop = rng.choice([min(0x10000, start + rng.randint(1, 300)), rng.randint(start + 1, 0x10000)])
            check_listing_map(names[n:n + 1 + n % 3], work, start, stop)
        pairs = [("reference.obj", s) for s in ("student1.obj", "student2.obj", "student3.obj")]
        pairs += [("formats.obj", "segments.obj"), ("library.obj", "formats.obj")]
        for n in range(8):
            pairs.append((names[n], edited(names[n], f"edited{n}.obj", rng, work)))
        for old, new in pairs:
            for match in ([], ["--by-address"], ["--only=code"]):
                document = check_diff_map(old, new, match, work)
                check_page(old, new, match, document, work)
        check_many(work)
        check_hostile(work)
        check_same_bytes(work)
    finally:
        shutil.rmtree(work)
    if failures:
        raise SystemExit(f"{len(failures)} failed")
    print("the pictures and the page hold")


main()
