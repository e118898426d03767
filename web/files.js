// The object files of the page, in load order: chosen (in place of those
// before), added, dropped (in place, or added with Shift held or on the
// "Add files" button) and removed one by one; the page's dropping; and the
// rule of every read of a file: the latest choice wins, an older read that
// ends after it is dropped.
import {roam} from "./lists.js";

// The bytes of each of `fileList` (a FileList or an array of File), as
// {name, bytes}.
export async function readFiles(fileList) {
  const files = [];
  for (const file of Array.from(fileList)) files.push({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
  return files;
}

// Choices of which only the latest counts: choose() marks a new one and
// returns a function that says whether it is still the latest (to ask
// once its read is done).
export function latest() {
  let count = 0;
  return () => {
    const mine = ++count;
    return () => mine === count;
  };
}

// The button that opens the file control `input` (hidden: assistive
// technology hears the button, not the control's own "No file chosen");
// calls chosen(files) with its files, and empties it for the next choice.
export function chooser(button, input, chosen) {
  button.addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const files = [...input.files];
    input.value = "";
    if (files.length > 0) chosen(files);
  });
}

// Calls changed(files) with the new list, {name, bytes} each, whenever it
// changes; the list itself is shown in `list`, and its count said in
// `summary`.
export function createFileList(list, summary, changed) {
  let files = [];
  const choose = latest();

  async function take(fileList, add) {
    const stillLatest = choose();
    const taken = await readFiles(fileList);
    if (stillLatest()) set(add ? files.concat(taken) : taken);
  }

  function set(newFiles) {
    files = newFiles;
    show();
    changed(files);
  }

  // A line for each file, with a button that removes it (one Tab stop for
  // them all); focus moves on to the next file's button (or the one
  // before) when it goes.
  function show() {
    summary.textContent = files.length === 0 ? "No file loaded" : `${files.length} file${files.length === 1 ? "" : "s"} loaded`;
    list.replaceChildren(...files.map((file, index) => {
      const remove = document.createElement("button");
      remove.type = "button";
      remove.className = "remove";
      remove.tabIndex = index === 0 ? 0 : -1;
      const name = document.createElement("span");
      name.className = "visually-hidden";
      name.textContent = " " + file.name;
      remove.append("Remove", name);
      remove.addEventListener("click", () => {
        choose();  // a read still going is older than this
        set(files.filter((other) => other !== file));
        const buttons = list.querySelectorAll("button.remove");
        if (buttons.length > 0) buttons[Math.min(index, buttons.length - 1)].focus();
        else document.getElementById("choose-files").focus();
      });
      const entry = document.createElement("li");
      const label = document.createElement("span");
      label.className = "file-name";
      label.textContent = label.title = file.name;
      entry.append(label, " ", remove);
      return entry;
    }));
  }

  chooser(document.getElementById("choose-files"), document.getElementById("files"), (chosen) => take(chosen, false));
  chooser(document.getElementById("add-button"), document.getElementById("add-files"), (chosen) => take(chosen, true));
  document.getElementById("clear").addEventListener("click", () => {
    choose();
    set([]);
  });
  roam(list);
  show();
  return {
    files: () => files,
    // `newFiles` ({name, bytes} each) in place of those before: a choice newer than any read still going.
    choose(newFiles) {
      choose();
      set(newFiles);
    },
    // Files dropped: in place of those before, or added with Shift held or on "Add files".
    drop: (fileList, event) => take(fileList, event.shiftKey || event.target.closest("#add-button") !== null),
  };
}

// Calls dropped(fileList, event) for files dropped anywhere on the page,
// which shows that it takes them while they are dragged over it.
export function onDrop(dropped) {
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    dropped(event.dataTransfer.files, event);
  });
}

