// Compare mode: two object files, OLD and NEW, compared by tq5_diff itself
// in WebAssembly. Each line is shown in a class of its kind, as the
// program's text writer gives it (tq5.runDiff's kinds).
"use strict";

const Tq5Compare = (function () {
  // The class of line `index` of a comparison whose lines are of `kinds`
  // (tq5.runDiff's: null when unknown): none for context and the lines of
  // no kind.
  const kindClass = (kinds, index) => kinds === null || kinds[index] === "context" ? "" : kinds[index] || "";

  // The options of tq5_diff that the Compare mode's own controls say.
  function options() {
    const $ = (id) => document.getElementById(id), chosen = {};
    if ($("context").value !== "") chosen.context = $("context").value;
    if ($("layouts").checked) chosen.sections = true;
    if ($("stat").checked) chosen.stat = true;
    if ($("report").value !== "differences") chosen[$("report").value] = true;  // brief or silent
    return chosen;
  }

  // What the exit status of a run that compared says.
  const verdicts = {0: "The files are the same", 1: "The files differ"};
  const compared = (status) => status in verdicts;

  // What the status line says of `result` (null: none yet): the verdict and
  // the exit status, the count of `lines` shown and the `times` taken, or
  // that the run failed.
  function statusOf(result, failed, lines, times) {
    return result === null ? "Choose OLD and NEW to compare them." :
        failed ? `The comparison failed with exit status ${result.status}; see Errors.` :
        `${verdicts[result.status]} (exit status ${result.status}): ${lines}, compared in ${times}`;
  }

  // The two slots, OLD and NEW: each a file control and the name chosen;
  // calls changed() whenever either changes.
  function slots(changed) {
    const chosen = {old: null, new: null};

    function set(side, file) {
      chosen[side] = file;
      const name = document.getElementById(side + "-name");
      name.textContent = file === null ? "none chosen" : file.name;
      name.classList.toggle("file-name", file !== null);
    }

    for (const side of ["old", "new"]) {
      document.getElementById(side + "-file").addEventListener("change", async (event) => {
        const [file] = await Tq5Files.read(event.target.files);
        event.target.value = "";
        if (file === undefined) return;
        set(side, file);
        changed();
      });
    }
    document.getElementById("swap").addEventListener("click", () => {
      const old = chosen.old;
      set("old", chosen.new);
      set("new", old);
      changed();
    });

    return {
      // [OLD, NEW], {name, bytes} each, once both are chosen; else null.
      files: () => chosen.old !== null && chosen.new !== null ? [chosen.old, chosen.new] : null,
      // Files dropped onto a slot set it; elsewhere two are OLD and NEW, and
      // one sets OLD while it is empty, else NEW.
      async drop(fileList, event) {
        const files = await Tq5Files.read(fileList), zone = event.target.closest("#old-zone, #new-zone");
        if (files.length === 0) return;
        if (zone !== null) set(zone.id === "old-zone" ? "old" : "new", files[0]);
        else if (files.length >= 2) [["old", files[0]], ["new", files[1]]].forEach(([side, file]) => set(side, file));
        else set(chosen.old === null ? "old" : "new", files[0]);
        changed();
      },
    };
  }

  return {kindClass, options, compared, statusOf, slots};
})();
