// The toolkit's JavaScript interface, added to the module that createTq5()
// makes: tq5_listing itself, given the object files as bytes.
//
//   const tq5 = await createTq5();
//   const text = tq5.listing([bytesOfFile1, bytesOfFile2], {segments: 4096});
//
// A file is a Uint8Array, an ArrayBuffer, or {name, bytes} (the name shows in
// messages and in the sections). The options are the command line's:
// segments, segment, startAddress and stopAddress (numbers, or hexadecimal
// text), disassembleAll, syms, sections, format ("text" or "json"),
// warnings (false: -w), strict, escapeLabels (true: --escape-labels, false:
// --raw-labels). The text that comes back holds the output's bytes one to a
// character, code points 0 to 255, so that nothing is lost. tq5.run() gives
// the whole of a run, its output as bytes; tq5.runText() the same with the
// output as a page shows it.

// The command-line arguments for `options`. (Written without destructuring
// or spread: the optimiser of the emscripten in use mangles them.)
function tq5Arguments(options) {
  var args = [];
  var hex = function (value) { return typeof value === "number" ? value.toString(16) : String(value); };
  Object.keys(options || {}).forEach(function (key) {
    var value = options[key];
    switch (key) {
      case "segments": args.push("--segments", String(value)); break;
      case "segment": args.push("--segment", String(value)); break;
      case "startAddress": args.push("--start-address=" + hex(value)); break;
      case "stopAddress": args.push("--stop-address=" + hex(value)); break;
      case "disassembleAll": if (value) args.push("-D"); break;
      case "syms": if (value) args.push("-t"); break;
      case "sections": if (value) args.push("--sections"); break;
      case "format": args.push("--format=" + value); break;
      case "warnings": if (value === false) args.push("-w"); break;
      case "strict": if (value) args.push("--strict"); break;
      case "escapeLabels": args.push(value ? "--escape-labels" : "--raw-labels"); break;
      default: throw new TypeError("tq5: unknown option '" + key + "'");
    }
  });
  return args;
}

// Bytes as text, one character a byte: node's Buffer does it at memory
// speed; elsewhere in slices small enough for fromCharCode's arguments.
function tq5ByteText(bytes) {
  if (typeof Buffer === "function") return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString("latin1");
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192)
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return text;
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

// Runs tq5_listing with `argv`; returns its exit status.
function tq5Call(argv) {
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
    return _tq5_web_run(argv.length, array);
  } finally {
    pointers.forEach((pointer) => _free(pointer));
    _free(array);
  }
}

// Runs tq5_listing over `files` with `options`: {status, warnings: [{file,
// index (of the file in `files`), offset, text}], errors (the other
// diagnostics), diagnostics (all of them, as the program writes them to
// standard error), messages (the modules' own, kept apart from both)}. The
// output stays in tq5Written(0) until the next run.
function tq5Run(files, options) {
  const args = tq5Arguments(options);
  const names = tq5WriteFiles(files);
  let status;
  try {
    FS.chdir("/tq5/in");
    status = tq5Call(["tq5_listing"].concat(args, ["--"], names));
  } finally {
    tq5RemoveFiles("/tq5/in");
  }
  const diagnostics = new TextDecoder().decode(tq5Written(1));
  const warnings = [];
  const errors = [];
  for (const line of diagnostics.split("\n").filter((line) => line !== "")) {
    const index = names.findIndex((name) => line.startsWith("tq5_listing: " + name + ": warning: byte 0x"));
    if (index < 0) {
      errors.push(line);
      continue;
    }
    const rest = line.slice(("tq5_listing: " + names[index] + ": warning: byte 0x").length);
    const colon = rest.indexOf(": ");
    warnings.push({file: names[index], index: index, offset: parseInt(rest.slice(0, colon), 16), text: rest.slice(colon + 2)});
  }
  const messages = tq5ByteText(FS.readFile("/tq5/messages"));
  return {status: status, warnings: warnings, errors: errors.join("\n"), diagnostics: diagnostics, messages: messages};
}

// The whole of a run: that of tq5Run, with the output's bytes and, made when
// first asked for, `output`: text, a character a byte.
Module["run"] = function (files, options) {
  const result = tq5Run(files, options);
  const bytes = tq5Written(0).slice();
  let output = null;
  result.bytes = bytes;
  Object.defineProperty(result, "output", {
    enumerable: true,
    get: function () {
      if (output === null) output = tq5ByteText(bytes);
      return output;
    },
  });
  return result;
};

// The same run with the output as a page shows it, `text`: its UTF-8
// decoded, each byte that is no part of it U+FFFD. Decoded where the
// program wrote it, without a copy of the bytes.
Module["runText"] = function (files, options) {
  const result = tq5Run(files, options);
  result.text = new TextDecoder().decode(tq5Written(0));
  return result;
};

// The output alone, as text made where the program wrote it; a failure
// throws an Error with the program's own text.
Module["listing"] = function (files, options) {
  const result = tq5Run(files, options);
  if (result.status !== 0) throw new Error(result.errors || "tq5_listing ended with status " + result.status);
  return tq5ByteText(tq5Written(0));
};
