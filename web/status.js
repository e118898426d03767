// The status line: the verdict of the run shown, in words (and, on
// request, how long it took); the link to the errors where a run failed.
// Only a change of verdict is announced, by a live region of its own, so
// that a screen reader hears each pause of the Write mode once at most.
import {$} from "./dom.js";
import {errorsLink} from "./panels.js";

const count = (value, what) => `${value.toLocaleString("en")} ${what}${value === 1 ? "" : "s"}`;

// Puts `parts` in the status line: texts, and {link} for the link to the errors.
export function say(...parts) {
  $("status").replaceChildren(...parts.map((part) => typeof part === "string" ? part : errorsLink(part.link)));
}

// The status line of `page`, and the verdict it announces.
export function createStatus(page) {
  let announced = "", last = null;

  // What the status line says of a run, or of no run (`result` null):
  // {verdict: the words that change only when the verdict does, parts
  // (see say())}.
  function words(result, failed, lines) {
    if (page.comparing()) {
      if (result === null) return {verdict: "Choose OLD and NEW to compare them.", parts: []};
      if (failed) return {verdict: "The comparison failed", parts: [` with exit status ${result.status}: `, {link: "see Errors"}, "."]};
      const verdict = result.status === 0 ? "The files are the same" : "The files differ";
      const similarity = result.similarity === null ? "" : `, similarity ${result.similarity}%`;
      return {verdict, parts: [` (exit status ${result.status})${similarity}` + (lines === 0 ? "." : `: ${count(lines, "line")}.`)]};
    }
    if (page.writing()) {
      const error = page.writer.error(), made = page.writer.file();
      if (error !== null) {
        return {verdict: "The text has an error", parts: [` at line ${error.line.toLocaleString("en")}; ` +
                                                          (result === null ? "nothing made yet." : "the listing is the last good one.")]};
      }
      if (result === null) return {verdict: "The text makes no object file yet.", parts: []};
      if (failed) return {verdict: `The listing of ${made.name} failed`, parts: [` with exit status ${result.status}: `, {link: "see Errors"}, "."]};
      return {verdict: `The text makes ${made.name}`, parts: [`: ${count(lines, "line")} listed.`]};
    }
    if (result === null) return {verdict: "No file loaded.", parts: []};
    if (failed) return {verdict: "The listing failed", parts: [` with exit status ${result.status}: `, {link: "see Errors"}, "."]};
    return {verdict: `Listed ${count(page.runs.listedFiles().length, "file")}`, parts: [`: ${count(lines, "line")}.`]};
  }

  // Says the run shown; `times` ({engine, drawn}, in ms) when the Timings
  // option asks for them.
  function show() {
    const {verdict, parts} = words(last.result, last.failed, last.lines);
    const times = $("timings").checked && last.times !== null ?
        [` Timings: ${Math.round(last.times.engine)} ms in the engine, ${Math.round(last.times.drawn)} ms to draw.`] : [];
    say(verdict, ...parts, ...times);
    if (verdict !== announced) {
      announced = verdict;
      $("verdict").textContent = verdict + parts.map((part) => typeof part === "string" ? part : part.link).join("");
    }
  }

  return {
    // Says the run shown: `result` (null: none), whether it `failed`, the
    // count of `lines` shown and the `times` it took (null: none).
    shown(result, failed, lines, times = null) {
      last = {result, failed, lines, times};
      if (result === null && page.writing() && page.writer.making()) say("Making the object file…");  // no verdict yet
      else show();
    },
    // Says again what was shown (the Timings option changed, or the engine is done).
    again() {
      if (last !== null) this.shown(last.result, last.failed, last.lines, last.times);
    },
    // Says that the engine is at work on the next run, the output shown
    // staying until it is done.
    working(what) {
      say(`${what}… The output shown stays until it is done.`);
    },
  };
}
