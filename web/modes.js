// The three modes, List, Compare and Write: the switch that chooses one,
// and the controls, panels and title that the one chosen shows.
import {$} from "./dom.js";

const kNames = {list: "List", compare: "Compare", write: "Write"};

// The mode switch, as a control of one value (for the fragment too).
export function createModeSwitch() {
  const radios = [...document.querySelectorAll("input[name=mode]")];
  return {
    radios,
    get value() { return radios.find((radio) => radio.checked).value; },
    set value(value) {
      if (radios.some((radio) => radio.value === value)) radios.forEach((radio) => { radio.checked = radio.value === value; });
    },
  };
}

// Shows the controls and panels of the mode `name`, and names it in the title.
export function showMode(name) {
  document.body.dataset.mode = name;
  document.title = "TQ5 listing: " + kNames[name];
  $("side").setAttribute("aria-label", name === "compare" ? "Errors, how to read a comparison, and warnings" :
                                       name === "write" ? "Errors, warnings and symbols" : "Errors, files, warnings and symbols");
}
