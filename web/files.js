// The object files of the page, in load order: chosen (in place of those
// before), added, dropped (in place, or added with Shift held or on the
// "Add files" control) and removed one by one; and the page's dropping.
"use strict";

const Tq5Files = (function () {
  // The bytes of each of `fileList` (a FileList or an array of File), as
  // {name, bytes}.
  async function read(fileList) {
    const files = [];
    for (const file of Array.from(fileList)) files.push({name: file.name, bytes: new Uint8Array(await file.arrayBuffer())});
    return files;
  }

  // Calls changed(files) with the new list, {name, bytes} each, whenever it
  // changes; the list itself is shown in `list`.
  function create(list, changed) {
    let files = [];

    async function take(fileList, add) {
      const taken = await read(fileList);
      set(add ? files.concat(taken) : taken);
    }

    function set(newFiles) {
      files = newFiles;
      show();
      changed(files);
    }

    // A line for each file, with a button that removes it; focus moves on
    // to the next file's button (or the one before) when it goes.
    function show() {
      list.replaceChildren(...files.map((file, index) => {
        const remove = document.createElement("button");
        remove.type = "button";
        remove.className = "remove";
        const name = document.createElement("span");
        name.className = "visually-hidden";
        name.textContent = " " + file.name;
        remove.append("Remove", name);
        remove.addEventListener("click", () => {
          set(files.filter((other) => other !== file));
          const buttons = list.querySelectorAll("button.remove");
          if (buttons.length > 0) buttons[Math.min(index, buttons.length - 1)].focus();
          else document.getElementById("files").focus();
        });
        const entry = document.createElement("li");
        const label = document.createElement("span");
        label.className = "file-name";
        label.textContent = file.name;
        entry.append(label, " ", remove);
        return entry;
      }));
    }

    for (const [id, add] of [["files", false], ["add-files", true]]) {
      document.getElementById(id).addEventListener("change", async (event) => {
        await take(event.target.files, add);
        event.target.value = "";
      });
    }
    document.getElementById("clear").addEventListener("click", () => set([]));
    return {
      files: () => files,
      // Files dropped: in place of those before, or added with Shift held or on "Add files".
      drop: (fileList, event) => take(fileList, event.shiftKey || event.target.closest("#add-zone") !== null),
    };
  }

  // Calls dropped(fileList, event) for files dropped anywhere on the page,
  // which shows that it takes them while they are dragged over it.
  function onDrop(dropped) {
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

  return {create, read, onDrop};
})();
