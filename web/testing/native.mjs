// What the node tests share: the native programs, a directory holding the
// shipped examples and a table of malformed files, and the comparison of a
// run of the WebAssembly build with the native program's.
// Environment: TQ5_WEB_BUILD (build-web), TQ5_LISTING (build/tq5_listing),
// TQ5_DIFF (build/tq5_diff), TQ5_OBJMAKE (build/tq5_objmake), TQ5_IMAGE
// (build/tools/tq5_image).
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import os from "node:os";
import path from "node:path";

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
export const webBuild = path.resolve(process.env.TQ5_WEB_BUILD || path.join(root, "build-web"));
// The module of the web build, ready: what createTq5() gives the page.
export const loadTq5 = () => createRequire(import.meta.url)(path.join(webBuild, "tq5.js"))();
export const programs = {
  listing: path.resolve(process.env.TQ5_LISTING || path.join(root, "build/tq5_listing")),
  diff: path.resolve(process.env.TQ5_DIFF || path.join(root, "build/tq5_diff")),
  objmake: path.resolve(process.env.TQ5_OBJMAKE || path.join(root, "build/tq5_objmake")),
  image: path.resolve(process.env.TQ5_IMAGE || path.join(root, "build/tools/tq5_image")),
};

export const bytes = (...values) => Uint8Array.from(values);
export const concat = (...parts) => Uint8Array.from(Buffer.concat(parts.map((part) => Buffer.from(part))));
const overview = fs.readFileSync(path.join(root, "examples/overview.obj"));

// Files that draw every warning, and one that fails.
export const malformed = {
  "stray.obj": concat(bytes(0x00, 0x42, 0x12, 0x34), overview),
  "short-code.obj": bytes(0xca, 0xde, 0x30, 0x00, 0x00, 0x05, 0x12, 0x83, 0x12),
  "short-name.obj": concat(overview, bytes(0xc3, 0xb7, 0x00, 0x01, 0x00, 0x05, 0x53, 0x54)),
  "zero-and-lone.obj": concat(overview, bytes(0xc3, 0xb7, 0x00, 0x01, 0x00, 0x03, 0x41, 0x00, 0x42, 0xca)),
  "evil.obj": concat(overview, bytes(0xc3, 0xb7, 0x00, 0x02, 0x00, 0x08, 0x1b, 0x5b, 0x33, 0x31, 0x6d, 0xff, 0x5c, 0xc3)),
  "before.obj": concat(bytes(0xc3, 0xb7, 0x00, 0x00, 0x00, 0x01, 0x41), overview),
  // A newline in the name; stray words, and a label of quotes, an escape sequence and a newline.
  "new\nline.obj": concat(bytes(0x00, 0x42), overview,
                          bytes(0xc3, 0xb7, 0x00, 0x01, 0x00, 0x09, 0x22, 0x1b, 0x5b, 0x33, 0x31, 0x6d, 0x0a, 0x22, 0x27)),
};

// formats.obj edited: the word at 3003 changed, LOOP renamed, a label added at 3001.
export function editedFormats() {
  const edited = Buffer.from(fs.readFileSync(path.join(root, "examples/formats.obj")));
  edited.writeUInt16BE(0x129c, 0x0c);
  edited.write("LAPS", 0x3f, "latin1");
  return concat(edited, bytes(0xc3, 0xb7, 0x30, 0x01, 0x00, 0x03, 0x4e, 0x45, 0x57));
}

// A new directory holding the shipped object files, the malformed ones and
// `more` ({name: bytes}); removed after the tests of the file.
export function fixtures(after, more = {}) {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), "tq5-web-"));
  for (const [name, content] of Object.entries({...malformed, ...more})) fs.writeFileSync(path.join(directory, name), content);
  for (const name of fs.readdirSync(path.join(root, "examples")).filter((name) => name.endsWith(".obj")))
    fs.copyFileSync(path.join(root, "examples", name), path.join(directory, name));
  after(() => fs.rmSync(directory, {recursive: true, force: true}));
  return directory;
}

// The native program's run in `directory`: {status, stdout (bytes), stderr}.
export function runIn(directory, program, args) {
  const run = spawnSync(program, args, {cwd: directory, stdio: ["ignore", "pipe", "pipe"], maxBuffer: 1 << 26});
  return {status: run.status, stdout: run.stdout, stderr: run.stderr.toString()};
}

// That the warnings and errors of `web` (a run of `program` with
// `options`) are what its standard error says, in order: each warning's
// line (none with -w), then the errors.
export function assertWarningsSaid(web, program, options, name) {
  const hex = (offset) => offset.toString(16).toUpperCase().padStart(4, "0");
  const said = web.warnings.map((warning) => `${program}: ${warning.file}: warning: byte 0x${hex(warning.offset)}: ${warning.text}\n`);
  assert.equal(web.diagnostics, (options.warnings === false ? "" : said.join("")) + (web.errors === "" ? "" : web.errors + "\n"), name);
  for (const warning of web.warnings) assert.equal(typeof warning.index, "number", name);
}

// That `web` (a result of tq5.run or tq5.runDiff) is `expected` (the native
// run's) byte for byte. The modules' own messages share standard output, or
// standard error with a newline after them, in the native run; the web
// build keeps them apart from both.
export function assertSameRun(web, expected, name) {
  assert.equal(web.status, expected.status, name);
  const stdout = expected.stdout.toString("latin1");
  assert.ok(web.messages === "" || stdout.includes(web.messages) || expected.stderr.includes(web.messages), name);
  const apart = (text, ended) => web.messages === "" ? text : text.replace(web.messages + ended, "");
  assert.equal(web.diagnostics, apart(apart(expected.stderr, "\n"), ""), name);
  assert.equal(web.output, apart(stdout, ""), name);
  assert.deepEqual(Buffer.from(web.bytes), Buffer.from(web.output, "latin1"), name);
}
