// The worker that runs the companion (and the tool, where it is built in)
// over the maps it is given. This file is a classic script that only
// defines telmcksumWorker: the page starts it from a blob: URL made of its
// source and of the runners in modules.js (telmcksumRunModule,
// telmcksumRunWasi), since a page opened from disk may not start a worker
// from a file. Each run gets a file system of its own in memory: the
// folder "." holds the maps' folders, and the companion finds each map
// itself, by the tool's lookup.
'use strict';

function telmcksumWorker() {
  const { runOnMap } = telmcksumRunModule();
  const { runWasi } = telmcksumRunWasi();
  let companion = null;
  let tool = null;
  const decode = (data) => new TextDecoder().decode(data);
  // A plain loop: Uint8Array.from with a function per character took some
  // 100 ms for the companion.
  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The path of the map the tool reads for `path`, or null: a file given
  // by itself, whatever its name, or in a folder ('' is the top) the tool's
  // pick: main.map, MAIN.MAP, then the other letter cases in byte order
  // (names are ASCII, so code-unit order is byte order). A name with files
  // below it is a folder, which never counts. The page's table shows it.
  function mapPathFor(files, path) {
    if (files.some((file) => file.path === path)) return path;
    const prefix = path === '' ? '' : `${path}/`;
    const rank = (name) => (name === 'main.map' ? 0 : name === 'MAIN.MAP' ? 1 : 2);
    const names = files.map((file) => file.path)
      .filter((name) => name.startsWith(prefix) && !name.slice(prefix.length).includes('/'))
      .map((name) => name.slice(prefix.length))
      .filter((name) => /^[\x00-\x7f]*$/.test(name) && name.toLowerCase() === 'main.map')
      .sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
    return names.length === 0 ? null : prefix + names[0];
  }

  function toolMap(files, path) {
    const found = mapPathFor(files, path);
    return found === null ? null : files.find((file) => file.path === found).data;
  }

  self.onmessage = (event) => {
    const { id, kind } = event.data;
    // Posted while the run goes on: the page gets it at once. A map under a
    // MiB is read before a bar could be seen.
    const reading = (stage) => ({
      onRead: (done, total) => {
        if (total >= 1 << 20) self.postMessage({ id, progress: { stage, done, total } });
      },
    });
    const companionRun = (args, stage) => runWasi(companion, ['telmcksum-explain', ...args],
      event.data.files.map(({ path, data }) => [path, data]), reading(stage));
    try {
      if (kind === 'start') {
        companion = new WebAssembly.Module(fromBase64(event.data.companion));
        if (event.data.tool) tool = new WebAssembly.Module(fromBase64(event.data.tool));
        self.postMessage({ id, ok: true });
      } else if (kind === 'folders') {
        // One run over every folder: the verdict of each.
        const run = companionRun(['--json', ...event.data.paths], 'report');
        const mapFiles = event.data.paths.map((folder) => {
          const found = mapPathFor(event.data.files, folder);
          return found === null ? null : found.split('/').pop();
        });
        self.postMessage({ id, ok: true, status: run.status, json: decode(run.stdout),
          stderr: decode(run.stderr), mapFiles });
      } else if (kind === 'one') {
        // One map: its report, the report for people, its picture and what
        // each hexagon of it holds.
        // '' stands for loose files, of which the tool takes one.
        const path = event.data.path === '' ? mapPathFor(event.data.files, '') : event.data.path;
        const json = companionRun(['--json', '--svg', '.picture.svg', '--cells', '.cells.json',
          path], 'report');
        const textRun = companionRun([path], 'text');
        const svg = json.files.get('.picture.svg');
        const cells = json.files.get('.cells.json');
        const map = tool && toolMap(event.data.files, path);
        const toolRuns = tool && {
          console: runOnMap(tool, map, { onConsole: true, ...reading('console') }),
          redirected: runOnMap(tool, map, reading('redirected')),
        };
        self.postMessage({ id, ok: true, status: json.status, json: decode(json.stdout),
          stderr: decode(json.stderr), text: decode(textRun.stdout),
          svg: svg ? decode(svg) : null, cells: cells ? decode(cells) : null, tool: toolRuns });
      }
    } catch (error) {
      self.postMessage({ id, ok: false, error: String(error && error.stack || error) });
    }
  };
}
