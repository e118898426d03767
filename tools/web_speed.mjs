// The WebAssembly listing against the native program on the full 64K-word
// image, in one run on one machine: the native `tq5_listing -o /dev/null`
// as a process, and tq5.listing() in node, taken in turns; prints the
// median of each and their ratio.
// usage: node tools/web_speed.mjs [BUILD_DIR [WEB_BUILD_DIR [RUNS]]]   (build, build-web, 11)
import {execFileSync, spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import os from "node:os";
import path from "node:path";

const [build = "build", webBuild = "build-web", runs = "11"] = process.argv.slice(2);
const native = path.resolve(build, "tq5_listing");
const tq5 = await createRequire(import.meta.url)(path.resolve(webBuild, "tq5.js"))();
const directory = fs.mkdtempSync(path.join(os.tmpdir(), "tq5-speed-"));
const image = path.join(directory, "image65536.obj");
execFileSync(path.resolve(build, "tools/tq5_image"), ["65536", image]);
const bytes = new Uint8Array(fs.readFileSync(image));

// Milliseconds that `work` takes.
function time(work) {
  const started = performance.now();
  work();
  return performance.now() - started;
}
const median = (times) => times.sort((a, b) => a - b)[Math.floor(times.length / 2)];

const nativeTimes = [], webTimes = [];
tq5.listing([bytes]);  // the first run compiles what the later ones reuse
for (let run = 0; run < Number(runs); ++run) {
  nativeTimes.push(time(() => {
    const status = spawnSync(native, ["-o", "/dev/null", image], {stdio: "ignore"}).status;
    if (status !== 0) throw new Error(native + " ended with status " + status);
  }));
  webTimes.push(time(() => tq5.listing([bytes])));
}
fs.rmSync(directory, {recursive: true});
const nativeMs = median(nativeTimes), webMs = median(webTimes);
console.log(`64K-word image, median of ${runs}: native tq5_listing -o /dev/null ${nativeMs.toFixed(1)} ms, ` +
            `tq5.listing() in node ${webMs.toFixed(1)} ms, ratio ${(webMs / nativeMs).toFixed(2)}`);
