// A file's bytes opened from the page: at a warning, or at a piece's line
// in the sections view, where the program's own reading of the sections
// says the piece lies.
import {$, live} from "./dom.js";
import {openBytes} from "./hexview.js";

export function createBytes(page) {
  // Opens the bytes of file `index` at the piece that begins at `offset`;
  // focus goes back to opener() when they close.
  function showBytes(index, offset, opener) {
    const file = page.runs.pieces()[index] || {pieces: []}, shown = page.runs.shownFiles()[index];
    const piece = file.pieces.find((piece) => piece.offset === offset) || {offset, end: offset + 1};
    openBytes($("hex"), shown.name, shown.bytes, piece.offset, piece.end, opener);
  }

  // In the sections as text, a line for each piece: the header line, then
  // each file's pieces and, for a file that loaded, its summary line (more
  // than one when the file's name holds newlines).
  function sectionLines() {
    const byLine = new Map();
    let line = 1;
    page.runs.pieces().forEach((file, index) => {
      for (const piece of file.pieces) byLine.set(line++, {index, offset: piece.offset});
      if (file.loaded) line += file.name.split("\n").length;
    });
    return {
      title: (line) => byLine.has(line) ? "Show the bytes of this piece" : null,
      run: (line, button) => showBytes(byLine.get(line).index, byLine.get(line).offset,
                                       live(button, () => page.view.element(line) || $("listing"))),
    };
  }

  return {showBytes, sectionLines};
}
