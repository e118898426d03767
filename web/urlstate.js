// The view in the URL's fragment: the options, the address gone to and the
// text found, so that a reload or a shared link shows the same once the
// same files are loaded. The files themselves never go into the URL.
const valueOf = (element) => element.type === "checkbox" ? (element.checked ? "1" : "") : element.value;

function setValue(element, value) {
  if (element.type === "checkbox") element.checked = value === "1";
  else if (element.tagName !== "SELECT" || [...element.options].some((option) => option.value === value))
    element.value = value;
}

// The state of `fields`, [key, control] pairs: a control's value goes
// into the fragment where it is not what the page began with.
export function createUrlState(fields) {
  const initial = new Map(fields.map(([key, element]) => [key, valueOf(element)]));
  return {
    // Writes the controls and `extra` ({key: text}, empty texts left out)
    // into the fragment, in place of the current entry of the history.
    save(extra) {
      const params = new URLSearchParams();
      for (const [key, element] of fields)
        if (valueOf(element) !== initial.get(key)) params.set(key, valueOf(element));
      for (const [key, value] of Object.entries(extra)) if (value !== "") params.set(key, value);
      const fragment = params.toString();
      history.replaceState(null, "", fragment === "" ? location.pathname + location.search : "#" + fragment);
    },
    // Sets the controls from the fragment; returns the whole of it.
    restore() {
      const params = new URLSearchParams(location.hash.slice(1));
      for (const [key, element] of fields) setValue(element, params.has(key) ? params.get(key) : initial.get(key));
      return params;
    },
  };
}

