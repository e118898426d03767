// The status line: what the run shown says, in texts and the link to the
// errors where a run failed.
import {$} from "./dom.js";
import {statusOf} from "./compare.js";
import {errorsLink} from "./panels.js";

// Puts `parts` in the status line: texts, and {link} for the link to the errors.
export function say(...parts) {
  $("status").replaceChildren(...parts.map((part) => typeof part === "string" ? part : errorsLink(part.link)));
}

// What the status line says of a run of `page` and how long it took, or of no run (null).
export function sayStatus(page, result, failed, count, times) {
  const lines = `${count} line${count === 1 ? "" : "s"}`;
  if (page.comparing()) {
    say(...statusOf(result, failed, lines, times));
    return;
  }
  const files = page.runs.listedFiles().length, named = files + (files === 1 ? " file" : " files");
  const error = page.writing() ? page.writer.error() : null;
  const made = error !== null ? ` (of the last text that made one; ${error.text})` : "";
  if (result === null) say(page.writing() ? "The text makes no object file yet." : "No file loaded.");
  else if (failed) say(`${named}: the run failed with exit status ${result.status}; `, {link: "see Errors"}, "." + made);
  else say(`${named}, ${lines}: listed in ${times}${made}`);
}
