// In headless Chromium, opened from files as a user opens them: the map that
// tq5_listing --format=svg draws, and tq5_diff's map and page
// (--format=svg, --format=html). Nothing is fetched but the file itself;
// axe-core finds no serious or critical violation, in the light and the dark
// form; labels and file names that would be markup or script stay text; the
// page reads in print; and a screenshot of each, for the docs.
// usage: TQ5_LISTING=build/tq5_listing TQ5_DIFF=build/tq5_diff node --test web/test/
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {pathToFileURL} from "node:url";
import {describe, test} from "node:test";

import {artifacts, example, root, scratch, skip, symbol, useBrowser} from "../testing/browser.mjs";
import {programs, runIn} from "../testing/native.mjs";

const started = useBrowser();
const work = scratch();
for (const name of ["formats.obj", "segments.obj", "library.obj", "labels.obj"])
  fs.copyFileSync(example(name), path.join(work, name));
for (const name of ["reference.obj", "student1.obj", "student2.obj", "student3.obj"])
  fs.copyFileSync(path.join(root, "examples/grading", name), path.join(work, name));

// A file named as markup, whose labels are markup and script: each would run
// `window.hit = ...` if it were read as anything but text.
const hostileName = "<img src=x onerror=window.hit=1>.obj";
const hostileLabels = ["<script>window.hit=2</script>", "\"><svg onload=window.hit=3>", "&lt;b&gt;"];
fs.writeFileSync(path.join(work, hostileName), Buffer.concat([
  fs.readFileSync(example("formats.obj")),
  ...hostileLabels.map((label, index) => Buffer.from(symbol(0x3001 + index, label))),
]));

// What a program writes for `args`, run in the scratch directory, into `name` there.
function written(program, args, name, statuses = [0, 1]) {
  const run = runIn(work, program, args);
  assert.ok(statuses.includes(run.status), `${args.join(" ")}: ${run.stderr}`);
  fs.writeFileSync(path.join(work, name), run.stdout);
  return path.join(work, name);
}

const files = {
  map: written(programs.listing, ["-w", "--format=svg", "formats.obj", "segments.obj"], "map.svg"),
  zoomed: written(programs.listing, ["--format=svg", "--start-address=3000", "--stop-address=3100", "formats.obj"],
                  "zoomed.svg"),
  hostileMap: written(programs.listing, ["--format=svg", "--start-address=3000", "--stop-address=3010", hostileName],
                      "hostile.svg"),
  diffMap: written(programs.diff, ["--format=svg", "--start-address=3000", "--stop-address=3010",
                                   "reference.obj", "student3.obj"], "comparison.svg"),
  report: written(programs.diff, ["--format=html", "--from-file=reference.obj", "student1.obj", "student2.obj",
                                  "missing.obj", "student3.obj"], "report.html", [2]),
  hostileReport: written(programs.diff, ["--format=html", "formats.obj", hostileName], "hostile.html"),
};

// A tab of the browser on `file` (or, with `within`, on a page of its own
// that holds the picture, as the page of the toolkit will show it), in the
// light or the dark form: every request it makes, and every console
// message and page error, kept.
async function opened(file, dark = false, within = false) {
  const page = await started().browser.newPage();
  await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: dark ? "dark" : "light"}]);
  const requests = [], noise = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => noise.push(`console ${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => noise.push("page error: " + error.message));
  await page.setViewport({width: 1180, height: 900});
  if (within) {
    await page.setContent(`<!DOCTYPE html><html lang="en"><head><title>${path.basename(file)}</title></head>` +
                          `<body><main>${fs.readFileSync(file, "utf8")}</main></body></html>`);
    requests.push(pathToFileURL(file).href);
  } else {
    await page.goto(pathToFileURL(file).href, {waitUntil: "load"});
  }
  return {page, requests, noise};
}

// axe-core's serious and critical violations in the page, its rule for the
// size of targets on.
async function serious(page) {
  await page.evaluate(fs.readFileSync(path.join(root, "web/node_modules/axe-core/axe.min.js"), "utf8"));
  const results = await page.evaluate(() => window.axe.run(document, {resultTypes: ["violations"],
                                                                        rules: {"target-size": {enabled: true}}}));
  return results.violations.filter((violation) => ["serious", "critical"].includes(violation.impact))
    .map((violation) => `${violation.id} (${violation.impact}): ${violation.nodes.map((node) => node.target).join(", ")}`);
}

async function shot(page, name) {
  await page.screenshot({path: path.join(artifacts, name), fullPage: true});
}

describe("the maps and the page, opened from files", {skip}, () => {
  for (const dark of [false, true]) {
    const form = dark ? "dark" : "light";
    test(`each fetches nothing but itself and has no serious violation, ${form}`, async () => {
      for (const [name, file] of Object.entries(files)) {
        const tabs = [await opened(file, dark)];
        if (file.endsWith(".svg")) tabs.push(await opened(file, dark, true));
        for (const tab of tabs) {
          assert.deepEqual(tab.requests, [pathToFileURL(file).href], name);
          if (!file.endsWith(".svg") || tab !== tabs[0])
            assert.deepEqual(await serious(tab.page), [], `${name}, ${form}`);
          assert.deepEqual(tab.noise, [], name);
          await tab.page.close();
        }
      }
    });

    test(`screenshots, ${form}`, async () => {
      for (const [name, file] of [["listing-map", files.map], ["listing-map-zoomed", files.zoomed],
                                  ["diff-map", files.diffMap], ["diff-report", files.report]]) {
        const tab = await opened(file, dark);
        await shot(tab.page, `${name}-${form}.png`);
        await tab.page.close();
      }
    });
  }

  test("the light and the dark form differ, as the reader's system prefers", async () => {
    for (const [file, selector, property] of [[files.map, "rect.page", "fill"], [files.report, "body", "background-color"]]) {
      const colours = [];
      for (const dark of [false, true]) {
        const tab = await opened(file, dark);
        colours.push(await tab.page.$eval(selector, (element, name) => getComputedStyle(element)[name], property));
        await tab.page.close();
      }
      assert.deepEqual(colours, ["rgb(255, 255, 255)", "rgb(27, 27, 27)"], file);
    }
  });

  test("labels and file names that are markup stay text", async () => {
    for (const file of [files.hostileMap, files.hostileReport]) {
      const tab = await opened(file);
      const found = await tab.page.evaluate(() => ({
        hit: window.hit, elements: document.querySelectorAll("script, img, b").length,
        svgs: document.querySelectorAll("svg").length, text: document.documentElement.textContent,
      }));
      assert.equal(found.hit, undefined, file);
      assert.equal(found.elements, 0, file);
      assert.equal(found.svgs, file.endsWith(".svg") ? 1 : 0, file);
      assert.ok(found.text.includes(hostileName), `${file} names the file as it is`);
      // The map's cells show the first characters of each label; the page shows them whole.
      for (const label of hostileLabels)
        assert.ok(found.text.includes(file.endsWith(".svg") ? label.slice(0, 9) : `"${label}"`), `${file}: ${label}`);
      await tab.page.close();
    }
  });

  test("the page in print: dark text on white, each difference's symbol still there", async () => {
    const tab = await opened(files.report, true);
    await tab.page.emulateMediaType("print");
    const look = await tab.page.evaluate(() => {
      const body = getComputedStyle(document.body);
      return {text: body.color, page: body.backgroundColor,
              marks: [...document.querySelectorAll("tr.changed td.mark, tr.added td.mark, tr.moved td.mark")]
                .map((cell) => cell.textContent)};
    });
    assert.deepEqual([look.text, look.page], ["rgb(0, 0, 0)", "rgb(255, 255, 255)"]);
    assert.deepEqual(new Set(look.marks), new Set(["\u00d7changed", "+only in NEW", "\u2192moved"]));
    assert.ok((await tab.page.pdf({format: "A4"})).length > 1000, "it prints");
    await tab.page.close();
  });

  test("the table of many pairs leads to each pair's section", async () => {
    const tab = await opened(files.report);
    const rows = await tab.page.$$eval("table.pairs tbody tr", (trs) => trs.map((tr) =>
      [...tr.cells].map((cell) => cell.textContent)));
    assert.deepEqual(rows.map((row) => row.slice(0, 2)), [["student1.obj", "the same"], ["student2.obj", "differs"],
                                                           ["missing.obj", "trouble"], ["student3.obj", "differs"]]);
    assert.equal(rows[2][8], "cannot open: No such file or directory");
    assert.deepEqual(rows.map((row) => row[7]), ["100%", "85%", "", "87%"]);
    await tab.page.click("table.pairs a[href='#pair-4']");
    assert.equal(await tab.page.evaluate(() => document.querySelector(":target h2").textContent),
                 "reference.obj and student3.obj");
    await tab.page.close();
  });
});
