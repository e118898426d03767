// The WebAssembly listing against the native one on the full 64K-word
// image, in one run on one machine. In-process against in-process: the
// native listing_main (tools/tq5_listing_speed, from the image's bytes in
// memory, its output into memory) and tq5.listing() in node (from bytes in
// memory, its output made into a JavaScript string), each measured as the
// mean of ten runs in a row after one that warms it (so that a garbage
// collection, or a slower spell, is shared out among the runs rather than
// falling on one), taken in pairs, their order alternating, over RUNS
// pairs; prints the median of each and the median of the pairs' ratios.
// Then what the page does: one call at a time, as a user's choices come,
// of tq5.runText([bytes]).text (the page's call: the output as the text it
// shows) and of tq5.listing([bytes]), each against one native run, in
// pairs whose order alternates; with the page faults of each call (the
// fresh memory its string takes). Then, labelled as such, the whole
// process: the native `tq5_listing -o /dev/null` spawned (start-up,
// linking and reading the file included) against the same warm call.
// Run it on one processor (taskset -c 3 node tools/web_speed.mjs): the
// harness then waits on the processor that runs node, at the same clock,
// rather than waking on an idle one.
// usage: node tools/web_speed.mjs [BUILD_DIR [WEB_BUILD_DIR [RUNS]]]   (build, build-web, 21)
import {execFileSync, spawn, spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";

const [build = "build", webBuild = "build-web", runs = "21"] = process.argv.slice(2);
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
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

// The native listing in its own process, a run for each line it is sent.
const harness = spawn(path.resolve(build, "tools/tq5_listing_speed"), [image], {stdio: ["pipe", "pipe", "inherit"]});
const answers = readline.createInterface({input: harness.stdout})[Symbol.asyncIterator]();
async function nativeRun(alone = false) {
  harness.stdin.write(alone ? "1\n" : "\n");
  const answer = await answers.next();
  if (answer.done) throw new Error("tq5_listing_speed ended");
  return Number(answer.value);
}
// As the native harness measures: one run to warm, then the mean of ten.
const timedRuns = 10;
function webRun() {
  tq5.listing([bytes]);
  return time(() => {
    for (let run = 0; run < timedRuns; ++run) tq5.listing([bytes]);
  }) / timedRuns;
}

for (let warm = 0; warm < 10; ++warm) {
  await nativeRun();
  webRun();
}
const nativeTimes = [], webTimes = [], ratios = [];
for (let run = 0; run < Number(runs); ++run) {
  let nativeMs, webMs;
  if (run % 2 === 0) {
    nativeMs = await nativeRun();
    webMs = webRun();
  } else {
    webMs = webRun();
    nativeMs = await nativeRun();
  }
  nativeTimes.push(nativeMs);
  webTimes.push(webMs);
  ratios.push(webMs / nativeMs);
}
const nativeMs = median(nativeTimes), webMs = median(webTimes);
const processors = (fs.readFileSync("/proc/self/status", "latin1").match(/^Cpus_allowed_list:\s*(.*)$/m) || [])[1];
if (processors !== undefined && !/^\d+$/.test(processors))
  console.log(`(on processors ${processors}: for like with like, run it on one, as taskset -c 3 node ${process.argv[1]})`);
console.log(`64K-word image, in-process, warm, ${runs} pairs in alternating order: native listing_main ` +
            `${nativeMs.toFixed(2)} ms, tq5.listing() in node ${webMs.toFixed(2)} ms (medians), ` +
            `ratio ${median(ratios).toFixed(2)} (median of the pairs')`);

// What the page does: a call at a time against a native run at a time.
const faults = () => process.resourceUsage().minorPageFault;
for (const [name, call] of [["tq5.runText([bytes]).text", () => tq5.runText([bytes]).text],
                            ["tq5.listing([bytes])", () => tq5.listing([bytes])]]) {
  const nativeOnes = [], webOnes = [], ratiosOne = [], faulted = [];
  const webOne = () => {
    const before = faults();
    const ms = time(call);
    faulted.push(faults() - before);
    return ms;
  };
  for (let warm = 0; warm < 10; ++warm) {
    await nativeRun(true);
    webOne();
  }
  faulted.length = 0;
  for (let run = 0; run < Number(runs); ++run) {
    let nativeMs, webMs;
    if (run % 2 === 0) {
      nativeMs = await nativeRun(true);
      webMs = webOne();
    } else {
      webMs = webOne();
      nativeMs = await nativeRun(true);
    }
    nativeOnes.push(nativeMs);
    webOnes.push(webMs);
    ratiosOne.push(webMs / nativeMs);
  }
  console.log(`what the page does, a call at a time, ${runs} pairs in alternating order: native listing_main ` +
              `${median(nativeOnes).toFixed(2)} ms, ${name} ${median(webOnes).toFixed(2)} ms (medians), ` +
              `ratio ${median(ratiosOne).toFixed(2)} (median of the pairs'), ${median(faulted)} page faults a call`);
}
harness.stdin.end();

// The whole process against the warm call, as the page's first measure had it.
const processTimes = [], callTimes = [];
for (let run = 0; run < Number(runs); ++run) {
  processTimes.push(time(() => {
    const status = spawnSync(path.resolve(build, "tq5_listing"), ["-o", "/dev/null", image], {stdio: "ignore"}).status;
    if (status !== 0) throw new Error("tq5_listing ended with status " + status);
  }));
  callTimes.push(time(() => tq5.listing([bytes])));
}
fs.rmSync(directory, {recursive: true});
const processMs = median(processTimes), callMs = median(callTimes);
console.log(`whole process (start-up, linking and reading the file included), median of ${runs}: native ` +
            `tq5_listing -o /dev/null ${processMs.toFixed(1)} ms, tq5.listing() in node ${callMs.toFixed(1)} ms, ` +
            `ratio ${(callMs / processMs).toFixed(2)}`);
