// The page: object files chosen or dropped load in order into one memory
// through tq5_listing itself, in WebAssembly; its output is shown a screen
// of lines at a time, so that a listing of all 65536 words scrolls freely.
"use strict";

(async function () {
  const tq5 = await createTq5();
  const $ = (id) => document.getElementById(id);
  const listing = $("listing"), lines = $("lines"), spacer = $("spacer");
  const lineHeight = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--line"));
  const state = {files: [], output: new Uint8Array(), lines: [""], target: -1, rowLines: null};

  for (let segments = 1; segments <= 65536; segments *= 2)
    $("segments").add(new Option(String(segments), String(segments), false, segments === 4096));

  // The options of the command line that the controls say.
  function options(view) {
    const chosen = {segments: Number($("segments").value), format: $("format").value};
    if ($("segment").value !== "") chosen.segment = $("segment").value;
    if ($("start-address").value.trim() !== "") chosen.startAddress = $("start-address").value.trim();
    if ($("stop-address").value.trim() !== "") chosen.stopAddress = $("stop-address").value.trim();
    if ($("disassemble-all").checked) chosen.disassembleAll = true;
    if ($("strict").checked) chosen.strict = true;
    if (view === "syms") chosen.syms = true;
    if (view === "sections") chosen.sections = true;
    return chosen;
  }

  // Draws the lines in sight, and some above and below.
  function render() {
    const first = Math.max(0, Math.floor(listing.scrollTop / lineHeight) - 40);
    const last = Math.min(state.lines.length, first + Math.ceil(listing.clientHeight / lineHeight) + 80);
    lines.style.top = first * lineHeight + "px";
    lines.textContent = "";
    if (state.target < first || state.target >= last) {
      lines.textContent = state.lines.slice(first, last).join("\n");
      return;
    }
    const mark = document.createElement("span");
    mark.className = "target";
    mark.textContent = state.lines[state.target];
    lines.append(state.lines.slice(first, state.target).join("\n") + (state.target > first ? "\n" : ""), mark,
                 (state.target + 1 < last ? "\n" : "") + state.lines.slice(state.target + 1, last).join("\n"));
  }

  function show(bytes) {
    // Labels are text, never markup; a label's UTF-8 reads as such.
    state.lines = new TextDecoder().decode(bytes).split("\n");
    spacer.style.height = state.lines.length * lineHeight + "px";
    render();
  }

  function list(item, text) {
    const entry = document.createElement("li");
    entry.append(item || text);
    return entry;
  }

  function showSymbols(wordOptions) {
    const symbols = $("symbols");
    symbols.textContent = "";
    // The symbol table as tq5_listing writes it on a terminal: control bytes of a label made visible.
    const table = tq5.run(state.files, Object.assign({}, wordOptions, {syms: true, format: "text", escapeLabels: true}));
    if (table.status !== 0) return;
    for (const line of new TextDecoder().decode(table.bytes).split("\n")) {
      if (line === "") continue;
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = line;
      button.addEventListener("click", () => goToWord(parseInt(line.slice(0, 4), 16)));
      symbols.append(list(button));
    }
  }

  // The line of the text listing on which each word's row begins: a row
  // labelled END without assembly text leaves its line open for the next.
  function rowLines() {
    if (state.rowLines !== null) return state.rowLines;
    const chosen = options("listing");
    const rows = JSON.parse(new TextDecoder().decode(
        tq5.run(state.files, Object.assign({}, chosen, {format: "json"})).bytes)).rows;
    state.rowLines = new Map();
    let line = chosen.segment === undefined ? 1 : 0;
    for (const row of rows) {
      state.rowLines.set(row.address, line);
      if (!(row.label === "END" && row.assembly === null)) ++line;
    }
    return state.rowLines;
  }

  function goToWord(address) {
    if ($("view").value !== "listing" || $("format").value !== "text") {
      $("view").value = "listing";
      $("format").value = "text";
      refresh();
    }
    const line = rowLines().get(address);
    if (line === undefined) return;
    state.target = line;
    listing.scrollTop = Math.max(0, line * lineHeight - listing.clientHeight / 3);
    render();
  }

  function refresh() {
    state.target = -1;
    state.rowLines = null;
    $("error").hidden = true;
    $("warnings").textContent = "";
    $("symbols").textContent = "";
    $("save").disabled = state.files.length === 0;
    $("file-list").textContent = "";
    for (const file of state.files) $("file-list").append(list(null, file.name));
    if (state.files.length === 0) {
      state.output = new Uint8Array();
      show(state.output);
      $("status").textContent = "";
      return;
    }
    const view = $("view").value, chosen = options(view);
    const started = performance.now();
    let result;
    try {
      result = tq5.run(state.files, chosen);
    } catch (error) {
      result = {status: 2, bytes: new Uint8Array(), warnings: [], errors: String(error.message), messages: ""};
    }
    const listed = performance.now();
    state.output = result.bytes;
    let shown = result.bytes;
    // On a terminal tq5_listing escapes a label's control bytes and
    // backslashes; the page shows what the terminal would.
    if (chosen.format === "text" && /[\x00-\x09\x0b-\x1f\x7f\\]/.test(result.output))
      shown = tq5.run(state.files, Object.assign({}, chosen, {escapeLabels: true})).bytes;
    show(shown);
    for (const warning of result.warnings)
      $("warnings").append(list(null, warning.file + ": byte 0x" + warning.offset.toString(16).toUpperCase().padStart(4, "0") +
                                          ": " + warning.text));
    if (result.status !== 0) {
      $("error").hidden = false;
      $("error").textContent = [result.messages, result.errors].filter((text) => text !== "").join("\n");
    } else {
      showSymbols(options("listing"));
    }
    const drawn = performance.now();
    $("status").textContent = state.files.length + (state.files.length === 1 ? " file, " : " files, ") +
        (state.lines.length - 1) + " lines: listed in " + Math.round(listed - started) + " ms, shown in " +
        Math.round(drawn - listed) + " ms";
  }

  async function addFiles(fileList) {
    for (const file of Array.from(fileList))
      state.files.push({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
    refresh();
  }

  function save() {
    const stem = state.files[0].name.replace(/\.[^.]*$/, "");
    const view = $("view").value, json = $("format").value === "json";
    const name = stem + (view === "listing" ? "" : "-" + view) + (json ? ".json" : view === "listing" ? ".lst" : ".txt");
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([state.output], {type: "application/octet-stream"}));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  $("files").addEventListener("change", (event) => {
    addFiles(event.target.files);
    event.target.value = "";
  });
  $("clear").addEventListener("click", () => {
    state.files = [];
    refresh();
  });
  $("save").addEventListener("click", save);
  for (const id of ["view", "format", "segments", "segment", "start-address", "stop-address", "disassemble-all", "strict"])
    $(id).addEventListener("change", refresh);
  listing.addEventListener("scroll", () => requestAnimationFrame(render));
  window.addEventListener("resize", render);
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    addFiles(event.dataTransfer.files);
  });
  document.body.dataset.ready = "true";
})();
