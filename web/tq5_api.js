// The toolkit's JavaScript interface, added to the module that createTq5()
// makes: tq5_listing and tq5_diff themselves, given the object files as
// bytes.
//
//   const tq5 = await createTq5();
//   const text = tq5.listing([bytesOfFile1, bytesOfFile2], {segments: 4096});
//   const changes = tq5.diff(bytesOfOld, bytesOfNew, {context: 0});
//   const made = tq5.objmake("code 3000\n  ADD R1 R2 R3\n");   // {bytes, error}
//   const text = tq5.dump(bytesOfFile);
//
// A file is a Uint8Array, an ArrayBuffer, or {name, bytes} (the name shows in
// messages and in the sections). The options are the command line's. For
// the listing: segments, segment, startAddress and stopAddress (numbers, or
// hexadecimal text), disassembleAll, syms, sections, format ("text",
// "json" or "svg"), warnings (false: -w), strict, escapeLabels (true:
// --escape-labels, false: --raw-labels). For the diff: context (-U), stat,
// brief (-q), silent (-s), color ("auto", "always" or "never"), byAddress
// (true: --by-address, false: --align, the default), ignoreLabels
// (--ignore-labels), only ("code" or "data": --only), format (also
// "html"), and startAddress, stopAddress, sections, warnings, strict and
// escapeLabels as for the listing. The text that comes back holds the
// output's bytes one to a character, code points 0 to 255, so that nothing
// is lost. tq5.run() and tq5.runDiff() give the whole of a run, its output
// as bytes; tq5.runText() and tq5.runDiffText() the same with the output as
// a page shows it; a diff's run has its similarity too. A run's warnings
// come from tq5_listing's JSON of the files' reading and a diff's kinds of
// line from its text writer, never from standard error or colours.

// What each option adds to the command line, by its name. (Written without
// destructuring or spread: the optimiser of the emscripten in use mangles
// them.)
function tq5Flag(flag) {
  return function (value) { return value ? [flag] : []; };
}
function tq5Address(option) {
  return function (value) { return [option + (typeof value === "number" ? value.toString(16) : String(value))]; };
}
var tq5SharedOptions = {
  startAddress: tq5Address("--start-address="),
  stopAddress: tq5Address("--stop-address="),
  sections: tq5Flag("--sections"),
  format: function (value) { return ["--format=" + value]; },
  warnings: function (value) { return value === false ? ["-w"] : []; },
  strict: tq5Flag("--strict"),
  escapeLabels: function (value) { return [value ? "--escape-labels" : "--raw-labels"]; },
};

// The two programs: the name, the entry, the options and the exit statuses
// that are results rather than failures.
var tq5Listing = {
  name: "tq5_listing",
  entry: function (argc, argv) { return _tq5_web_run(argc, argv); },
  options: Object.assign({
    segments: function (value) { return ["--segments", String(value)]; },
    segment: function (value) { return ["--segment", String(value)]; },
    disassembleAll: tq5Flag("-D"),
    syms: tq5Flag("-t"),
  }, tq5SharedOptions),
  results: [0],
};
var tq5Diff = {
  name: "tq5_diff",
  entry: function (argc, argv) { return _tq5_web_diff(argc, argv); },
  options: Object.assign({
    context: function (value) { return ["-U", String(value)]; },
    stat: tq5Flag("--stat"),
    byAddress: function (value) { return [value ? "--by-address" : "--align"]; },
    brief: tq5Flag("-q"),
    silent: tq5Flag("-s"),
    color: function (value) { return ["--color=" + value]; },
    ignoreLabels: tq5Flag("--ignore-labels"),
    only: function (value) { return ["--only=" + value]; },
  }, tq5SharedOptions),
  results: [0, 1],
};

// The command-line arguments of `program` for `options`.
function tq5Arguments(program, options) {
  var args = [];
  Object.keys(options || {}).forEach(function (key) {
    if (!Object.prototype.hasOwnProperty.call(program.options, key))
      throw new TypeError("tq5: unknown option '" + key + "'");
    args = args.concat(program.options[key](options[key]));
  });
  return args;
}

// Bytes as text, one character a byte: node's Buffer does it at memory
// speed; elsewhere bytes that are all ASCII (`ascii`) are their UTF-8,
// which TextDecoder makes at its speed, and others go in slices small
// enough for fromCharCode's arguments.
function tq5ByteText(bytes, ascii) {
  if (typeof Buffer === "function") return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");
  if (ascii) return new TextDecoder().decode(bytes);
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192)
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return text;
}

// Whether the last run's output (0) or diagnostics (1) is all ASCII, asked
// only where it makes a text faster: off node, for a character a byte.
function tq5Ascii(which) { return typeof Buffer !== "function" && _tq5_web_ascii(which) !== 0; }

// What the last run wrote to its output (0) or diagnostics (1) as text:
// its UTF-8 decoded, each byte that is no part of it U+FFFD; or, with
// `byBytes`, a character a byte. Output that is all ASCII is both, which
// node makes the faster way.
function tq5WrittenText(which, byBytes) {
  const bytes = tq5Written(which);
  if (byBytes) return tq5ByteText(bytes, tq5Ascii(which));
  if (typeof Buffer === "function" && _tq5_web_ascii(which) !== 0) return tq5ByteText(bytes, true);
  return new TextDecoder().decode(bytes);
}

// What the last run wrote to its output (0) or diagnostics (1), in the
// module's memory: valid until the next run.
function tq5Written(which) {
  const start = _tq5_web_bytes(which) >>> 0;
  return HEAPU8.subarray(start, start + (_tq5_web_size(which) >>> 0));
}

// Writes the files under /tq5/in, each under a name of its own, and returns
// the names to give the program (relative to /tq5/in).
function tq5WriteFiles(files) {
  FS.mkdirTree("/tq5/in");
  const names = [];
  files.forEach((file, i) => {
    let bytes = file, name = "object" + (i + 1) + ".obj";
    if (!(file instanceof Uint8Array) && !(file instanceof ArrayBuffer)) {
      bytes = file.bytes;
      name = String(file.name).split("/").pop();
      if (name === "" || name === "." || name === "..") name = "object" + (i + 1) + ".obj";
    }
    // A name given twice goes into a directory of its own.
    if (names.includes(name)) {
      FS.mkdirTree("/tq5/in/" + (i + 1));
      name = (i + 1) + "/" + name;
    }
    FS.writeFile("/tq5/in/" + name, bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes));
    names.push(name);
  });
  return names;
}

// Removes what a run left under /tq5/in.
function tq5RemoveFiles(path) {
  for (const entry of FS.readdir(path)) {
    if (entry === "." || entry === "..") continue;
    const inner = path + "/" + entry;
    if (FS.isDir(FS.stat(inner).mode)) {
      tq5RemoveFiles(inner);
      FS.rmdir(inner);
    } else {
      FS.unlink(inner);
    }
  }
}

// Runs `program` with `argv`; returns its exit status.
function tq5Call(program, argv) {
  const pointers = argv.map((arg) => {
    const size = lengthBytesUTF8(arg) + 1;
    const pointer = _malloc(size);
    stringToUTF8(arg, pointer, size);
    return pointer;
  });
  const array = _malloc(4 * (pointers.length + 1));
  pointers.forEach((pointer, i) => setValue(array + 4 * i, pointer, "i32"));
  setValue(array + 4 * pointers.length, 0, "i32");
  try {
    return program.entry(argv.length, array);
  } finally {
    pointers.forEach((pointer) => _free(pointer));
    _free(array);
  }
}

// Runs `program` over `files` with the arguments `args`: {status, names
// (those the program was given for the files), diagnostics (as the
// program writes them to standard error), messages (the modules' own, kept
// apart)}. The output stays in tq5Written(0) until the next run.
function tq5Execute(program, files, args) {
  const names = tq5WriteFiles(files);
  let status;
  try {
    FS.chdir("/tq5/in");
    status = tq5Call(program, [program.name].concat(args, ["--"], names));
  } finally {
    tq5RemoveFiles("/tq5/in");
  }
  return {status: status, names: names, diagnostics: new TextDecoder().decode(tq5Written(1)),
          messages: tq5ByteText(FS.readFile("/tq5/messages"))};
}

// Makes result[name] a property made by make() when first asked for.
function tq5Lazy(result, name, make) {
  let value, made = false;
  Object.defineProperty(result, name, {
    enumerable: true,
    get: function () {
      if (!made) value = make();
      made = true;
      return value;
    },
  });
}

// `text` parsed as JSON; null when it is no whole document.
function tq5Json(text) {
  try {
    return JSON.parse(text);
  } catch (error) {
    return null;
  }
}

// The warnings that tq5_listing's JSON of --sections (`document`, null
// when the run wrote none) gives its files, each file named as in `names`
// from `first` on: [{file, index, offset, text}].
function tq5WarningsOf(document, names, first) {
  const warnings = [];
  if (document === null || !Array.isArray(document.files)) return warnings;
  document.files.forEach((file, i) => {
    file.warnings.forEach((warning) => {
      warnings.push({file: names[first + i], index: first + i, offset: warning.offset, text: warning.text});
    });
  });
  return warnings;
}

// What loading `files` warns of, from tq5_listing's own JSON of their
// reading with the arguments `args` (those that decide the loading):
// each file after the others into one memory, or each alone (`alone`, as
// tq5_diff loads OLD and then, when it loaded, NEW).
function tq5Warnings(files, names, args, alone) {
  const reading = (some) => {
    tq5Execute(tq5Listing, some, args.concat(["--sections", "--format=json"]));
    return tq5Json(tq5WrittenText(0, false));
  };
  if (!alone) return tq5WarningsOf(reading(files), names, 0);
  let warnings = [];
  for (let i = 0; i < files.length; ++i) {
    const document = reading([files[i]]);
    warnings = warnings.concat(tq5WarningsOf(document, names, i));
    if (document === null || document.files.length === 0 || document.files[0].error !== null) break;
  }
  return warnings;
}

// The names of tq5_diff's kinds of line, by their number in its record.
var tq5LineKinds = ["context", "removed", "added", "file", "hunk"];

// The kind of each line of the last diff's output (a line as the page
// splits the text: at each newline, the last one unended too), from the
// record its text writer kept: a name of tq5LineKinds, or "" for a line no
// kind begins (the --stat line, -q's, JSON). Null when the record fell short.
function tq5Kinds() {
  const count = _tq5_web_line_count(), output = tq5Written(0);
  if (count < 0) return null;
  // `line` is the line of output[at], counted as `at` goes on.
  let at = 0, line = 0;
  const lineOf = (offset) => {
    for (let next = output.indexOf(10, at); next !== -1 && next < offset; next = output.indexOf(10, next + 1)) ++line;
    at = offset;
    return line;
  };
  const kinds = new Array(lineOf(output.length) + (output.length > 0 && output[output.length - 1] !== 10 ? 1 : 0));
  kinds.fill("");
  at = 0;
  line = 0;
  const entries = (_tq5_web_lines() >>> 0) >> 2;
  for (let i = 0; i < count; ++i) {
    const start = HEAP32[entries + 3 * i], end = HEAP32[entries + 3 * i + 1], kind = tq5LineKinds[HEAP32[entries + 3 * i + 2]] || "";
    const first = lineOf(start), last = end > start ? lineOf(end - 1) : first;
    for (let covered = first; covered <= last; ++covered) kinds[covered] = kind;
  }
  return kinds;
}

// Runs `program` over `files` with `options`: {status, diagnostics (all of
// them, as the program writes them to standard error), messages (the
// modules' own, kept apart from both), and, made when first asked for,
// warnings: [{file, index (of the file in `files`), offset, text}] (what
// loading the files warned of, -w or not) and errors (the diagnostics
// other than warnings)}; a diff's run has kinds (tq5Kinds). The output
// stays in tq5Written(0) until the next run. A diff's run also has its
// similarity: that of --stat and JSON, 0 to 100, or null where it compared
// no words (layouts, -q, -s, trouble).
function tq5Run(program, files, options) {
  const args = tq5Arguments(program, options);
  const run = tq5Execute(program, files, args);
  const result = {status: run.status, diagnostics: run.diagnostics, messages: run.messages};
  if (program === tq5Diff) {
    result.kinds = tq5Kinds();
    result.similarity = _tq5_web_similarity() < 0 ? null : _tq5_web_similarity();
  }
  // The warnings from tq5_listing's JSON of the reading: the run's own
  // when it wrote one, else one made with the arguments that decide the loading.
  const own = program === tq5Listing && args.includes("--sections") && args.lastIndexOf("--format=json") > args.lastIndexOf("--format=text");
  tq5Lazy(result, "warnings", () => {
    // Without -w each warning is said on standard error: none said, none found.
    if (run.diagnostics === "" && !args.includes("-w")) return [];
    if (own) return tq5WarningsOf(result.json, run.names, 0);
    if (program === tq5Listing) return tq5Warnings(files, run.names, args, false);
    const loading = (options || {}).strict ? ["--strict"] : [];
    return tq5DiffLoads(args) ? tq5Warnings(files, run.names, loading, true) : [];
  });
  // The diagnostics without the warnings: those of the same run under -w.
  tq5Lazy(result, "errors", () => {
    if (run.diagnostics === "" || args.includes("-w")) return run.diagnostics.replace(/\n$/, "");
    return tq5Execute(program, files, args.concat(["-w"])).diagnostics.replace(/\n$/, "");
  });
  return result;
}

// Whether tq5_diff takes `args` as a comparison, and so loads its files.
function tq5DiffLoads(args) {
  return tq5Call({entry: function (argc, argv) { return _tq5_web_diff_loads(argc, argv); }},
                 [tq5Diff.name].concat(args, ["--", "old", "new"])) !== 0;
}

// The whole of a run: that of tq5Run, with the output's bytes and, made when
// first asked for, `output`: text, a character a byte; and `json`: the
// output parsed, for a run of format "json" (null when it is no whole document).
function tq5WithBytes(result) {
  const bytes = tq5Written(0).slice(), ascii = tq5Ascii(0);
  result.bytes = bytes;
  tq5Lazy(result, "output", () => tq5ByteText(bytes, ascii));
  tq5Lazy(result, "json", () => tq5Json(new TextDecoder().decode(bytes)));
  return result;
}

// The same run with the output as a page shows it, `text`: its UTF-8
// decoded, each byte that is no part of it U+FFFD. Decoded where the
// program wrote it, without a copy of the bytes.
function tq5WithText(result) {
  result.text = tq5WrittenText(0, false);
  tq5Lazy(result, "json", () => tq5Json(result.text));
  return result;
}

// The output alone, as text made where the program wrote it; a failure
// throws an Error with the program's own text.
function tq5Output(program, files, options) {
  const result = tq5Run(program, files, options);
  if (!program.results.includes(result.status))
    throw new Error(result.errors || program.name + " ended with status " + result.status);
  return tq5WrittenText(0, true);
}

// tq5_listing over the files, loaded in order into one memory.
Module["run"] = function (files, options) { return tq5WithBytes(tq5Run(tq5Listing, files, options)); };
Module["runText"] = function (files, options) { return tq5WithText(tq5Run(tq5Listing, files, options)); };
Module["listing"] = function (files, options) { return tq5Output(tq5Listing, files, options); };

// tq5_diff of OLD and NEW: the output for status 0 (the same) and 1 (they
// differ); status 2 is trouble, thrown by diff() and told by the others.
Module["runDiff"] = function (oldFile, newFile, options) {
  return tq5WithBytes(tq5Run(tq5Diff, [oldFile, newFile], options));
};
Module["runDiffText"] = function (oldFile, newFile, options) {
  return tq5WithText(tq5Run(tq5Diff, [oldFile, newFile], options));
};
Module["diff"] = function (oldFile, newFile, options) { return tq5Output(tq5Diff, [oldFile, newFile], options); };

// Calls entry(pointer) with `text` as a C string in the module's memory.
function tq5WithCString(text, entry) {
  const size = lengthBytesUTF8(text) + 1, pointer = _malloc(size);
  stringToUTF8(text, pointer, size);
  try {
    return entry(pointer);
  } finally {
    _free(pointer);
  }
}

// Runs entry(path) with `bytes` in the file at `path`, removed after.
function tq5WithFile(path, bytes, entry) {
  FS.mkdirTree("/tq5");
  FS.writeFile(path, bytes);
  try {
    return tq5WithCString(path, entry);
  } finally {
    FS.unlink(path);
  }
}

// tq5_objmake TEXT OBJECT: the object file that the text form `text` (a
// string, or its UTF-8 as bytes) describes, byte for byte as the program
// writes it: {bytes, error: null}; or {bytes: null, error: {line (0 when
// there is none), reason}} when it is no valid text form.
Module["objmake"] = function (text) {
  const line = tq5WithFile("/tq5/text", typeof text === "string" ? new TextEncoder().encode(text) : text,
                           (path) => _tq5_web_objmake(path));
  if (line === 0) return {bytes: tq5Written(0).slice(), error: null};
  return {bytes: null, error: {line: Math.max(line, 0), reason: new TextDecoder().decode(tq5Written(1))}};
};

// tq5_objmake --dump OBJECT: the text form that rebuilds the object file
// `file` (as for listing()) byte for byte, as the program writes it;
// throws an Error when memory runs out.
Module["dump"] = function (file) {
  const bytes = file instanceof Uint8Array ? file : file instanceof ArrayBuffer ? new Uint8Array(file) : file.bytes;
  const dumped = tq5WithFile("/tq5/object", bytes, (path) => _tq5_web_dump(path));
  if (dumped !== 0) throw new Error(dumped === 1 ? "tq5_objmake: out of memory" : "tq5_objmake: cannot read the object file");
  return tq5WrittenText(0, false);
};
