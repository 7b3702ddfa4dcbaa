// The page: takes the maps dropped or picked (picking.js), hands them to
// the worker (checker.js), and shows what the companion says of them
// (report.js, picture.js, transcripts.js, repair.js). The work runs in the
// worker, so that a large map never holds the page.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const picture = telmcksumPicture({ box: $('picture'), details: $('hexagon-details'),
    zoomIn: $('zoom-in'), zoomOut: $('zoom-out'), zoomFit: $('zoom-fit'),
    zoomLevel: $('zoom-level'), goToFailure: $('go-to-failure'),
    goToNext: $('go-to-next-failure'), caption: $('picture-caption') });
  const { ask } = telmcksumChecker({ progress: $('progress'), progressText: $('progress-text') });
  const repair = telmcksumRepair({ box: $('repair'), ask, download });
  const say = (text) => {
    status.classList.remove('visually-hidden');
    status.textContent = text;
  };
  const transcripts = telmcksumTranscripts({ box: $('tool-bytes'),
    template: $('tool-template'), alarm: $('tool-disagrees') });
  const { show, showEarly, showFolders, verdictLine } =
    telmcksumReport({ picture, transcripts, say });

  // Loose files (one picked, or several dropped) stand as the folder the
  // tool runs in: it reads the map among them, by its name, and a file of
  // another name (MAIN.MAP.txt) gets the tool's own "Can't find" verdict.
  // Otherwise every folder of them is checked (telmcksumFolders).
  async function check(files) {
    $('folders').hidden = true;
    $('map').hidden = true;
    await telling(async () => {
      if (files.every(({ path }) => !path.includes('/'))) {
        await showOne(files.length === 1 ? files[0].path : 'the map', files, '');
        return;
      }
      const { folders, data } = telmcksumFolders(files);
      const inFolder = (folder) => data.filter(({ path }) => path.startsWith(`${folder}/`));
      // One folder is shown at once, without a verdict of it to list.
      if (folders.length === 1) {
        await showOne(folders[0], inFolder(folders[0]), folders[0]);
        return;
      }
      say(`Checking ${folders.length} folders…`);
      const run = await ask({ kind: 'folders', paths: folders, files: data });
      const reports = JSON.parse(run.json);
      // The folder shown is checked from the bytes that the worker read for
      // the verdicts, where it still holds them.
      showFolders(reports, (path) => telling(() => showOne(path, inFolder(path), path, run.held)));
    });
  }
  telmcksumPicking({ zone: document.documentElement, dropZone: $('drop-zone'),
    pickFile: $('pick-file'), pickFolder: $('pick-folder'), checkAgain: $('check-again'),
    say, check });

  // A check's failure in words, its verdict (if shown) taken away.
  async function telling(run) {
    try {
      await run();
    } catch (error) {
      $('map').hidden = true;
      say(error.refused ? error.message : `The check could not run: ${error.message}`
        + (error.name === 'NotReadableError' || /NotReadable/.test(error.message)
          ? ' This browser does not read a file again once it has changed: choose it again.'
          : ''));
    }
  }

  let current = null;

  // The report shows as soon as the worker has it; the repair, made in the
  // same run of the companion, is offered when the run ends.
  async function showOne(shownAs, files, path, held) {
    repair.clear();
    say(`Checking ${telmcksumShown(shownAs)}…`);
    let reported;
    const made = new Promise((resolve) => { reported = resolve; });
    const finished = ask({ kind: 'one', path, files, held, repair: repair.wanted(files) },
      (early) => (early.report ? reported(early.report) : showEarly(early, shownAs)));
    // The report comes before the run's end, in the order posted: where
    // the run fails first, that is told.
    const run = await Promise.race([made, finished]);
    const report = JSON.parse(run.json)[0];
    current = { report, json: run.json, svg: run.svg, name: shownAs };
    // Loose files without a map: the companion names the MAIN.MAP it
    // looked for; the page, the file that was picked.
    const name = path === '' && !report.found ? shownAs : report.path;
    $('copy-checksum').hidden = !report.passes;
    $('save-svg').hidden = !run.svg;
    show(report, run, name);
    // Told once by the live region, shown once in the verdict box.
    say(verdictLine(report, name));
    status.classList.add('visually-hidden');
    $('map-heading').focus();
    repair.offer({ files, path, report, repaired: finished });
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
  $('save-json').onclick = () => download(`${baseName()}.json`, 'application/json', current.json);
  $('save-svg').onclick = () => download(`${baseName()}.svg`, 'image/svg+xml', current.svg);
})();
