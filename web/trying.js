// "Try an example", one click in each mode: in List, formats.obj and
// segments.obj (a warning among them); in Compare, the grading example's
// reference against a student's program; in Write, the first shipped text
// form. The object files are made from the shipped text forms by the
// engine's tq5_objmake, as the examples' own files were.
import {$} from "./dom.js";
import {examples, grading} from "./examples.js";

const kWhat = {
  list: "formats.obj and segments.obj, listed together",
  compare: "the grading example: a student's program, NEW, against the reference, OLD",
  write: "the text form formats.tq5",
};

export function createTrying(engine, page) {
  // The object file that the shipped text form `form` ({name, text}) makes.
  async function made(form) {
    const result = await engine.request("try-" + form.name, "objmake", {text: form.text});
    return result === null || result.error !== null ? null : {name: form.name + ".obj", bytes: result.bytes};
  }
  const named = (name) => examples.find((form) => form.name === name);

  async function tryExample() {
    if (page.writing()) {
      page.writer.example(examples[0].name);
      return;
    }
    const compare = page.comparing();
    const files = await Promise.all((compare ? grading : [named("formats"), named("segments")]).map(made));
    if (files.includes(null) || page.comparing() !== compare) return;
    if (compare) page.comparison.choose(files[0], files[1]);
    else page.listed.choose(files);
  }

  $("try").addEventListener("click", tryExample);
  return {
    // Says what the button tries in the mode `name`.
    describe(name) {
      $("try-what").textContent = kWhat[name];
      $("try").title = "Try " + kWhat[name];
    },
  };
}
