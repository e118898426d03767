// The view in the URL's fragment: the options, the address gone to and the
// text found, so that a reload or a shared link shows the same once the
// same files are loaded. The files themselves never go into the URL. Every
// value a fragment gives is checked before it is used: one that is not
// known, not of its kind or given again after the first is left out (the
// control keeps what the page began with) and said, and the rest is taken.
const valueOf = (element) => element.type === "checkbox" ? (element.checked ? "1" : "") : element.value;

// Whether `value` is one that `element` can hold: one of a select's
// options, "1" for a checkbox, a number for a number field; the fields of
// text take any text, unless `accepts` says otherwise.
function fits(element, value) {
  if (element.tagName === "SELECT") return [...element.options].some((option) => option.value === value);
  if (element.type === "checkbox") return value === "1";
  if (element.type === "number") return /^\d{1,9}$/.test(value);
  return true;
}

function setValue(element, value) {
  if (element.type === "checkbox") element.checked = value === "1";
  else element.value = value;
}

// The state of `fields`, [key, control, accepts(value) (optional, else
// what the control can hold)] each, and of the `extra` keys, {key:
// accepts(value)}: a control's value goes into the fragment where it is not
// what the page began with.
export function createUrlState(fields, extra) {
  const initial = new Map(fields.map(([key, element]) => [key, valueOf(element)]));
  const accepts = new Map(fields.map(([key, element, check]) => [key, check || ((value) => fits(element, value))]));
  for (const [key, check] of Object.entries(extra)) accepts.set(key, check);
  return {
    // Writes the controls and `values` ({key: text}, empty texts left out)
    // into the fragment, in place of the current entry of the history.
    save(values) {
      const params = new URLSearchParams();
      for (const [key, element] of fields)
        if (valueOf(element) !== initial.get(key)) params.set(key, valueOf(element));
      for (const [key, value] of Object.entries(values)) if (value !== "") params.set(key, value);
      const fragment = params.toString();
      history.replaceState(null, "", fragment === "" ? location.pathname + location.search : "#" + fragment);
    },
    // Sets the controls from the fragment: {taken (Map of the extra keys'
    // values taken), ignored ([key, value, why] of what was left out)}.
    restore() {
      const taken = new Map(), ignored = [], seen = new Set();
      for (const [key, value] of new URLSearchParams(location.hash.slice(1))) {
        if (!accepts.has(key)) ignored.push([key, value, "not an option of this page"]);
        else if (seen.has(key)) ignored.push([key, value, "given twice"]);
        else if (!accepts.get(key)(value)) ignored.push([key, value, "not a value it takes"]);
        else taken.set(key, value);
        seen.add(key);
      }
      for (const [key, element] of fields) setValue(element, taken.has(key) ? taken.get(key) : initial.get(key));
      return {taken, ignored};
    },
  };
}
