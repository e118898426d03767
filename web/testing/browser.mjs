// What the browser tests share: the build directory served on 127.0.0.1,
// headless Chromium driven by puppeteer-core, and a page at a given size
// that records every console message, failed request and download.
// Environment: TQ5_WEB_BUILD (build-web), TQ5_LISTING (build/tq5_listing),
// TQ5_DIFF (build/tq5_diff), TQ5_IMAGE (build/tools/tq5_image), CHROMIUM
// (else chromium on the PATH).
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import {after, before} from "node:test";

import puppeteer from "puppeteer-core";

import {programs, root, runIn, webBuild} from "./native.mjs";

export {root, webBuild};
export const artifacts = path.join(webBuild, "test-artifacts");
export const example = (name) => path.join(root, "examples", name);
export const sizes = [{name: "phone", width: 390, height: 844}, {name: "desktop", width: 1366, height: 768}];

// Chromium from CHROMIUM, or the PATH; null when there is none.
export const browserPath = (() => {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const directory of (process.env.PATH || "").split(":"))
    for (const name of ["chromium", "chromium-browser"])
      if (fs.existsSync(path.join(directory, name))) return path.join(directory, name);
  return null;
})();
export const skip = browserPath === null ? "no chromium on the PATH" : false;

// The native tq5_listing's run over `files` with `args`: {status, stdout, stderr}.
export const runNative = (args, files) => runIn(root, programs.listing, [...args, ...files]);

// The native tq5_diff's of `oldFile` and `newFile` under the names the page
// gives them (their own, the second in 2/ when both are the same).
export function runNativeDiff(args, oldFile, newFile) {
  const directory = scratch(), names = [path.basename(oldFile), path.basename(newFile)];
  if (names[1] === names[0]) {
    fs.mkdirSync(path.join(directory, "2"));
    names[1] = "2/" + names[1];
  }
  fs.copyFileSync(oldFile, path.join(directory, names[0]));
  fs.copyFileSync(newFile, path.join(directory, names[1]));
  return runIn(directory, programs.diff, [...args, ...names]);
}

// A directory of its own for a test's files, removed by cleanUp().
const made = [];
export function scratch() {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), "tq5-web-"));
  made.push(directory);
  return directory;
}

// The full 64K-word image, made once.
let image = null;
export function fullImage() {
  if (image === null) {
    image = path.join(scratch(), "image65536.obj");
    execFileSync(programs.image, ["65536", image]);
  }
  return image;
}

// A file in a scratch directory: the shipped overview.obj with `extra` bytes after it.
export function overviewWith(name, ...extra) {
  const file = path.join(scratch(), name);
  fs.writeFileSync(file, Buffer.concat([fs.readFileSync(example("overview.obj")), Buffer.from(extra)]));
  return file;
}

// A symbol section naming `address` with the bytes of `name`.
export function symbol(address, name) {
  const bytes = Buffer.from(name, "latin1");
  return [0xc3, 0xb7, address >> 8, address & 0xff, bytes.length >> 8, bytes.length & 0xff, ...bytes];
}

// The build directory over http, as the README serves it.
function serve() {
  const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml"};
  const server = http.createServer((request, response) => {
    const file = path.join(webBuild, path.normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)));
    if (!file.startsWith(webBuild) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The server and the browser for the tests of one file: started before
// them, ended and the scratch directories removed after them. Returns what
// gives the started pair to openPage.
export function useBrowser() {
  let started = null;
  before(async () => {
    if (!skip) started = await start();
  });
  after(async () => {
    await started?.close();
    cleanUp();
  });
  return () => started;
}

// Starts the server and the browser: {browser, url, close()}.
async function start() {
  fs.mkdirSync(artifacts, {recursive: true});
  const server = await serve();
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium will not start as root without it
  const browser = await puppeteer.launch({executablePath: browserPath, args, userDataDir: scratch()});
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
                                                             ["clipboard-read", "clipboard-sanitized-write"]);
  return {
    browser, url,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

function cleanUp() {
  for (const directory of made.splice(0)) fs.rmSync(directory, {recursive: true, force: true});
}

// A page of the served build at `size` ({width, height}, and `touch`: a
// finger for a pointer) and in the dark theme with `dark`, with helpers. `noise` gathers every console message, page
// error, failed request and response of 400 or more.
export async function openPage(started, size, {dark = false} = {}) {
  const page = await started().browser.newPage();
  await page.bringToFront();  // the keyboard, and the file chooser it opens, go to the page in front
  await page.setViewport({width: size.width, height: size.height, hasTouch: size.touch === true});
  await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: dark ? "dark" : "light"}]);
  const noise = [];
  page.on("console", (message) => noise.push(`console ${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => noise.push("page error: " + error.message));
  page.on("requestfailed", (request) => noise.push("request failed: " + request.url()));
  page.on("response", (response) => {
    if (response.status() >= 400) noise.push(`${response.status()}: ${response.url()}`);
  });
  const downloads = scratch();
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  const helpers = {
    page, noise, downloads,
    async open(hash = "") {
      await page.goto(started().url + hash);
      await page.waitForSelector("body[data-ready=true]");
    },
    // Loads the page afresh, with the URL it has.
    async reload() {
      await page.reload();
      await page.waitForSelector("body[data-ready=true]");
    },
    // Waits until the page has shown one more run than `before`.
    shownAfter: (before) => page.waitForFunction((count) => Number(document.body.dataset.shown || 0) > count, {}, before),
    shownCount: () => page.evaluate(() => Number(document.body.dataset.shown || 0)),
    // Gives `files` to the file control `selector` and waits for the run.
    async upload(selector, ...files) {
      const before = await helpers.shownCount();
      await (await page.$(selector)).uploadFile(...files);
      await helpers.shownAfter(before);
    },
    // Chooses `files` through the file control, in place of those before.
    load: (...files) => helpers.upload("#files", ...files),
    add: (...files) => helpers.upload("#add-files", ...files),
    // Switches to the mode ("list" or "compare") and, in Compare mode, chooses OLD and NEW when given.
    async mode(name, oldFile, newFile) {
      await helpers.changing((name) => {
        const radio = document.querySelector(`input[name=mode][value=${name}]`);
        radio.checked = true;
        radio.dispatchEvent(new Event("change"));
      }, name);
      if (oldFile !== undefined) await helpers.upload("#old-file", oldFile);
      if (newFile !== undefined) await helpers.upload("#new-file", newFile);
    },
    // Does `work` (in the page) and waits for the run it starts.
    async changing(work, ...args) {
      const before = await helpers.shownCount();
      await page.evaluate(work, ...args);
      await helpers.shownAfter(before);
    },
    // Drops `files` ([name, bytes] each) onto the element `selector`, Shift
    // held with `shiftKey`, and waits for the run it starts.
    drop: (selector, files, shiftKey = false) => helpers.changing((selector, files, shiftKey) => {
      const dropped = new DataTransfer();
      for (const [name, bytes] of files) dropped.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector(selector).dispatchEvent(new DragEvent("drop", {dataTransfer: dropped, shiftKey, bubbles: true, cancelable: true}));
    }, selector, files.map(([name, bytes]) => [name, [...bytes]]), shiftKey),
    // Sets a control (a checkbox's checked, another's value) as a user
    // would, and waits for the run the change starts.
    set: (selector, value) => helpers.changing((selector, value) => {
      const control = document.querySelector(selector);
      if (control.type === "checkbox") control.checked = value;
      else control.value = value;
      control.dispatchEvent(new Event("change"));
    }, selector, value),
    // The output as drawn: the lines in sight (the whole output when it is short).
    shown: () => page.$eval("#listing .lines", (lines) => lines.textContent),
    lineCount: () => page.$$eval("#listing .line", (lines) => lines.length),
    texts: (selector) => page.$$eval(selector, (items) => items.map((item) => item.textContent)),
    text: (selector) => page.$eval(selector, (item) => item.textContent),
    // The marked line and whether it is in sight.
    target: () => page.$eval("#listing .line.target", (line) => {
      const box = line.getBoundingClientRect(), view = document.getElementById("listing").getBoundingClientRect();
      return {text: line.textContent, inSight: box.top >= view.top && box.bottom <= view.bottom};
    }),
    // Presses Save and returns the bytes it downloaded as `name`, once the
    // file is there and has stopped growing (the browser may make it before
    // it writes it).
    async save(name, press = () => page.click("#save")) {
      const saved = path.join(downloads, name);
      fs.rmSync(saved, {force: true});
      await press();
      const pause = () => new Promise((done) => setTimeout(done, 50));
      const writing = () => fs.readdirSync(downloads).some((file) => file.endsWith(".crdownload"));
      for (let tries = 0; (!fs.existsSync(saved) || writing()) && tries < 200; ++tries) await pause();
      for (let size = -1, tries = 0; fs.statSync(saved).size !== size && tries < 100; ++tries) {
        size = fs.statSync(saved).size;
        await pause();
      }
      return fs.readFileSync(saved);
    },
  };
  await helpers.open();
  return helpers;
}

// One page at `size` for the tests of a describe block: opened (and made
// ready by `ready`, when given) before them, found free of noise and closed
// after them. Returns the page's helpers, there once it is open.
export function usePage(started, size, ready = async () => {}) {
  const tab = {};
  before(async () => {
    Object.assign(tab, await openPage(started, size));
    await ready(tab);
  });
  after(async () => {
    assert.deepEqual(tab.noise, []);
    await tab.page.close();
  });
  return tab;
}

// A journey by keyboard alone in `page`: counts the pointer's events from
// now on, and tabTo(wanted, back) presses Tab (Shift+Tab with `back`)
// until wanted(focus) holds. Each focus, {id, value, text, list (the id of
// its list), ring (whether it, or the control it is the input of, shows a
// focus ring)}, is kept in `stops`.
export async function byKeyboard(page) {
  await page.evaluate(() => {
    window.pointerEvents = 0;
    for (const type of ["pointerdown", "pointerup", "mousedown", "mouseup"])
      document.addEventListener(type, () => ++window.pointerEvents, true);
  });
  const focused = () => page.evaluate(() => {
    const element = document.activeElement, shown = element.closest("label.button, .mode label") || element;
    const style = getComputedStyle(shown);
    return {id: element.id, value: element.value, text: element.textContent, list: element.closest("ul")?.id,
            ring: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2};
  });
  const stops = [];
  return {
    focused, stops,
    async tabTo(wanted, back = false) {
      for (let presses = 0; presses < 40; ++presses) {
        if (back) await page.keyboard.down("Shift");
        await page.keyboard.press("Tab");
        if (back) await page.keyboard.up("Shift");
        const now = await focused();
        stops.push(now);
        if (wanted(now)) return;
      }
      assert.fail("Tab never reached it");
    },
    pointerEvents: () => page.evaluate(() => window.pointerEvents),
  };
}

// Runs axe-core in the page, its rule for the size of targets (WCAG 2.2 AA)
// on: every violation, of any impact.
export async function violations(page) {
  await page.addScriptTag({path: path.join(root, "web/node_modules/axe-core/axe.min.js")});
  const results = await page.evaluate(() => window.axe.run(document, {resultTypes: ["violations"], rules: {"target-size": {enabled: true}}}));
  return results.violations.map((violation) => `${violation.id} (${violation.impact}): ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`);
}
