// Finding one's way in the output: every place where a text stands, and the
// line of the text listing that shows a word.
import {firstNotBelow} from "./view.js";

// The offsets, in order, at which `needle` stands in `text`, letters in
// either case; found in `lower`, the text in lower case made once for
// every search, when it is given (null: lower case changes its length).
export function matches(text, needle, lower = null) {
  if (needle === "") return new Int32Array(0);
  const small = needle.toLowerCase();
  if (lower !== null && small.length === needle.length) {
    const found = [];
    for (let at = lower.indexOf(small); at !== -1; at = lower.indexOf(small, at + small.length)) found.push(at);
    return Int32Array.from(found);
  }
  const pattern = new RegExp(needle.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), "gi");
  const found = [];
  for (let match = pattern.exec(text); match !== null; match = pattern.exec(text)) found.push(match.index);
  return Int32Array.from(found);
}

// The address of the last word on a line of the text listing, or -1 for
// a line without one. A word's line ends with its address, eight blanks,
// its contents, nine blanks and its assembly text, which holds no two
// blanks together; whatever a label holds stands before them.
function lastAddress(line) {
  const blanks = line.lastIndexOf("         ");
  if (blanks < 16) return -1;
  const fields = line.slice(blanks - 16, blanks);
  return /^[0-9A-F]{4} {8}[0-9A-F]{4}$/.test(fields) ? parseInt(fields, 16) : -1;
}

// Where the text listing in `view` shows the word at `address`, or the
// next word after it: {line, address} (-1 and -1 when there is none).
// A word labelled END without assembly text leaves its line open for the
// next: `endWords`, the addresses labelled END, tells which words share a
// line with the one that ends it.
export function lineOfAddress(view, address, endWords) {
  const line = firstNotBelow(view.count(), (index) => lastAddress(view.line(index)) < address);
  if (line === view.count()) return {line: -1, address: -1};
  const last = lastAddress(view.line(line)), before = line > 0 ? lastAddress(view.line(line - 1)) : -1;
  const shared = endWords.find((word) => word > before && word >= address && word < last);
  return {line, address: shared !== undefined ? shared : last};
}

// The address of OLD's word (`old`) or NEW's that a line of a comparison
// of the kind `kind` (tq5.runDiff's) shows, or -1: a line of OLD's words
// begins with "-" and its address, one of NEW's with "+", one of context
// with a blank and the address of both, or OLD's, ">" and NEW's where the
// word moved; whatever a label holds comes after.
function comparedAddress(line, kind, old) {
  if (kind === "removed" ? !old : kind === "added" ? old : kind !== "context") return -1;
  const field = kind === "context" && !old && line[5] === ">" ? line.slice(6, 10) : line.slice(1, 5);
  return /^[0-9A-F]{4}$/.test(field) ? parseInt(field, 16) : -1;
}

// Where the comparison in `view`, its lines of `kinds`, shows OLD's word
// (`old`) or NEW's at `address`, or else the word of that side at the
// least address after it: {line, address} (-1 and -1 when there is none).
export function lineOfCompared(view, kinds, address, old) {
  let found = {line: -1, address: -1};
  for (let line = 0; line < view.count(); ++line) {
    const shown = comparedAddress(view.line(line), kinds[line], old);
    if (shown === address) return {line, address};
    if (shown > address && (found.address < 0 || shown < found.address)) found = {line, address: shown};
  }
  return found;
}

// A hexadecimal address from 0 to FFFF, "0x" optional, or -1.
export function parseAddress(text) {
  const digits = text.trim().replace(/^0x/i, "");
  return /^[0-9a-f]{1,4}$/i.test(digits) ? parseInt(digits, 16) : -1;
}

// `value` in hexadecimal, in capitals, `digits` long at least.
export const hex = (value, digits = 4) => value.toString(16).toUpperCase().padStart(digits, "0");

