// The worker that runs the companion (and the tool, where it is built in)
// over the maps it is given. This file is a classic script that only
// defines telmcksumWorker: the page starts it from a blob: URL made of its
// source, of the runners in modules.js (telmcksumRunModule,
// telmcksumRunWasi) and of the map-name rule in text.js, since a page opened from disk may not start a worker
// from a file. The page hands over each map as its File, read here, so
// that no copy of a large map is made on the page's thread. Each run gets a
// file system of its own in memory: the folder "." holds the maps'
// folders, and the companion finds each map itself, by the tool's lookup.
'use strict';

function telmcksumWorker() {
  const { runOnMap } = telmcksumRunModule();
  const { runWasi } = telmcksumRunWasi();
  // The runners hold a map whole, in one Uint8Array: past this, some
  // engines cannot make one, and none should be asked to.
  const MOST_BYTES = 2 ** 32 - 1;
  // Read in slices, so that the bar moves while a large map is read.
  const SLICE = 1 << 26;
  let companion = null;
  let tool = null;
  let toolBuild = null;
  // What a request cost, told with its reply (checker.js adds them up for
  // the page test, which pins the runs and reads of each map).
  let ran = null;
  const decode = (data) => new TextDecoder().decode(data);
  // Each module comes as a string whose character codes are its bytes. A
  // plain loop: Uint8Array.from with a function per character took some
  // 100 ms for the companion.
  function fromByteString(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The error's name and message first: some engines' stacks lack them.
  function described(error) {
    const said = String(error);
    const stack = error && error.stack ? String(error.stack) : '';
    return stack.includes(said) ? stack : `${said}${stack ? `\n${stack}` : ''}`;
  }

  // Told to the person as it stands, not as a fault of the page.
  class Refusal extends Error {}
  const gigabytes = (count) => `${(count / 1e9).toFixed(1)} GB`;

  // A File this worker may not read: WebKit refuses one that a page opened
  // from disk posted ("The I/O read operation failed"). The page then reads
  // it and hands over its bytes.
  class Unreadable extends Error {}

  // Each of `files` as {path, data}: read from its `file`, or the `bytes`
  // (an ArrayBuffer) that the page read.
  async function readFiles(files, tell) {
    const total = files.reduce((sum, { file }) => sum + file.size, 0);
    let done = 0;
    const read = [];
    for (const { path, file, bytes } of files) {
      if (bytes) {
        read.push({ path, data: new Uint8Array(bytes) });
        continue;
      }
      const tooLarge = () => new Refusal(`${path.split('/').pop()} is ${gigabytes(file.size)}, `
        + `more than the ${gigabytes(MOST_BYTES)} that this page can hold in memory: check it `
        + 'with the telmcksum command, which reads a map of any size.');
      if (file.size > MOST_BYTES) throw tooLarge();
      let data;
      try {
        data = new Uint8Array(file.size);
      } catch {
        throw tooLarge();
      }
      for (let at = 0; at < file.size; at += SLICE) {
        const end = Math.min(at + SLICE, file.size);
        let slice;
        try {
          slice = await file.slice(at, end).arrayBuffer();
        } catch (error) {
          throw new Unreadable(described(error));
        }
        data.set(new Uint8Array(slice), at);
        done += end - at;
        tell(done, total);
      }
      read.push({ path, data });
    }
    // Counted once read: where this worker may not read them, the page
    // does, and asks again with their bytes.
    ran.reads += files.length;
    return read;
  }

  // The path of the map the tool reads for `path`, or null: a file given
  // by itself, whatever its name, or in a folder ('' is the top) the tool's
  // pick: main.map, MAIN.MAP, then the other letter cases in byte order
  // (names are ASCII, so code-unit order is byte order). A name with files
  // below it is a folder, which never counts. This copy of the lookup
  // stays because the tool's module is handed one map's bytes, before the
  // companion runs and names the file it opened (map_file, which is what
  // the page shows); the page test holds it to the native tool's choice.
  function mapPathFor(files, path) {
    if (files.some((file) => file.path === path)) return path;
    const prefix = path === '' ? '' : `${path}/`;
    const rank = (name) => (name === 'main.map' ? 0 : name === 'MAIN.MAP' ? 1 : 2);
    const names = files.map((file) => file.path)
      .filter((name) => name.startsWith(prefix) && !name.slice(prefix.length).includes('/'))
      .map((name) => name.slice(prefix.length))
      .filter(telmcksumIsMapName)
      .sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
    return names.length === 0 ? null : prefix + names[0];
  }

  function toolMap(files, path) {
    const found = path === null ? null : mapPathFor(files, path);
    return found === null ? null : files.find((file) => file.path === found).data;
  }

  // The files last read, for the next request that names them by `held`
  // (the guess asked for on the map shown, the folder shown after the
  // folders' verdicts): read once, and the guess made of the bytes the
  // report was. Kept only up to HOLD_BYTES, past which they would sit idle
  // in memory: they are read again.
  const HOLD_BYTES = 64 * 2 ** 20;
  let held = null;
  let lastToken = 0;
  function hold(files) {
    const size = files.reduce((sum, { data }) => sum + data.length, 0);
    lastToken += 1;
    held = size <= HOLD_BYTES ? { token: lastToken, files } : null;
  }
  const heldToken = () => (held ? held.token : null);
  // The files of `request`, each by its path, from those held, or null.
  function heldFor(request) {
    if (!held || request.held !== held.token) return null;
    const byPath = new Map(held.files.map((file) => [file.path, file]));
    const files = request.files.map(({ path }) => byPath.get(path));
    return files.every(Boolean) ? files : null;
  }

  // The names of the companion's outputs in the run's folder: each the
  // first of NAME, _NAME, __NAME, ... that no file given holds, nor a
  // folder, so that a map picked as .report.json is read, not refused as
  // the output's own file.
  function outputNames(files) {
    const taken = (name) => files.some(({ path }) => path === name
      || path.startsWith(`${name}/`));
    const free = (name) => (taken(name) ? free(`_${name}`) : name);
    return { json: free('.report.json'), text: free('.report.txt'), svg: free('.picture.svg'),
      cells: free('.cells.json'), copy: free('.repaired.map') };
  }

  // One request at a time, in the order asked: a read waits for the file.
  let queue = Promise.resolve();
  self.onmessage = (event) => {
    queue = queue.then(() => answer(event));
  };
  async function answer(event) {
    const { id, kind } = event.data;
    ran = { companion: 0, tool: 0, reads: 0 };
    const post = (message, transfer) => self.postMessage({ ...message, ran }, transfer);
    // Posted while the run goes on: the page gets it at once. A map under a
    // MiB is read before a bar could be seen.
    const tell = (stage) => (done, total) => {
      if (total >= 1 << 20) self.postMessage({ id, progress: { stage, done, total } });
    };
    const reading = (stage) => ({ onRead: tell(stage) });
    try {
      if (kind === 'start') {
        companion = new WebAssembly.Module(fromByteString(event.data.companion));
        // The tool's simd128 module where this engine takes it, as the
        // package chooses, else the plain one. Compiled, not validated
        // first: a compile validates it, and refuses it where it is not
        // valid here, at the cost of one pass over it, not two.
        try {
          if (event.data.toolSimd128) {
            tool = new WebAssembly.Module(fromByteString(event.data.toolSimd128));
            toolBuild = 'simd128';
          }
        } catch (error) {
          if (!(error instanceof WebAssembly.CompileError)) throw error;
        }
        if (!tool && event.data.tool) {
          tool = new WebAssembly.Module(fromByteString(event.data.tool));
          toolBuild = 'plain';
        }
        self.postMessage({ id, ok: true, toolBuild });
        return;
      }
      const fromHeld = heldFor(event.data);
      const files = fromHeld || await readFiles(event.data.files,
        kind === 'repair' ? () => {} : tell('read'));
      if (!fromHeld) hold(files);
      const companionRun = (args, stage, more = {}) => {
        ran.companion += 1;
        return runWasi(companion, ['telmcksum-explain', ...args],
          files.map(({ path, data }) => [path, data]), { ...reading(stage), ...more });
      };
      // '' stands for loose files, of which the tool takes one; where it
      // takes none, the companion looks in "." and says so.
      const path = event.data.path === '' ? mapPathFor(files, '') : event.data.path;
      const given = path === null ? [] : [path];
      if (kind === 'folders') {
        // One run over every folder: the verdict of each.
        const run = companionRun(['--json', ...event.data.paths], 'report');
        post({ id, ok: true, status: run.status, json: decode(run.stdout),
          stderr: decode(run.stderr), held: heldToken() });
      } else if (kind === 'one') {
        // One map: the tool's own runs first, whose verdict the page shows
        // at once, then in one run of the companion, from one read of the
        // map, its report, its report for people, its picture, what each
        // hexagon of it holds and, where the page asks (`repair`), the
        // repaired copy with its changes and the verdict on it. The tool
        // runs twice, since whether its output is a console decides how it
        // buffers, and the order of the two streams is the tool's to tell.
        const map = tool && toolMap(files, path);
        let toolRuns = null;
        if (tool) {
          ran.tool += 2;
          const redirected = runOnMap(tool, map, reading('redirected'));
          self.postMessage({ id, early: { path, returnCode: redirected.returnCode,
            checksum: redirected.checksum, stderr: decode(redirected.stderr) } });
          toolRuns = { build: toolBuild, redirected,
            console: runOnMap(tool, map, { onConsole: true, ...reading('console') }) };
        }
        const names = outputNames(files);
        const fix = event.data.repair ? ['--fix', names.copy, `--format=json:${names.json}`] : [];
        const reportFiles = [names.text, names.svg, names.cells, ...(fix.length ? [names.json] : [])];
        // The report goes to the page as soon as its files are whole, which
        // the companion writes before it mends anything: the verdict on the
        // copy is a second reading, 0.2 to 0.9 s of a 32 MB map.
        let reported = false;
        const report = (got, stdout) => {
          const json = fix.length ? got(names.json) : stdout;
          if (!json) return;
          reported = true;
          // The picture and the cells as bytes of their own, handed over,
          // not copied: as text, the reply of a 30 MB picture held the
          // page's thread some 170 ms while it was read. The page decodes
          // them when it draws.
          const own = (name) => (got(name) ? got(name).slice() : null);
          const svg = own(names.svg);
          const cells = own(names.cells);
          const text = got(names.text) ? decode(got(names.text)) : null;
          self.postMessage({ id, early: { report: { json: decode(json), text, svg, cells,
            tool: toolRuns } } }, [svg, cells].filter(Boolean).map((bytes) => bytes.buffer));
        };
        const landed = new Map();
        const onRenamed = (name, bytes) => {
          if (reported || !reportFiles.includes(name)) return;
          landed.set(name, bytes);
          if (reportFiles.every((file) => landed.has(file))) report((file) => landed.get(file));
        };
        const run = companionRun(['--json', ...fix, `--format=text:${names.text}`,
          '--svg', names.svg, '--cells', names.cells, ...given], 'report', { onRenamed });
        if (!reported) report((file) => run.files.get(file), run.stdout);
        if (!reported) throw new Error(decode(run.stderr) || 'the companion gave no report');
        const copy = fix.length && run.files.has(names.copy)
          ? run.files.get(names.copy).slice() : null;
        post({ id, ok: true, held: heldToken(), repair: fix.length ? { status: run.status,
          text: decode(run.stdout), stderr: decode(run.stderr), copy } : null },
        copy ? [copy.buffer] : []);
      } else if (kind === 'repair') {
        // The copy again, with the guesses made, as the page asks: of the
        // bytes held, or read again without a bar, which belongs to the
        // check.
        const copyName = outputNames(files).copy;
        ran.companion += 1;
        const run = runWasi(companion,
          ['telmcksum-explain', '--json', '--fix', copyName, '--guess', ...given],
          files.map(({ path, data }) => [path, data]));
        const copy = run.files.has(copyName) ? run.files.get(copyName).slice() : null;
        post({ id, ok: true, status: run.status, text: decode(run.stdout),
          stderr: decode(run.stderr), copy }, copy ? [copy.buffer] : []);
      } else {
        throw new Error(`no request "${kind}"`);
      }
    } catch (error) {
      const refused = error instanceof Refusal;
      post({ id, ok: false, refused, unreadable: error instanceof Unreadable,
        error: refused ? error.message : described(error) });
    }
  }
}
