// Rows of one height in a scrolling box, drawn only while in sight (and a
// few around them), so that a list or a listing of any length scrolls
// freely. A drawn row is kept while it stays in sight, and the row that has
// focus or holds the rows' Tab stop stays drawn wherever it is, so that
// scrolling never takes focus away. Rows that are buttons are one Tab stop:
// the arrow keys, Page Up, Page Down, Home and End move among them.
const kAround = 10;  // rows drawn above and below those in sight

// The rows in `box` (the scrolling element), drawn into `layer` (an
// element of the box's content, at its top). `rows` says what they are:
// {count, height (px), make(index): a new element for the row,
// paint(element, index): its content and class afresh, stop(index):
// whether the row is a button}.
export function createRows(box, layer) {
  let rows = {count: 0, height: 18, make: null, paint: null, stop: () => false};
  let drawn = new Map();  // index: element
  let tabStop = -1;       // the button row that holds the Tab stop; -1 for the first
  let refocus = false;    // focus was in rows that show() took away: the Tab stop takes it once drawn

  const inSight = () => {
    const first = Math.max(0, Math.floor(box.scrollTop / rows.height) - kAround);
    return [first, Math.min(rows.count, first + Math.ceil(box.clientHeight / rows.height) + 2 * kAround)];
  };

  // The next button row from `index` on (`step` 1) or back (-1), or -1.
  function nextStop(index, step) {
    for (let at = index; at >= 0 && at < rows.count; at += step) if (rows.stop(at)) return at;
    return -1;
  }
  const stopRow = () => tabStop >= 0 && tabStop < rows.count && rows.stop(tabStop) ? tabStop : nextStop(0, 1);

  // The button of a row: the row itself, or the one it holds.
  const button = (element) => element.tagName === "BUTTON" ? element : element.querySelector("button");

  function place(element, index) {
    element.dataset.row = index;
    element.style.top = index * rows.height + "px";
    if (rows.stop(index)) button(element).tabIndex = index === stopRow() ? 0 : -1;
  }

  // Draws the rows in sight, keeping those drawn; with `repaint`, every
  // row kept is painted afresh (a row that must change its element is
  // made anew, and takes the focus of the one it replaces).
  function render(repaint = false) {
    const [first, last] = inSight(), active = document.activeElement;
    const focused = layer.contains(active) ? Number(active.closest("[data-row]").dataset.row) : -1;
    const wanted = new Set();
    for (let index = first; index < last; ++index) wanted.add(index);
    for (const index of [focused, stopRow()]) if (index >= 0 && index < rows.count) wanted.add(index);
    for (const [index, element] of drawn) {
      if (!wanted.has(index)) {
        element.remove();
        drawn.delete(index);
      }
    }
    let replaced = null;
    for (const index of [...wanted].sort((a, b) => a - b)) {
      let element = drawn.get(index);
      if (element !== undefined && repaint && !rows.paint(element, index)) {
        const made = rows.make(index);
        element.replaceWith(made);
        if (index === focused) replaced = made;
        element = made;
      } else if (element === undefined) {
        element = rows.make(index);
        // In the order of the rows, so that reading order is theirs.
        const after = [...drawn.keys()].filter((other) => other > index).sort((a, b) => a - b)[0];
        layer.insertBefore(element, after === undefined ? null : drawn.get(after));
      }
      drawn.set(index, element);
      place(element, index);
    }
    if (replaced !== null) button(replaced).focus({preventScroll: true});
    if (refocus && stopRow() >= 0) button(drawn.get(stopRow())).focus({preventScroll: true});
    else if (refocus && box.tabIndex >= 0) box.focus({preventScroll: true});
    refocus = false;
  }

  // Scrolls the box, as little as it takes, so that the row is in sight.
  function bringIntoBox(index) {
    const top = index * rows.height;
    if (top < box.scrollTop) box.scrollTop = top;
    else if (top + rows.height > box.scrollTop + box.clientHeight) box.scrollTop = top + rows.height - box.clientHeight;
  }

  // Moves focus to the button row `index`.
  function focusRow(index) {
    tabStop = index;
    bringIntoBox(index);
    render();
    button(drawn.get(index)).focus();
  }

  layer.addEventListener("keydown", (event) => {
    const row = event.target.closest("[data-row]");
    if (row === null || !rows.stop(Number(row.dataset.row))) return;
    const at = Number(row.dataset.row), page = Math.max(1, Math.floor(box.clientHeight / rows.height) - 1);
    const to = {
      ArrowDown: () => nextStop(at + 1, 1), ArrowUp: () => nextStop(at - 1, -1),
      PageDown: () => nextStop(Math.min(rows.count - 1, at + page), -1), PageUp: () => nextStop(Math.max(0, at - page), 1),
      Home: () => nextStop(0, 1), End: () => nextStop(rows.count - 1, -1),
    }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    const index = to();
    if (index >= 0 && index !== at) focusRow(index);
  });
  layer.addEventListener("focusin", (event) => {
    const row = event.target.closest("[data-row]");
    if (row === null || !rows.stop(Number(row.dataset.row)) || Number(row.dataset.row) === tabStop) return;
    const before = drawn.get(stopRow());
    tabStop = Number(row.dataset.row);
    if (before !== undefined && before !== row) button(before).tabIndex = -1;
    button(row).tabIndex = 0;
  });
  box.addEventListener("scroll", () => requestAnimationFrame(() => render()));
  window.addEventListener("resize", () => render());

  return {
    // New rows (see create), drawn by the next render(): none of the old
    // ones is kept, and the Tab stop goes back to the first button row.
    show(newRows) {
      rows = newRows;
      tabStop = -1;
      refocus = layer.contains(document.activeElement);
      for (const element of drawn.values()) element.remove();
      drawn = new Map();
    },
    render,
    // The element of a drawn row, or null.
    element: (index) => drawn.get(index) || null,
    // The row in sight at the box's top.
    topRow: () => Math.floor(box.scrollTop / rows.height),
    // Scrolls the box so that the row stands a third of the way down.
    scrollTo(index) {
      box.scrollTop = Math.max(0, index * rows.height - box.clientHeight / 3);
    },
    // Scrolls the page, as little as it takes, so that the drawn row is in sight.
    reveal(index) {
      const element = drawn.get(index);
      if (element !== undefined) element.scrollIntoView({block: "nearest", inline: "nearest"});
    },
    focusRow,
    height: () => rows.height,
  };
}

