// The bytes of a file around one of its pieces, drawn from the bytes already
// in the page: an offset, 16 bytes in hexadecimal and the same as characters
// a line, the piece marked. Where the pieces lie comes from the program's
// own --sections reading.
import {hex} from "./find.js";

const kBefore = 4, kMostLines = 32;  // lines shown before the piece; lines shown at most

// For each file of the program's JSON of --sections (null: none), its
// name as the program writes it, whether it loaded and its pieces,
// {offset, end, kind}.
export function piecesOf(document) {
  if (document === null || !Array.isArray(document.files)) return [];  // a run that could not even begin
  return document.files.map((file) => ({
    name: file.file,
    loaded: file.error === null,
    pieces: file.sections.map((piece) => ({offset: piece.offset, kind: piece.kind, end: piece.offset + piece.size})),
  }));
}

// One line of the dump into `element`: the bytes from `at`, those from
// `start` up to `end` marked.
function dumpLine(element, bytes, at, start, end) {
  const hexPart = [], charPart = [];
  for (let offset = at; offset < at + 16; ++offset) {
    const byte = bytes[offset];
    const shown = offset >= bytes.length ? ["  ", " "] :
        [hex(byte, 2), byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : "."];
    const marked = offset >= start && offset < end;
    const between = offset === at ? "" : offset === at + 8 ? "  " : " ";
    hexPart.push([between, marked && offset > start], [shown[0], marked]);
    charPart.push([shown[1], marked]);
  }
  // The offset stays in sight while the line scrolls sideways (on a phone).
  const offset = document.createElement("span");
  offset.className = "offset";
  offset.textContent = hex(at, 8);
  element.append(offset);
  const parts = [["  ", false], ...hexPart, ["  |", false], ...charPart, ["|\n", false]];
  // Neighbours alike go into one text or one mark.
  for (let index = 0; index < parts.length; ++index) {
    let text = parts[index][0];
    while (index + 1 < parts.length && parts[index + 1][1] === parts[index][1]) text += parts[++index][0];
    if (!parts[index][1]) {
      element.append(text);
      continue;
    }
    const mark = document.createElement("mark");
    mark.textContent = text;
    element.append(mark);
  }
}

// Opens `dialog` on `bytes` (a file called `name`) around the piece from
// `start` up to `end`, its first marked byte in sight; when it closes,
// focus goes back to opener(): the element that opened it, or the one
// that stands for it now (unless a key has already moved it on).
export function openBytes(dialog, name, bytes, start, end, opener) {
  const first = Math.max(0, Math.floor(start / 16) - kBefore);
  const last = Math.min(Math.ceil(bytes.length / 16), Math.ceil(end / 16) + kBefore, first + kMostLines);
  const dump = dialog.querySelector("#hex-bytes");
  dump.textContent = "";
  for (let line = first; line < last; ++line) dumpLine(dump, bytes, line * 16, start, end);
  dialog.querySelector("#hex-title").textContent = `${name}: bytes 0x${hex(start, 4)} to 0x${hex(end, 4)}`;
  dialog.querySelector("#hex-note").textContent =
      `The piece is marked: ${end - start} byte${end - start === 1 ? "" : "s"} of ${bytes.length}` +
      (last * 16 < end ? `; the lines shown end at 0x${hex(last * 16, 4)}.` : ".");
  // The browser gives focus back to what had it as the dialog closes;
  // this event comes later (at the next frame), after a Tab pressed at
  // once, maybe. So the stand-in takes focus only where none has it.
  dialog.addEventListener("close", () => {
    const back = opener(), now = document.activeElement;
    if (back !== null && (now === null || now === document.body || dialog.contains(now))) back.focus();
  }, {once: true});
  dialog.showModal();
  const mark = dump.querySelector("mark");
  if (mark !== null) mark.scrollIntoView({block: "nearest", inline: "nearest"});
}

