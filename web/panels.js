// The panels beside the output and what the output area says when it
// shows nothing: the symbols and their filter, the warnings, the errors,
// and the link that brings the errors into sight.
import {$, live} from "./dom.js";
import {hex} from "./find.js";
import {createList} from "./lists.js";

// A link that brings the Errors panel into sight and focus.
export function errorsLink(text) {
  const link = document.createElement("a");
  link.href = "#error";
  link.textContent = text;
  link.addEventListener("click", (event) => {
    event.preventDefault();
    $("error").scrollIntoView({block: "start"});
    $("error").focus({preventScroll: true});
  });
  return link;
}

// The line with which the programs send a command line to their --help.
const kHelpHint = /^Try '[^']*--help' for more information\.$/;

// The panels of `page`: a symbol goes to its word (page.goTo), a warning
// opens the file's bytes there (page.showBytes).
export function createPanels(page) {
  const {state} = page;
  const symbolList = createList($("symbols"), $("symbols-whole"), (item) => item.text, (item) => page.goTo(item.address));
  const warningList = createList($("warnings"), $("warnings-whole"),
                                 (warning) => `${warning.file}: byte 0x${hex(warning.offset)}: ${warning.text}`,
                                 (warning, button) => page.showBytes(warning.index, warning.offset,
                                                                     live(button, () => warningList.button(0))));

  // The symbols whose text holds the filter's, in any case.
  function showSymbols() {
    const filter = $("symbol-filter").value.toLowerCase(), {symbols, lower} = state.reading;
    let items = symbols;
    if (filter !== "") {
      items = [];
      for (let index = 0; index < lower.length; ++index) if (lower[index].includes(filter)) items.push(symbols[index]);
    }
    symbolList.set(items);
    const count = (value) => value.toLocaleString("en");
    $("symbols-more").textContent = items.length === 0 && state.result !== null && state.result.status === 0 ?
        (filter === "" ? "No word shown is labelled." : "No symbol holds that text.") :
        filter !== "" ? `${count(items.length)} of ${count(symbols.length)} symbols` : "";
  }

  function showWarnings(warnings) {
    $("warnings-part").hidden = warnings.length === 0;
    warningList.set(warnings);
  }

  // The run's error lines when it `failed` (without the hint the programs
  // give a command line, of their --help), and the modules' own messages
  // below them.
  function showError(result, failed) {
    $("error").hidden = !failed;
    $("error-lines").textContent = failed ? result.errors.split("\n").filter((line) => !kHelpHint.test(line)).join("\n") : "";
    $("messages-part").hidden = !failed || result.messages === "";
    $("messages").textContent = failed ? result.messages : "";
  }

  // What the output area says when it shows nothing: what to do, that the
  // files are the same, or that the run failed (with a link to why).
  function showState(result, failed) {
    let title = "", text = [];
    if (result === null && page.comparing()) {
      title = "Choose OLD and NEW to compare them";
      text = ["Choose OLD… and NEW…, or drop two TQ5 object files here: tq5_diff compares what they load, here in the " +
              "page, and nothing leaves it. A file dropped on OLD or NEW sets it."];
    } else if (result === null && page.writing() && page.writer.making()) {
      title = "Making the object file…";
    } else if (result === null && page.writing()) {
      title = "Nothing made yet";
      text = ["The text makes no object file yet: its error is under it."];
    } else if (result === null) {
      title = "No file loaded";
      text = ["Choose files…, or drop TQ5 object files here: they load in order into one memory, here in the page, " +
              "and nothing leaves it. Hold Shift while dropping, or drop on Add files…, to add them."];
    } else if (failed) {
      title = "Nothing to show: the run failed";
      text = [errorsLink("See the errors"), " for what tq5 said."];
    } else if (page.view.count() === 0 && page.comparing()) {
      title = result.status === 0 ? "The files are the same" : "The files differ";
      text = [result.status === 0 ? "tq5_diff finds no difference between OLD and NEW (exit status 0)." :
              "tq5_diff says so by its exit status (1) alone, as Silent (-s) asks."];
    } else if (page.view.count() === 0) {
      title = "The output is empty";
      text = ["No word the options select is listed."];
    }
    $("output-state").hidden = title === "";
    $("state-title").textContent = title;
    $("state-text").replaceChildren(...text);
  }

  return {showSymbols, showWarnings, showError, showState};
}
