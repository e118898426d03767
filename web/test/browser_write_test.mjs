// In headless Chromium, at a phone's and a desktop's size: the Write mode
// by keyboard alone (an instruction typed and listed, an error said at its
// line and marked, Save against tq5_objmake, Compare with), and an object
// file opened as its dump, listed and compared with what its dump makes.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_DIFF=build/tq5_diff TQ5_OBJMAKE=build/tq5_objmake node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {byKeyboard, example, root, runNative, runNativeDiff, scratch, sizes, skip, usePage, useBrowser} from "../testing/browser.mjs";
import {programs, runIn} from "../testing/native.mjs";

const started = useBrowser();

// What tq5_objmake makes of `text`, as formats.tq5: {status, object (bytes), stderr}.
function objmake(text) {
  const directory = scratch();
  fs.writeFileSync(path.join(directory, "formats.tq5"), text);
  const run = runIn(directory, programs.objmake, ["formats.tq5", "formats.obj"]);
  const object = path.join(directory, "formats.obj");
  return {status: run.status, object: fs.existsSync(object) ? fs.readFileSync(object) : null, file: object, stderr: run.stderr};
}

for (const size of sizes) {
  describe(`the Write mode at ${size.width}x${size.height}`, {skip}, () => {
    const tab = usePage(started, size);

    test("by keyboard alone: an instruction typed and listed, an error at its line, Save, Compare with", async () => {
      const {page} = tab;
      const {focused, stops, tabTo, pointerEvents} = await byKeyboard(page);
      await tabTo((now) => now.value === "list");
      await page.keyboard.press("ArrowRight");
      let shown = await tab.shownCount();
      await page.keyboard.press("ArrowRight");
      await tab.shownAfter(shown);
      assert.equal(await page.title(), "TQ5 listing: Write");
      let text = fs.readFileSync(path.join(root, "examples/formats.tq5"), "latin1");
      assert.equal(await page.$eval("#source", (source) => source.value), text);
      assert.equal(await tab.shown(), fs.readFileSync(example("formats.lst"), "latin1"));

      // Types at the end of the text and waits for the listing of what it makes.
      async function type(more) {
        const before = await tab.shownCount();
        await page.keyboard.type(more);
        await tab.shownAfter(before);
        text += more;
      }
      await tabTo((now) => now.id === "source");
      await page.keyboard.down("Control");
      await page.keyboard.press("End");
      await page.keyboard.up("Control");
      await type("code 5000\n  ADD R1 R2 #3\n");
      const made = objmake(text);
      assert.equal(made.status, 0);
      assert.equal(await tab.shown(), new TextDecoder().decode(runNative(["--escape-labels"], [made.file]).stdout));
      assert.match(await tab.shown(), /^ {11}5000 {8}12A3 /m);

      // An error: said as tq5_objmake says it, its line marked.
      await type("  ADD R1 R2\n");
      const failed = objmake(text), line = text.split("\n").length - 1;
      assert.equal(failed.status, 1);
      assert.equal(`tq5_objmake: ${await tab.text("#source-error")}\n`, failed.stderr);
      assert.match(failed.stderr, new RegExp(`:${line}: `));
      const mark = () => page.evaluate(() => {
        const marked = document.getElementById("source-mark"), source = document.getElementById("source");
        return {hidden: marked.hidden, top: marked.offsetTop + source.scrollTop, invalid: source.getAttribute("aria-invalid")};
      });
      assert.deepEqual(await mark(), {hidden: false, top: 4 + (line - 1) * 20, invalid: "true"});
      assert.equal(await page.$eval("#save", (button) => button.disabled), true);
      assert.match(await tab.text("#status"), new RegExp(`formats\\.tq5:${line}: `));
      // Mended: the third operand.
      await page.keyboard.press("Backspace");
      text = text.slice(0, -1);
      await type(" R3\n");
      assert.deepEqual([(await mark()).hidden, (await mark()).invalid], [true, "false"]);
      assert.equal(await tab.text("#source-error"), "");

      await tabTo((now) => now.id === "save", true);
      const saved = await tab.save("formats.obj", () => page.keyboard.press("Enter"));
      assert.deepEqual(saved, objmake(text).object);

      // Compare with: the file made is NEW; OLD is chosen next.
      await tabTo((now) => now.id === "compare-with", true);
      const chooser = page.waitForFileChooser();  // on well before the key that opens it
      shown = await tab.shownCount();
      await page.keyboard.press("Enter");
      await tab.shownAfter(shown);
      assert.equal(await page.title(), "TQ5 listing: Compare");
      assert.deepEqual([await tab.text("#old-name"), await tab.text("#new-name")], ["none chosen", "formats.obj"]);
      assert.equal((await focused()).id, "old-button");
      await page.keyboard.press("Enter");
      shown = await tab.shownCount();
      await (await chooser).accept([example("formats.obj")]);
      await tab.shownAfter(shown);
      const savedFile = path.join(scratch(), "formats.obj");
      fs.writeFileSync(savedFile, saved);
      assert.equal(await tab.shown(), new TextDecoder().decode(
        runNativeDiff(["--escape-labels"], example("formats.obj"), savedFile).stdout));
      assert.equal(await pointerEvents(), 0, "no pointer was used");
      assert.deepEqual(stops.filter((now) => !now.ring), [], "every stop shows a focus ring");
    });

    test("an object file opened as its dump, listed, and the same as what its dump makes; an example chosen", async () => {
      await tab.mode("write");
      await tab.upload("#dump-file", example("segments.obj"));
      const dump = runIn(path.dirname(example("segments.obj")), programs.objmake, ["--dump", "segments.obj"]).stdout;
      assert.equal(await tab.page.$eval("#source", (source) => source.value), dump.toString());
      assert.equal(await tab.shown(), fs.readFileSync(example("segments.lst"), "latin1"));
      assert.deepEqual(await tab.texts("#warnings button"), ["segments.obj: byte 0x000E: word 0042 is no section header; passed over"]);
      await tab.changing(() => document.getElementById("compare-with").click());
      assert.deepEqual([await tab.text("#old-name"), await tab.text("#new-name")], ["segments.obj", "segments.obj"]);
      assert.equal(await tab.text("#state-title"), "The files are the same");
      assert.match(await tab.text("#status"), /^The files are the same \(exit status 0\)/);
      await tab.mode("write");
      await tab.set("#example", "overview");
      assert.equal(await tab.shown(), fs.readFileSync(example("overview.lst"), "latin1"));
    });
  });
}
