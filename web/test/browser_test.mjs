// In a real browser: headless Chromium, driven by puppeteer-core, against
// the page served on 127.0.0.1. Loads the examples through the file input
// and compares the listing shown and the listing saved with the shipped
// ones, loads two files in order, looks at a warning and a failing file,
// clicks a symbol in the full 64K-word image, and saves a screenshot.
// usage: TQ5_WEB_BUILD=build-web TQ5_IMAGE=build/tools/tq5_image node --test web/test/
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import test from "node:test";

import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const webBuild = path.resolve(process.env.TQ5_WEB_BUILD || path.join(root, "build-web"));
const imageTool = path.resolve(process.env.TQ5_IMAGE || path.join(root, "build/tools/tq5_image"));
const example = (name) => path.join(root, "examples", name);
const artifacts = path.join(webBuild, "test-artifacts");

// Chromium from the PATH, or where CHROMIUM says.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const directory of (process.env.PATH || "").split(":"))
    for (const name of ["chromium", "chromium-browser"])
      if (fs.existsSync(path.join(directory, name))) return path.join(directory, name);
  return null;
}

// The build directory over http on 127.0.0.1, as the README serves it.
function serve() {
  const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css"};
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

const browserPath = chromium();

test("the page in a real browser", {skip: browserPath === null ? "no chromium on the PATH" : false}, async () => {
  fs.mkdirSync(artifacts, {recursive: true});
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "tq5-downloads-"));
  const server = await serve();
  const args = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium will not start as root without it
  const browser = await puppeteer.launch({executablePath: browserPath, args,
                                          userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), "tq5-chromium-"))});
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 800});
    const failures = [];
    page.on("pageerror", (error) => failures.push(error.message));
    const session = await page.createCDPSession();
    await session.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
    await page.waitForSelector("body[data-ready=true]");

    // Loads the files, in order, in place of any before; waits for the output.
    async function load(...files) {
      await page.click("#clear");
      await page.waitForFunction(() => document.getElementById("status").textContent === "");
      const input = await page.$("#files");
      await input.uploadFile(...files);
      await page.waitForFunction(() => document.getElementById("status").textContent !== "");
    }
    const shown = () => page.$eval("#lines", (lines) => lines.textContent);
    const text = (selector) => page.$$eval(selector, (items) => items.map((item) => item.textContent));

    // Each example, shown and saved, byte for byte.
    for (const [files, listing] of [[["overview.obj"], "overview.lst"], [["formats.obj"], "formats.lst"],
                                    [["segments.obj"], "segments.lst"], [["library.obj", "labels.obj"], "library_labels.lst"]]) {
      await load(...files.map(example));
      assert.deepEqual(await text("#file-list li"), files);
      assert.equal(await shown(), fs.readFileSync(example(listing), "latin1"), listing);
      const saved = path.join(downloads, files[0].replace(".obj", ".lst"));
      fs.rmSync(saved, {force: true});
      await page.click("#save");
      for (let tries = 0; !fs.existsSync(saved) && tries < 100; ++tries) await new Promise((done) => setTimeout(done, 50));
      assert.deepEqual(fs.readFileSync(saved), fs.readFileSync(example(listing)), "saved " + listing);
    }

    // A warning, with its byte offset, beside the listing.
    await load(example("segments.obj"));
    assert.deepEqual(await text("#warnings li"), ["segments.obj: byte 0x000E: word 0042 is no section header; passed over"]);
    assert.equal(await page.$eval("#error", (error) => error.hidden), true);

    // A file that fails: the program's own words, no listing.
    await load(example("labels.obj"));
    assert.equal(await page.$eval("#error", (error) => error.hidden), false);
    assert.equal(await page.$eval("#error", (error) => error.textContent),
                 "for_symbol malloc fails\ntq5_listing: labels.obj: a symbol names an address that no code or data section filled");
    assert.equal(await shown(), "");

    // A label with control bytes shows them escaped, as on a terminal, and is saved as it is.
    const evil = path.join(downloads, "evil.obj");
    fs.writeFileSync(evil, Buffer.concat([fs.readFileSync(example("overview.obj")),
                                          Buffer.from([0xc3, 0xb7, 0x00, 0x01, 0x00, 0x06, 0x1b, 0x5b, 0x33, 0x31, 0x6d, 0x58])]));
    await load(evil);
    assert.match(await shown(), /\n\\x1B\[31mX0001 /);
    assert.deepEqual(await text("#symbols li"), ["0000 MAIN", "0001 \\x1B[31mX"]);

    // The full memory: its time in the page, and a symbol that scrolls the listing to its word.
    const image = path.join(downloads, "image.obj");
    execFileSync(imageTool, ["65536", image]);
    await load(image);
    const status = await page.$eval("#status", (status) => status.textContent);
    console.log("full 64K-word image in the page: " + status);
    assert.match(status, /^1 file, 65537 lines: listed in \d+ ms, shown in \d+ ms$/);
    assert.equal((await text("#symbols li")).length, 1024);
    await page.evaluate(() => [...document.querySelectorAll("#symbols button")].find((b) => b.textContent === "8000 L32768").click());
    const target = await page.$eval("#lines .target", (mark) => {
      const box = mark.getBoundingClientRect(), view = document.getElementById("listing").getBoundingClientRect();
      return {text: mark.textContent, visible: box.top >= view.top && box.bottom <= view.bottom};
    });
    assert.match(target.text, /^L327688000 {8}[0-9A-F]{4} {9}(ADD|AND) /);
    assert.equal(target.visible, true);
    await page.screenshot({path: path.join(artifacts, "page.png")});
    assert.deepEqual(failures, []);
  } finally {
    await browser.close();
    server.close();
  }
});
