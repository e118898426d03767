// In headless Chromium, at a phone's and a desktop's size: going to an
// address, finding text, the symbols and their filter, the bytes of a file
// at a warning or a section, the view restored from the URL's fragment, and
// all of it on the full 64K-word image, whose times are printed.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing TQ5_IMAGE=build/tools/tq5_image node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {example, fullImage, openPage, runNative, scratch, sizes, skip, symbol, usePage, useBrowser} from "../testing/browser.mjs";

const started = useBrowser();

// `bytes` from `start` up to `end` as the hex view writes them.
const hexBytes = (bytes, start, end) => [...bytes.subarray(start, end)].map((byte) => byte.toString(16).toUpperCase().padStart(2, "0"));

for (const size of sizes) {
  describe(`finding one's way at ${size.width}x${size.height}`, {skip}, () => {
    const tab = usePage(started, size, (tab) => tab.load(example("formats.obj"), example("segments.obj")));

    // Types `text` into the field and presses Enter (with Shift, when asked).
    async function enter(selector, text, shift = false) {
      await tab.page.$eval(selector, (field) => { field.value = ""; });
      await tab.page.type(selector, text);
      if (shift) await tab.page.keyboard.down("Shift");
      await tab.page.keyboard.press("Enter");
      if (shift) await tab.page.keyboard.up("Shift");
    }

    test("go to an address: the word's line, or the next word's with a word that none is there", async () => {
      for (const [address, said, line] of [
        ["3005", /^At 3005, line 9\.$/, /^ {11}3005 {8}1E2F /],
        ["0x3004", /^At 3004, line 8\.$/, /^LOOP3004 /],
        ["300d", /^At 300D, line 16\.$/, /^END {8}300C {8}0000 {20}300D /],  // shares END's line
        ["3010", /^No word at 3010; went on to 4000\.$/, /^TABLE4000 /],
        ["fffd", /^No word at FFFD; went on to FFFE\.$/, /^TOPFFFE /],
      ]) {
        await enter("#goto-address", address);
        assert.match(await tab.text("#goto-result"), said, address);
        const target = await tab.target();
        assert.match(target.text, line, address);
        assert.equal(target.inSight, true, address);
      }
      await tab.load(example("formats.obj"));
      await enter("#goto-address", "4003");
      assert.equal(await tab.text("#goto-result"), "No word at 4003 or after it.");
      await enter("#goto-address", "12345");
      assert.equal(await tab.text("#goto-result"), "An address is hexadecimal, 0 to FFFF.");
      assert.equal(await tab.page.$("#listing .line.target"), null);
      // From another view, the listing comes back to show the word.
      await tab.set("#view", "syms");
      const shown = await tab.shownCount();
      await enter("#goto-address", "3004");
      await tab.shownAfter(shown);
      assert.equal(await tab.page.$eval("#view", (view) => view.value), "listing");
      assert.match((await tab.target()).text, /^LOOP3004 /);
      await tab.load(example("formats.obj"), example("segments.obj"));
    });

    test("find labels, mnemonics and hexadecimal contents, next and previous", async () => {
      await tab.load(example("formats.obj"));
      await enter("#goto-address", "");  // nothing gone to: finding starts from the top
      for (const [text, count] of [["MUL", 1], ["loop", 1], ["128b", 1], ["add", 4], ["R3 #", 1], ["NOWHERE", 0]]) {
        await tab.page.$eval("#find-text", (field) => { field.value = ""; });
        await tab.page.type("#find-text", text);
        assert.equal(await tab.text("#find-count"), count === 0 ? "No match" : `1 of ${count}`, text);
        assert.equal((await tab.texts("#listing mark")).length, count);
        if (count > 0) assert.equal((await tab.texts("#listing mark.current"))[0].toLowerCase(), text.toLowerCase());
      }
      await tab.page.$eval("#find-text", (field) => { field.value = ""; });
      await enter("#find-text", "ADD");  // typing finds the first, Enter the next
      assert.equal(await tab.text("#find-count"), "2 of 4");
      for (const [press, expected] of [[() => tab.page.keyboard.press("Enter"), "3 of 4"],
                                       [() => tab.page.click("#find-previous"), "2 of 4"],
                                       [() => tab.page.click("#find-next"), "3 of 4"],
                                       [() => tab.page.click("#find-next"), "4 of 4"],
                                       [() => tab.page.click("#find-next"), "1 of 4"],
                                       [() => tab.page.click("#find-previous"), "4 of 4"]]) {
        await press();
        assert.equal(await tab.text("#find-count"), expected);
      }
      await tab.page.focus("#find-text");
      await tab.page.keyboard.down("Shift");
      await tab.page.keyboard.press("Enter");
      await tab.page.keyboard.up("Shift");
      assert.equal(await tab.text("#find-count"), "3 of 4");
      await tab.page.$eval("#find-text", (field) => { field.value = ""; field.dispatchEvent(new Event("input")); });
      assert.equal(await tab.text("#find-count"), "");
      await tab.load(example("formats.obj"), example("segments.obj"));
    });

    test("the symbols go to their words, and a filter narrows them", async () => {
      assert.deepEqual(await tab.texts("#symbols button"),
                       ["0001 BOTTOM", "3000 START", "3004 LOOP", "300C END", "4000 TABLE", "FFFE TOP"]);
      for (const [name, line] of [["300C END", /^END {8}300C /], ["FFFE TOP", /^TOPFFFE /]]) {
        await tab.page.evaluate((name) => [...document.querySelectorAll("#symbols button")].find((button) => button.textContent === name).click(), name);
        assert.match((await tab.target()).text, line);
      }
      await tab.page.type("#symbol-filter", "o");
      assert.deepEqual(await tab.texts("#symbols button"), ["0001 BOTTOM", "3004 LOOP", "FFFE TOP"]);
      await tab.page.type("#symbol-filter", "t");
      assert.deepEqual(await tab.texts("#symbols button"), ["0001 BOTTOM"]);
      await tab.page.type("#symbol-filter", "x");
      assert.deepEqual(await tab.texts("#symbols button"), []);
      assert.equal(await tab.text("#symbols-more"), "No symbol holds that text.");
      await tab.page.$eval("#symbol-filter", (field) => { field.value = ""; field.dispatchEvent(new Event("input")); });
      assert.equal((await tab.texts("#symbols button")).length, 6);
    });

    test("a long list of symbols holds them all, drawn as they come in sight, and says how many the filter keeps", async () => {
      const words = 2100, file = path.join(scratch(), "labelled.obj");
      fs.writeFileSync(file, Buffer.from([0xca, 0xde, 0, 0, words >> 8, words & 0xff, ...Array(words).fill([0x12, 0x83]).flat(),
                                          ...Array.from({length: words}, (_, address) => symbol(address, "L" + address)).flat()]));
      await tab.load(file);
      const drawn = await tab.page.$$eval("#symbols li", (items) => items.map((item) => item.getAttribute("aria-setsize")));
      assert.ok(drawn.length < 100 && drawn.every((size) => size === "2100"), `${drawn.length} of 2,100 drawn`);
      await tab.page.type("#symbol-filter", "L2099");
      assert.deepEqual(await tab.texts("#symbols button"), ["0833 L2099"]);
      assert.equal(await tab.text("#symbols-more"), "1 of 2,100 symbols");
      await tab.page.$eval("#symbol-filter", (field) => { field.value = ""; field.dispatchEvent(new Event("input")); });
      await tab.load(example("formats.obj"), example("segments.obj"));
    });

    test("the bytes of a file at a warning and at a section", async () => {
      const segments = fs.readFileSync(example("segments.obj"));
      const dialog = () => tab.page.$eval("#hex", (hex) => ({
        open: hex.open, title: hex.querySelector("#hex-title").textContent,
        marked: [...hex.querySelectorAll("#hex-bytes mark")].map((mark) => mark.textContent),
        lines: hex.querySelector("#hex-bytes").textContent.split("\n").slice(0, -1),
      }));
      await tab.page.click("#warnings button");
      let shown = await dialog();
      assert.equal(shown.open, true);
      assert.equal(shown.title, "segments.obj: bytes 0x000E to 0x0010");
      assert.deepEqual(shown.marked, [hexBytes(segments, 14, 16).join(" "), ".B"]);
      assert.deepEqual(shown.lines.slice(0, 3), [
        "00000000  DA DA FF FE 00 04 11 11  55 55 1F C7 5F DF 00 42  |........UU.._..B|",
        "00000010  CA DE 80 00 00 03 50 00  50 01 70 00 C3 B7 FF FE  |......P.P.p.....|",
        "00000020  00 03 54 4F 50 C3 B7 00  01 00 06 42 4F 54 54 4F  |..TOP......BOTTO|",
      ]);
      assert.equal(shown.lines[3], `00000030  4D${" ".repeat(46)}  |M${" ".repeat(15)}|`);
      assert.equal(shown.lines.length, 4);
      await tab.page.keyboard.press("Escape");
      assert.equal((await dialog()).open, false);
      assert.equal(await tab.page.evaluate(() => document.activeElement.textContent), await tab.text("#warnings button"));
      // In the sections view, each piece's line opens its bytes: TOP's symbol section here.
      await tab.set("#view", "sections");
      const sections = runNative(["--sections"], [example("formats.obj"), example("segments.obj")]).stdout.toString();
      assert.deepEqual(await tab.texts("#listing button.line"),
                       sections.split("\n").filter((line) => line.startsWith("0x")).map((line) => line + "\n"));
      await tab.page.evaluate(() => [...document.querySelectorAll("#listing button.line")].find((line) => line.textContent.includes("TOP")).click());
      shown = await dialog();
      assert.equal(shown.title, "segments.obj: bytes 0x001C to 0x0025");
      assert.deepEqual(shown.marked, [hexBytes(segments, 28, 32).join(" "), "....", hexBytes(segments, 32, 37).join(" "), "..TOP"]);
      await tab.page.click("#hex-close");
      await tab.set("#view", "listing");
    });

    test("on a phone, a symbol, an address, a find and a failure bring what they find into sight", async () => {
      // The line is in the window, and in the output's box.
      const inSight = (selector) => tab.page.$eval(selector, (element) => {
        const box = element.getBoundingClientRect(), view = document.getElementById("listing").getBoundingClientRect();
        const inBox = !element.closest("#listing") || (box.top >= view.top && box.bottom <= view.bottom);
        return box.top >= 0 && box.bottom <= window.innerHeight + 0.5 && inBox;
      });
      const bottom = () => tab.page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await bottom();
      await tab.page.evaluate(() => [...document.querySelectorAll("#symbols button")].find((button) => button.textContent === "FFFE TOP").click());
      assert.equal(await inSight("#listing .line.target"), true, "a symbol's word");
      await bottom();
      await enter("#goto-address", "3004");
      assert.equal(await inSight("#listing .line.target"), true, "an address");
      await bottom();
      await tab.page.$eval("#find-text", (field) => { field.value = ""; });
      await enter("#find-text", "R7");
      assert.equal(await inSight("#listing mark.current"), true, "a find");
      await tab.page.$eval("#find-text", (field) => { field.value = ""; field.dispatchEvent(new Event("input")); });
      // The marked bytes of a piece at the right of its line.
      await tab.set("#view", "sections");
      await tab.page.evaluate(() => [...document.querySelectorAll("#listing button.line")].find((line) => line.textContent.includes("TOP")).click());
      assert.equal(await tab.page.$eval("#hex-bytes mark", (mark) => {
        const box = mark.getBoundingClientRect(), dump = document.getElementById("hex-bytes").getBoundingClientRect();
        return box.left >= dump.left && box.right <= dump.right && box.top >= dump.top && box.bottom <= dump.bottom;
      }), true, "the marked bytes");
      await tab.page.keyboard.press("Escape");
      await tab.set("#view", "listing");
      // A failure links to its errors.
      await tab.load(example("labels.obj"));
      await tab.page.click("#status a");
      assert.equal(await inSight("#error"), true, "the errors");
      assert.equal(await tab.page.evaluate(() => document.activeElement.id), "error");
      await tab.page.click("#output-state a");
      assert.equal(await tab.page.evaluate(() => document.activeElement.id), "error");
      await tab.load(example("formats.obj"), example("segments.obj"));
    });

    test("the fragment keeps the options, the address and the text found over a reload", async () => {
      await tab.set("#disassemble-all", true);
      await tab.set("#segments", "256");
      await enter("#goto-address", "8001");
      await tab.page.type("#find-text", "R0 R0");
      const hash = await tab.page.evaluate(() => location.hash);
      assert.equal(hash, "#segments=256&D=1&at=8001&find=R0+R0");
      const before = {target: (await tab.target()).text, count: await tab.text("#find-count"), shown: await tab.shown()};
      await tab.reload();
      assert.equal(await tab.shownCount(), 0, "a page of its own, with no files");
      assert.equal(await tab.page.$eval("#disassemble-all", (box) => box.checked), true);
      assert.equal(await tab.page.$eval("#segments", (select) => select.value), "256");
      await tab.load(example("formats.obj"), example("segments.obj"));
      assert.deepEqual({target: (await tab.target()).text, count: await tab.text("#find-count"), shown: await tab.shown()}, before);
      assert.equal(await tab.page.evaluate(() => location.hash), hash);
      // A fragment changed by hand is followed at once.
      await tab.changing(() => { location.hash = "#at=3004"; });
      assert.equal(await tab.page.$eval("#disassemble-all", (box) => box.checked), false);
      assert.match((await tab.target()).text, /^LOOP3004 /);
      assert.equal(await tab.text("#find-count"), "");
      // Back to the page's own defaults: an empty fragment.
      await tab.open("");
      await tab.load(example("formats.obj"), example("segments.obj"));
      assert.equal(await tab.page.evaluate(() => location.hash), "");
    });
  });
}

describe("any fragment, at load and on a running page", {skip}, () => {
  const tab = usePage(started, sizes[1]);

  test("each value checked: what the page does not take is left out and said, the rest kept, the page at work", async () => {
    const controls = () => tab.page.evaluate(() => ({
      modes: [...document.querySelectorAll("input[name=mode]:checked")].map((radio) => radio.value),
      shown: document.body.dataset.mode, view: document.getElementById("view").value,
      D: document.getElementById("disassemble-all").checked, segments: document.getElementById("segments").value,
      start: document.getElementById("start-address").value, find: document.getElementById("find-text").value.length,
      ignore: document.getElementById("ignore-labels").checked, only: document.getElementById("only").value,
    }));
    const plain = {modes: ["list"], shown: "list", view: "listing", D: false, segments: "4096", start: "", find: 0, ignore: false,
                   only: "all"};
    const evil = "<img src=x onerror=alert(1)>";
    for (const [fragment, kept, said] of [
      ["mode=bogus", {}, ["mode=bogus (not a value it takes)"]],
      ["mode=List", {}, ["mode=List (not a value it takes)"]],
      ["mode=", {}, ["mode= (not a value it takes)"]],
      ["mode=compare&mode=write", {modes: ["compare"], shown: "compare"}, ["mode=write (given twice)"]],
      [`view=${encodeURIComponent(evil)}&D=1`, {D: true}, [`view=${evil} (not a value it takes)`]],
      ["segments=3&segment=-1&U=1e9&start=zz&at=12345&segments=256", {},
       ["segments=3 (not a value it takes)", "segment=-1 (not a value it takes)", "U=1e9 (not a value it takes)",
        "start=zz (not a value it takes)", "at=12345 (not a value it takes)", "segments=256 (given twice)"]],
      ["D=yes&strict=0&start=3004&segments=256", {start: "3004", segments: "256"},
       ["D=yes (not a value it takes)", "strict=0 (not a value it takes)"]],
      ["__proto__=1&constructor=x&%E2%80%AEevil%0A=1", {},
       ["__proto__=1 (not an option of this page)", "constructor=x (not an option of this page)",
        "\\u202Eevil\\u000A=1 (not an option of this page)"]],
      [`find=${"x".repeat(2000)}`, {}, [`find=${"x".repeat(40)}… (not a value it takes)`]],
      ["&&=&%zz", {}, ["= (not an option of this page)", "%zz= (not an option of this page)"]],
      ["mode=compare&ignore-labels=yes&only=code", {modes: ["compare"], shown: "compare", only: "code"},
       ["ignore-labels=yes (not a value it takes)"]],
      ["only=Code&ignore-labels=1&only=data", {ignore: true}, ["only=Code (not a value it takes)", "only=data (given twice)"]],
    ]) {
      const expected = Object.assign({}, plain, kept);
      const note = `The link asks for what this page does not take, left out: ${said.join(", ")}. The rest of the link is kept.`;
      // At load, then set on a page that lists a file: the file stays, and the mode shown works.
      await tab.open("#" + fragment);
      assert.deepEqual(await controls(), expected, `at load: #${fragment}`);
      assert.equal(await tab.text("#link-note"), note, `at load: #${fragment}`);
      await tab.open("");
      assert.equal(await tab.page.$eval("#link-note", (part) => part.hidden), true);
      await tab.load(example("formats.obj"));
      await tab.changing((hash) => { location.hash = hash; }, "#" + fragment);
      assert.deepEqual(await controls(), expected, `on a running page: #${fragment}`);
      assert.equal(await tab.text("#link-note"), note, `on a running page: #${fragment}`);
      if (expected.shown === "list") {
        assert.deepEqual(await tab.texts("#file-list .file-name"), ["formats.obj"], fragment);
        assert.match(await tab.text("#status"), /^Listed 1 file: \d+ lines\.$/, fragment);
      } else {
        assert.equal(await tab.text("#status"), "Choose OLD and NEW to compare them.", fragment);
      }
    }
  });
});

describe("the full 64K-word image", {skip}, () => {
  test("the Sections view: its pieces one Tab stop, walked by the arrow keys, focus kept over scrolling and a resize", async () => {
    const tab = await openPage(started, sizes[1]);
    await tab.load(fullImage());
    await tab.set("#view", "sections");
    const pieces = runNative(["--sections"], [fullImage()]).stdout.toString().split("\n").filter((line) => line.startsWith("0x"));
    assert.ok(pieces.length > 1000);
    const focused = () => tab.page.evaluate(() => {
      const element = document.activeElement, box = element.getBoundingClientRect(), view = document.getElementById("listing").getBoundingClientRect();
      return {line: element.matches("button.line") ? element.textContent.slice(0, -1) : null, tag: element.tagName,
              inSight: box.top >= view.top && box.bottom <= view.bottom};
    });
    await tab.page.focus("#listing");
    await tab.page.keyboard.press("Tab");
    assert.deepEqual(await focused(), {line: pieces[0], tag: "BUTTON", inSight: true});
    for (let press = 1; press <= 60; ++press) {
      await tab.page.keyboard.press("ArrowDown");
      assert.deepEqual(await focused(), {line: pieces[press], tag: "BUTTON", inSight: true}, `ArrowDown ${press}`);
    }
    await tab.page.keyboard.press("End");
    assert.deepEqual(await focused(), {line: pieces[pieces.length - 1], tag: "BUTTON", inSight: true});
    await tab.page.keyboard.press("PageUp");
    await tab.page.keyboard.press("Home");
    assert.deepEqual(await focused(), {line: pieces[0], tag: "BUTTON", inSight: true});
    // Scrolled far away, the focused piece stays focused, and Tab goes on past the pieces.
    await tab.page.$eval("#listing", (box) => { box.scrollTop = box.scrollHeight / 2; });
    await tab.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal((await focused()).line, pieces[0]);
    await tab.page.keyboard.press("ArrowDown");
    await tab.page.keyboard.press("Enter");
    assert.equal(await tab.page.$eval("#hex", (dialog) => dialog.open), true);
    await tab.page.setViewport({width: 1200, height: 700});
    await tab.page.keyboard.press("Escape");
    assert.deepEqual(await focused(), {line: pieces[1], tag: "BUTTON", inSight: true}, "focus back at the piece after a resize");
    await tab.page.keyboard.press("Tab");
    const next = await focused();
    const said = (focus) => focus.line !== null ? `the piece ${JSON.stringify(focus.line)}` : focus.tag;
    assert.ok(next.line === null && next.tag !== "BODY", `Tab leaves the pieces for the next control, not the page: ${said(next)}`);
    // Escape and Tab at once, before the dialog's close event: Tab's move is kept.
    await tab.page.keyboard.down("Shift");
    await tab.page.keyboard.press("Tab");
    await tab.page.keyboard.up("Shift");
    await tab.page.keyboard.press("Enter");
    await tab.page.$eval("#hex", (dialog) => { window.hexClosed = new Promise((done) => dialog.addEventListener("close", done, {once: true})); });
    await Promise.all([tab.page.keyboard.press("Escape"), tab.page.keyboard.press("Tab")]);
    await tab.page.evaluate(() => window.hexClosed.then(() => true));
    const quick = await focused();
    assert.deepEqual(quick, next, `Escape and Tab at once leave the pieces as Tab alone: ${said(quick)}`);
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });

  test("the filter and find on 65,536 long labels: every key answered; the times printed", async () => {
    const words = 65536, file = path.join(scratch(), "labels65536.obj"), label = (address) => `a_long_label_of_the_word_at_${address}_here`;
    const half = [...Array(words / 2).fill([0x12, 0x83]).flat()];
    fs.writeFileSync(file, Buffer.from([0xca, 0xde, 0x00, 0, 0x80, 0, ...half, 0xca, 0xde, 0x80, 0, 0x80, 0, ...half,
                                        ...Array.from({length: words}, (_, address) => symbol(address, label(address))).flat()]));
    const tab = await openPage(started, sizes[1]);
    await tab.load(file);
    assert.equal(await tab.page.$eval("#symbols li", (item) => item.getAttribute("aria-setsize")), "65536");
    // Each key's time, from the key to its drawing done.
    const typing = (selector, text) => tab.page.evaluate((selector, text) => {
      const field = document.querySelector(selector), times = [];
      field.value = "";
      for (const key of text) {
        const started = performance.now();
        field.value += key;
        field.dispatchEvent(new Event("input"));
        document.getElementById("listing").getBoundingClientRect();
        times.push(performance.now() - started);
      }
      return times;
    }, selector, text);
    const median = (times) => [...times].sort((a, b) => a - b)[times.length >> 1];
    const filter = await typing("#symbol-filter", "word_at_4321_");
    assert.deepEqual(await tab.texts("#symbols button"), [`10E1 ${label(4321)}`]);
    // A label longer than the panel is cut; shown whole under the pointer (its title) and, while
    // it has focus, in a line under the list that covers none of its rows.
    await typing("#symbol-filter", "word_at_432");
    await tab.page.evaluate(() => [...document.querySelectorAll("#symbols button")].find((button) =>
      button.textContent.includes("_4321_")).focus());
    const seen = await tab.page.evaluate(() => {
      const focused = document.activeElement, whole = document.getElementById("symbols-whole");
      const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      const box = document.getElementById("symbols").parentElement.getBoundingClientRect();  // the rows in sight
      const rows = [...document.querySelectorAll("#symbols button")].map((button) => button.getBoundingClientRect())
          .filter((row) => overlap(row, box)).map((row) => ({left: row.left, right: row.right, top: Math.max(row.top, box.top),
                                                             bottom: Math.min(row.bottom, box.bottom)}));
      return {cut: focused.scrollWidth > focused.clientWidth, title: focused.title, whole: whole.hidden ? null : whole.textContent,
              covered: rows.filter((row) => overlap(row, focused.getBoundingClientRect())).length - 1,
              under: rows.filter((row) => overlap(row, whole.getBoundingClientRect())).length, rows: rows.length};
    });
    assert.deepEqual(seen, {cut: true, title: `10E1 ${label(4321)}`, whole: `10E1 ${label(4321)}`, covered: 0, under: 0,
                            rows: seen.rows});
    assert.ok(seen.rows > 1, `${seen.rows} rows drawn`);
    const find = await typing("#find-text", "at_4321_");
    assert.equal(await tab.text("#find-count"), "1 of 1");
    console.log(`65,536 long labels in the page: a key in the symbol filter ${median(filter).toFixed(1)} ms (median, ` +
                `slowest ${Math.max(...filter).toFixed(1)}), in find ${median(find).toFixed(1)} ms (slowest ${Math.max(...find).toFixed(1)})`);
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });

  test("listed, gone about in and redrawn; the times printed", async () => {
    const tab = await openPage(started, sizes[1]);
    await tab.load(fullImage());
    assert.equal(await tab.text("#status"), "Listed 1 file: 65,537 lines.");
    await tab.page.click("#more summary");
    await tab.page.click("#timings");
    assert.match(await tab.text("#status"), /^Listed 1 file: 65,537 lines\. Timings: \d+ ms in the engine, \d+ ms to draw\.$/);
    assert.equal(await tab.page.$eval("#symbols li", (item) => item.getAttribute("aria-setsize")), "1024");
    // Each action's time in the page, five times, from the event to its drawing done (a run
    // of the engine shown); with the time in the engine that the status gives.
    const time = (work) => tab.page.evaluate(async (work) => {
      const times = [];
      for (let run = 0; run < 5; ++run) {
        const started = performance.now(), shown = Number(document.body.dataset.shown);
        const ran = new Function(work)();
        if (ran) await new Promise((done) => requestAnimationFrame(function wait() {
          if (Number(document.body.dataset.shown) > shown) done();
          else requestAnimationFrame(wait);
        }));
        document.getElementById("listing").getBoundingClientRect();
        const status = document.getElementById("status").textContent.match(/(\d+) ms in the engine/);
        times.push([performance.now() - started, Number(status[1])]);
      }
      return times;
    }, work);
    const median = (times, which = 0) => times.map((pair) => pair[which]).sort((a, b) => a - b)[2];
    await tab.page.type("#symbol-filter", "8000");
    const click = await time(`[...document.querySelectorAll("#symbols button")].find((b) => b.textContent === "8000 L32768").click();`);
    assert.match((await tab.target()).text, /^L327688000 {8}[0-9A-F]{4} {9}(ADD|AND) /);
    assert.equal((await tab.target()).inSight, true);
    const goTo = await time(`document.getElementById("goto-address").value = "C001";
                             document.getElementById("goto").requestSubmit();`);
    assert.match((await tab.target()).text, /^ {11}C001 /);
    const find = await time(`const field = document.getElementById("find-text");
                             field.value = field.value === "R7 R7" ? "R6 R6" : "R7 R7";
                             field.dispatchEvent(new Event("input"));`);
    assert.match(await tab.text("#find-count"), /^\d+ of \d+$/);
    await tab.page.$eval("#find-text", (field) => { field.value = ""; field.dispatchEvent(new Event("input")); });
    // Toggling -D against the listing run within the same redraws.
    const toggles = await time(`document.getElementById("disassemble-all").click(); return true;`);
    const [toggle, listing] = [median(toggles), median(toggles, 1)];
    console.log(`full 64K-word image in the page: ${await tab.text("#status")}; medians of 5: symbol click ${median(click).toFixed(1)} ms, ` +
                `go to ${median(goTo).toFixed(1)} ms, find ${median(find).toFixed(1)} ms, -D toggled and redrawn ${toggle.toFixed(1)} ms ` +
                `(${listing} ms in the engine, ${(toggle / Math.max(listing, 1)).toFixed(2)} times)`);
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });
});
