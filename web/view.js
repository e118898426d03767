// The output in its scrolling box, drawn a screen of lines at a time
// (rows.js) so that a listing of all 65536 words scrolls freely. One line of
// the output is one line of the page, of a fixed height: each is drawn in an
// element of its own, so that no character in a label can move the lines
// below it.
import {createRows} from "./rows.js";

// The offset where each line of `text` begins, and one past its end (a
// last line without a newline is a line too); and the longest line's
// length. (One loop without calls: it runs once a line of the output.)
function lineStarts(text) {
  if (text === "") return {starts: new Int32Array(0), widest: 0};
  let starts = new Int32Array(Math.max(1024, text.length >> 5)), count = 1, widest = 0;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) {
    if (count === starts.length) {
      const more = new Int32Array(2 * count);
      more.set(starts);
      starts = more;
    }
    if (at + 1 - starts[count - 1] > widest) widest = at + 1 - starts[count - 1];
    starts[count++] = at + 1;
  }
  if (text.endsWith("\n")) return {starts: starts.slice(0, count), widest};
  const all = new Int32Array(count + 1);
  all.set(starts.subarray(0, count));
  all[count] = text.length + 1;
  return {starts: all, widest: Math.max(widest, text.length + 1 - starts[count - 1])};
}

// The first index from 0 up to `length` for which below(index) is false,
// where every index for which it is true comes before every other.
export function firstNotBelow(length, below) {
  let low = 0, high = length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (below(middle)) low = middle + 1;
    else high = middle;
  }
  return low;
}

// The first index of the sorted `values` whose value is `value` or more.
export const lowerBound = (values, value) => firstNotBelow(values.length, (index) => values[index] < value);

// The view in `box`, which holds a .spacer and a .lines element.
export function createView(box) {
  const spacer = box.querySelector(".spacer"), drawn = box.querySelector(".lines");
  const rows = createRows(box, drawn);
  const style = getComputedStyle(box);
  const textLine = parseFloat(style.getPropertyValue("--line")), buttonLine = parseFloat(style.getPropertyValue("--button-line"));
  let text = "", starts = new Int32Array(0), target = -1, lower = null;
  let matches = new Int32Array(0), matchLength = 0, current = -1, action = null;

  const count = () => Math.max(0, starts.length - 1);
  const lineEnd = (line) => starts[line + 1] - 1;  // where the line's newline stands

  // The line's text without its newline.
  function line(index) {
    return text.slice(starts[index], lineEnd(index));
  }

  // The line that holds the character at `offset`.
  function lineOf(offset) {
    return lowerBound(starts, offset + 1) - 1;
  }

  // The line's text, with the matches on it marked, into `element`.
  function fill(element, index) {
    const end = Math.min(starts[index + 1], text.length);
    let at = starts[index];
    for (let match = lowerBound(matches, at); match < matches.length && matches[match] < lineEnd(index); ++match) {
      element.append(text.slice(at, matches[match]));
      const mark = document.createElement("mark");
      if (match === current) mark.className = "current";
      mark.textContent = text.slice(matches[match], matches[match] + matchLength);
      element.append(mark);
      at = matches[match] + matchLength;
    }
    element.append(text.slice(at, end));
  }

  const titleOf = (index) => action !== null && action.title ? action.title(index) : null;

  // A line's element: a button when its line does something, else a div.
  function paint(element, index) {
    const title = titleOf(index);
    if (element.tagName !== (title !== null ? "BUTTON" : "DIV")) return false;
    const kind = action !== null && action.kind ? action.kind(index) : "";
    element.className = "line" + (kind !== "" ? " " + kind : "") + (index === target ? " target" : "");
    if (title !== null) element.title = title;
    element.textContent = "";
    fill(element, index);
    return true;
  }
  function make(index) {
    const element = document.createElement(titleOf(index) !== null ? "button" : "div");
    if (element.tagName === "BUTTON") element.type = "button";
    paint(element, index);
    return element;
  }

  drawn.addEventListener("click", (event) => {
    const button = event.target.closest("button.line");
    if (button !== null) action.run(Number(button.dataset.row), button);
  });

  return {
    // Shows `shown` once drawn. `lineAction`, when given, makes lines
    // buttons: {title(index): what the button does, or null, run(index,
    // button)}; or gives them a class: {kind(index): the class, or ""}.
    // Lines that are buttons are taller, for a finger.
    show(shown, lineAction) {
      text = shown;
      lower = null;
      const lines = lineStarts(text);
      starts = lines.starts;
      action = lineAction || null;
      target = -1;
      matches = new Int32Array(0);
      current = -1;
      const height = action !== null && action.title ? buttonLine : textLine;
      spacer.style.height = count() * height + "px";
      spacer.style.width = drawn.style.width = `calc(${lines.widest}ch + 1.6rem)`;
      rows.show({count: count(), height, make, paint, stop: (index) => titleOf(index) !== null});
    },
    text: () => text,
    // The text in lower case, made once for each text shown; null when
    // lower case changes its length (offsets in it would not be the text's).
    lowerText() {
      if (lower === null) lower = text.toLowerCase();
      return lower.length === text.length ? lower : null;
    },
    count,
    line,
    // Marks the line (-1: none) and scrolls to it, once drawn.
    target(index) {
      target = index;
      if (index >= 0) rows.scrollTo(index);
    },
    // Marks every match (their offsets, sorted) and the current one, and
    // scrolls to that when asked, once drawn.
    mark(offsets, length, currentIndex, scroll) {
      matches = offsets;
      matchLength = length;
      current = currentIndex;
      if (current >= 0 && scroll) rows.scrollTo(lineOf(matches[current]));
    },
    // Draws what show(), target() and mark() said: once for all of them.
    draw: () => rows.render(true),
    // Scrolls the page so that the line marked, or else the current
    // match's, is in sight (once drawn).
    reveal() {
      const index = target >= 0 ? target : current >= 0 ? lineOf(matches[current]) : -1;
      if (index >= 0) rows.reveal(index);
    },
    // The element of a line while it is drawn, or null.
    element: rows.element,
    targetLine: () => target,
    startOf: (index) => index < count() ? starts[index] : text.length,
    // The first line in sight.
    topLine: rows.topRow,
  };
}

