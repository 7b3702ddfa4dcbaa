// What the companion says of the maps, shown: the verdict of each folder,
// and of one map its verdict (the tool's own first, as soon as it is in),
// where and why it fails, with the row read a byte a column, the further
// failures, the warnings, what each block adds, and the report as its text
// form words it. The picture and the tool's own output are drawn by
// `picture` and `transcripts`; `say` tells the status line.
'use strict';

function telmcksumReport({ picture, transcripts, say }) {
  const $ = (id) => document.getElementById(id);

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

  // Each folder's verdict; `details(path)` shows the one whose button was
  // pressed.
  function showFolders(reports, details) {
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
      button.onclick = () => details(report.path);
      cell(row, '').append(button);
      rows.append(row);
    }
    $('folders').hidden = false;
    say(`${reports.length} folders: ${passing} pass, ${reports.length - passing} fail.`);
  }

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
    transcripts.hide();
    $('map-report').hidden = true;
    $('map').hidden = false;
  }

  // The report for people comes from the same run as the rest, and is
  // laid out when it is first opened.
  let shown = null;
  $('report-details').addEventListener('toggle', () => {
    if (!$('report-details').open || !shown) return;
    $('report-text').textContent = shown.text === null
      ? 'The report for people was not made.' : telmcksumShown(shown.text);
  });

  // One map's report, from the worker's reply `run`, its map named `name`.
  function show(report, run, name) {
    shown = { text: run.text ?? null };
    showVerdict(report, name);
    showFailure(report);
    showWarnings(report.warnings || []);
    showBlocks(report);
    picture.show(run.svg, run.cells, failureReason(report));
    showFurther(report);
    $('report-text').textContent = '';
    $('report-details').open = false;
    transcripts.show(report, run.tool);
    $('map-report').hidden = false;
    $('map').hidden = false;
    $('map').removeAttribute('aria-busy');
    // At first sight the failing row and its label in the picture's frame.
    picture.fitFailure();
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
    // Nothing was read where the data end first.
    const read = add('Line read', failure.shown === null ? null : `"${failure.shown}"`);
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
  // if each one before were mended: each with its line, the tool's message
  // and first hint, and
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
      item.append(telmcksumShown(`line ${entry.line}, ${entry.message}: ${entry.where}${lengths}`));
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
      cell(row, block.title + (block.wraps_words ? ` (${block.wraps_words})` : ''));
      cell(row, String(block.adds), 'number');
      cell(row, String(block.sum_after), 'number');
      table.append(row);
    }
  }

  return { show, showEarly, showFolders, verdictLine };
}
