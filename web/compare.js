// Compare mode: two object files, OLD and NEW, compared by tq5_diff itself
// in WebAssembly. Each line is shown in a class of its kind, as the
// program's text writer gives it (tq5.runDiff's kinds).
import {chooser, latest, readFiles} from "./files.js";

// The class of line `index` of a comparison whose lines are of `kinds`
// (tq5.runDiff's: null when unknown): none for context and the lines of
// no kind.
export const kindClass = (kinds, index) => kinds === null || kinds[index] === "context" ? "" : kinds[index] || "";

// The options of tq5_diff that the Compare mode's own controls say.
export function compareOptions() {
  const $ = (id) => document.getElementById(id), chosen = {};
  if ($("context").value !== "") chosen.context = $("context").value;
  if ($("layouts").checked) chosen.sections = true;
  if ($("stat").checked) chosen.stat = true;
  if ($("report").value !== "differences") chosen[$("report").value] = true;  // brief or silent
  if ($("ignore-labels").checked) chosen.ignoreLabels = true;
  if ($("only").value !== "all") chosen.only = $("only").value;
  return chosen;
}

// What the exit status of a run that compared says.
const verdicts = {0: "The files are the same", 1: "The files differ"};
export const compared = (status) => status in verdicts;

// What the status line says of `result` (null: none yet), as the texts
// and the link to the errors ({link}) it is made of: the verdict and the
// exit status, the count of `lines` shown and the `times` taken, or that
// the run failed.
export function statusOf(result, failed, lines, times) {
  return result === null ? ["Choose OLD and NEW to compare them."] :
      failed ? [`The comparison failed with exit status ${result.status}; `, {link: "see Errors"}, "."] :
      [`${verdicts[result.status]} (exit status ${result.status}): ${lines}, compared in ${times}`];
}

// The two slots, OLD and NEW: each a file control and the name chosen;
// calls changed() whenever either changes. The latest choice of a slot
// wins: a read that ends after a newer choice of its slot is dropped.
export function createSlots(changed) {
  const chosen = {old: null, new: null}, choose = {old: latest(), new: latest()};

  function set(side, file) {
    chosen[side] = file;
    const name = document.getElementById(side + "-name");
    name.textContent = name.title = file === null ? "none chosen" : file.name;
    name.classList.toggle("file-name", file !== null);
  }

  // Reads `fileList` for the sides, and sets each to its file once read,
  // unless a newer choice has come for it meanwhile.
  async function take(sides, fileList) {
    const stillLatest = sides.map((side) => choose[side]());
    const files = await readFiles(fileList);
    const taken = sides.filter((side, index) => stillLatest[index]() && files[index] !== undefined);
    taken.forEach((side) => set(side, files[sides.indexOf(side)]));
    if (taken.length > 0) changed();
  }

  for (const side of ["old", "new"])
    chooser(document.getElementById(side + "-button"), document.getElementById(side + "-file"),
                     (files) => take([side], files));
  document.getElementById("swap").addEventListener("click", () => {
    const old = chosen.old;
    choose.old();
    choose.new();
    set("old", chosen.new);
    set("new", old);
    changed();
  });

  return {
    // [OLD, NEW], {name, bytes} each, once both are chosen; else null.
    files: () => chosen.old !== null && chosen.new !== null ? [chosen.old, chosen.new] : null,
    // Sets NEW to `file` ({name, bytes}), and OLD to `old` unless it is null.
    compareWith(file, old) {
      choose.new();
      set("new", file);
      if (old !== null) {
        choose.old();
        set("old", old);
      }
    },
    // Sets OLD and NEW ({name, bytes} each), as a newer choice than any read still going.
    choose(oldFile, newFile) {
      this.compareWith(newFile, oldFile);
      changed();
    },
    // Files dropped onto a slot set it; elsewhere two are OLD and NEW, and
    // one sets OLD while it is empty, else NEW.
    drop(fileList, event) {
      const zone = event.target.closest("#old-slot, #new-slot");
      if (fileList.length === 0) return;
      if (zone !== null) take([zone.id === "old-slot" ? "old" : "new"], fileList);
      else if (fileList.length >= 2) take(["old", "new"], fileList);
      else take([chosen.old === null ? "old" : "new"], fileList);
    },
  };
}

