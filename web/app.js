// The page: the object files load in order into one memory through
// tq5_listing itself, in WebAssembly in the page's engine (a Web Worker:
// engine.js, worker.js); or, in Compare mode, two of them are compared by
// tq5_diff itself (compare.js); or, in Write mode, a text form is made into
// an object file by tq5_objmake's own core (write.js) and listed. The
// controls are the command line; what the program writes is shown as on a
// terminal (labels escaped by its own --escape-labels, the comparison's
// lines in the kinds its text writer gives them) and saved as it writes it
// to a file. What the page knows of the files (their pieces, warnings and
// symbols) comes from the program's JSON, never from the text it writes
// for people. This module wires the parts together.
import {createActions} from "./actions.js";
import {createBytes} from "./bytes.js";
import {createSlots, kindClass} from "./compare.js";
import {createControls, kRunning, options} from "./controls.js";
import {$, download} from "./dom.js";
import {createEngine} from "./engine.js";
import {createFileList, onDrop} from "./files.js";
import {createMap} from "./map.js";
import {createModeSwitch, showMode} from "./modes.js";
import {createNavigation} from "./navigate.js";
import {createPanels} from "./panels.js";
import {createRuns} from "./runs.js";
import {createStatus} from "./status.js";
import {createTrying} from "./trying.js";
import {createView} from "./view.js";
import {createWriter} from "./write.js";

// What the page has read of no files.
const kNoReading = {key: "", symbols: [], lower: [], endWords: []};
const kWorking = 300;  // ms a request of the engine goes on before the page says that it is at work

const engine = createEngine();
const mode = createModeSwitch();
const page = {
  mode,
  comparing: () => mode.value === "compare",
  writing: () => mode.value === "write",
  controls: createControls(mode),
  view: createView($("listing")),
  state: {
    files: [],
    version: 0,                      // counts the changes of the files shown, for what is kept below
    options: null,                   // those of the run shown
    result: null,                    // the run shown
    reading: kNoReading,             // the symbols of the files listed (runs.view())
    pieces: {key: "", files: null},  // what each file shown holds where
    map: {key: "", svg: null, words: null},  // the map of the files shown (runs.view())
    at: -1,                          // the address last gone to
    matches: new Int32Array(0),
    current: -1,                     // the match in sight
    shown: 0,                        // runs shown
  },
};
page.urlState = page.controls.urlState;
const {state, view} = page;

// New files in place of those shown: the symbol filter and the address
// gone to were theirs. (The first files after the page loads are those the
// fragment's address is meant for.)
function newFiles() {
  $("symbol-filter").value = "";
  $("goto-address").value = "";
  $("goto-result").textContent = "";
  state.at = -1;
}

// A change of the files shown: what is kept of them is read again.
function filesChanged() {
  ++state.version;
  refresh();
}
page.listed = createFileList($("file-list"), $("files-summary"), (files) => {
  if (state.files.length > 0) newFiles();
  state.files = files;
  filesChanged();
});
page.comparison = createSlots(filesChanged);
page.writer = createWriter(engine, () => {
  ++state.version;
  if (page.writing()) refresh();
}, newFiles);
page.runs = createRuns(engine, page);
Object.assign(page, createPanels(page), createBytes(page), createNavigation(page), {refresh});
page.map = createMap(page);
const actions = createActions(page), status = createStatus(page), trying = createTrying(engine, page);

// A listing in Write mode of a text before its error is dimmed (and the
// status line says so).
function markStale(result) {
  const stale = page.writing() && page.writer.error() !== null && result !== null;
  $("listing").classList.toggle("stale", stale);
  $("listing").setAttribute("aria-label", stale ? "Output, of the last text that made an object file" : "Output");
}

// Why the map of the run `result` of the options `chosen` is not shown,
// where it is not.
function mapAbsent(result, chosen) {
  if (result === null) return page.comparing() ? "The map shows once OLD and NEW are chosen." : "The map shows once files are loaded.";
  if (page.comparing() && chosen.sections) return "Layouts (--sections) have no map: it shows the words compared.";
  return "No map: the program drew none, as the run failed.";
}

// While the engine is at work, the output shown stays; after a moment the
// status line says what the engine is doing, and the output is busy.
let working = 0;
engine.watch((lane) => {
  clearTimeout(working);
  if (lane === null && $("listing").hasAttribute("aria-busy")) {
    $("listing").removeAttribute("aria-busy");
    status.again();
  }
  if (lane === null) return;
  const doing = {view: page.comparing() ? "Comparing" : page.writing() ? "Listing what the text makes" : "Listing",
                 make: "Making the object file", open: "Opening the object file", save: "Saving",
                 map: "Reading the words of the map"}[lane] || "Making the example";
  working = setTimeout(() => {
    $("listing").setAttribute("aria-busy", "true");
    status.working(doing);
  }, kWorking);
});

// Runs the program as the controls say, in the engine, and shows what it
// wrote once it is done, unless a newer choice has come meanwhile; its
// warnings and errors are the run's own (tq5.run), read from the
// program's JSON and its run under -w. Gives a promise, done once shown
// (or cancelled).
async function refresh() {
  const compare = page.comparing(), chosen = options(compare);
  showMode(mode.value);
  trying.describe(mode.value);
  if (page.writing()) page.writer.begin();
  const started = performance.now();
  const answer = await page.runs.view(chosen);
  if (answer === null) return;  // a newer choice took its place
  const listed = performance.now();
  const {result} = answer;
  state.options = chosen;
  state.result = result;
  const failed = result !== null && !actions.succeeded(result);
  if (answer.pieces !== null) state.pieces = answer.pieces;
  if (answer.map !== null) state.map = answer.map;
  if (result === null) {
    state.reading = kNoReading;
    page.showSymbols();
  } else if (answer.reading !== null) {
    state.reading = answer.reading;
    page.showSymbols();
  }
  const text = result === null ? "" : result.text;
  if (compare) view.show(text, {kind: (index) => kindClass(result.kinds, index)});
  else view.show(text, result !== null && chosen.sections && chosen.format === "text" ? page.sectionLines() : null);
  page.showState(result, failed);
  page.map.show(state.map, mapAbsent(result, chosen));
  page.showError(result, failed);
  page.showWarnings(result === null ? [] : result.warnings);
  markStale(result);
  if (compare) $("goto-result").textContent = "";
  const writer = page.writer;
  const saving = page.writing() ? writer.file() !== null && writer.error() === null : result !== null && !failed;
  $("save").disabled = !saving;
  $("compare-with").disabled = !saving;
  $("copy").disabled = result === null || failed;
  if (result !== null && !failed && state.at >= 0 && page.listingShown()) page.markAddress(state.at);
  page.find(0, view.targetLine() < 0);  // and draws
  status.shown(result, failed, view.count(), {engine: listed - started, drawn: performance.now() - listed});
  document.body.dataset.shown = ++state.shown;  // for whoever waits for a run to be shown
}

onDrop((files, event) => (page.comparing() ? page.comparison : page.writing() ? page.writer : page.listed).drop(files, event));
$("save").addEventListener("click", actions.save);
$("save-text").addEventListener("click", () => download(page.writer.parts(), page.writer.textName()));
$("copy").addEventListener("click", actions.copy);
$("compare-with").addEventListener("click", actions.compareWith);
for (const id of kRunning) $(id).addEventListener("change", refresh);
for (const radio of mode.radios) radio.addEventListener("change", refresh);
$("timings").addEventListener("change", () => {
  status.again();
  page.saveUrl();
});
$("skip").addEventListener("click", (event) => {
  event.preventDefault();  // the fragment is the view's
  $("listing").focus();
});
$("goto").addEventListener("submit", (event) => {
  event.preventDefault();
  page.goToTyped();
});
$("find-text").addEventListener("input", () => page.find(0));
$("find-text").addEventListener("keydown", (event) => {
  if (event.key !== "Enter" || !event.shiftKey) return;
  event.preventDefault();
  page.find(-1);
});
$("find").addEventListener("submit", (event) => {
  event.preventDefault();
  page.find(1);
});
$("find-previous").addEventListener("click", () => page.find(-1));
$("symbol-filter").addEventListener("input", page.showSymbols);

page.restore();
if (page.writing()) {
  refresh();  // the text makes its file at once
} else {
  showMode(mode.value);  // the mode the fragment says, with nothing run yet
  trying.describe(mode.value);
  page.showState(null, false);
  page.map.show(state.map, mapAbsent(null, options(page.comparing())));
  status.shown(null, false, 0);
}
window.addEventListener("hashchange", () => {
  page.restore();
  refresh();
});
document.body.dataset.ready = "true";
