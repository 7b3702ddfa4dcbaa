// "Download a repaired map": the companion's own --fix, in the worker's run
// of its WASI build that makes the report of the map shown, gives a copy with
// the mechanical mistakes mended (UTF-16 or a UTF-8 mark, lone CRs for
// line ends, white space after a row, a missing last line end, a blank line
// before a block, text after the numbers), and in its JSON each change and
// the tool's verdict on the copy. A change that is a guess (another
// reading would pass with another checksum) is made only behind a button
// that says so, and told as a guess once made. Shown only where there was
// something to mend; the download is named as the tool reads a map.
'use strict';

function telmcksumRepair({ box, ask, download }) {
  // Past this the copy is left to the command (telmcksum-explain --fix):
  // the check's run would read the map again for it and hold it some three
  // times over, while the next map waits for the worker.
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

  // Whether the check of `files` should make the copy too, in the same run.
  const wanted = (files) => files.reduce((sum, { file }) => sum + file.size, 0) <= MOST_BYTES;

  // `repaired`: the end of the check's run, with the repair it made (or
  // null) and the token of the files the worker holds, which comes after
  // the report, so that the verdict never waits for it; the copy with the
  // guesses made is asked for anew, of the same bytes. A reply for a map no
  // longer shown is dropped.
  async function offer({ files, path, report, repaired }) {
    clear();
    const mine = asked;
    const told = async (asking) => {
      try {
        if (report.found) return await asking();
      } catch {
        // Told by the report already: the repair is only offered.
      }
      return null;
    };
    const ended = await told(() => repaired);
    const run = ended && ended.repair;
    if (mine !== asked) return;
    box.dataset.state = 'nothing';
    const withGuesses = async () => {
      const guessed = await told(() => ask({ kind: 'repair', path, files, held: ended.held }));
      if (mine === asked && guessed) show(guessed, null);
    };
    if (run) show(run, withGuesses);
  }

  const element = (tag, text, className) => {
    const made = document.createElement(tag);
    if (text !== undefined) made.textContent = telmcksumShown(text);
    if (className) made.className = className;
    return made;
  };

  // The companion's JSON: each change, each guess, and its report on the
  // copy. `withGuesses`: asks for the copy with the guesses made, where
  // some were not.
  function show(run, withGuesses) {
    let repair;
    try {
      repair = JSON.parse(run.text);
    } catch {
      return;
    }
    const guesses = repair.guesses || [];
    const notMade = guesses.filter(({ made }) => !made);
    const offerGuess = () => {
      const button = element('button', notMade.length === 1 ? 'Make the guess too (a guess)'
        : `Make the ${notMade.length} guesses too (guesses)`);
      button.type = 'button';
      button.id = 'make-guess';
      button.onclick = () => {
        button.disabled = true;
        withGuesses();
      };
      const list = element('ul', undefined, 'notes');
      for (const { line, what, other } of notMade)
        list.append(element('li', `Line ${line}, a guess not made: ${what} (${other})`));
      const actions = element('p', undefined, 'actions');
      actions.append(button);
      return [element('p', 'Not made, as each is a guess: the map may as well mean another '
        + 'checksum.', 'aside'), list, actions];
    };
    if (!repair.written || !repair.copy) {
      if (!notMade.length || !withGuesses) return;
      box.replaceChildren(element('h3', 'A repaired map'), ...offerGuess());
      box.hidden = false;
      box.dataset.state = 'shown';
      return;
    }
    const changes = element('ul', undefined, 'notes');
    for (const { line, what, certain, other } of repair.changes.map((change) => ({
      ...change, other: (guesses.find((guess) => guess.line === change.line
        && guess.what === change.what) || {}).other,
    })))
      changes.append(element('li', certain === false
        ? `Line ${line}: ${what} (a guess, ${other})` : `Line ${line}: ${what}`));
    const { copy } = repair;
    const made = guesses.filter((guess) => guess.made).length;
    const verdict = element('p', undefined, 'repair-verdict');
    verdict.append(made ? 'The repaired map, after a guess: ' : 'The repaired map: ',
      element('strong', copy.verdict, copy.passes ? 'pass-word' : 'fail-word'));
    const button = element('button', 'Download a repaired map');
    button.type = 'button';
    button.id = 'save-repaired';
    button.onclick = () => download('MAIN.MAP', 'application/octet-stream', run.copy);
    const actions = element('p', undefined, 'actions');
    actions.append(button);
    const count = repair.changes.length === 1 ? 'one mistake'
      : `${repair.changes.length} mistakes`;
    const sure = made === 0
      ? 'each change is certain: no other reading of the kinds mended here, nor a letter typed '
        + 'too many, lets the map pass with another checksum.'
      : `${made === 1 ? 'a guess was' : `${made} guesses were`} made, which another reading `
        + 'of the map would not make: check the rows it names in the picture.';
    box.replaceChildren(element('h3', 'A repaired map'),
      element('p', `The companion mended ${count} that a tool can mend by itself, in a copy: `
        + sure, made === 0 ? 'aside' : 'aside guess-made'), changes, verdict);
    // What is left for the maker: where the copy fails, and why.
    if (!copy.passes && copy.failure) {
      const { failure } = copy;
      const where = failure.line === null ? failure.where
        : `line ${failure.line}, offset ${failure.offset}: ${failure.where}`;
      box.append(element('pre', [where, ...failure.hints.map(({ text }) => text)].join('\n')));
    }
    box.append(actions);
    if (notMade.length && withGuesses) box.append(...offerGuess());
    box.hidden = false;
    box.dataset.state = 'shown';
  }

  return { wanted, offer, clear };
}
