// In node: tq5.diff and its runs against the native tq5_diff, byte for
// byte, statuses, diagnostics and similarity alike, over a table of pairs
// (the shipped examples, edited and re-laid copies, malformed and failing
// files) under each option (the grading options, the map and the page
// among them); the simple call's results and failures; and two full
// 64K-word images.
// usage: TQ5_WEB_BUILD=build-web TQ5_DIFF=build/tq5_diff TQ5_IMAGE=build/tools/tq5_image node --test web/test/
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import {assertSameRun, assertWarningsSaid, bytes, concat, editedFormats, fixtures, loadTq5, programs, root, runIn} from "../testing/native.mjs";

const tq5 = await loadTq5();
const example = (name) => fs.readFileSync(path.join(root, "examples", name));

// overview.obj's memory and label in other sections: its code cut in two.
const split = concat(bytes(0xca, 0xde, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34, 0xca, 0xde, 0x00, 0x01, 0x00, 0x02, 0x56, 0x78, 0x9a, 0xbc),
                     example("overview.obj").subarray(12));
const directory = fixtures(test.after, {
  "formats-copy.obj": example("formats.obj"),
  "formats-edited.obj": editedFormats(),
  "overview-split.obj": split,
});
fs.mkdirSync(path.join(directory, "2"));
fs.copyFileSync(path.join(directory, "formats.obj"), path.join(directory, "2/formats.obj"));
const file = (name) => ({name, bytes: new Uint8Array(fs.readFileSync(path.join(directory, name)))});

// The command line the options stand for, written the long way.
function commandLine(options) {
  const hex = (value) => typeof value === "number" ? value.toString(16) : value;
  const map = {context: (v) => [`--unified=${v}`], stat: () => ["--stat"], format: (v) => [`--format=${v}`],
               sections: () => ["--sections"], brief: () => ["--brief"], silent: () => ["--silent"],
               startAddress: (v) => [`--start-address=${hex(v)}`], stopAddress: (v) => [`--stop-address=${hex(v)}`],
               warnings: () => ["--no-warnings"], strict: () => ["--strict"], color: (v) => [`--color=${v}`],
               escapeLabels: (v) => [v ? "--escape-labels" : "--raw-labels"],
               byAddress: (v) => [v ? "--by-address" : "--align"], ignoreLabels: () => ["--ignore-labels"],
               only: (v) => [`--only=${v}`]};
  return Object.entries(options).flatMap(([key, value]) => map[key](value));
}

// OLD and NEW, the second in 2/ when both have the same name, as the web build names them.
const pairs = [
  ["formats.obj", "formats-copy.obj"], ["overview.obj", "overview-split.obj"], ["formats.obj", "formats-edited.obj"],
  ["overview.obj", "formats.obj"], ["formats.obj", "segments.obj"], ["stray.obj", "overview.obj"],
  ["evil.obj", "overview.obj"], ["labels.obj", "overview.obj"], ["library.obj", "labels.obj"],
  ["short-code.obj", "short-name.obj"], ["formats.obj", "2/formats.obj"], ["new\nline.obj", "overview.obj"],
];
const optionSets = [
  {}, {context: 0}, {context: 1, stat: true}, {stat: true}, {format: "json"}, {sections: true},
  {sections: true, format: "json"}, {sections: true, stat: true}, {startAddress: "3002", stopAddress: 0x3005},
  {brief: true}, {silent: true}, {strict: true}, {warnings: false}, {color: "always"}, {color: "always", sections: true},
  {escapeLabels: true}, {escapeLabels: true, format: "json"}, {escapeLabels: true, sections: true},
  {escapeLabels: false}, {context: -1}, {byAddress: true}, {byAddress: true, stat: true, format: "json"},
  {ignoreLabels: true, stat: true}, {only: "code"}, {only: "data", stat: true}, {ignoreLabels: true, only: "code", format: "json"},
  {byAddress: true, ignoreLabels: true, stat: true}, {format: "svg", only: "code"}, {format: "html", ignoreLabels: true},
];

// The similarity that tq5_diff's JSON gives the pair under the same
// options; null where it compares no words (layouts,
// -q, -s, trouble).
function nativeSimilarity(options, oldName, newName) {
  if (options.sections || options.brief || options.silent) return null;
  const deciding = Object.fromEntries(Object.entries(options).filter(([key]) => key !== "format"));
  const run = runIn(directory, programs.diff, [...commandLine(deciding), "--format=json", oldName, newName]);
  return run.status === 2 ? null : JSON.parse(run.stdout.toString()).similarity;
}

// The kind of each line of tq5_diff's text, as its colours mark them (the
// page's kinds come from the writer itself): a coloured line and those
// after it up to the reset; in a hunk, an uncoloured line marked ' ' is
// context. JSON has none.
const kColours = {"\x1b[31m": "removed", "\x1b[32m": "added", "\x1b[1m": "file", "\x1b[36m": "hunk"};
function colourKinds(coloured, json) {
  const lines = coloured === "" ? [] : coloured.split("\n").slice(0, coloured.endsWith("\n") ? -1 : undefined);
  let open = "";
  return lines.map((line) => {
    const colour = Object.keys(kColours).find((start) => line.startsWith(start));
    const kind = json ? "" : colour !== undefined ? kColours[colour] : open !== "" ? open : line.startsWith(" ") ? "context" : "";
    open = line.endsWith("\x1b[m") ? "" : colour !== undefined ? kind : open;
    return kind;
  });
}

test("tq5.runDiff gives what tq5_diff gives, byte for byte, its warnings, each line's kind and the similarity", () => {
  const statuses = new Set();
  for (const [oldName, newName] of pairs) {
    for (const options of optionSets) {
      const name = `${oldName} ${newName} ${JSON.stringify(options)}`;
      const web = tq5.runDiff(file(oldName), {name: path.basename(newName), bytes: file(newName).bytes}, options);
      assertSameRun(web, runIn(directory, programs.diff, [...commandLine(options), oldName, newName]), name);
      assertWarningsSaid(web, "tq5_diff", options, name);
      const coloured = runIn(directory, programs.diff, [...commandLine({...options, color: "always"}), oldName, newName]);
      assert.deepEqual(web.kinds, colourKinds(coloured.stdout.toString("latin1"), (options.format || "text") !== "text"), name);
      assert.equal(web.similarity, nativeSimilarity(options, oldName, newName), name);
      assert.equal(tq5.runDiffText(file(oldName), file(path.basename(newName)), options).text,
                   new TextDecoder().decode(web.bytes), name);
      statuses.add(web.status);
    }
  }
  assert.deepEqual([...statuses].sort(), [0, 1, 2], "the table holds the same, differing and trouble");
});

test("tq5.diff gives the output when the files are the same or differ, and throws on trouble", () => {
  assert.equal(tq5.diff(file("formats.obj"), file("formats-copy.obj")), "");
  assert.equal(tq5.diff(file("formats.obj"), file("formats-edited.obj"), {context: 0, stat: true}),
               runIn(directory, programs.diff, ["-U", "0", "--stat", "formats.obj", "formats-edited.obj"]).stdout.toString("latin1"));
  // Plain bytes are named as the listing names them.
  assert.equal(tq5.diff(file("overview.obj").bytes, file("formats.obj").bytes.buffer, {brief: true}),
               "Files object1.obj and object2.obj differ\n");
  assert.throws(() => tq5.diff(file("overview.obj"), file("labels.obj")),
                {message: "tq5_diff: labels.obj: a symbol names an address that no code or data section filled"});
  assert.throws(() => tq5.diff(file("overview.obj"), file("formats.obj"), {color: "sometimes"}),
                {message: "tq5_diff: --color takes auto, always or never, not 'sometimes'\nTry 'tq5_diff --help' for more information."});
  assert.throws(() => tq5.diff(file("overview.obj"), file("formats.obj"), {segments: 16}), TypeError);
  // Warnings name their file and its place: NEW is 1.
  const said = runIn(directory, programs.diff, ["overview.obj", "segments.obj"]).stderr;
  assert.deepEqual(tq5.runDiff(file("overview.obj"), file("segments.obj")).warnings,
                   [{file: "segments.obj", index: 1, offset: 14, text: said.slice(said.indexOf("0x000E: ") + 8, -1)}]);
});

test("two full 64K-word images, every 64th word changed, byte for byte", () => {
  execFileSync(programs.image, ["65536", path.join(directory, "image.obj")]);
  execFileSync(programs.image, ["65536", path.join(directory, "changed.obj"), "64"]);
  const expected = runIn(directory, programs.diff, ["image.obj", "changed.obj"]);
  assert.equal(expected.status, 1);
  assert.equal(expected.stdout.toString("latin1").split("\n").length - 1, 9218);  // 1,024 hunks
  assert.equal(tq5.diff(file("image.obj"), file("changed.obj")), expected.stdout.toString("latin1"));
});
