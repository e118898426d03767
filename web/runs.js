// The programs' runs the page asks its engine for (engine.js): a listing
// or a comparison of the files of the mode, with the symbols of the words
// listed and what each file holds where, each read from the program's
// JSON, and the map the program draws of them; and the output as bytes,
// to save.

// What a request that the engine could not answer gives: a failure like
// any other, with the program's exit status for trouble.
const failure = (error, status) => ({status, text: "", bytes: new Uint8Array(), warnings: [], kinds: null, similarity: null,
                                     errors: String(error.message), messages: ""});

// The runs over the files of `page` (its state, mode, list, slots and writer).
export function createRuns(engine, page) {
  const {state} = page;

  // The files the mode lists: those chosen, or the one the text makes.
  const listedFiles = () => page.writing() ? (page.writer.file() === null ? [] : [page.writer.file()]) : state.files;

  // The files of the mode: those listed, or OLD and NEW (null until both are chosen).
  const shownFiles = () => page.comparing() ? page.comparison.files() : listedFiles();

  // The request of the run of the options `chosen`, its output as text
  // (or as bytes, with `bytes`), with what `extra` asks beside it.
  function ask(lane, chosen, bytes, extra = {}) {
    const compare = page.comparing(), status = compare ? 2 : 1;
    const input = compare ? {oldFile: shownFiles()[0], newFile: shownFiles()[1], options: chosen, bytes} :
        {files: listedFiles(), options: chosen, bytes};
    return engine.request(lane, compare ? "compare" : "list", Object.assign(input, extra))
        .catch((error) => ({run: failure(error, status), symbols: null, pieces: null}));
  }

  // The options of `chosen` named in `names`.
  const some = (chosen, names, into = {}) => {
    for (const name of names) if (chosen[name] !== undefined) into[name] = chosen[name];
    return into;
  };

  // The map of the options `chosen`: {key (what decides it), options (those
  // that draw it), words (what the map asks of the words it shows: the
  // files of each side, and the options that select the words)}; null
  // where there is none (the layouts compared).
  function mapOf(chosen) {
    if (page.comparing() && chosen.sections) return null;
    const range = some(chosen, ["startAddress", "stopAddress", "strict"], {warnings: false});
    const options = page.comparing() ? some(chosen, ["ignoreLabels", "only", "byAddress"], Object.assign({}, range)) : range;
    const files = shownFiles();
    return {key: JSON.stringify([state.version, page.comparing(), options]), options,
            words: {sides: page.comparing() ? files.map((file) => [file]) : [files],
                    words: Object.assign({escapeLabels: true}, range)}};
  }

  // The run to show for the options `chosen`, its labels escaped: a promise
  // of {result (null when there are no files to run over), reading (the
  // symbols of the words listed, when they were read afresh), pieces (what
  // each file holds where, when read afresh), map (the map's key, svg and
  // words, when drawn afresh; its svg null where there is none)}, or of
  // null when a newer choice cancelled it. What is read beside the run is
  // kept (in `state`) while the files and the options that decide it stay.
  async function view(chosen) {
    if (shownFiles() === null || shownFiles().length === 0) {
      engine.cancel("view");
      engine.cancel("map");
      return {result: null, reading: null, pieces: null, map: {key: "", svg: null, words: null}};
    }
    const words = some(chosen, ["segments", "segment", "startAddress", "stopAddress", "strict"], {escapeLabels: true, warnings: false});
    const readingKey = JSON.stringify([state.version, words]);
    const strict = chosen.strict === true, piecesKey = JSON.stringify([state.version, page.comparing(), strict]);
    const map = page.writing() ? null : mapOf(chosen);
    const mapKey = map === null ? "" : map.key;
    if (mapKey !== state.map.key) engine.cancel("map");  // the words of a map no longer shown
    const answer = await ask("view", Object.assign({}, chosen, {escapeLabels: true}), false, {
      symbols: page.comparing() || state.reading.key === readingKey ? null : words,
      pieces: state.pieces.key === piecesKey ? null : {strict},
      map: map === null || state.map.key === mapKey ? null : map.options,
    });
    if (answer === null) return null;
    return {
      result: answer.run,
      reading: answer.symbols === null ? null : Object.assign({key: readingKey}, answer.symbols, {
        lower: answer.symbols.symbols.map((symbol) => symbol.text.toLowerCase()),
      }),
      pieces: answer.pieces === null ? null : {key: piecesKey, files: answer.pieces},
      map: map === null ? {key: "", svg: null, words: null} :
          answer.map === null ? null : {key: mapKey, svg: answer.map.svg, words: map.words},
    };
  }

  // What the words of the map `words` (view()'s) hold: a promise of a
  // table for each side ({contents, loaded, labels}), or of null when a
  // newer request cancelled it.
  const mapWords = (words) => engine.request("map", "words", words).catch(() => null);

  // The output of the run of `chosen` as bytes, as the program writes it to
  // a file: a promise of the run ({status, bytes, ...}), or of null when a
  // newer Save cancelled it.
  async function output(chosen) {
    const answer = await ask("save", chosen, true);
    return answer === null ? null : answer.run;
  }

  // What each file shown holds where, as last read (none before).
  const pieces = () => state.pieces.files || [];

  return {listedFiles, shownFiles, view, output, pieces, mapWords};
}
