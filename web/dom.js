// What every part of the page uses of the document.
export const $ = (id) => document.getElementById(id);

// `element` while it is in the page, else what fallback() gives.
export const live = (element, fallback) => () => element.isConnected ? element : fallback();

// Downloads `parts` (bytes and texts, the texts as UTF-8) as the file `name`.
export function download(parts, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob(parts, {type: "application/octet-stream"}));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
