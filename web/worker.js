// The page's engine, in a Web Worker of its own: tq5_listing, tq5_diff and
// tq5_objmake in WebAssembly (tq5.js), run away from the page's main
// thread, so that no run, however long, freezes the page. Each message asks
// a task by name, {id, task, input}, and is answered {id, output}, or {id,
// failure, broken} when the task threw (broken: the module can run no
// more). The page stops a run that a newer choice has made useless by
// ending this Worker and starting another (engine.js). Inputs and outputs
// are plain data; what the page knows of the files it reads from the
// programs' JSON, never from the text they write for people.
"use strict";

importScripts("tq5.js");
const engine = createTq5();

// The statuses of each program's runs that are results rather than failures.
const kResults = {list: [0], compare: [0, 1]};

// What a run whose module throws (out of memory) gives: a failure like
// any other, with the program's exit status for trouble.
const thrown = (error, status) => ({status, text: "", bytes: new Uint8Array(), warnings: [], kinds: [], similarity: null,
                                    diagnostics: "", errors: String(error.message), messages: ""});

function attempt(run, status) {
  try {
    return run();
  } catch (error) {
    if (error instanceof WebAssembly.RuntimeError) throw error;  // the module itself is gone
    return thrown(error, status);
  }
}

// The whole of a run as plain data: its output as text (or as bytes, with
// `bytes`), its warnings, and its errors when it failed.
function settled(result, results, bytes) {
  const failed = !results.includes(result.status);
  const shown = {status: result.status, warnings: result.warnings, errors: failed ? result.errors : "",
                 messages: result.messages, kinds: result.kinds || null,
                 similarity: result.similarity === undefined ? null : result.similarity};
  if (bytes) shown.bytes = result.bytes;
  else shown.text = result.text;
  return shown;
}

// The symbols of the words that `words` (the options that select them)
// select in `files`, from the program's JSON of the symbol table: {address,
// text as its line of the symbol table shows it}, and the addresses
// labelled END (whose words leave their line open for the next).
function symbols(tq5, files, words) {
  const reading = attempt(() => tq5.runText(files, Object.assign({syms: true, format: "json"}, words)), 1);
  const found = reading.json && Array.isArray(reading.json.symbols) ? reading.json.symbols : [];
  // Each symbol's text is its line of the symbol table: escaped labels
  // hold no newline, so the lines are the symbols, in the same order.
  const table = found.length === 0 ? [] : attempt(() => tq5.runText(files, Object.assign({syms: true}, words)), 1).text.split("\n");
  const hex = (value) => value.toString(16).toUpperCase().padStart(4, "0");
  return {
    symbols: found.map((symbol, index) => ({address: symbol.address, text: table[index] || hex(symbol.address)})),
    endWords: found.filter((symbol) => symbol.name === "END").map((symbol) => symbol.address),
  };
}

// For each file that tq5_listing's JSON of --sections of `files` names:
// its name as the program writes it, whether it loaded and its pieces,
// {offset, end, kind}.
function pieces(tq5, files, strict) {
  const document = attempt(() => tq5.runText(files, {sections: true, format: "json", strict}), 1).json;
  if (!document || !Array.isArray(document.files)) return [];  // a run that could not even begin
  return document.files.map((file) => ({
    name: file.file,
    loaded: file.error === null,
    pieces: file.sections.map((piece) => ({offset: piece.offset, kind: piece.kind, end: piece.offset + piece.size})),
  }));
}

// The map that the program draws with `--format=svg` and the options
// `map`: {svg}, its text null where the program drew none.
function drawn(run, results) {
  const result = attempt(run, 2);
  return {svg: results.includes(result.status) ? result.text : null};
}

// What the map says of a cell: the words of `files` (loaded together) in
// the range that `words` selects, from the program's JSON of the listing,
// and their labels as the escaped symbol table shows them: {contents (by
// address), loaded (1 where a word is), labels: [[address, label]]}.
function wordsOf(tq5, files, words) {
  const contents = new Uint16Array(0x10000), loaded = new Uint8Array(0x10000);
  const listing = attempt(() => tq5.runText(files, Object.assign({format: "json"}, words)), 1).json;
  for (const row of listing && Array.isArray(listing.rows) ? listing.rows : []) {
    contents[row.address] = row.contents;
    loaded[row.address] = 1;
  }
  // A symbol's line is its address, a blank and its label.
  const labels = symbols(tq5, files, words).symbols.map((symbol) => [symbol.address, symbol.text.slice(5)]);
  return {contents, loaded, labels};
}

// What the page asks of the programs. A listing and a comparison come with
// what the page shows beside them when it asks for it: the symbols
// (`symbols`: the options that select the words), when there are warnings
// to open or pieces to show, what each file holds where (`pieces`:
// {strict}), and the map (`map`: the options that draw it); the files
// listed are read together, OLD and NEW each alone, as each program loads
// them.
const tasks = {
  list(tq5, {files, options, bytes = false, symbols: words = null, pieces: reading = null, map = null}) {
    const run = settled(attempt(() => bytes ? tq5.run(files, options) : tq5.runText(files, options), 1), kResults.list, bytes);
    const wanted = reading !== null && (run.warnings.length > 0 || options.sections === true);
    return {run, symbols: words === null ? null : symbols(tq5, files, words),
            pieces: wanted ? pieces(tq5, files, reading.strict) : null,
            map: map === null ? null : drawn(() => tq5.runText(files, Object.assign({format: "svg"}, map)), kResults.list)};
  },
  compare(tq5, {oldFile, newFile, options, bytes = false, pieces: reading = null, map = null}) {
    const run = settled(attempt(() => bytes ? tq5.runDiff(oldFile, newFile, options) : tq5.runDiffText(oldFile, newFile, options), 2),
                        kResults.compare, bytes);
    const wanted = reading !== null && run.warnings.length > 0;
    return {run, symbols: null, pieces: wanted ? [oldFile, newFile].map((file) => pieces(tq5, [file], reading.strict)[0]) : null,
            map: map === null ? null : drawn(() => tq5.runDiffText(oldFile, newFile, Object.assign({format: "svg"}, map)),
                                             kResults.compare)};
  },
  // The words of each of `sides` (a list of files loaded together) for the
  // map, as wordsOf() gives them.
  words(tq5, {sides, words}) {
    return sides.map((files) => wordsOf(tq5, files, words));
  },
  // tq5_objmake TEXT OBJECT: {bytes, error}, as tq5.objmake() gives them.
  objmake(tq5, {text}) {
    return tq5.objmake(text);
  },
  // tq5_objmake --dump OBJECT: {text, made: what the text makes (the same
  // bytes, as the dump rebuilds its file)}, or {failure} when memory runs out.
  dump(tq5, {file}) {
    let text;
    try {
      text = tq5.dump(file);
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError) throw error;
      return {failure: error.message};
    }
    return {text, made: tq5.objmake(text)};
  },
};

// The buffers of `output` that can move to the page rather than be copied:
// those its arrays hold whole (never a view into the module's memory).
function movable(output, found = []) {
  if (output instanceof Uint8Array && output.byteLength === output.buffer.byteLength) found.push(output.buffer);
  else if (output !== null && typeof output === "object") for (const value of Object.values(output)) movable(value, found);
  return found;
}

onmessage = async (event) => {
  const {id, task, input} = event.data;
  try {
    const output = tasks[task](await engine, input);
    postMessage({id, output}, [...new Set(movable(output))]);
  } catch (error) {
    postMessage({id, failure: String(error && error.message || error), broken: error instanceof WebAssembly.RuntimeError});
  }
};
