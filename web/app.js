// The page: the object files load in order into one memory through
// tq5_listing itself, in WebAssembly; or, in Compare mode, two of them are
// compared by tq5_diff itself (compare.js). The controls are the command
// line; what the program writes is shown as on a terminal (labels escaped
// by its own --escape-labels, the comparison's lines in the kinds its text
// writer gives them) and saved as it writes it to a file. What the page
// knows of the files (their pieces, warnings and symbols) comes from the
// program's JSON, never from the text it writes for people.
"use strict";

(async function () {
  const tq5 = await createTq5();
  const $ = (id) => document.getElementById(id);
  const hex = Tq5Find.hex;
  const view = Tq5View.create($("listing"));

  for (let segments = 1; segments <= 65536; segments *= 2)
    $("segments").add(new Option(String(segments), String(segments), false, segments === 4096));
  const modes = [...document.querySelectorAll("input[name=mode]")];
  const mode = {  // the mode switch, as a control of one value
    get value() { return modes.find((radio) => radio.checked).value; },
    set value(value) { modes.forEach((radio) => { radio.checked = radio.value === value; }); },
  };
  const comparing = () => mode.value === "compare";
  const urlState = Tq5UrlState.create([
    ["mode", mode], ["view", $("view")], ["format", $("format")], ["segments", $("segments")], ["segment", $("segment")],
    ["start", $("start-address")], ["stop", $("stop-address")], ["D", $("disassemble-all")], ["strict", $("strict")],
    ["U", $("context")], ["layouts", $("layouts")], ["stat", $("stat")], ["report", $("report")],
  ]);

  // What read() gives when there is nothing read.
  const kNoReading = {key: "", files: [], warnings: [], symbols: [], endWords: []};

  const state = {
    files: [],
    version: 0,                      // counts the changes of `files`, for what is kept below
    options: null,                   // those of the run shown
    result: null,                    // the run shown
    reading: kNoReading,             // what the program read of the files shown (read())
    pieces: {key: "", files: null},  // in Compare mode, what OLD and NEW each hold where (Tq5Hex.pieces)
    at: -1,                          // the address last gone to
    matches: new Int32Array(0),
    current: -1,                     // the match in sight
    shown: 0,                        // runs shown
  };

  // The options of the command line that the controls say: those both
  // programs take, then those of the mode's.
  function options() {
    const chosen = {format: $("format").value};
    if ($("start-address").value.trim() !== "") chosen.startAddress = $("start-address").value.trim();
    if ($("stop-address").value.trim() !== "") chosen.stopAddress = $("stop-address").value.trim();
    if ($("strict").checked) chosen.strict = true;
    if (comparing()) return Object.assign(chosen, Tq5Compare.options());
    chosen.segments = Number($("segments").value);
    if ($("segment").value !== "") chosen.segment = $("segment").value;
    if ($("disassemble-all").checked) chosen.disassembleAll = true;
    if ($("view").value === "syms") chosen.syms = true;
    if ($("view").value === "sections") chosen.sections = true;
    return chosen;
  }

  // What a run that throws (the module out of memory) gives: a failure
  // like any other, with `status`.
  const thrown = (error, status) => ({status, text: "", bytes: new Uint8Array(), json: null, warnings: [], kinds: [],
                                      errors: String(error.message), messages: ""});

  // A listing of `files`, its output as text (tq5.runText) or, with
  // `bytes`, as bytes (tq5.run).
  function run(chosen, bytes = false, files = state.files) {
    try {
      return bytes ? tq5.run(files, chosen) : tq5.runText(files, chosen);
    } catch (error) {
      return thrown(error, 1);
    }
  }

  // The comparison of the two files chosen, as run() gives a listing.
  function runDiff(chosen, bytes = false) {
    const [oldFile, newFile] = comparison.files();
    try {
      return bytes ? tq5.runDiff(oldFile, newFile, chosen) : tq5.runDiffText(oldFile, newFile, chosen);
    } catch (error) {
      return thrown(error, 2);
    }
  }

  // The files of the mode: those listed, or OLD and NEW (null until both are chosen).
  const shownFiles = () => comparing() ? comparison.files() : state.files;

  // What the program reads of the files listed with the options `chosen`,
  // from its JSON of the sections and the symbol table: each file's pieces
  // (Tq5Hex.pieces), the warnings, and the symbols of the words selected,
  // {address, text as its line of the symbol table shows it}; kept while the
  // files and the options that decide the reading stay.
  function read(chosen) {
    const words = {escapeLabels: true, warnings: false};
    for (const option of ["segments", "segment", "startAddress", "stopAddress", "strict"])
      if (chosen[option] !== undefined) words[option] = chosen[option];
    const key = JSON.stringify([state.version, words]);
    if (state.reading.key === key) return;
    const reading = run(Object.assign({syms: true, sections: true, format: "json"}, words));
    const symbols = reading.json !== null && Array.isArray(reading.json.symbols) ? reading.json.symbols : [];
    // Each symbol's text is its line of the symbol table: escaped labels
    // hold no newline, so the lines are the symbols, in the same order.
    const table = symbols.length === 0 ? [] : run(Object.assign({syms: true}, words)).text.split("\n");
    state.reading = {
      key, files: Tq5Hex.pieces(reading.json), warnings: reading.warnings,
      symbols: symbols.map((symbol, index) => ({address: symbol.address, text: table[index] || hex(symbol.address)})),
      endWords: symbols.filter((symbol) => symbol.name === "END").map((symbol) => symbol.address),
    };
    showSymbols();
  }

  // What each file holds where: the files listed read together, OLD and
  // NEW each alone, as each program loads them.
  function pieces() {
    if (!comparing()) return state.reading.files;
    const strict = state.options.strict === true, key = JSON.stringify([state.version, strict]);
    const reading = (file) => Tq5Hex.pieces(run({sections: true, format: "json", strict}, false, [file]).json)[0];
    if (state.pieces.key !== key) state.pieces = {key, files: shownFiles().map(reading)};
    return state.pieces.files;
  }

  // Opens the bytes of file `index` at the piece that begins at `offset`.
  function showBytes(index, offset, opener) {
    const file = pieces()[index] || {pieces: []}, shown = shownFiles()[index];
    const piece = file.pieces.find((piece) => piece.offset === offset) || {offset, end: offset + 1};
    Tq5Hex.open($("hex"), shown.name, shown.bytes, piece.offset, piece.end, opener);
  }

  // In the sections as text, a line for each piece: the header line, then
  // each file's pieces and, for a file that loaded, its summary line (more
  // than one when the file's name holds newlines).
  function sectionLines() {
    const byLine = new Map();
    let line = 1;
    pieces().forEach((file, index) => {
      for (const piece of file.pieces) byLine.set(line++, {index, offset: piece.offset});
      if (file.loaded) line += file.name.split("\n").length;
    });
    return {
      title: (line) => byLine.has(line) ? "Show the bytes of this piece" : null,
      run: (line, button) => showBytes(byLine.get(line).index, byLine.get(line).offset, button),
    };
  }

  function showSymbols() {
    const filter = $("symbol-filter").value.toLowerCase();
    const items = state.reading.symbols.filter((item) => item.text.toLowerCase().includes(filter));
    Tq5Lists.fill($("symbols"), $("symbols-more"), items, (item) => item.text, (item) => goTo(item.address));
    if (state.result !== null && state.result.status === 0 && items.length === 0)
      $("symbols-more").textContent = filter === "" ? "No word shown is labelled." : "No symbol holds that text.";
  }

  function showWarnings(warnings) {
    $("warnings-part").hidden = warnings.length === 0;
    Tq5Lists.fill($("warnings"), $("warnings-more"), warnings,
                  (warning) => `${warning.file}: byte 0x${hex(warning.offset)}: ${warning.text}`,
                  (warning, button) => showBytes(warning.index, warning.offset, button));
  }

  // The run's error lines when it `failed`, and the modules' own messages below them.
  function showError(result, failed) {
    $("error").hidden = !failed;
    $("error-lines").textContent = failed ? result.errors : "";
    $("messages-part").hidden = !failed || result.messages === "";
    $("messages").textContent = failed ? result.messages : "";
  }

  const listingShown = () => !comparing() && $("view").value === "listing" && $("format").value === "text";

  // Marks the word at `address` (or the next one) in the listing.
  function markAddress(address) {
    const place = Tq5Find.lineOfAddress(view, address, state.reading.endWords);
    view.target(place.line);
    $("goto-result").textContent = place.address === address ? `At ${hex(address)}, line ${place.line + 1}.` :
        place.address < 0 ? `No word at ${hex(address)} or after it.` :
        `No word at ${hex(address)}; went on to ${hex(place.address)}.`;
  }

  // Goes to the word at `address` in the text listing.
  function goTo(address) {
    state.at = address;
    $("goto-address").value = hex(address);
    if (!listingShown()) {
      $("view").value = "listing";
      $("format").value = "text";
      refresh();
      return;
    }
    if (state.result !== null && state.result.status === 0) {
      markAddress(address);
      view.draw();
    } else {
      $("goto-result").textContent = `No listing to find ${hex(address)} in.`;
    }
    saveUrl();
  }

  // Finds the text of the find field afresh (step 0: from the word gone to,
  // or else the line in sight), or steps to the next (1) or previous (-1)
  // match; scrolls to it unless told not to, and draws the output.
  function find(step, scroll = true) {
    const needle = $("find-text").value, count = state.matches.length;
    if (step === 0) {
      state.matches = Tq5Find.matches(view.text(), needle);
      const from = view.targetLine() >= 0 ? view.targetLine() : view.topLine();
      const next = Tq5View.lowerBound(state.matches, view.startOf(from));
      state.current = state.matches.length === 0 ? -1 : next % state.matches.length;
    } else if (count > 0) {
      state.current = (state.current + step + count) % count;
    }
    view.mark(state.matches, needle.length, state.current, scroll);
    view.draw();
    $("find-count").textContent = needle === "" ? "" : state.matches.length === 0 ? "No match" :
        `${state.current + 1} of ${state.matches.length}`;
    saveUrl();
  }

  function saveUrl() {
    urlState.save({at: state.at < 0 ? "" : hex(state.at), find: $("find-text").value});
  }

  // Whether the run gave a result: a listing, or a comparison that found the files the same or different.
  const succeeded = (result) => comparing() ? Tq5Compare.compared(result.status) : result.status === 0;

  // What the status line says of a run and how long it took, or of no run (null).
  function statusOf(result, failed, count, times) {
    const lines = `${count} line${count === 1 ? "" : "s"}`;
    if (comparing()) return Tq5Compare.statusOf(result, failed, lines, times);
    const files = state.files.length, named = files + (files === 1 ? " file" : " files");
    return result === null ? "No file loaded." :
        failed ? `${named}: the run failed with exit status ${result.status}; see Errors.` :
        `${named}, ${lines}: listed in ${times}`;
  }

  // Shows the controls and panels of the mode chosen.
  function showMode() {
    document.body.dataset.mode = comparing() ? "compare" : "list";
    $("side").setAttribute("aria-label", comparing() ? "Errors, how to read a comparison, and warnings" :
                                                        "Errors, files, warnings and symbols");
  }

  // Runs the program as the controls say and shows what it wrote. Its
  // standard error holds its errors alone (-w): the warnings come from its
  // reading of the files.
  function refresh() {
    const compare = comparing(), chosen = options();
    showMode();
    state.options = chosen;
    const started = performance.now(), shownOptions = Object.assign({}, chosen, {escapeLabels: true, warnings: false});
    const result = compare ? (comparison.files() === null ? null : runDiff(shownOptions)) :
        state.files.length === 0 ? null : run(shownOptions);
    const listed = performance.now();
    state.result = result;
    const failed = result !== null && !succeeded(result);
    if (result === null) {
      state.reading = kNoReading;
      showSymbols();
    } else if (!compare) {
      read(chosen);
    }
    if (compare) view.show(result === null ? "" : result.text, {kind: (index) => Tq5Compare.kindClass(result.kinds, index)});
    else view.show(result === null ? "" : result.text, result !== null && chosen.sections && chosen.format === "text" ? sectionLines() : null);
    showError(result, failed);
    showWarnings(result === null ? [] : compare ? result.warnings : state.reading.warnings);
    if (compare) $("goto-result").textContent = "";
    $("save").disabled = $("copy").disabled = result === null || failed;
    if (result !== null && !failed && state.at >= 0 && listingShown()) markAddress(state.at);
    find(0, view.targetLine() < 0);  // and draws
    const shown = performance.now();
    $("status").textContent = statusOf(result, failed, view.count(),
                                       `${Math.round(listed - started)} ms, shown in ${Math.round(shown - listed)} ms`);
    document.body.dataset.shown = ++state.shown;  // for whoever waits for a run to be shown
  }

  // Saves the output as the program writes it to a file: the listing's
  // labels as they are, the comparison without colour.
  function save() {
    const compare = comparing();
    const result = compare ? runDiff(state.options, true) : run(Object.assign({}, state.options, {escapeLabels: false}), true);
    if (!succeeded(result)) return;
    const stems = shownFiles().map((file) => file.name.replace(/\.[^.]*$/, ""));
    const shown = $("view").value, json = $("format").value === "json";
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([result.bytes], {type: "application/octet-stream"}));
    link.download = compare ? stems.join("-") + (json ? ".json" : ".diff") :
        stems[0] + (shown === "listing" ? "" : "-" + shown) + (json ? ".json" : shown === "listing" ? ".lst" : ".txt");
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // Copies the output as it is shown.
  async function copy() {
    try {
      await navigator.clipboard.writeText(view.text());
      $("status").textContent = `Copied ${view.count()} line${view.count() === 1 ? "" : "s"} to the clipboard.`;
    } catch (error) {
      $("status").textContent = "The clipboard refused the output: " + error.message;
    }
  }

  const listed = Tq5Files.create($("file-list"), (files) => {
    state.files = files;
    ++state.version;
    refresh();
  });
  const comparison = Tq5Compare.slots(() => {
    ++state.version;
    refresh();
  });
  Tq5Files.onDrop((files, event) => (comparing() ? comparison : listed).drop(files, event));
  $("save").addEventListener("click", save);
  $("copy").addEventListener("click", copy);
  for (const id of ["view", "format", "segments", "segment", "start-address", "stop-address", "disassemble-all", "strict",
                    "context", "layouts", "stat", "report"])
    $(id).addEventListener("change", refresh);
  for (const radio of modes) radio.addEventListener("change", refresh);
  $("goto").addEventListener("submit", (event) => {
    event.preventDefault();
    const address = Tq5Find.parseAddress($("goto-address").value);
    if (address >= 0) {
      goTo(address);
      return;
    }
    state.at = -1;
    view.target(-1);
    view.draw();
    $("goto-result").textContent = $("goto-address").value.trim() === "" ? "" :
        "An address is hexadecimal, 0 to FFFF.";
    saveUrl();
  });
  $("find-text").addEventListener("input", () => find(0));
  $("find-text").addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || !event.shiftKey) return;
    event.preventDefault();
    find(-1);
  });
  $("find").addEventListener("submit", (event) => {
    event.preventDefault();
    find(1);
  });
  $("find-previous").addEventListener("click", () => find(-1));
  $("symbol-filter").addEventListener("input", showSymbols);
  Tq5Lists.roam($("symbols"));
  Tq5Lists.roam($("warnings"));

  // The view the fragment says: now, and whenever it is changed by hand.
  function restore() {
    const params = urlState.restore();
    state.at = Tq5Find.parseAddress(params.get("at") || "");
    $("goto-address").value = state.at < 0 ? "" : hex(state.at);
    $("find-text").value = params.get("find") || "";
  }
  restore();
  showMode();  // the mode the fragment says, with nothing run yet
  $("status").textContent = statusOf(null);
  window.addEventListener("hashchange", () => {
    restore();
    refresh();
  });
  document.body.dataset.ready = "true";
})();
