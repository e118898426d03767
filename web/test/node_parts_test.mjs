// In node: the Write mode's parts of a long text (write.js, as the build
// serves it): whole lines each, none past its bounds unless one line is,
// and all of them together the text, whatever its end.
// usage: TQ5_WEB_BUILD=build-web node --test web/test/
import assert from "node:assert/strict";
import path from "node:path";
import test from "node:test";

import {webBuild} from "../testing/native.mjs";

const {kPartLength, kPartLines, partsOf} = await import(path.join(webBuild, "write.js"));

test("a text in parts of whole lines, each within its bounds, together the text", () => {
  const lines = (count, line = "  ADD R1 R2 R3") => Array(count).fill(line).join("\n");
  for (const [name, text, count] of [
    ["empty", "", 1],
    ["one line without its newline", "code 3000", 1],
    ["the most lines a part holds", lines(kPartLines) + "\n", 1],
    ["one line more", lines(kPartLines + 1) + "\n", 2],
    ["one line more, without its newline", lines(kPartLines + 1), 2],
    ["a line longer than a part", "symbol 3000 " + "x".repeat(kPartLength + 5) + "\ncode 3000\n", 2],
    ["long lines", lines(3 * kPartLines, "y".repeat(200)) + "\n", Math.ceil(3 * kPartLines * 201 / (kPartLength + 201))],
    ["carriage returns kept", lines(kPartLines + 2, "code 3000\r") + "\r\n", 2],
  ]) {
    const parts = partsOf(text);
    assert.equal(parts.join(""), text, name);
    assert.equal(parts.length, count, name);
    parts.forEach((part, index) => {
      const last = index === parts.length - 1;
      if (!last) assert.ok(part.endsWith("\n"), `${name}: part ${index} ends its line`);
      const newlines = part.split("\n").length - 1;
      assert.ok(newlines <= kPartLines, `${name}: part ${index} holds ${newlines} lines`);
      const beforeItsLast = part.slice(0, part.slice(0, -1).lastIndexOf("\n") + 1);
      assert.ok(beforeItsLast.length < kPartLength, `${name}: part ${index} goes on past its length only by its last line`);
    });
  }
});
