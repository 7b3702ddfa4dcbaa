// "Download a repaired map": the companion's own --fix, run by the worker
// on the map shown (its WASI build, as for the report), gives a copy with
// the mechanical mistakes mended (UTF-16 or a UTF-8 mark, lone CRs for
// line ends, white space after a row, a missing last line end, a blank line
// before a block, text after the numbers), and in its JSON each change and
// the tool's verdict on the copy. Shown only where there was something to
// mend; the download is named as the tool reads a map.
'use strict';

function telmcksumRepair({ box, ask, download }) {
  // Past this the copy is left to the command (telmcksum-explain --fix):
  // the run would read the map again and hold it some three times over,
  // while the next map waits for the worker.
  const MOST_BYTES = 32 * 2 ** 20;
  let asked = 0;

  // data-state tells where the offer stands: "asking", "nothing" (no copy,
  // or no map) or "shown".
  function clear() {
    asked += 1;
    box.hidden = true;
    box.replaceChildren();
    box.dataset.state = 'asking';
  }

  // Asked once the report shows, so that the verdict never waits for it;
  // a reply for a map no longer shown is dropped.
  async function offer({ files, path, report }) {
    clear();
    const mine = asked;
    let run = null;
    try {
      const size = files.reduce((sum, { file }) => sum + file.size, 0);
      if (report.found && size <= MOST_BYTES) run = await ask({ kind: 'repair', path, files });
    } catch {
      // Told by the report already: the repair is only offered.
    }
    if (mine !== asked) return;
    box.dataset.state = 'nothing';
    if (run && run.copy) show(run);
  }

  const element = (tag, text, className) => {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = telmcksumShown(text);
    if (className) made.className = className;
    return made;
  };

  // The companion's JSON: each change, and its report on the copy.
  function show(run) {
    let repair;
    try {
      repair = JSON.parse(run.text);
    } catch {
      return;
    }
    if (!repair.written || !repair.copy) return;
    const changes = element('ul', undefined, 'notes');
    for (const { line, what } of repair.changes)
      changes.append(element('li', `Line ${line}: ${what}`));
    const { copy } = repair;
    const verdict = element('p', undefined, 'repair-verdict');
    verdict.append('The repaired map: ', element('strong', copy.verdict,
      copy.passes ? 'pass-word' : 'fail-word'));
    const button = element('button', 'Download a repaired map');
    button.type = 'button';
    button.id = 'save-repaired';
    button.onclick = () => download('MAIN.MAP', 'application/octet-stream', run.copy);
    const actions = element('p', undefined, 'actions');
    actions.append(button);
    const count = repair.changes.length === 1 ? 'one mistake'
      : `${repair.changes.length} mistakes`;
    box.replaceChildren(element('h3', 'A repaired map'),
      element('p', `The companion mended ${count} that a tool can mend by itself, in a copy: `
        + 'nothing that the checksum counts is changed.', 'aside'), changes, verdict);
    // What is left for the maker: where the copy fails, and why.
    if (!copy.passes && copy.failure) {
      const { failure } = copy;
      const where = failure.line === null ? failure.where
        : `line ${failure.line}, offset ${failure.offset}: ${failure.where}`;
      box.append(element('pre', [where, ...failure.hints.map(({ text }) => text)].join('\n')));
    }
    box.append(actions);
    box.hidden = false;
    box.dataset.state = 'shown';
  }

  return { offer, clear };
}
