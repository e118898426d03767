// Lists of choices beside the output (the warnings, the symbols): a button
// each, drawn only while in sight (rows.js) so that a list of every label
// of a full memory filters and scrolls freely; one stop for Tab in the
// whole list, the arrow keys, Page Up, Page Down, Home and End moving among
// them. A long text is cut with an ellipsis, and shown whole under the
// pointer (its title) and, while it has focus, in a line of its own under
// the list, which covers none of the other rows.
import {createRows} from "./rows.js";

// The list in `list` (a ul in a scrolling box): a button for each item,
// named text(item), calling choose(item, button) when it is pressed; a
// focused item cut short is shown whole in `whole`.
export function createList(list, whole, text, choose) {
  const rows = createRows(list.parentElement, list);
  const row = () => parseFloat(getComputedStyle(list).getPropertyValue("--button-line"));  // px: a row, for a finger too
  let items = [];

  list.addEventListener("focusin", (event) => {
    const button = event.target;
    whole.hidden = button.scrollWidth <= button.clientWidth;
    whole.textContent = whole.hidden ? "" : button.textContent;
  });
  list.addEventListener("focusout", () => {
    whole.hidden = true;
  });

  function paint(entry, index) {
    const button = entry.firstChild, shown = text(items[index]);
    button.textContent = shown;
    button.title = shown;
    entry.setAttribute("aria-posinset", index + 1);
    entry.setAttribute("aria-setsize", items.length);
    return true;
  }
  function make(index) {
    const entry = document.createElement("li"), button = document.createElement("button");
    button.type = "button";
    button.addEventListener("click", () => choose(items[Number(entry.dataset.row)], button));
    entry.append(button);
    paint(entry, index);
    return entry;
  }

  return {
    // Shows `newItems` in place of those before.
    set(newItems) {
      items = newItems;
      const height = row();
      list.style.height = items.length * height + "px";
      rows.show({count: items.length, height, make, paint, stop: () => true});
      rows.render();
    },
    // The button of item `index` while it is drawn, else the list's Tab
    // stop (or null, for an empty list).
    button: (index) => (rows.element(index) || list.querySelector("li:has(button[tabindex='0'])") || {}).firstChild || null,
  };
}

// The arrow keys, Home and End move among the buttons of `list` (a short
// list, drawn whole); the one last focused keeps the list's Tab stop.
export function roam(list) {
  list.addEventListener("keydown", (event) => {
    const buttons = [...list.querySelectorAll("button")];
    const at = buttons.indexOf(document.activeElement);
    const to = {ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: buttons.length - 1}[event.key];
    if (at < 0 || to === undefined || to < 0 || to >= buttons.length) return;
    event.preventDefault();
    buttons[to].focus();
  });
  list.addEventListener("focusin", (event) => {
    if (event.target.tagName !== "BUTTON") return;
    for (const button of list.querySelectorAll("button[tabindex='0']")) button.tabIndex = -1;
    event.target.tabIndex = 0;
  });
}

