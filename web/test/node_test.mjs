// In node: for every shipped example and a table of malformed files, under
// every view and option, the WebAssembly build shows exactly what the
// native tq5_listing writes, byte for byte.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_IMAGE=build/tools/tq5_image node --test web/test/
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import {assertSameRun, assertWarningsSaid, fixtures, loadTq5, malformed, programs, root, runIn} from "../testing/native.mjs";

const tq5 = await loadTq5();

const overview = fs.readFileSync(path.join(root, "examples/overview.obj"));
const directory = fixtures(test.after);
const runNative = (args) => runIn(directory, programs.listing, args);

// The command line the options stand for, as tq5Arguments makes it.
function commandLine(options) {
  const map = {segments: (v) => ["--segments", String(v)], segment: (v) => ["--segment", String(v)],
               startAddress: (v) => ["--start-address=" + v], stopAddress: (v) => ["--stop-address=" + v],
               disassembleAll: () => ["-D"], syms: () => ["-t"], sections: () => ["--sections"],
               format: (v) => ["--format=" + v], warnings: () => ["-w"], strict: () => ["--strict"],
               escapeLabels: (v) => [v ? "--escape-labels" : "--raw-labels"]};
  return Object.entries(options).flatMap(([key, value]) => map[key](value));
}

const fileSets = [
  ["overview.obj"], ["formats.obj"], ["segments.obj"], ["library.obj"], ["library.obj", "labels.obj"],
  ["labels.obj"], ...Object.keys(malformed).map((name) => [name]), ["stray.obj", "short-name.obj", "evil.obj"],
  ["new\nline.obj", "overview.obj", "segments.obj"],
];
const optionSets = [
  {}, {segments: 1}, {segments: 65536}, {segments: 16, segment: 15}, {startAddress: "3004", stopAddress: "300D"},
  {disassembleAll: true}, {syms: true}, {sections: true}, {format: "json"}, {sections: true, syms: true, format: "json"},
  {strict: true}, {warnings: false}, {escapeLabels: true}, {segments: 16, segment: 3},
  {format: "svg"}, {format: "svg", startAddress: "3000", stopAddress: "3010", strict: true},
];

test("the page's build lists as tq5_listing does, byte for byte", () => {
  let runs = 0;
  for (const files of fileSets) {
    for (const options of optionSets) {
      const name = files.join(" ") + " " + JSON.stringify(options);
      const web = tq5.run(files.map((file) => ({name: file, bytes: fs.readFileSync(path.join(directory, file))})), options);
      const expected = runNative([...commandLine(options), ...files]);
      assertSameRun(web, expected, name);
      assertWarningsSaid(web, "tq5_listing", options, name);
      ++runs;
    }
  }
  assert.equal(runs, fileSets.length * optionSets.length);
});

test("the shipped listings, from plain bytes", () => {
  const read = (name) => new Uint8Array(fs.readFileSync(path.join(root, "examples", name)));
  for (const [files, listing] of [[["overview.obj"], "overview.lst"], [["formats.obj"], "formats.lst"],
                                  [["library.obj", "labels.obj"], "library_labels.lst"]])
    assert.equal(tq5.listing(files.map(read), {segments: 4096}), fs.readFileSync(path.join(root, "examples", listing), "latin1"));
});

test("a load failure throws the program's own text; warnings come as an array", () => {
  const labels = {name: "labels.obj", bytes: fs.readFileSync(path.join(directory, "labels.obj"))};
  assert.throws(() => tq5.listing([labels]),
                {message: "tq5_listing: labels.obj: a symbol names an address that no code or data section filled"});
  assert.throws(() => tq5.listing([labels], {segment: 4096}),
                {message: "tq5_listing: --segment 4096 is not below the 4096 segments\nTry 'tq5_listing --help' for more information."});
  assert.throws(() => tq5.listing([labels], {colour: true}), TypeError);
  const segments = {name: "segments.obj", bytes: fs.readFileSync(path.join(directory, "segments.obj"))};
  const said = runNative(["overview.obj", "segments.obj"]).stderr;
  const warning = {offset: 14, text: said.slice(said.indexOf("0x000E: ") + 8, -1)};
  assert.deepEqual(tq5.run([overview, segments]).warnings, [{file: "segments.obj", index: 1, ...warning}]);
  // From the reading, not standard error: a name with a newline, and under -w.
  const named = {name: "new\nline.obj", bytes: segments.bytes};
  assert.deepEqual(tq5.run([named, overview], {warnings: false}).warnings, [{file: "new\nline.obj", index: 0, ...warning}]);
  // The same name twice, and a name with a directory in it, still load.
  assert.equal(tq5.run([segments, {name: "x/segments.obj", bytes: segments.bytes}]).status, 0);
});

test("the full 64K-word image, byte for byte", () => {
  const image = path.join(directory, "image65536.obj");
  execFileSync(programs.image, ["65536", image]);
  const expected = runNative(["image65536.obj"]).stdout;
  assert.ok(expected.length > 3000000);
  assert.equal(tq5.listing([new Uint8Array(fs.readFileSync(image))]), expected.toString("latin1"));
});

// Text is made the fastest way the output allows: output all of ASCII as a
// character a byte, any other by its UTF-8 (runText) or byte by byte
// (listing), in node and, without node's Buffer, as in a browser.
test("the output as text, ASCII or not, in node and as in a browser", () => {
  const evil = {name: "evil.obj", bytes: fs.readFileSync(path.join(directory, "evil.obj"))};
  const plain = {name: "overview.obj", bytes: overview};
  const nodeBuffer = globalThis.Buffer;
  for (const inBrowser of [false, true]) {
    for (const [files, options] of [[[plain], {}], [[evil], {}], [[evil], {syms: true}], [[evil], {format: "json"}]]) {
      const name = files[0].name + " " + JSON.stringify(options) + (inBrowser ? " as in a browser" : "");
      const bytes = tq5.run(files, options).bytes;
      globalThis.Buffer = inBrowser ? undefined : nodeBuffer;
      try {
        assert.equal(tq5.runText(files, options).text, new TextDecoder().decode(bytes), name);
        assert.equal(tq5.listing(files, options), nodeBuffer.from(bytes).toString("latin1"), name);
      } finally {
        globalThis.Buffer = nodeBuffer;
      }
    }
  }
});
