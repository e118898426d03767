// Write mode: the text form that tq5_objmake reads, in an editor with line
// numbers, made into an object file by tq5_objmake's own core in the
// page's engine a moment after each change; an error is said as
// FILE:LINE: reason and its line marked. The text starts from a shipped
// example or from the dump of an object file chosen.
import {examples} from "./examples.js";
import {chooser, latest, readFiles} from "./files.js";

const kPause = 250;  // ms without a change before the text is made again

// The editor, making object files with the engine's objmake and dump
// (engine.js); calls changed() whenever what the text makes (an object
// file, or an error) changes.
export function createWriter(engine, changed) {
  const $ = (id) => document.getElementById(id);
  const source = $("source"), gutter = $("source-lines"), marked = $("source-mark"), said = $("source-error");
  const lineHeight = parseFloat(getComputedStyle(source).lineHeight), top = parseFloat(getComputedStyle(source).paddingTop);
  let stem = "", made = null, error = null, opened = null, timer = 0, lines = 0;
  let making = Promise.resolve();  // the latest making of the text, done once it has made it
  const dumping = latest();

  for (const example of examples) $("example").add(new Option(`Example: ${example.name}.tq5`, example.name));
  $("example").add(new Option("An empty text", ""));

  // The line numbers, when the count of lines changed.
  function number() {
    let count = 1;
    for (let at = source.value.indexOf("\n"); at !== -1; at = source.value.indexOf("\n", at + 1)) ++count;
    if (count === lines) return;
    lines = count;
    gutter.textContent = Array.from({length: count}, (_, index) => index + 1).join("\n");
  }

  // The error's line, marked behind the text where it is scrolled to.
  function mark() {
    marked.hidden = error === null || error.line === 0;
    if (!marked.hidden) marked.style.top = top + (error.line - 1) * lineHeight - source.scrollTop + "px";
  }

  // What the text makes, {bytes, error}, taken as the object file or the
  // error it now makes.
  function take(result) {
    error = result.error;
    if (error === null) made = {name: stem + ".obj", bytes: result.bytes};
    source.setAttribute("aria-invalid", String(error !== null));
    said.textContent = error === null ? "" : `${stem}.tq5:${error.line}: ${error.reason}`;
    mark();
    changed();
  }

  // Makes the object file of the text now (unless a newer making cancels it).
  function make() {
    clearTimeout(timer);
    timer = 0;
    making = engine.request("make", "objmake", {text: source.value}).then((result) => {
      if (result !== null) take(result);
    });
    return making;
  }

  // Puts `text` in the editor, as the text form of `name` (its stem);
  // `file` is the object file it was dumped from, or null. `result` is
  // what the text makes, when that is known already.
  function start(text, name, file, result = null) {
    source.value = text;
    stem = name;
    opened = file;
    made = null;
    source.scrollTop = 0;
    number();
    if (result === null) return make();
    engine.cancel("make");
    take(result);
    return making = Promise.resolve();
  }

  source.addEventListener("input", () => {
    number();
    clearTimeout(timer);
    timer = setTimeout(() => make(), kPause);
  });
  source.addEventListener("scroll", () => {
    gutter.scrollTop = source.scrollTop;
    mark();
  });
  $("example").addEventListener("change", () => {
    const example = examples.find((example) => example.name === $("example").value);
    dumping();  // an object file still being opened is older than this
    engine.cancel("open");
    start(example === undefined ? "" : example.text, example === undefined ? "untitled" : example.name, null);
  });
  // Starts from the dump of the first of `fileList`, unless a newer
  // choice comes while it is read and dumped.
  async function open(fileList) {
    const stillLatest = dumping();
    const [file] = await readFiles(fileList);
    if (file === undefined || !stillLatest()) return;
    const dumped = await engine.request("open", "dump", {file: file.bytes}).catch((failure) => ({failure: failure.message}));
    if (dumped === null || !stillLatest()) return;
    if (dumped.failure !== undefined) said.textContent = `${file.name}: ${dumped.failure}`;
    else start(dumped.text, file.name.replace(/\.[^.]*$/, "") || "untitled", file, dumped.made);
  }
  chooser($("dump-button"), $("dump-file"), open);

  return {
    // Files dropped: the first one's dump in place of the text.
    drop: open,
    // Starts from the first example, unless a text is there already.
    begin() {
      if (stem === "") start(examples[0].text, examples[0].name, null);
    },
    // Makes the text now, unless that is done, and waits until it is made:
    // for whoever needs what it makes at once (Save, Compare with).
    finish: () => timer !== 0 ? make() : making,
    // The object file that the text last made, {name, bytes}, or null.
    file: () => made,
    // Why the text makes no object file now ({line, reason}, said as
    // FILE:LINE: reason), or null.
    error: () => error === null ? null : {line: error.line, text: said.textContent},
    // The object file the text was dumped from, or null.
    opened: () => opened,
    // The text, and the name to save it under.
    text: () => source.value,
    textName: () => stem + ".tq5",
  };
}

