// Finding one's way in the output: going to a word's address, finding a
// text, and the fragment that keeps both with the options.
import {$} from "./dom.js";
import {compared} from "./compare.js";
import {hex, lineOfAddress, lineOfCompared, matches, parseAddress} from "./find.js";
import {lowerBound} from "./view.js";

export function createNavigation(page) {
  const {state, view} = page;

  const listingShown = () => !page.comparing() && $("view").value === "listing" && $("format").value === "text";

  // Marks the word at `address` (or the next one) in the listing.
  function markAddress(address) {
    const place = lineOfAddress(view, address, state.reading.endWords);
    view.target(place.line);
    $("goto-result").textContent = place.address === address ? `At ${hex(address)}, line ${place.line + 1}.` :
        place.address < 0 ? `No word at ${hex(address)} or after it.` :
        `No word at ${hex(address)}; went on to ${hex(place.address)}.`;
  }

  function saveUrl() {
    page.urlState.save({at: state.at < 0 ? "" : hex(state.at), find: $("find-text").value});
  }

  // Goes to the word at `address` in the text listing, and scrolls the
  // page so that its line is in sight.
  function goTo(address) {
    state.at = address;
    $("goto-address").value = hex(address);
    if (!listingShown()) {
      $("view").value = "listing";
      $("format").value = "text";
      page.refresh().then(() => view.reveal());
      return;
    }
    if (state.result !== null && state.result.status === 0) {
      markAddress(address);
      view.draw();
      view.reveal();
    } else {
      $("goto-result").textContent = `No listing to find ${hex(address)} in.`;
    }
    saveUrl();
  }

  // Goes to the line of the comparison's text that shows OLD's word
  // (`old`) or NEW's at `address`, or the next one of that side, and
  // scrolls the page so that it is in sight; the text is shown first where
  // the options show none (JSON, -q, -s).
  async function goToCompared(address, old) {
    if ($("format").value !== "text" || $("report").value !== "differences") {
      $("format").value = "text";
      $("report").value = "differences";
      await page.refresh();
      saveUrl();
    }
    const result = state.result, side = old ? "OLD's" : "NEW's";
    if (result === null || !compared(result.status) || result.kinds === null) {
      $("goto-result").textContent = `No comparison to find ${hex(address)} in.`;
      return;
    }
    const place = lineOfCompared(view, result.kinds, address, old);
    view.target(place.line);
    view.draw();
    view.reveal();
    $("goto-result").textContent = place.address === address ? `${side} ${hex(address)} at line ${place.line + 1}.` :
        place.address < 0 ? `No line of the comparison shows ${side} ${hex(address)} or a word after it.` :
        `No line shows ${side} ${hex(address)}; went on to ${hex(place.address)}, line ${place.line + 1}.`;
  }

  // Goes to the word at `address` in the output: in the listing, or in a
  // comparison the word of OLD (`old`) or of NEW there.
  const goToWord = (address, old) => page.comparing() ? goToCompared(address, old) : goTo(address);

  // Goes to the address typed in the Go to field, or says why not.
  function goToTyped() {
    const address = parseAddress($("goto-address").value);
    if (address >= 0) {
      goTo(address);
      return;
    }
    state.at = -1;
    view.target(-1);
    view.draw();
    $("goto-result").textContent = $("goto-address").value.trim() === "" ? "" : "An address is hexadecimal, 0 to FFFF.";
    saveUrl();
  }

  // Finds the text of the find field afresh (step 0: from the word gone to,
  // or else the line in sight), or steps to the next (1) or previous (-1)
  // match; scrolls to it (the page too) unless told not to, and draws the output.
  function find(step, scroll = true) {
    const needle = $("find-text").value, count = state.matches.length;
    if (step === 0) {
      state.matches = needle === "" ? new Int32Array(0) : matches(view.text(), needle, view.lowerText());
      const from = view.targetLine() >= 0 ? view.targetLine() : view.topLine();
      const next = lowerBound(state.matches, view.startOf(from));
      state.current = state.matches.length === 0 ? -1 : next % state.matches.length;
    } else if (count > 0) {
      state.current = (state.current + step + count) % count;
    }
    view.mark(state.matches, needle.length, state.current, scroll);
    view.draw();
    if (scroll && state.current >= 0) view.reveal();
    $("find-count").textContent = needle === "" ? "" : state.matches.length === 0 ? "No match" :
        `${state.current + 1} of ${state.matches.length}`;
    saveUrl();
  }

  // The view the fragment says: now, and whenever it is changed by hand;
  // what it gives that the page does not take is said, and left out.
  function restore() {
    const {taken, ignored} = page.urlState.restore();
    state.at = parseAddress(taken.get("at") || "");
    $("goto-address").value = state.at < 0 ? "" : hex(state.at);
    $("find-text").value = taken.get("find") || "";
    page.controls.unfold();
    // A value as the note shows it: cut, its controls and direction marks written as escapes.
    const cut = (text) => (text.length > 40 ? text.slice(0, 40) + "…" : text)
        .replace(/[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g,
                 (character) => "\\u" + character.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0"));
    $("link-note").hidden = ignored.length === 0;
    $("link-note").textContent = ignored.length === 0 ? "" :
        `The link asks for what this page does not take, left out: ${ignored.map(([key, value, why]) =>
          `${cut(key)}=${cut(value)} (${why})`).join(", ")}. The rest of the link is kept.`;
  }

  return {listingShown, markAddress, goTo, goToWord, goToTyped, find, saveUrl, restore};
}
