// In headless Chromium, at a phone's and a desktop's size: the page shows
// what tq5_listing writes on a terminal and saves what it writes to a file,
// byte for byte; labels with control bytes and newlines keep one line of the
// page to one line of the listing; failures say so and save nothing; files
// are chosen, added, dropped and removed; the latest choice wins over a
// slower read, and a newer choice stops a run of the engine that never ends.
// usage: TQ5_WEB_BUILD=build-web TQ5_LISTING=build/tq5_listing node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {describe, test} from "node:test";

import {example, overviewWith, runNative, runNativeDiff, scratch, sizes, skip, symbol, usePage, useBrowser}
  from "../testing/browser.mjs";
import {malformed} from "../testing/native.mjs";

const started = useBrowser();

for (const size of sizes) {
  describe(`the page's output at ${size.width}x${size.height}`, {skip}, () => {
    const tab = usePage(started, size);

    test("each example shown and saved byte for byte", async () => {
      for (const [files, listing] of [[["overview.obj"], "overview.lst"], [["formats.obj"], "formats.lst"],
                                      [["segments.obj"], "segments.lst"], [["library.obj", "labels.obj"], "library_labels.lst"]]) {
        await tab.load(...files.map(example));
        assert.deepEqual(await tab.texts("#file-list .file-name"), files);
        assert.equal(await tab.shown(), fs.readFileSync(example(listing), "latin1"), listing);
        assert.deepEqual(await tab.save(files[0].replace(".obj", ".lst")), fs.readFileSync(example(listing)), "saved " + listing);
      }
      // Copy gives the text shown, and says so on its button.
      await tab.page.click("#copy");
      await tab.page.waitForFunction(() => document.getElementById("copy").textContent === "Copied");
      assert.equal(await tab.page.evaluate(() => navigator.clipboard.readText()),
                   fs.readFileSync(example("library_labels.lst"), "latin1"));
    });

    test("labels shown as tq5_listing --escape-labels writes them, saved as they are", async () => {
      // A newline, an escape sequence, a backslash, DEL, a C1 control, a bidi
      // control and a byte that is no UTF-8 in labels; a plain label after them.
      const file = overviewWith("labels-evil.obj", ...symbol(1, "A\nB"), ...symbol(2, "\x1b[31m\\\x7f\xc2\x85\xe2\x80\xae\xff"),
                                ...[0xca, 0xde, 0x00, 0x03, 0x00, 0x01, 0x12, 0x83], ...symbol(3, "AFTER"));
      await tab.load(file);
      const escaped = runNative(["--escape-labels"], [file]).stdout;
      assert.equal(await tab.shown(), new TextDecoder().decode(escaped));
      assert.equal(await tab.lineCount(), escaped.toString("latin1").split("\n").length - 1);
      assert.deepEqual(await tab.texts("#symbols button"),
                       new TextDecoder().decode(runNative(["-t", "--escape-labels"], [file]).stdout).split("\n").slice(0, -1));
      assert.deepEqual(await tab.save("labels-evil.lst"), runNative([], [file]).stdout);
      // Every line after the newline label stays in its place.
      await tab.page.evaluate(() => [...document.querySelectorAll("#symbols button")].find((button) => button.textContent === "0003 AFTER").click());
      assert.match((await tab.target()).text, /^AFTER0003 {8}1283 /);
    });

    test("a file named with a newline keeps its warning and its pieces; a label of quotes and escapes is its escaped text", async () => {
      // Stray words first, and a label of quotes, an escape sequence and a newline.
      const named = path.join(scratch(), "new\nline.obj");
      fs.writeFileSync(named, malformed["new\nline.obj"]);
      await tab.drop("#listing", [["new\nline.obj", fs.readFileSync(named)], ["segments.obj", fs.readFileSync(example("segments.obj"))]]);
      const text = (args) => new TextDecoder().decode(runNative(args, [named, example("segments.obj")]).stdout);
      assert.equal(await tab.shown(), text(["--escape-labels"]));
      assert.deepEqual(await tab.texts("#symbols button"), text(["-t", "--escape-labels"]).split("\n").slice(0, -1));
      assert.deepEqual(await tab.texts("#warnings button"), ["new\nline.obj: byte 0x0000: word 0042 is no section header; passed over",
                                                             "segments.obj: byte 0x000E: word 0042 is no section header; passed over"]);
      // In the sections, the pieces of the file after it open its own bytes.
      await tab.set("#view", "sections");
      await tab.page.evaluate(() => [...document.querySelectorAll("#listing button.line")].find((line) => /^0x000E +stray/.test(line.textContent)).click());
      assert.equal(await tab.text("#hex-title"), "segments.obj: bytes 0x000E to 0x0010");
      await tab.page.keyboard.press("Escape");
      await tab.set("#view", "listing");
    });

    test("a failing run says so, shows the program's errors and the modules' messages apart, and saves nothing", async () => {
      const disabled = (id) => tab.page.$eval(id, (button) => button.disabled);
      for (const [files, strict, startAddress, status, error, messages] of [
        [["labels.obj"], false, "", 1, "tq5_listing: labels.obj: a symbol names an address that no code or data section filled", true],
        [["segments.obj"], true, "", 1, "tq5_listing: segments.obj: malformed object file (1 warning)", false],
        [["overview.obj"], false, "12345", 2, "tq5_listing: --start-address takes a hexadecimal address from 0 to FFFF, not '12345'",
         false],
      ]) {
        await tab.load(example("overview.obj"));
        await tab.page.$eval("#strict", (box, on) => { box.checked = on; }, strict);
        await tab.page.$eval("#start-address", (field, value) => { field.value = value; }, startAddress);
        await tab.load(...files.map(example));
        assert.match(await tab.text("#status"), new RegExp(`failed with exit status ${status}`));
        assert.equal(await disabled("#save"), true);
        assert.equal(await disabled("#copy"), true);
        assert.equal(await tab.page.$eval("#error", (part) => part.hidden), false);
        assert.equal(await tab.text("#error-lines"), error);  // the command line's hint of --help left out
        assert.equal(await tab.page.$eval("#messages-part", (part) => part.hidden), !messages);
        if (messages) assert.notEqual(await tab.text("#messages"), "");
        assert.equal(await tab.shown(), "");
        assert.deepEqual(await tab.texts("#symbols button"), []);
      }
      await tab.set("#start-address", "");
      assert.equal(await tab.page.$eval("#error", (part) => part.hidden), true);
      assert.equal(await disabled("#save"), false);
    });

    test("choosing replaces the files, adding and dropping with Shift add, each file removable", async () => {
      const names = () => tab.texts("#file-list .file-name");
      await tab.load(example("library.obj"));
      await tab.load(example("segments.obj"));
      assert.deepEqual(await names(), ["segments.obj"]);
      await tab.add(example("segments.obj"), example("formats.obj"));
      assert.deepEqual(await names(), ["segments.obj", "segments.obj", "formats.obj"]);
      const warning = runNative(["-o", "/dev/null"], [example("segments.obj")]).stderr.split(": warning: ")[1].trim();
      assert.deepEqual(await tab.texts("#warnings button"), [`segments.obj: ${warning}`, `2/segments.obj: ${warning}`]);
      // The Remove buttons are one Tab stop, and the file controls say what is loaded.
      assert.deepEqual(await tab.page.$$eval("#file-list button.remove", (buttons) => buttons.map((button) => button.tabIndex)), [0, -1, -1]);
      assert.equal(await tab.text("#files-summary"), "3 files loaded");
      await tab.changing(() => document.querySelectorAll("#file-list button.remove")[1].click());
      assert.deepEqual(await names(), ["segments.obj", "formats.obj"]);
      assert.equal(await tab.shown(), runNative([], [example("segments.obj"), example("formats.obj")]).stdout.toString("latin1"));
      // Dropped files: in place of those before, or added with Shift held.
      for (const [shiftKey, expected] of [[false, ["dropped.obj"]], [true, ["dropped.obj", "dropped.obj"]]]) {
        await tab.drop("#listing", [["dropped.obj", fs.readFileSync(example("overview.obj"))]], shiftKey);
        assert.deepEqual(await names(), expected);
      }
      await tab.changing(() => document.getElementById("clear").click());
      assert.deepEqual(await names(), []);
      assert.equal(await tab.text("#status"), "No file loaded.");
      assert.equal(await tab.text("#state-title"), "No file loaded");
      assert.equal(await tab.page.$eval("#save", (button) => button.disabled), true);
    });
  });
}

describe("the latest choice of a file wins over a slower, earlier one", {skip}, () => {
  const tab = usePage(started, sizes[1], async (tab) => {
    // A file named slow-* takes 400 ms to read.
    await tab.page.evaluateOnNewDocument(() => {
      const read = File.prototype.arrayBuffer;
      File.prototype.arrayBuffer = function () {
        const bytes = read.call(this);
        return this.name.startsWith("slow") ? new Promise((done) => setTimeout(() => done(bytes), 400)) : bytes;
      };
    });
    await tab.reload();
  });

  test("choosing, adding, dropping and OLD, each a slow read then a fast one", async () => {
    const slow = path.join(scratch(), "slow.obj");
    fs.copyFileSync(example("segments.obj"), slow);
    const drop = (file) => tab.page.evaluate((name, bytes) => {
      const dropped = new DataTransfer();
      dropped.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById("listing").dispatchEvent(new DragEvent("drop", {dataTransfer: dropped, bubbles: true, cancelable: true}));
    }, path.basename(file), [...fs.readFileSync(file)]);
    const choose = (selector) => async (file) => (await tab.page.$(selector)).uploadFile(file);
    for (const [mode, slowly, quickly, shown] of [
      ["list", choose("#files"), choose("#files"), "#file-list .file-name"],
      ["list", choose("#add-files"), choose("#files"), "#file-list .file-name"],
      ["list", drop, drop, "#file-list .file-name"],
      ["compare", choose("#old-file"), choose("#old-file"), "#old-name"],
    ]) {
      await tab.mode(mode);
      await slowly(slow);
      await quickly(example("formats.obj"));
      await new Promise((done) => setTimeout(done, 600));
      assert.deepEqual(await tab.texts(shown), ["formats.obj"], `${mode}: ${slowly === drop ? "drop" : "choose"}`);
      if (mode === "list") assert.equal(await tab.shown(), fs.readFileSync(example("formats.lst"), "latin1"));
    }
  });
});

describe("a newer choice stops a run of the engine that never ends", {skip}, () => {
  const marker = "SPIN_FOREVER";
  const tab = usePage(started, sizes[1], async (tab) => {
    // The engine's Worker, wrapped: a task whose input holds the marker (in
    // a file's bytes or a text) never ends, as a WebAssembly call that never
    // returns; it says so first. The Workers started and ended are counted.
    await tab.page.evaluateOnNewDocument((marker) => {
      const Real = Worker, terminate = Real.prototype.terminate;
      Object.assign(window, {engineStarts: 0, engineEnds: 0, engineSpinning: false});
      Real.prototype.terminate = function () {
        ++window.engineEnds;
        window.engineSpinning = false;
        return terminate.call(this);
      };
      window.Worker = function (url, options) {
        ++window.engineStarts;
        const script = JSON.stringify(new URL(url, location.href).href);
        const source = `const load = self.importScripts;
          self.importScripts = (...urls) => load(...urls.map((url) => new URL(url, ${script}).href));
          const holds = (value) => typeof value === "string" ? value.includes(${JSON.stringify(marker)}) :
            value instanceof Uint8Array ? holds(new TextDecoder("latin1").decode(value)) :
            value !== null && typeof value === "object" && Object.values(value).some(holds);
          importScripts(${script});
          const handle = self.onmessage;
          self.onmessage = (event) => {
            if (!holds(event.data.input)) return handle(event);
            postMessage({spinning: true});
            for (;;);
          };`;
        const worker = new Real(URL.createObjectURL(new Blob([source], {type: "text/javascript"})), options);
        worker.addEventListener("message", (event) => { if (event.data.spinning) window.engineSpinning = true; });
        return worker;
      };
    }, marker);
    await tab.reload();
  });

  test("in List, Compare and Write, the page answers meanwhile and shows the newer choice", async () => {
    const spinning = overviewWith("spin.obj", ...symbol(1, marker));
    const upload = (selector, file) => async () => (await tab.page.$(selector)).uploadFile(file);
    const diffText = (oldFile, newFile) => new TextDecoder().decode(runNativeDiff(["--escape-labels"], oldFile, newFile).stdout);
    for (const [mode, first, endless, doing, newer, expected] of [
      ["list", () => tab.load(example("formats.obj")), upload("#files", spinning), "Listing",
       upload("#files", example("segments.obj")), fs.readFileSync(example("segments.lst"), "latin1")],
      ["compare", () => tab.mode("compare", example("formats.obj"), example("segments.obj")), upload("#new-file", spinning),
       "Comparing", upload("#new-file", example("overview.obj")), diffText(example("formats.obj"), example("overview.obj"))],
      ["write", () => tab.set("#example", "formats"), upload("#dump-file", spinning), "Opening the object file",
       () => tab.set("#example", "overview"), fs.readFileSync(example("overview.lst"), "latin1")],
    ]) {
      await tab.mode(mode);
      await first();
      const [starts, ends] = await tab.page.evaluate(() => [window.engineStarts, window.engineEnds]);
      await endless();
      await tab.page.waitForFunction(() => window.engineSpinning);
      // After a moment the page says that the engine is at work, the output shown before staying.
      await tab.page.waitForFunction(() => document.getElementById("listing").getAttribute("aria-busy") === "true");
      assert.equal(await tab.text("#status"), `${doing}… The output shown stays until it is done.`, mode);
      // The page answers while the engine spins: Find, in the output shown before.
      await tab.page.$eval("#find-text", (field) => { field.value = ""; });
      await tab.page.type("#find-text", "R1");
      assert.match(await tab.text("#find-count"), /^1 of \d+$/, mode);
      await tab.page.$eval("#find-text", (field) => { field.value = ""; field.dispatchEvent(new Event("input")); });
      const shown = await tab.shownCount();
      await newer();
      await tab.shownAfter(shown);
      assert.equal(await tab.shown(), expected, mode);
      assert.equal(await tab.page.$eval("#listing", (listing) => listing.hasAttribute("aria-busy")), false, mode);
      assert.deepEqual(await tab.page.evaluate(() => [window.engineStarts, window.engineEnds, window.engineSpinning]),
                       [starts + 1, ends + 1, false], `${mode}: the spinning Worker ended, another started`);
    }
  });
});
