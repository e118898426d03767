// Write mode: the text form that tq5_objmake reads, in an editor with line
// numbers, made into an object file by tq5_objmake's own core in
// WebAssembly a moment after each change; an error is said as
// FILE:LINE: reason and its line marked. The text starts from a shipped
// example or from the dump of an object file chosen.
import {examples} from "./examples.js";
import {chooser, latest, readFiles} from "./files.js";

const kPause = 250;  // ms without a change before the text is made again

// The editor, making object files with tq5.objmake(); calls changed()
// whenever what the text makes (an object file, or an error) changes.
export function createWriter(tq5, changed) {
  const $ = (id) => document.getElementById(id);
  const source = $("source"), gutter = $("source-lines"), marked = $("source-mark"), said = $("source-error");
  const lineHeight = parseFloat(getComputedStyle(source).lineHeight), top = parseFloat(getComputedStyle(source).paddingTop);
  let stem = "", made = null, error = null, opened = null, timer = 0, lines = 0;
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

  // Makes the object file of the text now, and says so unless `quiet`.
  function make(quiet = false) {
    clearTimeout(timer);
    timer = 0;
    const result = tq5.objmake(source.value);
    error = result.error;
    if (error === null) made = {name: stem + ".obj", bytes: result.bytes};
    source.setAttribute("aria-invalid", String(error !== null));
    said.textContent = error === null ? "" : `${stem}.tq5:${error.line}: ${error.reason}`;
    mark();
    if (!quiet) changed();
  }

  // Puts `text` in the editor, as the text form of `name` (its stem);
  // `file` is the object file it was dumped from, or null.
  function start(text, name, file, quiet = false) {
    source.value = text;
    stem = name;
    opened = file;
    made = null;
    source.scrollTop = 0;
    number();
    make(quiet);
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
    start(example === undefined ? "" : example.text, example === undefined ? "untitled" : example.name, null);
  });
  // Starts from the dump of the first of `fileList`, unless a newer
  // choice comes while it is read.
  async function open(fileList) {
    const stillLatest = dumping();
    const [file] = await readFiles(fileList);
    if (file === undefined || !stillLatest()) return;
    let text;
    try {
      text = tq5.dump(file.bytes);
    } catch (failure) {
      said.textContent = `${file.name}: ${failure.message}`;
      return;
    }
    start(text, file.name.replace(/\.[^.]*$/, "") || "untitled", file);
  }
  chooser($("dump-button"), $("dump-file"), open);

  return {
    // Files dropped: the first one's dump in place of the text.
    drop: open,
    // Starts from the first example, unless a text is there already;
    // says nothing of it.
    begin() {
      if (stem === "") start(examples[0].text, examples[0].name, null, true);
    },
    // Makes the text now, unless that is done: for whoever needs what it
    // makes at once (Save, Compare with).
    finish() {
      if (timer !== 0) make();
    },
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

