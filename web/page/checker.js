// The page's side of the worker: starts it, hands it each request and
// gives back its reply, and shows how far a long run has read. The worker
// runs from this page's own copy of its source: a page opened from disk
// may start a worker only from a blob: URL. Started again for the next
// map where it fails or dies; each request it leaves waiting then ends
// with the reason.
'use strict';

function telmcksumChecker({ progress, progressText }) {
  const source = `'use strict';\n${[telmcksumRunModule, telmcksumRunWasi, telmcksumIsMapName,
    telmcksumWorker].map(String).join('\n')}\ntelmcksumWorker();\n`;
  const sourceUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  let worker = null;
  let started = null;
  let nextId = 1;
  const waiting = new Map();
  // The companion's and the tool's runs and the reads of the maps into the
  // worker since the page was opened, on the document element
  // (data-companion-runs, data-tool-runs, data-map-reads): the page test
  // pins what one map costs.
  const ran = { companion: 0, tool: 0, reads: 0 };
  function tally(cost) {
    if (!cost) return;
    for (const key of Object.keys(ran)) ran[key] += cost[key];
    Object.assign(document.documentElement.dataset, { companionRuns: ran.companion,
      toolRuns: ran.tool, mapReads: ran.reads });
  }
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
      tally(event.data.ran);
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
  function showProgress(shown) {
    latest = shown || null;
    progress.hidden = progressText.hidden = !latest;
    if (!latest) return;
    Object.assign(progress, { max: latest.total, value: latest.done });
    if (writing === null) writeProgress();
  }
  function writeProgress() {
    const { stage, done, total } = latest;
    const written = latest;
    progressText.textContent =
      `${STAGES[stage]}: ${megabytes(done)} of ${megabytes(total)} read`;
    writing = setTimeout(() => {
      writing = null;
      if (latest && latest !== written) writeProgress();
    }, 250);
  }

  startWorker();
  return { ask };
}
