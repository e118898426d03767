// The map beside the listing: the picture that tq5_listing --format=svg
// (List) or tq5_diff --format=svg (Compare) draws of the same files and
// options, shown as the engine drew it. Its cells are found from the
// picture itself (its runs' geometry and kinds, its legend's words); what
// a cell holds, its word and label, from the program's JSON of the
// listing of each side, asked of the engine when the map is first pointed
// at or focused. Hovering or focusing a cell says its address, word and
// label; a click or Enter goes to the word in the output; the arrow keys,
// Page Up, Page Down, Home and End move along it. The picture is its own
// text alternative (its title and description); the keys are a slider of
// the cursor's address, whose value says what the cell holds.
import {$} from "./dom.js";
import {hex} from "./find.js";

const kAddresses = 0x10000;
const kPageRows = 16;       // rows a Page Up or Page Down moves
const kLabelShown = 80;     // characters of a label said, the rest cut
const kSvg = "http://www.w3.org/2000/svg";

// The picture as wide as its place (and no taller than a share of the
// window), the legend and the counts under it, and the cursor and the cell
// pointed at drawn over it in the page's colours (custom properties reach
// into the shadow tree).
const kStyle = `:host { display: block; }
.picture { position: relative; max-width: calc(var(--map-height) * var(--map-aspect, 1)); }
svg.map { display: block; width: 100%; height: auto; }
.legend { display: flex; flex-wrap: wrap; gap: 0.15rem 0.9rem; margin: 0.3rem 0 0; padding: 0; list-style: none; }
.legend li { display: inline-flex; align-items: center; gap: 0.3rem; }
.legend svg { width: 14px; height: 14px; flex: none; }
.caption { margin: 0.25rem 0 0; }
.cursor, .pointed { fill: none; vector-effect: non-scaling-stroke; }
.cursor { stroke: var(--focus, #1a5fd0); stroke-width: 3px; }
.pointed { stroke: var(--fg, #000); stroke-width: 1.5px; stroke-dasharray: 3 2; }
.cross { stroke: var(--focus, #1a5fd0); stroke-width: 1px; opacity: .55; vector-effect: non-scaling-stroke; }`;

// The strokes of a path of runs ("M3 4h5m2 0h1"), as [x, y, length] in cells.
function strokes(data) {
  const found = [];
  let x = 0, y = 0;
  for (const [, move, dx, dy, length] of data.matchAll(/([Mm])(-?\d+) (-?\d+)h(\d+)/g)) {
    x = move === "M" ? Number(dx) : x + Number(dx);
    y = move === "M" ? Number(dy) : y + Number(dy);
    found.push([x, y, Number(length)]);
    x += Number(length);
  }
  return found;
}

// What the picture `svg` says of its cells: its geometry, each address's
// fill (an index into `fills`, from 1; 0 for none) and marks (a bit for
// each of `marks`), and the legend's words for each kind by name.
function cellsOf(svg) {
  const runs = svg.querySelector("g.runs");
  const number = (name) => Number(runs.getAttribute("data-" + name));
  const cells = {runs, first: number("first"), columns: number("columns"), start: number("start"), stop: number("stop"),
                 fill: new Uint8Array(kAddresses), mark: new Uint8Array(kAddresses), fills: [], marks: [], words: new Map()};
  for (const path of runs.querySelectorAll("path[data-fill], path[data-mark]")) {
    const filled = path.hasAttribute("data-fill"), kinds = filled ? cells.fills : cells.marks;
    kinds.push(path.getAttribute(filled ? "data-fill" : "data-mark"));
    const into = filled ? cells.fill : cells.mark, value = filled ? kinds.length : 1 << (kinds.length - 1);
    for (const [x, y, length] of strokes(path.getAttribute("d")))
      for (let address = cells.first + y * cells.columns + x, end = address + length; address < end; ++address)
        into[address] |= value;
  }
  for (const text of svg.querySelectorAll("text[data-kind]")) cells.words.set(text.getAttribute("data-kind"), text.textContent);
  return cells;
}

// Whether two lists of sides (each a list of files) hold the same files.
const sameSides = (a, b) => a.length === b.length &&
    a.every((side, index) => side.length === b[index].length && side.every((file, at) => file === b[index][at]));

// A label as the map says it: cut past kLabelShown characters.
const said = (label) => label.length > kLabelShown ? label.slice(0, kLabelShown) + "…" : label;

// The map of `page`, in the elements of index.html's #map-part; the words
// of its cells come from the engine by page.runs.mapWords().
export function createMap(page) {
  const part = $("map-part"), box = $("map-box"), keys = $("map-keys"), note = $("map-note"), told = $("map-said");
  const shadow = $("map-picture").attachShadow({mode: "open"});
  // Folded by default on a phone, where it sits above the output.
  part.open = !matchMedia("(max-width: 900px)").matches;
  let cells = null, shown = null;   // the picture's cells, and the map shown ({key, svg, words})
  let table = null, asked = null;   // the words of its sides, once read, and the key they were asked for
  let cursor = -1, pointed = -1;
  let marks = null;                 // the cursor's and the pointed cell's drawings

  // What a cell holds, in words: its address, the word the cell shows (of
  // OLD where it is only in OLD, of NEW else, in a comparison) and its
  // label, then its kind and marks.
  function describe(address) {
    const fill = cells.fill[address], kind = fill === 0 ? "nothing" : cells.fills[fill - 1];
    const kinds = [cells.words.get(kind) || kind];
    cells.marks.forEach((mark, index) => {
      if (cells.mark[address] & (1 << index)) kinds.push(cells.words.get(mark) || mark);
    });
    let word = "";
    if (fill !== 0 && table !== null) {
      const comparing = table.length === 2, side = comparing && kind === "removed" ? 0 : table.length - 1;
      const {contents, loaded, labels} = table[side];
      if (loaded[address]) {
        const label = labels.get(address);
        word = `${comparing ? (side === 0 ? "OLD's" : "NEW's") + " word" : "word"} ${hex(contents[address])}, ` +
               (label === undefined ? "no label" : `label ${said(label)}`);
      }
    }
    return `${hex(address)}: ` + (table === null || word === "" ? kinds.join(", ") : `${word}; ${kinds.join(", ")}`);
  }

  // The words of the map's sides, asked once for each map shown.
  async function readWords() {
    if (shown === null || asked === shown.key) return;
    asked = shown.key;
    const key = shown.key, read = await page.runs.mapWords(shown.words);
    if (read === null || shown === null || key !== shown.key) return;
    table = read.map(({contents, loaded, labels}) => ({contents, loaded, labels: new Map(labels)}));
    say();
  }

  // The column and row of a cell, in the runs' coordinates, where a cell
  // spans [x, x + 1) and [y - 0.5, y + 0.5).
  const cellAt = (address) => [(address - cells.first) % cells.columns, Math.floor((address - cells.first) / cells.columns)];

  // The rectangle `rect` around the cell of `address`, or hidden for -1.
  function ring(rect, address) {
    rect.style.display = address < 0 ? "none" : "";
    if (address < 0) return;
    const [x, y] = cellAt(address);
    rect.setAttribute("x", x);
    rect.setAttribute("y", y - 0.5);
  }

  // The cursor's row and column drawn across the map, which find its cell
  // where cells are small.
  function cross(address) {
    const [x, y] = cellAt(address), [across, down] = marks.cross.children;
    across.setAttribute("d", `M0 ${y}h${cells.columns}`);
    down.setAttribute("d", `M${x + 0.5} -0.5v${cellAt(cells.stop - 1)[1] + 1}`);
  }

  // Says the cell pointed at, else the cursor's, and draws both.
  function say() {
    if (cells === null) return;
    ring(marks.cursor, cursor);
    ring(marks.pointed, pointed === cursor ? -1 : pointed);
    cross(cursor);
    const text = describe(cursor);
    keys.setAttribute("aria-valuenow", String(cursor));
    keys.setAttribute("aria-valuetext", text);
    told.textContent = pointed >= 0 ? describe(pointed) : text;
  }

  // The address under the point (clientX, clientY), or -1.
  function under(clientX, clientY) {
    const matrix = cells.runs.getScreenCTM();
    if (matrix === null) return -1;
    const point = new DOMPoint(clientX, clientY).matrixTransform(matrix.inverse());
    const x = Math.floor(point.x), y = Math.floor(point.y + 0.5);
    if (x < 0 || x >= cells.columns || y < 0) return -1;
    const address = cells.first + y * cells.columns + x;
    return address >= cells.start && address < cells.stop ? address : -1;
  }

  function moveTo(address) {
    cursor = address;
    say();
  }

  // Goes to the cursor's word in the output.
  function go() {
    const fill = cells.fill[cursor];
    page.goToWord(cursor, fill !== 0 && cells.fills[fill - 1] === "removed");
  }

  // The picture cut to its cells and their axis (the page says the rest:
  // its heading is the map's title, its legend and the line of counts
  // under it follow in the page's own type): its view box, and the
  // legend's entries, each a swatch of the picture's own paint and its
  // words, and the counts.
  function framed(svg) {
    const {a: cell, f: centre} = cells.runs.transform.baseVal.consolidate().matrix;
    const rows = Math.floor((cells.stop - 1 - cells.first) / cells.columns) + 1, top = centre - cell / 2;
    svg.setAttribute("viewBox", `0 ${top - 22} ${svg.getAttribute("width")} ${rows * cell + 26}`);
    svg.removeAttribute("width");
    svg.removeAttribute("height");
    const legend = document.createElement("ul");
    legend.className = "legend";
    for (const words of svg.querySelectorAll(".legend > text")) {
      const entry = document.createElement("li"), swatch = document.createElementNS(kSvg, "svg");
      swatch.setAttribute("viewBox", "-.1 -.6 1.2 1.2");
      swatch.setAttribute("aria-hidden", "true");
      swatch.append(...[...words.previousElementSibling.children].map((paint) => paint.cloneNode(true)));
      entry.append(swatch, words.textContent);
      legend.append(entry);
    }
    const counts = document.createElement("p");
    counts.className = "caption";
    counts.textContent = svg.querySelector(":scope > text:last-of-type").textContent;
    return [legend, counts];
  }

  // Draws what marks the cursor and the cell pointed at, over the runs.
  function drawMarks(svg) {
    const layer = document.createElementNS(kSvg, "g");
    layer.setAttribute("transform", cells.runs.getAttribute("transform"));
    layer.setAttribute("aria-hidden", "true");
    const make = (tag, className) => {
      const element = document.createElementNS(kSvg, tag);
      element.setAttribute("class", className);
      if (tag === "rect") {
        element.setAttribute("width", "1");
        element.setAttribute("height", "1");
      }
      return element;
    };
    const cross = document.createElementNS(kSvg, "g");
    cross.append(make("path", "cross"), make("path", "cross"));
    marks = {cross, pointed: make("rect", "pointed"), cursor: make("rect", "cursor")};
    layer.append(cross, marks.pointed, marks.cursor);
    svg.append(layer);
  }

  // Where a key moves the cursor: a word or a row (nowhere past the
  // range's ends), 16 rows (as many as there are, in its column), a row's
  // ends (within the range); undefined for a key that moves it not.
  function moved(key) {
    const row = cells.columns, column = (cursor - cells.first) % row;
    const within = (address) => address >= cells.start && address < cells.stop;
    const inside = (address) => within(address) ? address : cursor;
    const rows = (step) => {
      let address = cursor;
      for (let count = 0; count < kPageRows && within(address + step); ++count) address += step;
      return address;
    };
    return {
      ArrowLeft: inside(cursor - 1), ArrowRight: inside(cursor + 1), ArrowUp: inside(cursor - row), ArrowDown: inside(cursor + row),
      PageUp: rows(-row), PageDown: rows(row),
      Home: Math.max(cells.start, cursor - column), End: Math.min(cells.stop - 1, cursor - column + row - 1),
    }[key];
  }

  keys.addEventListener("keydown", (event) => {
    if (cells === null) return;
    if (event.key === "Enter") {
      event.preventDefault();
      go();
      return;
    }
    const to = moved(event.key);
    if (to === undefined) return;
    event.preventDefault();
    moveTo(to);
  });
  keys.addEventListener("focus", readWords);
  keys.addEventListener("pointerenter", readWords);
  keys.addEventListener("pointermove", (event) => {
    if (cells === null) return;
    pointed = under(event.clientX, event.clientY);
    say();
  });
  keys.addEventListener("pointerleave", () => {
    pointed = -1;
    if (cells !== null) say();
  });
  keys.addEventListener("click", (event) => {
    const address = cells === null ? -1 : under(event.clientX, event.clientY);
    if (address < 0) return;
    moveTo(address);
    go();
  });

  return {
    // Shows the map `map` ({key, svg, words}: svg null where the program
    // drew none), or says why there is none: `why`.
    show(map, why) {
      $("map-title").textContent = page.comparing() ? "Map of the comparison" : "Map of the memory";
      if (shown !== null && map.key === shown.key && map.svg === shown.svg) return;
      const sameFiles = shown !== null && map.words !== null && sameSides(map.words.sides, shown.words.sides);
      shown = map.svg === null ? null : map;
      table = null;
      asked = null;
      pointed = -1;
      const svg = map.svg === null ? null : new DOMParser().parseFromString(map.svg, "image/svg+xml").documentElement;
      cells = svg === null || svg.namespaceURI !== kSvg ? null : cellsOf(svg);
      box.hidden = cells === null;
      note.hidden = cells !== null;
      note.textContent = cells === null ? why : "";
      told.textContent = "";
      if (cells === null) {
        shadow.replaceChildren(document.createElement("slot"));
        return;
      }
      svg.setAttribute("class", "map");
      const style = document.createElement("style");
      style.textContent = kStyle;
      // The keys (the host's child) lie over the picture alone.
      const picture = document.createElement("div");
      picture.className = "picture";
      picture.append(svg, document.createElement("slot"));
      const telling = document.createElement("slot");
      telling.name = "said";
      shadow.replaceChildren(style, picture, telling, ...framed(svg));
      drawMarks(svg);
      const view = svg.viewBox.baseVal;
      box.style.setProperty("--map-aspect", String(view.width / view.height));
      keys.setAttribute("aria-valuemin", String(cells.start));
      keys.setAttribute("aria-valuemax", String(cells.stop - 1));
      // The cursor stays where it was while the files stay and the range
      // holds it, else goes to the first word.
      if (!sameFiles || cursor < cells.start || cursor >= cells.stop) {
        const first = cells.fill.findIndex((fill, address) => fill !== 0 && address >= cells.start);
        cursor = first >= 0 && first < cells.stop ? first : cells.start;
      }
      say();
      if (document.activeElement === keys || keys.matches(":hover")) readWords();
    },
  };
}
