// The programs' runs the page makes: a listing or a comparison of the files
// of the mode, the symbols of the words listed and what each file holds
// where, each read from the program's JSON, never from text written for
// people.
import {hex} from "./find.js";
import {piecesOf} from "./hexview.js";

// What read() gives when there is nothing read.
export const kNoReading = {key: "", symbols: [], lower: [], endWords: []};

// What a run that throws (the module out of memory) gives: a failure
// like any other, with `status`.
const thrown = (error, status) => ({status, text: "", bytes: new Uint8Array(), json: null, warnings: [], kinds: [],
                                    errors: String(error.message), messages: ""});

// The runs over the files of `page` (its state, mode, list, slots and writer).
export function createRuns(tq5, page) {
  const {state} = page;

  // The files the mode lists: those chosen, or the one the text makes.
  const listedFiles = () => page.writing() ? (page.writer.file() === null ? [] : [page.writer.file()]) : state.files;

  // The files of the mode: those listed, or OLD and NEW (null until both are chosen).
  const shownFiles = () => page.comparing() ? page.comparison.files() : listedFiles();

  // A listing of `files`, its output as text (tq5.runText) or, with
  // `bytes`, as bytes (tq5.run).
  function run(chosen, bytes = false, files = listedFiles()) {
    try {
      return bytes ? tq5.run(files, chosen) : tq5.runText(files, chosen);
    } catch (error) {
      return thrown(error, 1);
    }
  }

  // The comparison of the two files chosen, as run() gives a listing.
  function runDiff(chosen, bytes = false) {
    const [oldFile, newFile] = page.comparison.files();
    try {
      return bytes ? tq5.runDiff(oldFile, newFile, chosen) : tq5.runDiffText(oldFile, newFile, chosen);
    } catch (error) {
      return thrown(error, 2);
    }
  }

  // The symbols of the words that the options `chosen` select in the files
  // listed, from the program's JSON of the symbol table: {address, text as
  // its line of the symbol table shows it}, with their texts in lower case
  // for the filter; kept while the files and the options that select the
  // words stay. Returns whether they changed.
  function read(chosen) {
    const words = {escapeLabels: true, warnings: false};
    for (const option of ["segments", "segment", "startAddress", "stopAddress", "strict"])
      if (chosen[option] !== undefined) words[option] = chosen[option];
    const key = JSON.stringify([state.version, words]);
    if (state.reading.key === key) return false;
    const reading = run(Object.assign({syms: true, format: "json"}, words));
    const found = reading.json !== null && Array.isArray(reading.json.symbols) ? reading.json.symbols : [];
    // Each symbol's text is its line of the symbol table: escaped labels
    // hold no newline, so the lines are the symbols, in the same order.
    const table = found.length === 0 ? [] : run(Object.assign({syms: true}, words)).text.split("\n");
    const symbols = found.map((symbol, index) => ({address: symbol.address, text: table[index] || hex(symbol.address)}));
    state.reading = {
      key, symbols,
      lower: symbols.map((symbol) => symbol.text.toLowerCase()),
      endWords: found.filter((symbol) => symbol.name === "END").map((symbol) => symbol.address),
    };
    return true;
  }

  // What each file holds where, from the program's JSON of the sections:
  // the files listed read together, OLD and NEW each alone, as each
  // program loads them; kept while the files stay.
  function pieces() {
    const strict = state.options.strict === true, key = JSON.stringify([state.version, page.comparing(), strict]);
    const reading = (files) => piecesOf(run({sections: true, format: "json", strict}, false, files).json);
    if (state.pieces.key !== key)
      state.pieces = {key, files: page.comparing() ? shownFiles().map((file) => reading([file])[0]) : reading(listedFiles())};
    return state.pieces.files;
  }

  return {listedFiles, shownFiles, run, runDiff, read, pieces};
}
