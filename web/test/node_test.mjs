// In node: for every shipped example and a table of malformed files, under
// every view and option, the WebAssembly build shows exactly what the
// native tq5_listing writes, byte for byte.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_IMAGE=build/tools/tq5_image node --test web/test/
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import os from "node:os";
import path from "node:path";
import test from "node:test";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const webBuild = path.resolve(process.env.TQ5_WEB_BUILD || path.join(root, "build-web"));
const native = path.resolve(process.env.TQ5_LISTING || path.join(root, "build/tq5_listing"));
const imageTool = path.resolve(process.env.TQ5_IMAGE || path.join(root, "build/tools/tq5_image"));
const createTq5 = createRequire(import.meta.url)(path.join(webBuild, "tq5.js"));
const tq5 = await createTq5();

const bytes = (...values) => Uint8Array.from(values);
const overview = fs.readFileSync(path.join(root, "examples/overview.obj"));
const concat = (...parts) => Uint8Array.from(Buffer.concat(parts.map((part) => Buffer.from(part))));

// Files that draw every warning, and one that fails.
const malformed = {
  "stray.obj": concat(bytes(0x00, 0x42, 0x12, 0x34), overview),
  "short-code.obj": bytes(0xca, 0xde, 0x30, 0x00, 0x00, 0x05, 0x12, 0x83, 0x12),
  "short-name.obj": concat(overview, bytes(0xc3, 0xb7, 0x00, 0x01, 0x00, 0x05, 0x53, 0x54)),
  "zero-and-lone.obj": concat(overview, bytes(0xc3, 0xb7, 0x00, 0x01, 0x00, 0x03, 0x41, 0x00, 0x42, 0xca)),
  "evil.obj": concat(overview, bytes(0xc3, 0xb7, 0x00, 0x02, 0x00, 0x08, 0x1b, 0x5b, 0x33, 0x31, 0x6d, 0xff, 0x5c, 0xc3)),
  "before.obj": concat(bytes(0xc3, 0xb7, 0x00, 0x00, 0x00, 0x01, 0x41), overview),
};
const directory = fs.mkdtempSync(path.join(os.tmpdir(), "tq5-web-"));
for (const [name, content] of Object.entries(malformed)) fs.writeFileSync(path.join(directory, name), content);
for (const name of fs.readdirSync(path.join(root, "examples")).filter((name) => name.endsWith(".obj")))
  fs.copyFileSync(path.join(root, "examples", name), path.join(directory, name));

// The native program's run in that directory.
function runNative(args) {
  const run = spawnSync(native, args, {cwd: directory, stdio: ["ignore", "pipe", "pipe"], maxBuffer: 1 << 26});
  return {status: run.status, stdout: run.stdout, stderr: run.stderr.toString()};
}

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
];
const optionSets = [
  {}, {segments: 1}, {segments: 65536}, {segments: 16, segment: 15}, {startAddress: "3004", stopAddress: "300D"},
  {disassembleAll: true}, {syms: true}, {sections: true}, {format: "json"}, {sections: true, syms: true, format: "json"},
  {strict: true}, {warnings: false}, {escapeLabels: true}, {segments: 16, segment: 3},
];

test("the page's build lists as tq5_listing does, byte for byte", () => {
  let runs = 0;
  for (const files of fileSets) {
    for (const options of optionSets) {
      const name = files.join(" ") + " " + JSON.stringify(options);
      const web = tq5.run(files.map((file) => ({name: file, bytes: fs.readFileSync(path.join(directory, file))})), options);
      const expected = runNative([...commandLine(options), ...files]);
      assert.equal(web.status, expected.status, name);
      // The modules' own messages share standard output, or standard error
      // with a newline after them, in the native run; the web build keeps
      // them apart from both.
      const stdout = expected.stdout.toString("latin1");
      assert.ok(web.messages === "" || stdout.includes(web.messages) || expected.stderr.includes(web.messages), name);
      const apart = (text, ended) => web.messages === "" ? text : text.replace(web.messages + ended, "");
      assert.equal(web.diagnostics, apart(apart(expected.stderr, "\n"), ""), name);
      assert.equal(web.output, apart(stdout, ""), name);
      assert.deepEqual(Buffer.from(web.bytes), Buffer.from(web.output, "latin1"), name);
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
  assert.deepEqual(tq5.run([overview, segments]).warnings,
                   [{file: "segments.obj", index: 1, offset: 14, text: said.slice(said.indexOf("0x000E: ") + 8, -1)}]);
  // The same name twice, and a name with a directory in it, still load.
  assert.equal(tq5.run([segments, {name: "x/segments.obj", bytes: segments.bytes}]).status, 0);
});

test("the full 64K-word image, byte for byte", () => {
  const image = path.join(directory, "image65536.obj");
  execFileSync(imageTool, ["65536", image]);
  const expected = runNative(["image65536.obj"]).stdout;
  assert.ok(expected.length > 3000000);
  assert.equal(tq5.listing([new Uint8Array(fs.readFileSync(image))]), expected.toString("latin1"));
});

test.after(() => fs.rmSync(directory, {recursive: true, force: true}));
