// What the page does with its output: Save (as the program writes it to a
// file), Copy (as it is shown), and Write mode's Compare with.
import {$, download} from "./dom.js";
import {compared} from "./compare.js";
import {say} from "./status.js";

export function createActions(page) {
  const {state, runs, writer} = page;

  // Whether the run gave a result: a listing, or a comparison that found the files the same or different.
  const succeeded = (result) => page.comparing() ? compared(result.status) : result.status === 0;

  // Saves the output as the program writes it to a file: the listing's
  // labels as they are, the comparison without colour; in Write mode, the
  // object file as tq5_objmake writes it.
  async function save() {
    if (page.writing()) {
      await writer.finish();
      if (writer.file() !== null && writer.error() === null) download([writer.file().bytes], writer.file().name);
      return;
    }
    const compare = page.comparing(), stems = runs.shownFiles().map((file) => file.name.replace(/\.[^.]*$/, ""));
    const shown = $("view").value, json = $("format").value === "json";
    const result = await runs.output(compare ? state.options : Object.assign({}, state.options, {escapeLabels: false}));
    if (result === null || !succeeded(result)) return;
    download([result.bytes], compare ? stems.join("-") + (json ? ".json" : ".diff") :
             stems[0] + (shown === "listing" ? "" : "-" + shown) + (json ? ".json" : shown === "listing" ? ".lst" : ".txt"));
  }

  // Copies the output as it is shown; the button says so for a moment.
  let copied = 0;
  async function copy() {
    try {
      await navigator.clipboard.writeText(page.view.text());
      $("copy").textContent = "Copied";
      clearTimeout(copied);
      copied = setTimeout(() => { $("copy").textContent = "Copy"; }, 2000);
    } catch (error) {
      say("The clipboard refused the output: " + error.message);
    }
  }

  // Compares the object file the text makes, as NEW, with OLD: the file
  // the text was dumped from, or else the OLD chosen before.
  async function compareWith() {
    await writer.finish();
    if (writer.file() === null || writer.error() !== null) return;
    page.comparison.compareWith(writer.file(), writer.opened());
    page.mode.value = "compare";
    ++state.version;
    const shown = page.refresh();
    (page.comparison.files() === null ? $("old-button") : $("listing")).focus();
    await shown;
  }

  return {succeeded, save, copy, compareWith};
}
