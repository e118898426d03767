// In headless Chromium, a course's first five minutes: "Try an example" in
// each mode, one click from a fresh page, against the programs; the symbol
// filter and Go to cleared for a new file; the bytes' offsets in sight on a
// phone; buttons of 32 px for a finger.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_DIFF=build/tq5_diff TQ5_OBJMAKE=build/tq5_objmake node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {example, openPage, runNative, runNativeDiff, sizes, skip, usePage, useBrowser, violations} from "../testing/browser.mjs";

const started = useBrowser();
const text = (bytes) => new TextDecoder().decode(bytes);

describe("Try an example, one click in each mode", {skip}, () => {
  for (const size of sizes) {
    test(`at ${size.width}x${size.height}`, async () => {
      const grading = (name) => path.join(example("grading"), name);
      for (const [mode, shown, names] of [
        ["list", text(runNative(["--escape-labels"], [example("formats.obj"), example("segments.obj")]).stdout),
         {"#file-list .file-name": ["formats.obj", "segments.obj"]}],
        ["compare", text(runNativeDiff(["--escape-labels"], grading("reference.obj"), grading("student3.obj")).stdout),
         {"#old-name": ["reference.obj"], "#new-name": ["student3.obj"]}],
        ["write", fs.readFileSync(example("formats.lst"), "latin1"), {}],
      ]) {
        const tab = await openPage(started, size);
        await tab.open(`#mode=${mode}`);
        if (mode === "write") await tab.page.waitForFunction(() => document.getElementById("save").disabled === false);
        await tab.changing(() => document.getElementById("try").click());
        assert.equal(await tab.shown(), shown, mode);
        for (const [selector, expected] of Object.entries(names)) assert.deepEqual(await tab.texts(selector), expected, mode);
        assert.notEqual(await tab.text("#try-what"), "", `${mode}: the button says what it tries`);
        assert.deepEqual(tab.noise, []);
        await tab.page.close();
      }
    });
  }
});

describe("a new file in place of the last", {skip}, () => {
  const tab = usePage(started, sizes[1], (tab) => tab.load(example("formats.obj"), example("segments.obj")));

  test("the symbol filter and Go to are cleared, in List and in Write", async () => {
    const left = () => tab.page.evaluate(() => ({
      filter: document.getElementById("symbol-filter").value, at: document.getElementById("goto-address").value,
      said: document.getElementById("goto-result").textContent, marked: document.querySelectorAll("#listing .line.target").length,
      symbols: document.querySelectorAll("#symbols button").length, none: document.getElementById("symbols-more").textContent,
    }));
    for (const [mode, newer, symbols] of [["list", () => tab.load(example("overview.obj")), 1],
                                          ["write", () => tab.upload("#dump-file", example("segments.obj")), 2]]) {
      await tab.mode(mode);
      await tab.page.type("#symbol-filter", "nothing");
      await tab.page.type("#goto-address", "3004");
      await tab.page.keyboard.press("Enter");
      assert.equal((await left()).none, "No symbol holds that text.", mode);
      await newer();
      assert.deepEqual(await left(), {filter: "", at: "", said: "", marked: 0, symbols, none: ""}, mode);
    }
  });
});

describe("on a phone", {skip}, () => {
  test("the offsets of a file's bytes stay in sight by the marked bytes at the right of their lines", async () => {
    const tab = await openPage(started, sizes[0]);
    await tab.load(example("segments.obj"));
    await tab.set("#view", "sections");
    await tab.page.evaluate(() => [...document.querySelectorAll("#listing button.line")].find((line) => line.textContent.includes("TOP")).click());
    const seen = await tab.page.$eval("#hex-bytes", (dump) => {
      const box = dump.getBoundingClientRect(), mark = dump.querySelector("mark").getBoundingClientRect();
      // The offset of the line of the first mark: the line's first span.
      const offsets = [...dump.querySelectorAll(".offset")].filter((offset) => {
        const at = offset.getBoundingClientRect();
        return at.top <= mark.top + 1 && at.bottom >= mark.bottom - 1;
      });
      const at = offsets[0].getBoundingClientRect();
      return {scrolled: dump.scrollLeft > 0, offset: offsets[0].textContent,
              inSight: at.left >= box.left && at.right <= box.right && mark.left >= at.right && mark.right <= box.right,
              onTop: dump.ownerDocument.elementFromPoint((at.left + at.right) / 2, (at.top + at.bottom) / 2) === offsets[0]};
    });
    assert.deepEqual(seen, {scrolled: true, offset: "00000010", inSight: true, onTop: true});
    await tab.page.keyboard.press("Escape");
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });

  test("a finger's targets are 32 px each way, and the accessibility engine finds nothing", async () => {
    const tab = await openPage(started, Object.assign({touch: true}, sizes[0]));
    assert.equal(await tab.page.evaluate(() => matchMedia("(pointer: coarse)").matches), true);
    await tab.load(example("formats.obj"), example("segments.obj"));
    await tab.page.click("#more summary");
    for (const mode of ["list", "compare", "write"]) {
      await tab.mode(mode);
      // Each control, or the label that holds a checkbox, outside a line of text.
      const small = await tab.page.evaluate(() => [...document.querySelectorAll("button, select, textarea, summary, input:not([type=radio]), .mode label")]
        .filter((element) => element.checkVisibility({visibilityProperty: true}))
        .map((element) => element.type === "checkbox" ? element.closest("label") : element)
        .map((element) => [element.id || element.textContent.trim().slice(0, 30), element.getBoundingClientRect()])
        .filter(([, box]) => box.width < 32 || box.height < 32).map(([name, box]) => `${name}: ${box.width}x${box.height}`));
      assert.deepEqual(small, [], mode);
      assert.deepEqual(await violations(tab.page), [], mode);
    }
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });
});
