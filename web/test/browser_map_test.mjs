// In headless Chromium, at a phone's and a desktop's size: the map beside
// the listing and the comparison, the picture the programs draw; by
// keyboard alone, each key moving its cursor as a table of cases says and
// the cell said by its address, word and label; Enter going to the word in
// the listing or the comparison (the text shown first where the options
// show none), the pointer over a cell and a click; folded above the
// listing on a phone; the comparison's options reaching the map; and
// axe-core finding nothing with the map open, in the light and the dark
// theme.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_DIFF=build/tq5_diff node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {byKeyboard, example, fullImage, openPage, runNative, runNativeDiff, scratch, sizes, skip, usePage, useBrowser,
  violations} from "../testing/browser.mjs";
import {editedFormats} from "../testing/native.mjs";

const started = useBrowser();
const edited = path.join(scratch(), "formats-edited.obj");
fs.writeFileSync(edited, editedFormats());
// formats.obj without the word at 4001: its data section of two words.
const dropped = path.join(scratch(), "formats-dropped.obj");
const formats = fs.readFileSync(example("formats.obj"));
fs.writeFileSync(dropped, Buffer.concat([formats.subarray(0, 0x26), Buffer.from([0, 2]), formats.subarray(0x28, 0x2a), formats.subarray(0x2c)]));

// What the map's keys say now: the cursor's address and its words.
const keys = (tab) => tab.page.$eval("#map-keys", (keys) => [Number(keys.getAttribute("aria-valuenow")), keys.getAttribute("aria-valuetext")]);

// Waits until the map has read the words of its cells (its cursor on a word).
const wordsRead = (tab) => tab.page.waitForFunction(() => / word [0-9A-F]{4}/.test(
  document.getElementById("map-keys").getAttribute("aria-valuetext")));

// The point in the window at the middle of the map's cell of `address`,
// the map scrolled into sight.
const cellPoint = (tab, address) => tab.page.evaluate((address) => {
  document.getElementById("map-picture").scrollIntoView({block: "nearest"});
  const runs = document.getElementById("map-picture").shadowRoot.querySelector("g.runs");
  const first = Number(runs.getAttribute("data-first")), columns = Number(runs.getAttribute("data-columns"));
  const point = new DOMPoint((address - first) % columns + 0.5, Math.floor((address - first) / columns)).matrixTransform(runs.getScreenCTM());
  return {x: point.x, y: point.y};
}, address);

// Opens the map where it is folded (on a phone), and focuses its keys.
async function focusMap(tab) {
  if (!(await tab.page.$eval("#map-part", (part) => part.open))) {
    await tab.page.focus("#map-part summary");
    await tab.page.keyboard.press("Enter");
  }
  await tab.page.focus("#map-keys");
  await wordsRead(tab);
}

// Presses each key of `cases` ([key, address, text]) in turn, the cursor
// then at `address` and saying `text`.
async function walk(tab, cases) {
  for (const [key, address, text] of cases) {
    await tab.page.keyboard.press(key);
    assert.deepEqual(await keys(tab), [address, text], key);
    assert.equal(await tab.text("#map-said"), text, key);
  }
}

for (const size of sizes) {
  describe(`the map at ${size.width}x${size.height}`, {skip}, () => {
    const tab = usePage(started, size);

    test("beside the listing, by keyboard alone: the keys move along it, a cell says its word, Enter goes to it", async () => {
      const {page} = tab;
      await tab.load(example("formats.obj"), example("segments.obj"));
      const phone = size.width <= 900;
      assert.equal(await page.$eval("#map-part", (part) => part.open), !phone, "folded on a phone alone");
      if (phone) {
        const [map, listing] = await Promise.all(["#map-part", "#listing"].map((selector) =>
          page.$eval(selector, (element) => element.getBoundingClientRect().bottom)));
        assert.ok(map < listing, "above the listing on a phone");
      }
      const {focused, stops, tabTo, pointerEvents} = await byKeyboard(page);
      if (phone) {
        await tabTo((now) => now.text === "Map of the memory");
        await page.keyboard.press("Enter");
      }
      await tabTo((now) => now.id === "map-keys");
      await wordsRead(tab);
      // The first word, then a table of keys: none moves past the range's ends.
      assert.deepEqual(await keys(tab), [0, "0000: word 1FC7, no label; data"]);
      await walk(tab, [
        ["ArrowUp", 0, "0000: word 1FC7, no label; data"], ["ArrowLeft", 0, "0000: word 1FC7, no label; data"],
        ["End", 0xff, "00FF: nothing loaded"], ["Home", 0, "0000: word 1FC7, no label; data"],
        ["ArrowRight", 1, "0001: word 5FDF, label BOTTOM; data, labelled"],
        ["PageDown", 0x1001, "1001: nothing loaded"], ["PageDown", 0x2001, "2001: nothing loaded"],
        ["PageDown", 0x3001, "3001: word 128B, no label; code"], ["ArrowLeft", 0x3000, "3000: word 1283, label START; code, labelled"],
        ["ArrowDown", 0x3100, "3100: nothing loaded"], ["PageDown", 0x4100, "4100: nothing loaded"],
        ["ArrowUp", 0x4000, "4000: word 0040, label TABLE; data, labelled"],
        ["PageDown", 0x5000, "5000: nothing loaded"], ["PageDown", 0x6000, "6000: nothing loaded"],
        ["PageDown", 0x7000, "7000: nothing loaded"], ["PageDown", 0x8000, "8000: word 5000, no label; code"],
      ]);
      for (let presses = 0; presses < 7; ++presses) await page.keyboard.press("PageDown");
      await walk(tab, [
        ["PageDown", 0xff00, "FF00: nothing loaded"], ["End", 0xffff, "FFFF: word 5555, no label; data"],
        ["ArrowRight", 0xffff, "FFFF: word 5555, no label; data"], ["ArrowDown", 0xffff, "FFFF: word 5555, no label; data"],
        ["PageUp", 0xefff, "EFFF: nothing loaded"],
      ]);
      // Going to a word: the view is the listing's first. (Focus stays on the map as the view changes.)
      await tab.set("#view", "syms");
      for (let presses = 0; presses < 11; ++presses) await page.keyboard.press("PageUp");
      await walk(tab, [["Home", 0x3f00, "3F00: nothing loaded"], ["ArrowDown", 0x4000, "4000: word 0040, label TABLE; data, labelled"],
                       ["ArrowRight", 0x4001, "4001: word FFFF, no label; data"]]);
      const shown = await tab.shownCount();
      await page.keyboard.press("Enter");
      await tab.shownAfter(shown);
      assert.equal(await page.$eval("#view", (view) => view.value), "listing");
      assert.match((await tab.target()).text, /^ {11}4001 {8}FFFF/);
      await page.waitForFunction(() => document.getElementById("goto-result").textContent !== "");
      assert.equal(await tab.text("#goto-result"), "At 4001, line 18.");
      await walk(tab, [["ArrowRight", 0x4002, "4002: word 1234, no label; data"], ["ArrowRight", 0x4003, "4003: nothing loaded"]]);
      await page.keyboard.press("Enter");
      assert.equal(await tab.text("#goto-result"), "No word at 4003; went on to 8000.");
      assert.match((await tab.target()).text, /^ {11}8000 /);
      assert.equal((await focused()).id, "map-keys", "the map keeps focus");
      assert.equal(await pointerEvents(), 0, "no pointer was used");
      assert.deepEqual(stops.filter((now) => !now.ring), [], "every stop shows a focus ring");
    });

    test("a zoomed range: the cells under the pointer said, a click going to the word", async () => {
      await tab.set("#start-address", "3004");
      await tab.set("#stop-address", "3010");
      await focusMap(tab);
      // Rows of 16 from 3000; the range's first word has the cursor.
      assert.deepEqual(await keys(tab), [0x3004, "3004: word 14F0, label LOOP; code, labelled"]);
      await walk(tab, [["Home", 0x3004, "3004: word 14F0, label LOOP; code, labelled"], ["ArrowUp", 0x3004, "3004: word 14F0, label LOOP; code, labelled"],
                       ["End", 0x300f, "300F: nothing loaded"]]);
      for (const [address, said] of [[0x300c, "300C: word 0000, label END; code, labelled"], [0x3003, "300F: nothing loaded"],
                                     [0x3006, "3006: word 5283, no label; code"]]) {
        const {x, y} = await cellPoint(tab, address);
        await tab.page.mouse.move(x, y);
        assert.equal(await tab.text("#map-said"), said, `pointing at ${address.toString(16)}`);
      }
      await tab.page.mouse.click(...Object.values(await cellPoint(tab, 0x3006)));
      assert.match((await tab.target()).text, /^ {11}3006 {8}5283/);
      assert.deepEqual(await keys(tab), [0x3006, "3006: word 5283, no label; code"]);
      await tab.page.mouse.move(0, 0);
      assert.equal(await tab.text("#map-said"), "3006: word 5283, no label; code", "the cursor's word once the pointer leaves");
      await tab.set("#start-address", "");
      await tab.set("#stop-address", "");
    });

    test("beside a comparison: each cell's difference and the word it shows, Enter going to its line", async () => {
      const {page} = tab;
      // A word only in OLD shows at its address there, over NEW's word that moved to it.
      await tab.mode("compare", example("formats.obj"), dropped);
      assert.equal(await tab.text("#map-title"), "Map of the comparison");
      await focusMap(tab);
      assert.deepEqual(await keys(tab), [0x3000, "3000: NEW's word 1283, label START; the same"]);
      await walk(tab, [["PageDown", 0x4000, "4000: NEW's word 0040, label TABLE; the same"],
                       ["ArrowRight", 0x4001, "4001: OLD's word FFFF, no label; only in OLD, at its address there"]]);
      await page.keyboard.press("Enter");
      assert.match((await tab.target()).text, /^-4001  FFFF/);
      assert.equal(await tab.text("#goto-result"), "OLD's 4001 at line 7.");
      await walk(tab, [["ArrowRight", 0x4002, "4002: no word"]]);
      // A pair changed, words moved: OLD's words at 0000 and 0002 paired with NEW's at 3000 and 300B.
      await tab.upload("#old-file", example("overview.obj"));
      await page.focus("#map-keys");
      await wordsRead(tab);
      assert.deepEqual(await keys(tab), [0x3000, "3000: NEW's word 1283, label START; changed"]);
      await walk(tab, [["ArrowLeft", 0x2fff, "2FFF: no word"], ["ArrowRight", 0x3000, "3000: NEW's word 1283, label START; changed"],
                       ["ArrowRight", 0x3001, "3001: NEW's word 128B, no label; only in NEW"]]);
      for (let presses = 0; presses < 9; ++presses) await page.keyboard.press("ArrowRight");
      assert.deepEqual(await keys(tab), [0x300a, "300A: NEW's word 5678, no label; moved"]);
      await page.keyboard.press("Enter");
      assert.match((await tab.target()).text, /^ 0001>300A  5678/);
      // Where the options show no text, the text is shown first.
      await tab.set("#format", "json");
      await page.focus("#map-keys");
      const shown = await tab.shownCount();
      await page.keyboard.press("Enter");
      await tab.shownAfter(shown);
      assert.equal(await page.$eval("#format", (format) => format.value), "text");
      assert.match((await tab.target()).text, /^ 0001>300A  5678/);
      assert.equal(await tab.text("#goto-result"), "NEW's 300A at line 15.");
    });

    test("the comparison's options reach the map; a word that no line shows goes on to the next", async () => {
      const {page} = tab;
      await tab.mode("compare", example("formats.obj"), edited);
      await tab.set("#context", "0");
      await focusMap(tab);
      await walk(tab, [["Home", 0x3000, "3000: NEW's word 1283, label START; the same"],
                       ["ArrowRight", 0x3001, "3001: NEW's word 128B, label NEW; relabelled"],
                       ["ArrowRight", 0x3002, "3002: NEW's word 1293, no label; the same"],
                       ["ArrowRight", 0x3003, "3003: NEW's word 129C, no label; changed"],
                       ["ArrowRight", 0x3004, "3004: NEW's word 14F0, label LAPS; relabelled"]]);
      await page.keyboard.press("Enter");
      assert.match((await tab.target()).text, /^\+3004  14F0/);
      await walk(tab, [["Home", 0x3000, "3000: NEW's word 1283, label START; the same"]]);
      await page.keyboard.press("Enter");
      assert.equal(await tab.text("#goto-result"), "No line shows NEW's 3000; went on to 3001, line 5.");
      assert.match((await tab.target()).text, /^\+3001  128B/);
      await tab.set("#ignore-labels", true);
      await tab.set("#only", "code");
      await page.focus("#map-keys");
      await wordsRead(tab);
      await walk(tab, [["ArrowRight", 0x3001, "3001: NEW's word 128B, label NEW; the same"],
                       ["End", 0x30ff, "30FF: no word"], ["PageDown", 0x40ff, "40FF: no word"], ["Home", 0x4000, "4000: no word"]]);
      const desc = await page.evaluate(() => document.getElementById("map-picture").shadowRoot.querySelector("svg desc").textContent);
      const native = runNativeDiff(["--format=svg", "--ignore-labels", "--only=code"], example("formats.obj"), edited).stdout.toString();
      assert.equal(desc, native.match(/<desc[^>]*>([^<]*)<\/desc>/)[1], "the program's own map of the options");
      for (const [selector, value] of [["#ignore-labels", false], ["#only", "all"], ["#context", ""]]) await tab.set(selector, value);
      await tab.mode("list");
    });

    test("no violation in the accessibility engine with the map open, light and dark", async () => {
      for (const dark of [false, true]) {
        const other = await openPage(started, size, {dark});
        await other.load(example("formats.obj"), example("segments.obj"));
        await focusMap(other);
        assert.deepEqual(await violations(other.page), [], "the map of a listing");
        await other.mode("compare", example("formats.obj"), edited);
        await other.page.focus("#map-keys");
        await wordsRead(other);
        assert.deepEqual(await violations(other.page), [], "the map of a comparison");
        assert.deepEqual(other.noise, []);
        await other.page.close();
      }
    });
  });
}

describe("the full 64K-word image's map", {skip}, () => {
  test("drawn by the program, a cell's word said, the listing gone to from it; the time its words take, printed", async () => {
    const tab = await openPage(started, sizes[1]);
    await tab.load(fullImage());
    const asked = Date.now();
    await focusMap(tab);
    console.log(`the full image's map: its cells' words read in ${Date.now() - asked} ms, from the focus to the word said`);
    const [address, text] = await keys(tab);
    assert.equal(address, 0);
    const native = JSON.parse(runNative(["--format=json", "--stop-address=1"], [fullImage()]).stdout).rows[0];
    assert.ok(text.startsWith(`0000: word ${native.contents.toString(16).toUpperCase().padStart(4, "0")}, `), text);
    await tab.page.keyboard.press("End");
    await tab.page.keyboard.press("Enter");
    assert.match((await tab.target()).text, /00FF {8}[0-9A-F]{4}/);
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });
});
