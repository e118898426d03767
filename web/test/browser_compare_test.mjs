// In headless Chromium, at a phone's and a desktop's size: the Compare mode
// by keyboard alone, its text what tq5_diff writes and its lines in the
// kinds the program's own colours mark; its options as the command line's,
// the same files, a failure and a warning's bytes; dropping onto the slots
// and elsewhere, Swap, and the mode kept in the fragment.
// usage: TQ5_WEB_BUILD=build-web TQ5_DIFF=build/tq5_diff node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {byKeyboard, example, overviewWith, runNativeDiff, scratch, sizes, skip, symbol, usePage, useBrowser}
  from "../testing/browser.mjs";
import {editedFormats, malformed} from "../testing/native.mjs";

const started = useBrowser();
const edited = path.join(scratch(), "formats-edited.obj");
fs.writeFileSync(edited, editedFormats());

// What tq5_diff writes for the page's files, as text, without colour.
const nativeText = (args, oldFile, newFile) =>
  new TextDecoder().decode(runNativeDiff(["--color=never", ...args], oldFile, newFile).stdout);

for (const size of sizes) {
  describe(`the Compare mode at ${size.width}x${size.height}`, {skip}, () => {
    const tab = usePage(started, size);

    test("by keyboard alone: the mode, OLD and NEW chosen, the verdict, coloured lines, Save", async () => {
      const {page} = tab;
      const {stops, tabTo, pointerEvents} = await byKeyboard(page);
      await tabTo((now) => now.value === "list");
      let shown = await tab.shownCount();
      await page.keyboard.press("ArrowRight");
      await tab.shownAfter(shown);
      assert.equal(await page.$eval("body", (body) => body.dataset.mode), "compare");
      assert.equal(await tab.text("#status"), "Choose OLD and NEW to compare them.");
      for (const [id, file] of [["old-button", example("formats.obj")], ["new-button", edited]]) {
        const chooser = page.waitForFileChooser();
        await tabTo((now) => now.id === id);
        await page.keyboard.press("Enter");
        shown = await tab.shownCount();
        await (await chooser).accept([file]);
        await tab.shownAfter(shown);
      }
      assert.deepEqual([await tab.text("#old-name"), await tab.text("#new-name")], ["formats.obj", "formats-edited.obj"]);

      const expected = nativeText([], example("formats.obj"), edited);
      const lines = expected.split("\n").slice(0, -1);
      assert.equal(await tab.shown(), expected);
      const {similarity} = JSON.parse(runNativeDiff(["--format=json"], example("formats.obj"), edited).stdout);
      assert.equal(await tab.text("#status"), `The files differ (exit status 1), similarity ${similarity}%: ${lines.length} lines.`);
      // Each kind of line as the program's colours mark it.
      for (const [kind, wanted] of [["file", lines.slice(0, 2)], ["hunk", lines.filter((line) => line.startsWith("@@"))],
                                    ["removed", lines.slice(2).filter((line) => line.startsWith("-"))],
                                    ["added", lines.slice(2).filter((line) => line.startsWith("+"))]])
        assert.deepEqual((await tab.texts(`#listing .line.${kind}`)).map((line) => line.slice(0, -1)), wanted, kind);
      const colour = (kind) => page.$eval(`#listing .line.${kind}`, (line) => getComputedStyle(line).color.match(/\d+/g).map(Number));
      const [red, green] = [await colour("removed"), await colour("added")];
      assert.ok(red[0] > red[1] && red[0] > red[2], `OLD's lines are red: ${red}`);
      assert.ok(green[1] > green[0] && green[1] > green[2], `NEW's lines are green: ${green}`);

      await tabTo((now) => now.id === "save");
      const saved = await tab.save("formats-formats-edited.diff", () => page.keyboard.press("Enter"));
      assert.deepEqual(saved, runNativeDiff([], example("formats.obj"), edited).stdout);
      assert.equal(await pointerEvents(), 0, "no pointer was used");
      assert.deepEqual(stops.filter((now) => !now.ring), [], "every stop shows a focus ring");
    });

    test("the options are tq5_diff's command line; the same files are the same", async () => {
      await tab.mode("compare", example("formats.obj"), edited);
      for (const [controls, args] of [
        [{"#context": "0"}, ["-U", "0"]], [{"#stat": true}, ["--stat"]], [{"#layouts": true}, ["--sections"]],
        [{"#format": "json"}, ["--format=json"]], [{"#layouts": true, "#format": "json"}, ["--sections", "--format=json"]],
        [{"#start-address": "3003", "#stop-address": "3005"}, ["--start-address=3003", "--stop-address=3005"]],
        [{"#report": "brief"}, ["-q"]], [{"#report": "silent"}, ["-s"]],
      ]) {
        for (const [selector, value] of Object.entries(controls)) await tab.set(selector, value);
        assert.equal(await tab.shown(), nativeText(args, example("formats.obj"), edited), args.join(" "));
        assert.match(await tab.text("#status"), /^The files differ \(exit status 1\)/, args.join(" "));
        for (const [selector, value] of Object.entries(controls)) await tab.set(selector, typeof value === "boolean" ? false :
                                                                               selector === "#format" ? "text" :
                                                                               selector === "#report" ? "differences" : "");
      }
      await tab.upload("#new-file", example("formats.obj"));
      assert.equal(await tab.shown(), "");
      assert.match(await tab.text("#status"), /^The files are the same \(exit status 0\)/);
    });

    test("the grading options are tq5_diff's, the score its similarity, and the fragment keeps them", async () => {
      await tab.mode("compare", example("formats.obj"), edited);
      for (const [controls, args] of [
        [{}, []], [{"#ignore-labels": true}, ["--ignore-labels"]], [{"#only": "code"}, ["--only=code"]],
        [{"#only": "data"}, ["--only=data"]], [{"#ignore-labels": true, "#only": "code", "#context": "0"}, ["--ignore-labels", "--only=code", "-U", "0"]],
      ]) {
        for (const [selector, value] of Object.entries(controls)) await tab.set(selector, value);
        const expected = runNativeDiff(["--format=json", ...args], example("formats.obj"), edited);
        const lines = nativeText(args, example("formats.obj"), edited).split("\n").length - 1;
        assert.equal(await tab.shown(), nativeText(args, example("formats.obj"), edited), args.join(" "));
        assert.equal(await tab.text("#status"), expected.status === 0 ?
          `The files are the same (exit status 0), similarity ${JSON.parse(expected.stdout).similarity}%.` :
          `The files differ (exit status 1), similarity ${JSON.parse(expected.stdout).similarity}%: ${lines} lines.`, args.join(" "));
        if (args.length === 5) assert.match(tab.page.url(), /#mode=compare&U=0&ignore-labels=1&only=code$/);
        for (const [selector, value] of Object.entries(controls))
          await tab.set(selector, typeof value === "boolean" ? false : selector === "#only" ? "all" : "");
      }
      // The layouts have no similarity.
      await tab.set("#layouts", true);
      assert.match(await tab.text("#status"), /^The files differ \(exit status 1\): \d+ lines\.$/);
      await tab.set("#layouts", false);
    });

    test("labels shown as tq5_diff --escape-labels writes them, a line of the page a line of the text", async () => {
      // A newline, an escape sequence, a backslash, DEL, a C1 control, a bidi
      // control and a byte that is no UTF-8 in NEW's labels.
      const evil = overviewWith("labels-evil.obj", ...symbol(1, "A\nB"), ...symbol(2, "\x1b[31m\\\x7f\xc2\x85\xe2\x80\xae\xff"));
      await tab.mode("compare", example("overview.obj"), evil);
      const expected = nativeText(["--escape-labels"], example("overview.obj"), evil);
      assert.equal(await tab.shown(), expected);
      assert.equal(await tab.lineCount(), expected.split("\n").length - 1);
      assert.deepEqual(await tab.save("overview-labels-evil.diff"), runNativeDiff([], example("overview.obj"), evil).stdout);
    });

    test("a file named with a newline keeps its warning, quoted in its header's lines; a label of quotes and escapes", async () => {
      const named = path.join(scratch(), "new\nline.obj");
      fs.writeFileSync(named, malformed["new\nline.obj"]);
      await tab.mode("compare");
      await tab.drop("#old-slot", [["new\nline.obj", fs.readFileSync(named)]]);
      await tab.drop("#new-slot", [["segments.obj", fs.readFileSync(example("segments.obj"))]]);
      const expected = nativeText(["--escape-labels"], named, example("segments.obj"));
      assert.equal(await tab.shown(), expected);
      assert.deepEqual(await tab.texts("#warnings button"), ["new\nline.obj: byte 0x0000: word 0042 is no section header; passed over",
                                                             "segments.obj: byte 0x000E: word 0042 is no section header; passed over"]);
      const lines = expected.split("\n");
      // The name is quoted, its newline escaped: the header is two lines.
      assert.deepEqual((await tab.texts("#listing .line.file")).map((line) => line.slice(0, -1)), lines.slice(0, 2));
      assert.deepEqual((await tab.texts("#listing .line.removed")).map((line) => line.slice(0, -1)),
                       lines.filter((line) => line.startsWith("-") && !line.startsWith("---")));
    });

    test("a failure says so with the program's errors, and saves nothing; a warning opens the file's bytes", async () => {
      await tab.mode("compare", example("labels.obj"), example("overview.obj"));
      assert.equal(await tab.text("#status"), "The comparison failed with exit status 2: see Errors.");
      // The native run writes the modules' message on standard error before the error line.
      assert.equal(`${await tab.text("#messages")}\n${await tab.text("#error-lines")}\n`,
                   runNativeDiff([], example("labels.obj"), example("overview.obj")).stderr);
      assert.equal(await tab.page.$eval("#messages-part", (part) => part.hidden), false);
      assert.equal(await tab.page.$eval("#save", (button) => button.disabled), true);
      assert.equal(await tab.shown(), "");
      await tab.set("#strict", true);
      await tab.upload("#old-file", example("segments.obj"));
      assert.equal(await tab.text("#error-lines"), "tq5_diff: segments.obj: malformed object file (1 warning)");
      await tab.page.click("#warnings button");
      assert.equal(await tab.text("#hex-title"), "segments.obj: bytes 0x000E to 0x0010");
      await tab.page.keyboard.press("Escape");
      await tab.set("#strict", false);
      assert.match(await tab.text("#status"), /^The files differ \(exit status 1\)/);
      assert.equal(await tab.page.$eval("#error", (part) => part.hidden), true);
    });

    test("dropping onto a slot or elsewhere, Swap, and the mode after a reload", async () => {
      await tab.mode("compare");
      const names = async () => [await tab.text("#old-name"), await tab.text("#new-name")];
      const drop = (names, selector) => tab.drop(selector, names.map((name) => [name, fs.readFileSync(example(name))]));
      await drop(["overview.obj", "formats.obj"], "#listing");
      assert.deepEqual(await names(), ["overview.obj", "formats.obj"]);
      await drop(["segments.obj"], "#new-slot");
      assert.deepEqual(await names(), ["overview.obj", "segments.obj"]);
      assert.equal(await tab.shown(), nativeText([], example("overview.obj"), example("segments.obj")));
      await tab.changing(() => document.getElementById("swap").click());
      assert.deepEqual(await names(), ["segments.obj", "overview.obj"]);
      assert.equal(await tab.shown(), nativeText([], example("segments.obj"), example("overview.obj")));
      await tab.set("#context", "1");
      await tab.reload();
      assert.match(tab.page.url(), /#mode=compare&U=1$/);
      assert.equal(await tab.page.$eval("body", (body) => body.dataset.mode), "compare");
      assert.equal(await tab.page.$eval("#context", (field) => field.value), "1");
      assert.equal(await tab.text("#status"), "Choose OLD and NEW to compare them.");
      await tab.mode("list");
      assert.equal(await tab.text("#status"), "No file loaded.");
      const visible = (selector) => tab.page.$eval(selector, (element) => element.getClientRects().length > 0);
      assert.deepEqual([await visible("#choose-files"), await visible("#old-button")], [true, false]);
    });
  });
}
