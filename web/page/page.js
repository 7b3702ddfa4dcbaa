// The page: takes the maps dropped or picked, hands them to the worker,
// and shows what the companion says of them. The work runs in the worker,
// so that a large map never holds the page.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const picture = telmcksumPicture({ box: $('picture'), details: $('hexagon-details'),
    zoomIn: $('zoom-in'), zoomOut: $('zoom-out'), zoomFit: $('zoom-fit'),
    zoomLevel: $('zoom-level'), goToFailure: $('go-to-failure'),
    goToNext: $('go-to-next-failure'), caption: $('picture-caption') });
  const repair = telmcksumRepair({ box: $('repair'), ask, download });
  const say = (text) => {
    status.classList.remove('visually-hidden');
    status.textContent = text;
  };

  // The worker, from this page's own copy of its source: a page opened
  // from disk may start a worker only from a blob: URL. Started again for
  // the next map where it fails or dies; each request it leaves waiting
  // then ends with the reason.
  const source = `'use strict';\n${[telmcksumRunModule, telmcksumRunWasi, telmcksumWorker]
    .map(String).join('\n')}\ntelmcksumWorker();\n`;
  const sourceUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  let worker = null;
  let started = null;
  let nextId = 1;
  const waiting = new Map();
  function stopWorker(reason) {
    worker.terminate();
    worker = null;
    showProgress(null);
    const left = [...waiting.values()];
    waiting.clear();
    for (const { reject } of left) {
      reject(new Error(`the page's checker stopped (${reason}). Choose the map again to `
        + 'check it anew; if it stops again, the map may be too large for this browser, and '
        + 'the telmcksum command checks it.'));
    }
  }
  function startWorker() {
    worker = new Worker(sourceUrl);
    worker.onmessage = (event) => {
      showProgress(event.data.progress);
      if (event.data.progress) return;
      const done = waiting.get(event.data.id);
      if (!done) return;
      if (event.data.early) {
        done.early(event.data.early);
        return;
      }
      waiting.delete(event.data.id);
      if (event.data.ok) done.resolve(event.data);
      else {
        const { refused, unreadable } = event.data;
        done.reject(Object.assign(new Error(event.data.error), { refused, unreadable }));
      }
    };
    // An error that no request caught (the worker did not start, or ran
    // out of memory), or a reply that could not be read.
    worker.onerror = (event) => {
      event.preventDefault();
      stopWorker(event.message || 'an error in the worker');
    };
    worker.onmessageerror = () => stopWorker('a reply that could not be read');
    started = post({ kind: 'start', companion: TELMCKSUM_MODULES.companion,
      tool: TELMCKSUM_MODULES.tool, toolSimd128: TELMCKSUM_MODULES.toolSimd128 });
    // Where it failed, the next request starts another.
    started.catch(() => {
      if (worker) stopWorker('it did not start');
    });
  }
  function post(message, early = () => {}, transfer = []) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject, early });
      worker.postMessage({ id, ...message }, transfer);
    });
  }
  // The maps go as their Files, read by the worker, so that nothing here
  // copies them; where the worker may not read them, as bytes read here,
  // handed over, not copied.
  async function ask(message, early) {
    if (!worker) startWorker();
    await started;
    if (!worker) throw new Error("the page's checker stopped");
    try {
      return await post(message, early);
    } catch (error) {
      if (!error.unreadable) throw error;
    }
    const files = await Promise.all(message.files.map(readHere));
    return post({ ...message, files }, early, files.map(({ bytes }) => bytes));
  }
  async function readHere({ path, file, dropped }) {
    try {
      return { path, file, bytes: await file.arrayBuffer() };
    } catch (error) {
      // A folder dropped where the browser gives the page no way into it
      // comes as one File named after it, which cannot be read.
      if (!dropped) throw error;
      throw Object.assign(new Error(`“${telmcksumShown(file.name)}” could not be read `
        + `(${error.message}). If it is a folder, this browser gave the page no way into it `
        + 'here: choose it with “Choose a folder”, or drop or pick its MAIN.MAP.'),
      { refused: true });
    }
  }
  // How far a long run has read, beside the status and not in it: the live
  // region tells once what runs, and the text changes a few times a second.
  const STAGES = { read: 'The map', report: 'The report', text: 'The report as text',
    console: 'The tool, as on a console', redirected: 'The tool, redirected' };
  const megabytes = (count) => `${(count / 1e6).toFixed(count < 1e7 ? 1 : 0)} MB`;
  let latest = null;
  let writing = null;
  function showProgress(progress) {
    latest = progress || null;
    $('progress').hidden = $('progress-text').hidden = !latest;
    if (!latest) return;
    Object.assign($('progress'), { max: latest.total, value: latest.done });
    if (writing === null) writeProgress();
  }
  function writeProgress() {
    const { stage, done, total } = latest;
    const written = latest;
    $('progress-text').textContent =
      `${STAGES[stage]}: ${megabytes(done)} of ${megabytes(total)} read`;
    writing = setTimeout(() => {
      writing = null;
      if (latest && latest !== written) writeProgress();
    }, 250);
  }

  startWorker();

  const isMapName = (name) => name.toLowerCase() === 'main.map' && /^[\x00-\x7f]*$/.test(name);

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

  // Loose files (one picked, or several dropped) stand as the folder the
  // tool runs in: it reads the map among them, by its name, and a file of
  // another name (MAIN.MAP.txt) gets the tool's own "Can't find" verdict.
  // Otherwise every folder that holds a file is checked (or a folder named
  // as the map, which the tool cannot read), its map found by the tool's
  // lookup, those without one among them.
  async function take(files, how = {}) {
    if (files.length === 0) {
      say('Nothing to check in what was chosen.');
      return;
    }
    picked = { files, ...how };
    $('check-again').hidden = false;
    $('folders').hidden = true;
    $('map').hidden = true;
    await telling(async () => {
      if (files.every(({ path }) => !path.includes('/'))) {
        await showOne(files.length === 1 ? files[0].path : 'the map', files, '');
        return;
      }
      const folderSet = new Set();
      for (const { path } of files) {
        const parts = path.split('/');
        folderSet.add(parts.slice(0, -1).join('/'));
        for (let i = 1; i < parts.length - 1; ++i)
          if (isMapName(parts[i])) folderSet.add(parts.slice(0, i).join('/'));
      }
      const folders = [...folderSet].filter((folder) => folder !== '').sort();
      // The maps as their Files, which the worker reads; of a folder without
      // one, one of its files as an empty stand-in, so that the folder is
      // there for the companion to look in.
      const data = files.filter(({ path }) => isMapName(path.split('/').pop()));
      for (const folder of folders) {
        if (data.some(({ path }) => dirOf(path) === folder)) continue;
        const other = files.find(({ path }) => dirOf(path) === folder);
        if (other) data.push({ path: other.path, file: new Blob([]) });
      }
      say(`Checking ${folders.length} folder${folders.length === 1 ? '' : 's'}…`);
      const run = await ask({ kind: 'folders', paths: folders, files: data });
      const reports = JSON.parse(run.json);
      const inFolder = (folder) => data.filter(({ path }) => path.startsWith(`${folder}/`));
      if (reports.length === 1) {
        await showOne(folders[0], inFolder(folders[0]), folders[0]);
        return;
      }
      showFolders(reports, inFolder);
    });
  }
  const dirOf = (path) => path.split('/').slice(0, -1).join('/');

  // A check's failure in words, its verdict (if shown) taken away.
  async function telling(check) {
    try {
      await check();
    } catch (error) {
      $('map').hidden = true;
      say(error.refused ? error.message : `The check could not run: ${error.message}`
        + (error.name === 'NotReadableError' || /NotReadable/.test(error.message)
          ? ' This browser does not read a file again once it has changed: choose it again.'
          : ''));
    }
  }

  // The companion's own words for the verdict, as its text report gives
  // them after the path.
  const verdictLine = (report, name = report.path) =>
    `${telmcksumShown(name)}: ${telmcksumShown(report.verdict)}`;

  const cell = (row, text, className) => {
    const td = document.createElement('td');
    td.textContent = telmcksumShown(text);
    if (className) td.className = className;
    row.append(td);
    return td;
  };

  function showFolders(reports, inFolder) {
    const rows = $('folder-rows');
    rows.replaceChildren();
    let passing = 0;
    for (const report of reports) {
      passing += report.passes ? 1 : 0;
      const row = document.createElement('tr');
      cell(row, report.path);
      // The name the companion opened, not worked out again here.
      cell(row, report.found ? report.map_file.split('/').pop() : '—');
      cell(row, report.verdict, report.passes ? 'pass-word' : 'fail-word');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Details';
      button.setAttribute('aria-label', `Details of ${telmcksumShown(report.path)}`);
      button.onclick = () => telling(() => showOne(report.path, inFolder(report.path),
        report.path));
      cell(row, '').append(button);
      rows.append(row);
    }
    $('folders').hidden = false;
    say(`${reports.length} folders: ${passing} pass, ${reports.length - passing} fail.`);
  }

  let current = null;

  function showVerdict(report, name) {
    const verdict = $('verdict');
    verdict.className = `verdict ${report.passes ? 'pass' : 'fail'}`;
    verdict.replaceChildren();
    const strong = document.createElement('strong');
    strong.textContent = verdictLine(report, name);
    verdict.append(strong);
    $('checked').textContent = `Checked at ${new Date().toLocaleTimeString()}.`;
  }

  // The verdict of the tool's own run, as soon as it is in: its message or
  // checksum and its return code, which the companion's words replace when
  // the report follows (the page says it follows).
  function showEarly(early, name) {
    const message = early.stderr.replace(/\r?\n$/, '');
    const said = early.checksum !== null ? `passes, checksum ${early.checksum}` : message;
    showVerdict({ path: early.path, passes: early.checksum !== null,
      verdict: `${said}, return code ${early.returnCode}` }, early.path || name);
    $('map').setAttribute('aria-busy', 'true');
    $('tool-disagrees').hidden = true;
    $('map-report').hidden = true;
    $('map').hidden = false;
  }

  async function showOne(shownAs, files, path) {
    repair.clear();
    say(`Checking ${telmcksumShown(shownAs)}…`);
    const run = await ask({ kind: 'one', path, files }, (early) => showEarly(early, shownAs));
    const report = JSON.parse(run.json)[0];
    current = { report, json: run.json, svg: run.svg, name: shownAs, files, path, text: run.text ?? null };
    // Loose files without a map: the companion names the MAIN.MAP it
    // looked for; the page, the file that was picked.
    const name = path === '' && !report.found ? shownAs : report.path;
    showVerdict(report, name);
    $('copy-checksum').hidden = !report.passes;
    $('save-svg').hidden = !run.svg;
    showFailure(report);
    showWarnings(report.warnings || []);
    showBlocks(report);
    picture.show(run.svg, run.cells, failureReason(report));
    showFurther(report);
    $('report-text').textContent = '';
    $('report-details').open = false;
    toolOutput(report, run.tool);
    $('map-report').hidden = false;
    $('map').hidden = false;
    $('map').removeAttribute('aria-busy');
    // At first sight the failing row and its label in the picture's frame.
    picture.fitFailure();
    // Told once by the live region, shown once in the verdict box.
    say(verdictLine(report, name));
    status.classList.add('visually-hidden');
    $('map-heading').focus();
    repair.offer({ files, path, report });
  }

  // Told beside the picture until a hexagon is pointed at.
  function failureReason(report) {
    const failure = report.failure;
    if (!failure || failure.row === null) return null;
    const lengths = failure.lengths === null ? '' : `: length ${failure.lengths}`;
    return `line ${failure.line}, ${telmcksumShown(report.message)}${lengths}`;
  }

  function showFailure(report) {
    const { failure } = report;
    const box = $('failure');
    box.replaceChildren();
    // No map: the companion's hints, which name what in the folder was
    // meant to be the map; no line or offset stands in such a failure.
    if (!report.found) {
      notes(box, 'Hints', failure ? failure.hints.map((hint) => hint.text) : []);
      return;
    }
    if (!failure) return;
    const list = document.createElement('dl');
    const add = (term, value) => {
      if (value === null || value === undefined) return null;
      const dt = document.createElement('dt');
      dt.textContent = term;
      const dd = document.createElement('dd');
      dd.textContent = telmcksumShown(value);
      list.append(dt, dd);
      return dd;
    };
    add('Where', `line ${failure.line}, offset ${failure.offset}: ${failure.where}`);
    add('Length', failure.lengths);
    const read = add('Line read', `"${failure.shown}"`);
    if (read) {
      read.className = 'line-read';
      if (failure.row !== null && failure.expected_length !== null)
        read.append(rowStrip(failure.text, report.width, failure.expected_length));
    }
    box.append(list);
    notes(box, 'Hints', failure.hints.map((hint) => hint.text));
  }

  // A row as the tool counts it, a byte a cell under a column ruler: a
  // blank is a cell of its own, a byte that is not ASCII (or a control
  // byte) is drawn as its value, the line end as its name; column W, the
  // last hexagon, is marked, and the cells past the expected length too.
  // The JSON's text holds a character for each byte.
  function rowStrip(text, width, expected) {
    const strip = document.createElement('div');
    strip.className = 'row-strip';
    strip.setAttribute('role', 'img');
    const ruler = document.createElement('div');
    const cells = document.createElement('div');
    ruler.className = 'ruler';
    cells.className = 'cells';
    const names = { 9: 'TAB', 10: 'LF', 13: 'CR' };
    const said = [];
    [...text].forEach((character, index) => {
      const code = character.charCodeAt(0);
      const column = index + 1;
      const cell = document.createElement('span');
      let shown = character;
      if (names[code]) shown = names[code];
      else if (code < 32 || code >= 127) shown = code.toString(16).padStart(2, '0');
      cell.textContent = code === 32 ? '\u00a0' : shown;
      cell.className = code === 32 ? 'blank' : shown.length > 1 ? 'byte' : '';
      if (column === width) cell.classList.add('w-th');
      if (column > expected) cell.classList.add('over');
      said.push(code === 32 ? 'blank' : shown.length > 1 && !names[code] ? `byte ${shown}` : shown);
      const mark = document.createElement('span');
      mark.textContent = column === width ? 'W' : column % 5 === 0 || column === 1 ? String(column) : '';
      if (column === width) mark.className = 'w-th';
      ruler.append(mark);
      cells.append(cell);
    });
    strip.setAttribute('aria-label', `The row, a byte a column: ${said.join(', ')}; `
      + `column ${width} is W`);
    strip.append(ruler, cells);
    return strip;
  }

  // The failures after the first, which the companion finds reading on as
  // if each one before were mended: each with its line and first hint, and
  // a way to it in the picture where the picture outlines it. One that
  // shifts every row after it stands for them all.
  function showFurther(report) {
    const further = report.found && report.failure ? report.more_failures || [] : [];
    if (further.length === 0) return;
    const box = $('failure');
    const heading = Object.assign(document.createElement('h3'), {
      id: 'further-heading', textContent: 'Further failures' });
    const intro = Object.assign(document.createElement('p'), { className: 'aside',
      textContent: telmcksumShown(report.more_failures_words) });
    const list = document.createElement('ol');
    list.id = 'further-failures';
    list.className = 'notes';
    for (const entry of further) {
      const item = document.createElement('li');
      item.value = entry.number;
      const lengths = entry.lengths ? `; length ${entry.lengths}` : '';
      const why = entry.shift ? `from line ${entry.shift.line}: ${entry.shift.text}`
        : (entry.hints[0] || {}).text;
      item.append(telmcksumShown(`line ${entry.line}: ${entry.where}${lengths}`));
      if (why) {
        item.append(document.createElement('br'), Object.assign(document.createElement('span'),
          { className: 'aside', textContent: telmcksumShown(why) }));
      }
      if (picture.outlines(entry.number)) {
        const button = Object.assign(document.createElement('button'), { type: 'button',
          className: 'go-to', textContent: 'Show it in the picture' });
        button.setAttribute('aria-label', `Show failing row ${entry.number} in the picture`);
        button.onclick = () => picture.goTo(entry.number);
        item.append(' ', button);
      }
      list.append(item);
    }
    box.append(heading, intro, list);
  }

  function showWarnings(warnings) {
    const box = $('warnings');
    box.replaceChildren();
    notes(box, 'Warnings', warnings.map((warning) => warning.text));
  }

  function notes(box, title, texts) {
    if (texts.length === 0) return;
    const heading = document.createElement('h3');
    heading.textContent = title;
    const list = document.createElement('ul');
    list.className = 'notes';
    for (const text of texts) {
      const item = document.createElement('li');
      item.textContent = telmcksumShown(text);
      list.append(item);
    }
    box.append(heading, list);
  }

  function showBlocks(report) {
    const table = $('blocks');
    table.replaceChildren();
    const blocks = report.blocks || [];
    if (blocks.length === 0) {
      table.closest('.scroll').previousElementSibling.hidden = true;
      return;
    }
    table.closest('.scroll').previousElementSibling.hidden = false;
    const head = document.createElement('tr');
    for (const title of ['Lines', 'Block', 'Adds', 'Sum after'])
      head.append(Object.assign(document.createElement('th'), { scope: 'col', textContent: title }));
    table.append(head);
    for (const block of blocks) {
      const row = document.createElement('tr');
      // The companion's words for the block, as its text report gives them.
      cell(row, block.lines);
      cell(row, block.title + (block.wraps ? ' (the 32-bit sum wraps around)' : ''));
      cell(row, String(block.adds), 'number');
      cell(row, String(block.sum_after), 'number');
      table.append(row);
    }
  }



  // Bytes as text, each line end shown as a tag: the tool's own are CR LF,
  // and any other control byte would be a fault worth seeing. Tags, not
  // control pictures, which many fonts lack.
  const CONTROL_NAMES = { 10: 'LF', 13: 'CR' };
  function showBytes(bytes, into) {
    let text = '';
    const mark = (shown, end) => {
      into.append(text, Object.assign(document.createElement('span'),
        { className: 'eol', textContent: shown }), end);
      text = '';
    };
    for (let i = 0; i < bytes.length; ++i) {
      const byte = bytes[i];
      if (byte === 13 && bytes[i + 1] === 10) {
        mark('CR LF', '\n');
        ++i;
      } else if (byte < 32 || byte === 127) {
        mark(CONTROL_NAMES[byte] || `0x${byte.toString(16).padStart(2, '0')}`,
          byte === 10 ? '\n' : '');
      } else text += String.fromCharCode(byte);
    }
    into.append(text);
  }

  function showTranscript(pre, parts) {
    pre.replaceChildren();
    for (const { stream, bytes } of parts) {
      const into = stream === 2 ? Object.assign(document.createElement('span'),
        { className: 'stderr' }) : pre;
      showBytes(bytes, into);
      if (into !== pre) pre.append(into);
    }
  }

  const sized = (count) => `${count} byte${count === 1 ? '' : 's'}`;

  // The tool's own runs, next to the companion's verdict: they must agree,
  // and where they do not, the page says so before anything else.
  function toolOutput(report, tool) {
    const alarm = $('tool-disagrees');
    alarm.hidden = true;
    if (!tool) return;
    const box = $('tool-bytes');
    box.replaceChildren($('tool-template').content.cloneNode(true));
    const { console: onConsole, redirected } = tool;
    $('tool-build').textContent = tool.build === 'simd128'
      ? 'its simd128 form, which this browser runs' : 'its plain form';
    $('tool-result').textContent = `Return code ${redirected.returnCode}; `
      + (redirected.checksum === null ? 'no checksum.' : `checksum ${redirected.checksum}.`);
    showTranscript($('tool-console'), onConsole.parts);
    showTranscript($('tool-redirected'), redirected.parts);
    for (const [name, bytes, label] of [['stdout', redirected.stdout, 'Standard output'],
      ['stderr', redirected.stderr, 'Standard error']]) {
      $(`tool-${name}-size`).textContent = `${label}: ${sized(bytes.length)}`;
      showTranscript($(`tool-${name}`), [{ stream: name === 'stderr' ? 2 : 1, bytes }]);
      $(`tool-${name}`).hidden = bytes.length === 0;
    }
    const checksum = report.passes ? report.checksum : null;
    const wrong = [['on a console', onConsole], ['redirected', redirected]]
      .filter(([, run]) => run.returnCode !== report.return_code || run.checksum !== checksum)
      .map(([how, run]) => `${how} it gives return code ${run.returnCode} and `
        + `${run.checksum === null ? 'no checksum' : `checksum ${run.checksum}`}`);
    if (wrong.length === 0) return;
    alarm.textContent = `The tool and the report disagree: the report says return code `
      + `${report.return_code} and ${checksum === null ? 'no checksum' : `checksum ${checksum}`}, `
      + `but ${wrong.join(', and ')}. One of them is wrong; please report this map.`;
    alarm.hidden = false;
  }

  function download(name, type, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  const baseName = () => (current.name.replace(/[^\w.-]+/g, '_') || 'map');

  $('copy-checksum').onclick = async () => {
    const text = String(current.report.checksum);
    try {
      await navigator.clipboard.writeText(text);
      say(`Checksum ${text} copied.`);
    } catch {
      say(`The checksum is ${text}; this browser did not let the page copy it.`);
    }
  };
  // The report for people comes from the same run as the rest, and is
  // laid out when it is first opened.
  $('report-details').addEventListener('toggle', () => {
    const shown = current;
    if (!$('report-details').open || !shown) return;
    $('report-text').textContent = shown.text === null
      ? 'The report for people was not made.' : telmcksumShown(shown.text);
  });
  $('save-json').onclick = () => download(`${baseName()}.json`, 'application/json', current.json);
  $('save-svg').onclick = () => download(`${baseName()}.svg`, 'image/svg+xml', current.svg);

  // The picker emptied once its files are taken, so that choosing the same
  // file again (mended in an editor) is a change, and reads it anew.
  $('pick-file').onchange = (event) => {
    const files = [...event.target.files].map((file) => ({ path: file.name, file }));
    event.target.value = '';
    take(files);
  };
  $('pick-folder').onchange = (event) => {
    const files = [...event.target.files]
      .map((file) => ({ path: file.webkitRelativePath || file.name, file }));
    event.target.value = '';
    take(files);
  };
  // What was picked, read again: from its handles where the browser gave
  // them (a drop in Chromium), which give the file as it is now; else the
  // same Files, which some browsers refuse to read once the file changed.
  $('check-again').onclick = async () => {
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

  const zone = document.documentElement;
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    $('drop-zone').classList.add('over');
  });
  zone.addEventListener('dragleave', () => $('drop-zone').classList.remove('over'));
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
    $('drop-zone').classList.remove('over');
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
})();
