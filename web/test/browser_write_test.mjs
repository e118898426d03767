// In headless Chromium, at a phone's and a desktop's size: the Write mode
// by keyboard alone (an instruction typed and listed, an error said at its
// line and marked, Save against tq5_objmake, Compare with), and an object
// file opened as its dump, listed and compared with what its dump makes;
// then the dumps of the full 64K-word image and of a 10 MB random file,
// edited in parts, the main thread's long tasks measured.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_DIFF=build/tq5_diff TQ5_OBJMAKE=build/tq5_objmake node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {byKeyboard, example, fullImage, openPage, root, runNative, runNativeDiff, scratch, sizes, skip, usePage, useBrowser}
  from "../testing/browser.mjs";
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
      assert.equal(await tab.text("#status"), `The text has an error at line ${line}; the listing is the last good one.`);
      assert.equal(await page.$eval("#listing", (listing) => listing.classList.contains("stale")), true, "the listing dimmed");
      // Mended: the third operand.
      await page.keyboard.press("Backspace");
      text = text.slice(0, -1);
      await type(" R3\n");
      assert.deepEqual([(await mark()).hidden, (await mark()).invalid], [true, "false"]);
      assert.equal(await page.$eval("#listing", (listing) => listing.classList.contains("stale")), false);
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

// `size` bytes that look random, the same each run (xorshift32). Most such
// files have a symbol name an address that no section filled, and fail;
// this seed's lists, the heavier for the page.
function randomBytes(size) {
  const bytes = Buffer.alloc(size);
  for (let at = 0, state = 5489; at < size; at += 4) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes.writeUInt32LE(state >>> 0, at);
  }
  return bytes;
}

describe("the Write mode on large files", {skip}, () => {
  test("the full image's dump and a 10 MB random file open, edited in parts; no long task on the main thread", async () => {
    const tab = await openPage(started, sizes[1]);
    const {page} = tab;
    // The main thread's long tasks (50 ms or more) and the keys' times, from the event to the next frame.
    await page.evaluateOnNewDocument(() => {
      Object.assign(window, {longTasks: [], keys: []});
      new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((entry) => entry.duration)))
        .observe({type: "longtask", buffered: true});
      new PerformanceObserver((list) => window.keys.push(...list.getEntries().filter((entry) => entry.name === "keydown")
        .map((entry) => entry.duration))).observe({type: "event", durationThreshold: 16, buffered: true});
    });
    await tab.open("#mode=write");
    await tab.reload();  // a new document, which the observers watch from its start
    const image = fullImage(), random = path.join(scratch(), "random10m.obj");
    fs.writeFileSync(random, randomBytes(10 * 1000 * 1000));
    const dumped = (file) => runIn(path.dirname(file), programs.objmake, ["--dump", path.basename(file)]).stdout;
    const part = () => tab.text("#part-said");
    const taken = async (name) => page.evaluate((name) => window[name].splice(0), name);

    // The image: 66,562 lines in parts of 2,000; only the line numbers in sight drawn.
    await tab.upload("#dump-file", image);
    assert.equal(await part(), "Part 1 of 34: lines 1 to 2,000");
    const numbers = await page.$eval("#source-lines", (gutter) => gutter.textContent.split("\n").length);
    const inSight = await page.$eval("#source", (source) => Math.ceil(source.clientHeight / 20) + 1);
    assert.ok(numbers <= inSight, `${numbers} line numbers drawn, ${inSight} lines in sight`);
    assert.deepEqual(await tab.save("image65536.tq5", () => page.click("#save-text")), dumped(image));
    // A comment typed at the end of the first part: the text changes, not what it makes.
    await page.focus("#source");
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.up("Control");
    let shown = await tab.shownCount();
    await page.keyboard.type("# a note\n");
    await tab.shownAfter(shown);
    const text = dumped(image).toString("latin1").split("\n");
    text.splice(2000, 0, "# a note");
    assert.deepEqual((await tab.save("image65536.tq5", () => page.click("#save-text"))).toString("latin1"), text.join("\n"));
    assert.deepEqual(await tab.save("image65536.obj"), fs.readFileSync(image));
    // An error in the second part: marked there, and a button to it from the first.
    await page.click("#part-next");
    assert.equal(await part(), "Part 2 of 34: lines 2,002 to 4,001");
    await page.focus("#source");
    await page.keyboard.down("Control");
    await page.keyboard.press("Home");
    await page.keyboard.up("Control");
    shown = await tab.shownCount();
    await page.keyboard.type("bogus\n");
    await tab.shownAfter(shown);
    assert.match(await tab.text("#source-error"), /^image65536\.tq5:2002: /);
    const marks = () => page.evaluate(() => [document.getElementById("source-mark").hidden, document.getElementById("error-line").hidden]);
    assert.deepEqual(await marks(), [false, true]);
    await page.click("#part-previous");
    assert.deepEqual(await marks(), [true, false]);
    assert.equal(await tab.text("#error-line"), "Show line 2,002");
    await page.click("#error-line");
    assert.equal(await part(), "Part 2 of 34: lines 2,002 to 4,002");
    assert.deepEqual(await marks(), [false, true]);
    const imageTasks = await taken("longTasks"), imageKeys = await taken("keys");

    // The random file: 2.6 million lines, listed as tq5_listing lists it.
    await tab.upload("#dump-file", random);
    assert.match(await part(), /^Part 1 of [\d,]+: lines 1 to 2,000$/);
    const listing = runNative(["--escape-labels"], [random]).stdout.toString("latin1").split("\n");
    assert.equal(await tab.text("#status"), `The text makes random10m.obj: ${(listing.length - 1).toLocaleString("en")} lines listed.`);
    assert.equal((await tab.shown()).split("\n").slice(0, 20).join("\n"), listing.slice(0, 20).join("\n"));
    await page.focus("#source");
    shown = await tab.shownCount();
    await page.keyboard.type("# a note\n");
    await tab.shownAfter(shown);
    const randomTasks = await taken("longTasks"), randomKeys = await taken("keys");

    const said = (times) => times.length === 0 ? "none" : times.map((time) => time.toFixed(0)).join(", ") + " ms";
    console.log(`Write mode, main thread: the image's dump opened and typed in, long tasks ${said(imageTasks)}, keys over 16 ms ` +
                `${said(imageKeys)}; the 10 MB random file, long tasks ${said(randomTasks)}, keys over 16 ms ${said(randomKeys)}`);
    // The goal is 200 ms; the machine is shared, so the test fails at twice that.
    for (const time of [...imageTasks, ...randomTasks]) assert.ok(time < 400, `a task of ${time.toFixed(0)} ms on the main thread`);
    assert.deepEqual(tab.noise, []);
    await page.close();
  });
});
