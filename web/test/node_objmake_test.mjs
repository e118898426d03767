// In node: tq5.dump and tq5.objmake against the native tq5_objmake, byte
// for byte: every shipped example and malformed file dumped and rebuilt,
// the shipped text forms made, a table of texts that are no valid text
// form (the error's line and reason as the program reports them), and the
// full 64K-word image both ways.
// usage: TQ5_WEB_BUILD=build-web TQ5_OBJMAKE=build/tq5_objmake TQ5_IMAGE=build/tools/tq5_image node --test web/test/
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import {fixtures, loadTq5, programs, root, runIn} from "../testing/native.mjs";

const tq5 = await loadTq5();
const directory = fixtures(test.after);
const objmake = (args) => runIn(directory, programs.objmake, args);

// That the dump of `name` is the program's, and that both rebuild its bytes.
function assertBothWays(name) {
  const object = fs.readFileSync(path.join(directory, name));
  const dumped = objmake(["--dump", name]);
  assert.equal(dumped.status, 0, name);
  const text = tq5.dump(new Uint8Array(object));
  assert.deepEqual(Buffer.from(text), dumped.stdout, name);
  const made = tq5.objmake(text);
  assert.equal(made.error, null, name);
  assert.deepEqual(Buffer.from(made.bytes), object, name);
}

test("every example and malformed file dumped as tq5_objmake --dump does, and rebuilt byte for byte", () => {
  const objects = fs.readdirSync(directory).filter((name) => name.endsWith(".obj"));
  assert.ok(objects.includes("formats.obj") && objects.includes("new\nline.obj"));
  for (const name of objects) assertBothWays(name);
  assert.equal(tq5.dump({name: "empty.obj", bytes: new Uint8Array(0)}), "");
});

test("the shipped text forms made as tq5_objmake makes them; a text that is none, its line and reason", () => {
  for (const name of fs.readdirSync(path.join(root, "examples")).filter((name) => name.endsWith(".tq5"))) {
    const text = fs.readFileSync(path.join(root, "examples", name));
    objmake([path.join(root, "examples", name), "made.obj"]);
    assert.deepEqual(Buffer.from(tq5.objmake(text.toString()).bytes), fs.readFileSync(path.join(directory, "made.obj")), name);
  }
  for (const text of ["code 3000\n  ADD R1 R2\n", "# fine\ncode 3000\n  1283\n  12345\n", "data\n", "symbol 12 \n  1283\n",
                      "raw 123\n", "words 3000\n", "\ufeffcode 10000\n", "code 3000\n  ADD R1 R2 #16\n",
                      "code 3000\n  x\0y\n"]) {
    fs.writeFileSync(path.join(directory, "bad.tq5"), text);
    const native = objmake(["bad.tq5", "bad.obj"]);
    assert.equal(native.status, 1, JSON.stringify(text));
    const made = tq5.objmake(text);
    assert.equal(made.bytes, null, JSON.stringify(text));
    assert.equal(`tq5_objmake: bad.tq5:${made.error.line}: ${made.error.reason}\n`, native.stderr, JSON.stringify(text));
  }
  // Plain bytes are a text as well.
  assert.deepEqual(tq5.objmake(new TextEncoder().encode("code 0\n  1283\n")).bytes, Uint8Array.of(0xca, 0xde, 0, 0, 0, 1, 0x12, 0x83));
});

test("the full 64K-word image, both ways", () => {
  execFileSync(programs.image, ["65536", path.join(directory, "image.obj")]);
  assertBothWays("image.obj");
});
