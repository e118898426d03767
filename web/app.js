// The page: the object files load in order into one memory through
// tq5_listing itself, in WebAssembly; or, in Compare mode, two of them are
// compared by tq5_diff itself (compare.js); or, in Write mode, a text form
// is made into an object file by tq5_objmake's own core (write.js) and
// listed. The controls are the command line; what the program writes is
// shown as on a terminal (labels escaped by its own --escape-labels, the
// comparison's lines in the kinds its text writer gives them) and saved as
// it writes it to a file. What the page knows of the files (their pieces,
// warnings and symbols) comes from the program's JSON, never from the text
// it writes for people.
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
  const comparing = () => mode.value === "compare", writing = () => mode.value === "write";
  const urlState = Tq5UrlState.create([
    ["mode", mode], ["view", $("view")], ["format", $("format")], ["segments", $("segments")], ["segment", $("segment")],
    ["start", $("start-address")], ["stop", $("stop-address")], ["D", $("disassemble-all")], ["strict", $("strict")],
    ["U", $("context")], ["layouts", $("layouts")], ["stat", $("stat")], ["report", $("report")],
  ]);
  // The options folded under "More options": shown when the fragment sets one.
  const folded = ["segments", "segment", "start-address", "stop-address", "disassemble-all", "stat", "report", "strict"];
  const initial = new Map(folded.map((id) => [id, $(id).type === "checkbox" ? $(id).checked : $(id).value]));

  // What read() gives when there is nothing read.
  const kNoReading = {key: "", symbols: [], lower: [], endWords: []};

  const state = {
    files: [],
    version: 0,                      // counts the changes of the files shown, for what is kept below
    options: null,                   // those of the run shown
    result: null,                    // the run shown
    reading: kNoReading,             // the symbols of the files listed (read())
    pieces: {key: "", files: null},  // what each file shown holds where (Tq5Hex.pieces)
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

  // The files the mode lists: those chosen, or the one the text makes.
  const listedFiles = () => writing() ? (writer.file() === null ? [] : [writer.file()]) : state.files;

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
    const [oldFile, newFile] = comparison.files();
    try {
      return bytes ? tq5.runDiff(oldFile, newFile, chosen) : tq5.runDiffText(oldFile, newFile, chosen);
    } catch (error) {
      return thrown(error, 2);
    }
  }

  // The files of the mode: those listed, or OLD and NEW (null until both are chosen).
  const shownFiles = () => comparing() ? comparison.files() : listedFiles();

  // The symbols of the words that the options `chosen` select in the files
  // listed, from the program's JSON of the symbol table: {address, text as
  // its line of the symbol table shows it}, with their texts in lower case
  // for the filter; kept while the files and the options that select the
  // words stay.
  function read(chosen) {
    const words = {escapeLabels: true, warnings: false};
    for (const option of ["segments", "segment", "startAddress", "stopAddress", "strict"])
      if (chosen[option] !== undefined) words[option] = chosen[option];
    const key = JSON.stringify([state.version, words]);
    if (state.reading.key === key) return;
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
    showSymbols();
  }

  // What each file holds where, from the program's JSON of the sections:
  // the files listed read together, OLD and NEW each alone, as each
  // program loads them; kept while the files stay.
  function pieces() {
    const strict = state.options.strict === true, key = JSON.stringify([state.version, comparing(), strict]);
    const reading = (files) => Tq5Hex.pieces(run({sections: true, format: "json", strict}, false, files).json);
    if (state.pieces.key !== key)
      state.pieces = {key, files: comparing() ? shownFiles().map((file) => reading([file])[0]) : reading(listedFiles())};
    return state.pieces.files;
  }

  // Opens the bytes of file `index` at the piece that begins at `offset`;
  // focus goes back to opener() when they close.
  function showBytes(index, offset, opener) {
    const file = pieces()[index] || {pieces: []}, shown = shownFiles()[index];
    const piece = file.pieces.find((piece) => piece.offset === offset) || {offset, end: offset + 1};
    Tq5Hex.open($("hex"), shown.name, shown.bytes, piece.offset, piece.end, opener);
  }

  // `element` while it is in the page, else what fallback() gives.
  const live = (element, fallback) => () => element.isConnected ? element : fallback();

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
      run: (line, button) => showBytes(byLine.get(line).index, byLine.get(line).offset,
                                       live(button, () => view.element(line) || $("listing"))),
    };
  }

  const symbolList = Tq5Lists.create($("symbols"), (item) => item.text, (item) => goTo(item.address));
  const warningList = Tq5Lists.create($("warnings"), (warning) => `${warning.file}: byte 0x${hex(warning.offset)}: ${warning.text}`,
                                      (warning, button) => showBytes(warning.index, warning.offset,
                                                                     live(button, () => warningList.button(0))));

  // The symbols whose text holds the filter's, in any case.
  function showSymbols() {
    const filter = $("symbol-filter").value.toLowerCase(), {symbols, lower} = state.reading;
    let items = symbols;
    if (filter !== "") {
      items = [];
      for (let index = 0; index < lower.length; ++index) if (lower[index].includes(filter)) items.push(symbols[index]);
    }
    symbolList.set(items);
    const count = (value) => value.toLocaleString("en");
    $("symbols-more").textContent = items.length === 0 && state.result !== null && state.result.status === 0 ?
        (filter === "" ? "No word shown is labelled." : "No symbol holds that text.") :
        filter !== "" ? `${count(items.length)} of ${count(symbols.length)} symbols` : "";
  }

  function showWarnings(warnings) {
    $("warnings-part").hidden = warnings.length === 0;
    warningList.set(warnings);
  }

  // The run's error lines when it `failed`, and the modules' own messages below them.
  function showError(result, failed) {
    $("error").hidden = !failed;
    $("error-lines").textContent = failed ? result.errors : "";
    $("messages-part").hidden = !failed || result.messages === "";
    $("messages").textContent = failed ? result.messages : "";
  }

  // A link that brings the Errors panel into sight and focus.
  function errorsLink(text) {
    const link = document.createElement("a");
    link.href = "#error";
    link.textContent = text;
    link.addEventListener("click", (event) => {
      event.preventDefault();
      $("error").scrollIntoView({block: "start"});
      $("error").focus({preventScroll: true});
    });
    return link;
  }

  // What the output area says when it shows nothing: what to do, that the
  // files are the same, or that the run failed (with a link to why).
  function showState(result, failed) {
    let title = "", text = [];
    if (result === null && comparing()) {
      title = "Choose OLD and NEW to compare them";
      text = ["Choose OLD… and NEW…, or drop two TQ5 object files here: tq5_diff compares what they load, here in the " +
              "page, and nothing leaves it. A file dropped on OLD or NEW sets it."];
    } else if (result === null && writing()) {
      title = "Nothing made yet";
      text = ["The text makes no object file yet: its error is under it."];
    } else if (result === null) {
      title = "No file loaded";
      text = ["Choose files…, or drop TQ5 object files here: they load in order into one memory, here in the page, " +
              "and nothing leaves it. Hold Shift while dropping, or drop on Add files…, to add them."];
    } else if (failed) {
      title = "Nothing to show: the run failed";
      text = [errorsLink("See the errors"), " for what tq5 said."];
    } else if (view.count() === 0 && comparing()) {
      title = result.status === 0 ? "The files are the same" : "The files differ";
      text = [result.status === 0 ? "tq5_diff finds no difference between OLD and NEW (exit status 0)." :
              "tq5_diff says so by its exit status (1) alone, as Silent (-s) asks."];
    } else if (view.count() === 0) {
      title = "The output is empty";
      text = ["No word the options select is listed."];
    }
    $("output-state").hidden = title === "";
    $("state-title").textContent = title;
    $("state-text").replaceChildren(...text);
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

  // Goes to the word at `address` in the text listing, and scrolls the
  // page so that its line is in sight.
  function goTo(address) {
    state.at = address;
    $("goto-address").value = hex(address);
    if (!listingShown()) {
      $("view").value = "listing";
      $("format").value = "text";
      refresh();
      view.reveal();
      return;
    }
    if (state.result !== null && state.result.status === 0) {
      markAddress(address);
      view.draw();
      view.reveal();
    } else {
      $("goto-result").textContent = `No listing to find ${hex(address)} in.`;
    }
    saveUrl();
  }

  // Finds the text of the find field afresh (step 0: from the word gone to,
  // or else the line in sight), or steps to the next (1) or previous (-1)
  // match; scrolls to it (the page too) unless told not to, and draws the output.
  function find(step, scroll = true) {
    const needle = $("find-text").value, count = state.matches.length;
    if (step === 0) {
      state.matches = needle === "" ? new Int32Array(0) : Tq5Find.matches(view.text(), needle, view.lowerText());
      const from = view.targetLine() >= 0 ? view.targetLine() : view.topLine();
      const next = Tq5View.lowerBound(state.matches, view.startOf(from));
      state.current = state.matches.length === 0 ? -1 : next % state.matches.length;
    } else if (count > 0) {
      state.current = (state.current + step + count) % count;
    }
    view.mark(state.matches, needle.length, state.current, scroll);
    view.draw();
    if (scroll && state.current >= 0) view.reveal();
    $("find-count").textContent = needle === "" ? "" : state.matches.length === 0 ? "No match" :
        `${state.current + 1} of ${state.matches.length}`;
    saveUrl();
  }

  function saveUrl() {
    urlState.save({at: state.at < 0 ? "" : hex(state.at), find: $("find-text").value});
  }

  // Whether the run gave a result: a listing, or a comparison that found the files the same or different.
  const succeeded = (result) => comparing() ? Tq5Compare.compared(result.status) : result.status === 0;

  // The status line: texts, and the link to the errors where a run failed.
  function say(...parts) {
    $("status").replaceChildren(...parts.map((part) => typeof part === "string" ? part : errorsLink(part.link)));
  }

  // What the status line says of a run and how long it took, or of no run (null).
  function sayStatus(result, failed, count, times) {
    const lines = `${count} line${count === 1 ? "" : "s"}`;
    if (comparing()) {
      say(...Tq5Compare.statusOf(result, failed, lines, times));
      return;
    }
    const files = listedFiles().length, named = files + (files === 1 ? " file" : " files");
    const made = writing() && writer.error() !== null ? ` (of the last text that made one; ${writer.error().text})` : "";
    if (result === null) say(writing() ? "The text makes no object file yet." : "No file loaded.");
    else if (failed) say(`${named}: the run failed with exit status ${result.status}; `, {link: "see Errors"}, "." + made);
    else say(`${named}, ${lines}: listed in ${times}${made}`);
  }

  // Shows the controls and panels of the mode chosen, and names it in the title.
  function showMode() {
    const name = mode.value;
    document.body.dataset.mode = name;
    document.title = "TQ5 listing: " + {list: "List", compare: "Compare", write: "Write"}[name];
    $("side").setAttribute("aria-label", comparing() ? "Errors, how to read a comparison, and warnings" :
                                                        writing() ? "Errors, warnings and symbols" : "Errors, files, warnings and symbols");
    if (writing()) writer.begin();
  }

  // Runs the program as the controls say and shows what it wrote; its
  // warnings and errors are the run's own (tq5.run), read from the
  // program's JSON and its run under -w.
  function refresh() {
    const compare = comparing(), chosen = options();
    showMode();
    state.options = chosen;
    const started = performance.now(), shownOptions = Object.assign({}, chosen, {escapeLabels: true});
    const result = compare ? (comparison.files() === null ? null : runDiff(shownOptions)) :
        listedFiles().length === 0 ? null : run(shownOptions);
    const listed = performance.now();
    state.result = result;
    const failed = result !== null && !succeeded(result);
    if (result === null) {
      state.reading = kNoReading;
      showSymbols();
    } else if (!compare) {
      read(chosen);
    }
    const text = result === null ? "" : result.text;
    if (compare) view.show(text, {kind: (index) => Tq5Compare.kindClass(result.kinds, index)});
    else view.show(text, result !== null && chosen.sections && chosen.format === "text" ? sectionLines() : null);
    showState(result, failed);
    showError(result, failed);
    showWarnings(result === null ? [] : result.warnings);
    if (compare) $("goto-result").textContent = "";
    const saving = writing() ? writer.file() !== null && writer.error() === null : result !== null && !failed;
    $("save").disabled = !saving;
    $("compare-with").disabled = !saving;
    $("copy").disabled = result === null || failed;
    if (result !== null && !failed && state.at >= 0 && listingShown()) markAddress(state.at);
    find(0, view.targetLine() < 0);  // and draws
    const shown = performance.now();
    sayStatus(result, failed, view.count(), `${Math.round(listed - started)} ms, shown in ${Math.round(shown - listed)} ms`);
    document.body.dataset.shown = ++state.shown;  // for whoever waits for a run to be shown
  }

  // Downloads `bytes` as `name`.
  function download(bytes, name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // Saves the output as the program writes it to a file: the listing's
  // labels as they are, the comparison without colour; in Write mode, the
  // object file as tq5_objmake writes it.
  function save() {
    if (writing()) {
      writer.finish();
      if (writer.file() !== null && writer.error() === null) download(writer.file().bytes, writer.file().name);
      return;
    }
    const compare = comparing();
    const result = compare ? runDiff(state.options, true) : run(Object.assign({}, state.options, {escapeLabels: false}), true);
    if (!succeeded(result)) return;
    const stems = shownFiles().map((file) => file.name.replace(/\.[^.]*$/, ""));
    const shown = $("view").value, json = $("format").value === "json";
    download(result.bytes, compare ? stems.join("-") + (json ? ".json" : ".diff") :
             stems[0] + (shown === "listing" ? "" : "-" + shown) + (json ? ".json" : shown === "listing" ? ".lst" : ".txt"));
  }

  // Copies the output as it is shown.
  async function copy() {
    try {
      await navigator.clipboard.writeText(view.text());
      say(`Copied ${view.count()} line${view.count() === 1 ? "" : "s"} to the clipboard.`);
    } catch (error) {
      say("The clipboard refused the output: " + error.message);
    }
  }

  // Compares the object file the text makes, as NEW, with OLD: the file
  // the text was dumped from, or else the OLD chosen before.
  function compareWith() {
    writer.finish();
    if (writer.file() === null || writer.error() !== null) return;
    comparison.compareWith(writer.file(), writer.opened());
    mode.value = "compare";
    ++state.version;
    refresh();
    (comparison.files() === null ? $("old-button") : $("listing")).focus();
  }

  const listed = Tq5Files.create($("file-list"), $("files-summary"), (files) => {
    state.files = files;
    ++state.version;
    refresh();
  });
  const comparison = Tq5Compare.slots(() => {
    ++state.version;
    refresh();
  });
  const writer = Tq5Write.create(tq5, () => {
    ++state.version;
    if (writing()) refresh();
  });
  Tq5Files.onDrop((files, event) => (comparing() ? comparison : writing() ? writer : listed).drop(files, event));
  $("save").addEventListener("click", save);
  $("save-text").addEventListener("click", () => download(new TextEncoder().encode(writer.text()), writer.textName()));
  $("copy").addEventListener("click", copy);
  $("compare-with").addEventListener("click", compareWith);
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

  // The view the fragment says: now, and whenever it is changed by hand.
  function restore() {
    const params = urlState.restore();
    state.at = Tq5Find.parseAddress(params.get("at") || "");
    $("goto-address").value = state.at < 0 ? "" : hex(state.at);
    $("find-text").value = params.get("find") || "";
    if (folded.some((id) => ($(id).type === "checkbox" ? $(id).checked : $(id).value) !== initial.get(id))) $("more").open = true;
  }
  restore();
  if (writing()) {
    refresh();  // the text makes its file at once
  } else {
    showMode();  // the mode the fragment says, with nothing run yet
    showState(null, false);
    sayStatus(null);
  }
  window.addEventListener("hashchange", () => {
    restore();
    refresh();
  });
  document.body.dataset.ready = "true";
})();
