// Lists of choices beside the output (the warnings, the symbols): a button
// each, one stop for Tab in the whole list, the arrow keys, Home and End
// moving among them. A long list shows its first items and says how many
// more there are, so that no file makes the page build a button per word.
"use strict";

const Tq5Lists = (function () {
  const kShown = 2000;

  // Fills `list` with a button for each of `items` (up to kShown) named
  // text(item), calling choose(item) when one is pressed; `more` says what
  // is left out.
  function fill(list, more, items, text, choose) {
    const entries = document.createDocumentFragment();
    items.slice(0, kShown).forEach((item, index) => {
      const button = document.createElement("button");
      button.type = "button";
      button.tabIndex = index === 0 ? 0 : -1;
      button.textContent = text(item);
      button.addEventListener("click", () => choose(item, button));
      const entry = document.createElement("li");
      entry.append(button);
      entries.append(entry);
    });
    list.replaceChildren(entries);
    more.textContent = items.length > kShown ?
        `The first ${kShown.toLocaleString("en")} of ${items.length.toLocaleString("en")} are shown.` : "";
  }

  // The arrow keys, Home and End move among the buttons of `list`; the one
  // last focused keeps the list's Tab stop.
  function roam(list) {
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

  return {fill, roam};
})();
