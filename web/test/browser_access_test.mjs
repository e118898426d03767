// In headless Chromium: the layout from 320 px up, a journey by keyboard
// alone at a phone's and a desktop's size, the accessibility engine's
// verdict (the size of targets too) in the light and the dark theme, in
// every mode, and a screenshot of each mode at each size. (The Compare and
// Write modes' journeys by keyboard are in browser_compare_test.mjs and
// browser_write_test.mjs.)
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {artifacts, byKeyboard, example, openPage, runNative, scratch, violations, sizes, skip, useBrowser} from "../testing/browser.mjs";
import {editedFormats} from "../testing/native.mjs";

const started = useBrowser();
const edited = path.join(scratch(), "formats-edited.obj");
fs.writeFileSync(edited, editedFormats());

// A screenshot of the page from its top, into the test artifacts.
async function shot(tab, name) {
  await tab.page.evaluate(() => window.scrollTo(0, 0));
  await tab.page.screenshot({path: path.join(artifacts, name)});
}

const box = (page, selector) => page.$eval(selector, (element) => {
  const {left, top, right, bottom, width} = element.getBoundingClientRect();
  return {left, top, right, bottom, width};
});

// What is wrong with the layout as shown, in the page: each visible
// control's box (clipped by the boxes that scroll it) overlapping
// another's, drawn over by something else at its middle, or past the
// window's sides; the page wider than the window; the output showing fewer
// than 60 characters a line where the window has room for them, else less
// than 90% of its width.
const layoutFaults = (page) => page.evaluate(() => {
  const faults = [];
  const named = (element) => element.id || element.textContent.trim().slice(0, 30) || element.tagName;
  const clip = (element) => {
    let {left, top, right, bottom} = element.getClientRects()[0];  // a link's first line, where it wraps
    for (let box = element.parentElement; box !== null; box = box.parentElement) {
      if (getComputedStyle(box).overflow === "visible") continue;
      const outer = box.getBoundingClientRect();
      [left, top, right, bottom] = [Math.max(left, outer.left), Math.max(top, outer.top), Math.min(right, outer.right), Math.min(bottom, outer.bottom)];
    }
    return {left, top, right, bottom};
  };
  const controls = [...document.querySelectorAll("button, select, textarea, summary, a[href], input:not([type=radio]), .mode label")]
      .filter((element) => element.checkVisibility({visibilityProperty: true}))
      .map((element) => ({element, box: clip(element)}))
      .filter(({box}) => box.right - box.left >= 1 && box.bottom - box.top >= 1 && box.bottom > -window.scrollY);
  const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
  controls.forEach((one, index) => {
    for (const other of controls.slice(index + 1))
      if (!one.element.contains(other.element) && !other.element.contains(one.element) && overlap(one.box, other.box))
        faults.push(`${named(one.element)} overlaps ${named(other.element)}`);
    if (one.box.left < 0 || one.box.right > window.innerWidth) faults.push(`${named(one.element)} is past the window's sides`);
  });
  const scrolled = window.scrollY;
  for (const {element, box} of controls) {
    window.scrollTo(0, scrolled + (box.top + box.bottom) / 2 - window.innerHeight / 2);
    const now = clip(element), hit = document.elementFromPoint((now.left + now.right) / 2, (now.top + now.bottom) / 2);
    if (hit === null || !(element === hit || element.contains(hit) || (element.labels && [...element.labels].includes(hit))))
      faults.push(`${named(element)} is under ${hit === null ? "nothing" : named(hit)}`);
  }
  window.scrollTo(0, 0);
  if (document.documentElement.scrollWidth > window.innerWidth) faults.push("the page is wider than the window");
  const listing = document.getElementById("listing"), probe = document.createElement("span");
  probe.textContent = "0".repeat(100);
  listing.querySelector(".lines").append(probe);
  const characters = (listing.clientWidth - 1.6 * parseFloat(getComputedStyle(document.documentElement).fontSize)) /
                     (probe.getBoundingClientRect().width / 100);
  probe.remove();
  const room = 700;  // px: 60 characters and the margins; side by side, the panel is beside the room for them
  if (window.innerWidth >= room ? characters < 60 : listing.getBoundingClientRect().width < 0.9 * window.innerWidth)
    faults.push(`the output shows ${characters.toFixed(1)} characters a line`);
  return faults;
});

describe("every width from a small phone to a wide screen, in every mode", {skip}, () => {
  for (const [width, height] of [[320, 640], [390, 844], [768, 1024], [900, 800], [901, 800], [960, 800], [1024, 768], [1280, 800],
                                 [1366, 768], [1440, 900], [1600, 900], [1920, 1080], [2560, 1440]]) {
    test(`${width}x${height}`, async () => {
      const tab = await openPage(started, {width, height});
      const empty = await box(tab.page, "#listing");
      await tab.load(example("formats.obj"), example("segments.obj"));
      assert.deepEqual(await box(tab.page, "#listing"), empty, "the listing stays where it was when files load");
      await tab.load(example("labels.obj"));
      assert.deepEqual(await box(tab.page, "#listing"), empty, "and when a file fails");
      await tab.load(example("formats.obj"), example("segments.obj"));
      // The output and the side panel, in the mode shown.
      async function checkLayout(mode) {
        if (width === 1366) assert.ok((await box(tab.page, "#controls")).bottom <= 120, `${mode}: the controls take 120 px at most`);
        assert.deepEqual(await layoutFaults(tab.page), [], mode);
        const listing = await box(tab.page, "#listing"), aside = await box(tab.page, "aside");
        if (width <= 900) assert.ok(aside.top >= listing.bottom, `${mode}: the side panel is under the output`);
        // The output scrolls inside itself to its widest line.
        assert.ok(await tab.page.$eval("#listing", (listing) =>
          listing.scrollWidth >= Math.max(...[...listing.querySelectorAll(".line")].map((line) => line.scrollWidth))), mode);
      }
      await checkLayout("list");
      await tab.mode("compare", example("formats.obj"), edited);
      await checkLayout("compare");
      await tab.upload("#old-file", example("labels.obj"));
      await checkLayout("a failed comparison");
      await tab.mode("write");
      await checkLayout("write");
      const writer = await box(tab.page, "#writer");
      if (width <= 900) assert.ok(writer.bottom <= (await box(tab.page, "#listing")).top, "the editor is above the listing");
      else assert.ok(writer.right <= (await box(tab.page, "#listing")).left, "the editor is beside the listing");
      await tab.changing(() => {
        const source = document.getElementById("source");
        source.value += "  ADD R1\n";
        source.dispatchEvent(new Event("input"));
      });
      await checkLayout("write, the text with an error");
      assert.deepEqual(tab.noise, []);
      await tab.page.close();
    });
  }
});

for (const size of sizes) {
  describe(`keyboard and assistive technology at ${size.width}x${size.height}`, {skip}, () => {
    test("a journey by keyboard alone: choose two files, go to, find, a symbol, a warning's bytes, save", async () => {
      const tab = await openPage(started, size);
      const {page} = tab;
      const {focused, stops, tabTo, pointerEvents} = await byKeyboard(page);
      // Waiting for the chooser from the start has its interception on well before the key that opens it.
      const chooser = page.waitForFileChooser();
      await tabTo((now) => now.id === "choose-files");
      await page.keyboard.press("Enter");
      const before = await tab.shownCount();
      await (await chooser).accept([example("formats.obj"), example("segments.obj")]);
      await tab.shownAfter(before);
      assert.deepEqual(await tab.texts("#file-list .file-name"), ["formats.obj", "segments.obj"]);

      await tabTo((now) => now.id === "goto-address");
      await page.keyboard.type("3005");
      await page.keyboard.press("Enter");
      assert.match((await tab.target()).text, /^ {11}3005 /);

      await tabTo((now) => now.id === "find-text");
      await page.keyboard.type("mul");
      await page.keyboard.press("Enter");
      assert.equal(await tab.text("#find-count"), "1 of 1");
      assert.deepEqual(await tab.texts("#listing mark.current"), ["MUL"]);

      await tabTo((now) => now.list === "symbols");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowDown");
      assert.equal((await focused()).text, "3004 LOOP");
      await page.keyboard.press("Enter");
      assert.match((await tab.target()).text, /^LOOP3004 /);

      await tabTo((now) => now.list === "warnings", true);
      await page.keyboard.press("Enter");
      assert.equal(await page.$eval("#hex", (dialog) => dialog.open), true);
      assert.equal(await page.evaluate(() => document.getElementById("hex").contains(document.activeElement)), true);
      assert.match(await tab.text("#hex-title"), /^segments\.obj: bytes 0x000E to 0x0010$/);
      await page.keyboard.press("Escape");
      assert.equal(await page.$eval("#hex", (dialog) => dialog.open), false);
      assert.equal((await focused()).list, "warnings");

      await tabTo((now) => now.id === "save", true);
      const saved = await tab.save("formats.lst", () => page.keyboard.press("Enter"));
      assert.deepEqual(saved, runNative([], [example("formats.obj"), example("segments.obj")]).stdout);

      assert.equal(await pointerEvents(), 0, "no pointer was used");
      assert.deepEqual(stops.filter((now) => !now.ring), [], "every stop shows a focus ring");
      assert.deepEqual(tab.noise, []);
      await page.close();
    });

    test("a skip link first; one live region, which announces a change of verdict and not each pause", async () => {
      const tab = await openPage(started, size);
      const {page} = tab;
      await page.keyboard.press("Tab");
      assert.deepEqual(await page.evaluate(() => {
        const link = document.activeElement, box = link.getBoundingClientRect();
        return [link.textContent, box.top >= 0 && box.bottom <= innerHeight];
      }), ["Skip to the output", true]);
      await page.keyboard.press("Enter");
      assert.equal(await page.evaluate(() => document.activeElement.id), "listing");
      assert.equal(await page.evaluate(() => location.hash), "", "the fragment stays the view's");
      const live = () => page.$$eval("[aria-live], [role=status], [role=alert], [role=log], output",
                                     (regions) => regions.map((region) => region.id));
      assert.deepEqual(await live(), ["verdict"]);
      // Each change of the verdict region's text, as a screen reader would hear it.
      await page.evaluate(() => {
        window.announced = [];
        new MutationObserver(() => window.announced.push(document.getElementById("verdict").textContent))
          .observe(document.getElementById("verdict"), {childList: true, characterData: true, subtree: true});
      });
      await tab.mode("write");
      const type = (more) => tab.changing((more) => {
        const source = document.getElementById("source");
        source.value += more;
        source.dispatchEvent(new Event("input"));
      }, more);
      for (const more of ["# one\n", "# two\n", "  ADD R1\n", "# three\n", "# four\n"]) await type(more);
      await page.$eval("#source", (source) => {
        source.value = source.value.replace("  ADD R1\n", "");
        source.dispatchEvent(new Event("input"));
      });
      await page.waitForFunction(() => document.getElementById("source-error").textContent === "");
      await tab.mode("list");
      assert.deepEqual(await page.evaluate(() => window.announced), [
        "The text makes formats.obj: 17 lines listed.", "The text has an error at line 26; the listing is the last good one.",
        "The text makes formats.obj: 17 lines listed.", "No file loaded.",
      ]);
      assert.deepEqual(await live(), ["verdict"]);
      assert.deepEqual(tab.noise, []);
      await page.close();
    });

    test("no violation in the accessibility engine, targets' size too, light and dark; a screenshot", async () => {
      for (const dark of [false, true]) {
        const tab = await openPage(started, size, {dark});
        const colours = await tab.page.evaluate(() => [getComputedStyle(document.documentElement).backgroundColor, getComputedStyle(document.body).color]);
        const light = (colour) => colour.match(/\d+/g).slice(0, 3).reduce((sum, value) => sum + Number(value), 0) / 765;
        assert.equal(light(colours[0]) < 0.5, dark, "the background follows the theme");
        assert.equal(light(colours[1]) > 0.5, dark, "the text follows the theme");
        assert.equal(await tab.page.title(), "TQ5 listing: List");
        assert.equal(await tab.text("#state-title"), "No file loaded");
        assert.deepEqual(await violations(tab.page), [], "the empty page");
        // A listing with its warning; a warning and an error; a file's bytes.
        await tab.load(example("formats.obj"), example("segments.obj"));
        const named = [];
        (function walk(node) {
          named.push(`${node.role} ${node.name || ""}`.trim());
          for (const child of node.children || []) walk(child);
        })(await tab.page.accessibility.snapshot());
        assert.ok(!named.some((name) => name.includes("No file chosen")), "no file control says it has no file");
        for (const expected of ["radio List", "radio Compare", "radio Write", "button Choose files…", "button Add files…", "region Output", "status",
                                "textbox Go to address (hex)", "searchbox Find", "button 3004 LOOP", "button segments.obj: byte 0x000E: "])
          assert.ok(named.some((name) => name.startsWith(expected)), `the accessibility tree holds ${expected}`);
        assert.deepEqual(await violations(tab.page), [], "a listing");
        await tab.set("#view", "sections");
        assert.deepEqual(await violations(tab.page), [], "the sections");
        await tab.set("#view", "listing");
        if (!dark) {
          await tab.page.type("#goto-address", "3004");
          await tab.page.keyboard.press("Enter");
          await tab.page.type("#find-text", "R3");
          await shot(tab, `page-${size.name}.png`);
        }
        await tab.load(example("segments.obj"), example("labels.obj"));
        assert.equal(await tab.page.$eval("#error", (part) => part.hidden), false);
        assert.deepEqual(await violations(tab.page), [], "a warning and an error");
        await tab.page.click("#warnings button");
        assert.deepEqual(await violations(tab.page), [], "a file's bytes");
        await tab.page.keyboard.press("Escape");
        // The Compare mode: its lines in colour, a warning; a failure.
        await tab.mode("compare", example("formats.obj"), edited);
        assert.deepEqual(await violations(tab.page), [], "a comparison");
        if (!dark) {
          await tab.page.$eval("#find-text", (field) => {
            field.value = "";
            field.dispatchEvent(new Event("input"));
          });
          await shot(tab, `compare-${size.name}.png`);
        }
        await tab.upload("#new-file", example("segments.obj"));
        assert.equal(await tab.page.$eval("#warnings-part", (part) => part.hidden), false);
        assert.deepEqual(await violations(tab.page), [], "a comparison with a warning");
        await tab.upload("#old-file", example("labels.obj"));
        assert.equal(await tab.page.$eval("#error", (part) => part.hidden), false);
        assert.deepEqual(await violations(tab.page), [], "a failed comparison");
        await tab.upload("#old-file", example("segments.obj"));
        assert.equal(await tab.text("#state-title"), "The files are the same");
        assert.deepEqual(await violations(tab.page), [], "the same files");
        // The Write mode, and a text with an error.
        await tab.mode("write");
        assert.equal(await tab.page.title(), "TQ5 listing: Write");
        assert.deepEqual(await violations(tab.page), [], "the Write mode");
        await tab.changing(() => {
          const source = document.getElementById("source");
          source.value += "  ADD R1\n";
          source.dispatchEvent(new Event("input"));
        });
        assert.notEqual(await tab.text("#source-error"), "");
        if (!dark) {
          await tab.page.$eval("#source", (source) => { source.scrollTop = source.scrollHeight; });
          await shot(tab, `write-${size.name}.png`);
        }
        assert.deepEqual(await violations(tab.page), [], "a text with an error");
        assert.deepEqual(tab.noise, []);
        await tab.page.close();
      }
    });
  });
}
