// Write mode: the text form that tq5_objmake reads, in an editor with line
// numbers, made into an object file by tq5_objmake's own core in the
// page's engine a moment after each change; an error is said as
// FILE:LINE: reason and its line marked. The text starts from a shipped
// example or from the dump of an object file chosen. A text longer than
// the editor takes well (the dump of a large file) is edited in parts of
// whole lines, one at a time, the object file made from them all; the
// line numbers drawn are those in sight.
import {$} from "./dom.js";
import {examples} from "./examples.js";
import {chooser, latest, readFiles} from "./files.js";

const kPause = 250;  // ms without a change before the text is made again
// A part holds this many lines at most, and stops at the first line that
// ends past this many characters; the editor answers a key within a frame
// at that size, where a text area of a whole 64K-word dump takes a second.
export const kPartLines = 2000, kPartLength = 128 * 1024;

// `text` cut into parts of whole lines, each (but the last) ending with
// its newline; a text of one part is one part, whatever its size.
export function partsOf(text) {
  const parts = [];
  let start = 0;
  while (start < text.length) {
    let end = start;
    for (let lines = 0; lines < kPartLines && end - start < kPartLength; ++lines) {
      const newline = text.indexOf("\n", end);
      end = newline === -1 ? text.length : newline + 1;
      if (end === text.length) break;
    }
    parts.push(text.slice(start, end));
    start = end;
  }
  return parts.length === 0 ? [""] : parts;
}

// The newlines in `text`.
function newlines(text) {
  let count = 0;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) ++count;
  return count;
}

const number = (value) => value.toLocaleString("en");

// The editor, making object files with the engine's objmake and dump
// (engine.js); calls changed() whenever what the text makes (an object
// file, or an error) changes, and began() when a new text is chosen (an
// example, or a file opened).
export function createWriter(engine, changed, began) {
  const source = $("source"), gutter = $("source-lines"), marked = $("source-mark"), said = $("source-error");
  const numbers = gutter.firstElementChild;
  const lineHeight = parseFloat(getComputedStyle(source).lineHeight), top = parseFloat(getComputedStyle(source).paddingTop);
  let stem = "", made = null, error = null, opened = null, timer = 0, pending = 0;
  let making = Promise.resolve();  // the latest making of the text, done once it has made it
  // The text in parts, the line number each part begins on, and the part in the editor.
  let parts = [""], firsts = [1], current = 0, currentLines = 1;
  const dumping = latest();

  for (const example of examples) $("example").add(new Option(`Example: ${example.name}.tq5`, example.name));
  $("example").add(new Option("An empty text", ""));

  // The line each part begins on.
  function renumber() {
    for (let index = 0; index + 1 < parts.length; ++index) firsts[index + 1] = firsts[index] + newlines(parts[index]);
  }

  // The part that holds line `line` of the whole text.
  function partOf(line) {
    let index = 0;
    while (index + 1 < parts.length && firsts[index + 1] <= line) ++index;
    return index;
  }

  // The line numbers of the lines in sight, beside them.
  function drawNumbers() {
    const first = Math.floor(source.scrollTop / lineHeight), shown = Math.ceil(source.clientHeight / lineHeight) + 1;
    const last = Math.min(first + shown, currentLines);
    const lines = [];
    for (let line = first; line < last; ++line) lines.push(firsts[current] + line);
    numbers.textContent = lines.join("\n");
    numbers.style.transform = `translateY(${first * lineHeight - source.scrollTop}px)`;
    gutter.style.minWidth = String(firsts[current] + last).length + "ch";
  }

  // The error's line, marked behind the text where it is scrolled to,
  // when the part in the editor holds it; else a button that shows it.
  function mark() {
    const line = error === null ? 0 : error.line, here = line > 0 && partOf(line) === current;
    marked.hidden = !here;
    if (here) marked.style.top = top + (line - firsts[current]) * lineHeight - source.scrollTop + "px";
    $("error-line").hidden = line === 0 || here;
    $("error-line").textContent = `Show line ${number(line)}`;
  }

  // Says which part is in the editor, when there are several.
  function sayPart() {
    $("parts").hidden = parts.length === 1;
    const last = current + 1 < parts.length ? firsts[current + 1] - 1 : firsts[current] + currentLines - 1;
    $("part-said").textContent = `Part ${number(current + 1)} of ${number(parts.length)}: lines ${number(firsts[current])} to ${number(last)}`;
    $("part-previous").disabled = current === 0;
    $("part-next").disabled = current + 1 === parts.length;
  }

  // Puts part `index` in the editor, scrolled to its line `line` (0: its top).
  function showPart(index, line = 0) {
    if (index !== current || source.value !== parts[index]) {
      current = index;
      source.value = parts[index];
    }
    currentLines = newlines(parts[index]) + 1;
    source.scrollTop = Math.max(0, line * lineHeight - source.clientHeight / 3);
    sayPart();
    drawNumbers();
    mark();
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
    ++pending;
    making = engine.request("make", "objmake", {text: parts.join("")}).then((result) => {
      --pending;
      if (result !== null) take(result);
    });
    return making;
  }

  // Puts `text` in the editor, as the text form of `name` (its stem);
  // `file` is the object file it was dumped from, or null. `result` is
  // what the text makes, when that is known already.
  function start(text, name, file, result = null) {
    parts = partsOf(text);
    firsts = new Array(parts.length).fill(1);
    renumber();
    stem = name;
    opened = file;
    made = null;
    error = null;
    showPart(0);
    if (result === null) return make();
    engine.cancel("make");
    take(result);
    return making = Promise.resolve();
  }

  // Starts from the shipped example `name` ("": an empty text).
  function example(name) {
    const chosen = examples.find((example) => example.name === name);
    $("example").value = chosen === undefined ? "" : name;
    dumping();  // an object file still being opened is older than this
    engine.cancel("open");
    began();
    return start(chosen === undefined ? "" : chosen.text, chosen === undefined ? "untitled" : name, null);
  }

  source.addEventListener("input", () => {
    parts[current] = source.value;
    const lines = newlines(parts[current]) + 1;
    if (lines !== currentLines) {
      // The parts after this one begin as many lines later as it has more.
      for (let index = current + 1; index < parts.length; ++index) firsts[index] += lines - currentLines;
      currentLines = lines;
      sayPart();
    }
    drawNumbers();
    clearTimeout(timer);
    timer = setTimeout(() => make(), kPause);
  });
  source.addEventListener("scroll", () => {
    drawNumbers();
    mark();
  });
  new ResizeObserver(() => drawNumbers()).observe(source);
  $("example").addEventListener("change", () => example($("example").value));
  $("part-previous").addEventListener("click", () => showPart(current - 1));
  $("part-next").addEventListener("click", () => showPart(current + 1));
  $("error-line").addEventListener("click", () => {
    const index = partOf(error.line);
    showPart(index, error.line - firsts[index]);
    source.focus();
  });

  // Starts from the dump of the first of `fileList`, unless a newer
  // choice comes while it is read and dumped.
  async function open(fileList) {
    const stillLatest = dumping();
    const [file] = await readFiles(fileList);
    if (file === undefined || !stillLatest()) return;
    ++pending;
    const dumped = await engine.request("open", "dump", {file: file.bytes}).catch((failure) => ({failure: failure.message}));
    --pending;
    if (dumped === null || !stillLatest()) return;
    if (dumped.failure !== undefined) {
      said.textContent = `${file.name}: ${dumped.failure}`;
      return;
    }
    began();
    start(dumped.text, file.name.replace(/\.[^.]*$/, "") || "untitled", file, dumped.made);
  }
  chooser($("dump-button"), $("dump-file"), open);

  return {
    // Files dropped: the first one's dump in place of the text.
    drop: open,
    example,
    // Starts from the first example, unless a text is there already.
    begin() {
      if (stem === "") start(examples[0].text, examples[0].name, null);
    },
    // Makes the text now, unless that is done, and waits until it is made:
    // for whoever needs what it makes at once (Save, Compare with).
    finish: () => timer !== 0 ? make() : making,
    // Whether the engine is making or opening a text.
    making: () => pending > 0,
    // The object file that the text last made, {name, bytes}, or null.
    file: () => made,
    // Why the text makes no object file now ({line, reason}, said as
    // FILE:LINE: reason), or null.
    error: () => error === null ? null : {line: error.line, text: said.textContent},
    // The object file the text was dumped from, or null.
    opened: () => opened,
    // The text, in its parts, and the name to save it under.
    parts: () => parts,
    textName: () => stem + ".tq5",
  };
}
