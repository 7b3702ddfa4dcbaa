// What is chosen: a map file or a folder picked, or files and folders
// dropped, each file as {path, file}, its path relative to what was chosen;
// what was chosen is kept for "Check again". telmcksumFolders tells which
// folders of it the tool is run in and which of its files it needs.
'use strict';

// Every folder that holds a file is checked (or a folder named as the
// map, which the tool cannot read), its map found by the tool's lookup,
// those without one among them. The maps go as their Files, which the
// worker reads; of a folder without one, one of its files as an empty
// stand-in, so that the folder is there for the companion to look in.
function telmcksumFolders(files) {
  const dirOf = (path) => path.split('/').slice(0, -1).join('/');
  const folderSet = new Set();
  for (const { path } of files) {
    const parts = path.split('/');
    folderSet.add(parts.slice(0, -1).join('/'));
    for (let i = 1; i < parts.length - 1; ++i)
      if (telmcksumIsMapName(parts[i])) folderSet.add(parts.slice(0, i).join('/'));
  }
  const folders = [...folderSet].filter((folder) => folder !== '').sort();
  const data = files.filter(({ path }) => telmcksumIsMapName(path.split('/').pop()));
  for (const folder of folders) {
    if (data.some(({ path }) => dirOf(path) === folder)) continue;
    const other = files.find(({ path }) => dirOf(path) === folder);
    if (other) data.push({ path: other.path, file: new Blob([]) });
  }
  return { folders, data };
}

// `check(files)` is given each choice that holds a file.
function telmcksumPicking({ zone, dropZone, pickFile, pickFolder, checkAgain, say, check }) {
  // Files as [{path, file}], their paths relative to what was dropped.
  async function entriesOf(item, prefix, into) {
    if (item.isFile) {
      const file = await new Promise((resolve, reject) => item.file(resolve, reject));
      into.push({ path: prefix + item.name, file });
    } else if (item.isDirectory) {
      const reader = item.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const child of batch) await entriesOf(child, `${prefix}${item.name}/`, into);
      }
    }
  }

  // What was picked, kept for "Check again".
  let picked = null;

  function take(files, how = {}) {
    if (files.length === 0) {
      say('Nothing to check in what was chosen.');
      return;
    }
    picked = { files, ...how };
    checkAgain.hidden = false;
    check(files);
  }

  // The picker emptied once its files are taken, so that choosing the same
  // file again (mended in an editor) is a change, and reads it anew.
  pickFile.onchange = (event) => {
    const files = [...event.target.files].map((file) => ({ path: file.name, file }));
    event.target.value = '';
    take(files);
  };
  pickFolder.onchange = (event) => {
    const files = [...event.target.files]
      .map((file) => ({ path: file.webkitRelativePath || file.name, file }));
    event.target.value = '';
    take(files);
  };
  // What was picked, read again: from its handles where the browser gave
  // them (a drop in Chromium), which give the file as it is now; else the
  // same Files, which some browsers refuse to read once the file changed.
  checkAgain.onclick = async () => {
    const { files, handles } = picked;
    if (!handles) {
      take(files, { again: true });
      return;
    }
    const fresh = [];
    try {
      for (const handle of handles) await handlesOf(handle, '', fresh);
    } catch (error) {
      say(`What was dropped could not be read again (${error.message}): drop or choose it again.`);
      return;
    }
    take(fresh, { handles });
  };

  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
  // Files as [{path, file}] from file system handles, which Chromium gives
  // where its entries fail: from a page opened from disk, an entry's file()
  // and readEntries() reject with EncodingError.
  async function handlesOf(handle, prefix, into) {
    if (handle.kind === 'file') {
      into.push({ path: prefix + handle.name, file: await handle.getFile() });
      return;
    }
    for await (const child of handle.values()) await handlesOf(child, `${prefix}${handle.name}/`, into);
  }

  zone.addEventListener('drop', async (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    // Taken before any await: the drop's items are gone once it returns.
    const dropped = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
    const handles = dropped.filter((item) => item.getAsFileSystemHandle)
      .map((item) => item.getAsFileSystemHandle());
    const entries = handles.length ? [] : dropped
      .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    const plain = [...event.dataTransfer.files];
    const files = [];
    const how = {};
    try {
      const opened = await Promise.all(handles);
      if (handles.length && opened.every(Boolean)) {
        how.handles = opened;
        for (const handle of opened) await handlesOf(handle, '', files);
      } else if (entries.length) {
        for (const entry of entries) await entriesOf(entry, '', files);
      } else {
        for (const file of plain) files.push({ path: file.name, file, dropped: true });
      }
    } catch (error) {
      say(`What was dropped could not be read (${error.message}): choose it with the buttons instead.`);
      return;
    }
    take(files, how);
  });
}
