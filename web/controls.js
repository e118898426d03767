// The controls are the command line: the options they say, those the
// fragment keeps, and those folded under "More options".
import {$} from "./dom.js";
import {compareOptions} from "./compare.js";
import {parseAddress} from "./find.js";
import {createUrlState} from "./urlstate.js";

// The options folded under "More options": shown when the fragment sets one.
const kFolded = ["segments", "segment", "start-address", "stop-address", "disassemble-all", "stat", "report", "strict",
                 "timings"];

// The controls whose change runs the program again.
export const kRunning = ["view", "format", "segments", "segment", "start-address", "stop-address", "disassemble-all", "strict",
                         "context", "layouts", "ignore-labels", "only", "stat", "report"];

const valueOf = (id) => $(id).type === "checkbox" ? $(id).checked : $(id).value;

// An address as the fragment may give one: hexadecimal, up to one past the last word.
const anAddress = (value) => /^(0x)?[0-9a-f]{1,5}$/i.test(value) && parseInt(value.replace(/^0x/i, ""), 16) <= 0x10000;
const kLongestFind = 1000;  // characters

// Fills the controls that are made rather than written, and returns the
// fragment's keeper of them all and of the `mode` switch.
export function createControls(mode) {
  for (let segments = 1; segments <= 65536; segments *= 2)
    $("segments").add(new Option(String(segments), String(segments), false, segments === 4096));
  const urlState = createUrlState([
    ["mode", mode, (value) => mode.radios.some((radio) => radio.value === value)], ["view", $("view")],
    ["format", $("format")], ["segments", $("segments")], ["segment", $("segment")], ["start", $("start-address"), anAddress],
    ["stop", $("stop-address"), anAddress], ["D", $("disassemble-all")], ["strict", $("strict")], ["U", $("context")],
    ["layouts", $("layouts")], ["ignore-labels", $("ignore-labels")], ["only", $("only")], ["stat", $("stat")],
    ["report", $("report")], ["times", $("timings")],
  ], {at: (value) => parseAddress(value) >= 0, find: (value) => value.length <= kLongestFind});
  const initial = new Map(kFolded.map((id) => [id, valueOf(id)]));
  return {
    urlState,
    // Opens "More options" when one of them is not what the page began with.
    unfold() {
      if (kFolded.some((id) => valueOf(id) !== initial.get(id))) $("more").open = true;
    },
  };
}

// The options of the command line that the controls say: those both
// programs take, then those of the mode's (comparing or not).
export function options(comparing) {
  const chosen = {format: $("format").value};
  if ($("start-address").value.trim() !== "") chosen.startAddress = $("start-address").value.trim();
  if ($("stop-address").value.trim() !== "") chosen.stopAddress = $("stop-address").value.trim();
  if ($("strict").checked) chosen.strict = true;
  if (comparing) return Object.assign(chosen, compareOptions());
  chosen.segments = Number($("segments").value);
  if ($("segment").value !== "") chosen.segment = $("segment").value;
  if ($("disassemble-all").checked) chosen.disassembleAll = true;
  if ($("view").value === "syms") chosen.syms = true;
  if ($("view").value === "sections") chosen.sections = true;
  return chosen;
}
