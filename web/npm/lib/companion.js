'use strict';
// The companion, telmcksum-explain, shipped beside this package's code as a
// WASI command and compiled once per process. Each run gets a folder of its
// own in memory that holds the map as MAIN.MAP and nothing else.
const fs = require('fs');
const path = require('path');
const { runWasi } = require('./wasi');

const FILE = 'telmcksum-explain.wasm';
const MAP_NAME = 'MAIN.MAP';
let compiled = null;
// The companion's bytes as text, all of them: the default decoder drops a
// leading U+FEFF.
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });
const decoded = (bytes) => utf8.decode(bytes);

function companion() {
    if (compiled === null) {
        compiled = new WebAssembly.Module(fs.readFileSync(path.join(__dirname, '..', FILE)));
    }
    return compiled;
}

// The companion's run on `args` with `map` in the folder: exit status 0
// (passes) or 1 (fails), or one of `more` (--fix: 3, passes after a guess);
// anything else is a fault of this package, and throws with what the
// companion said.
function runCompanion(args, map, more = []) {
    const run = runWasi(companion(), ['telmcksum-explain', ...args], new Map([[MAP_NAME, map]]));
    if (run.status !== 0 && run.status !== 1 && !more.includes(run.status)) {
        const said = decoded(run.stderr).trim();
        throw new Error(`telmcksum: the companion ended with status ${run.status}: ${said}`);
    }
    return run;
}

module.exports = { MAP_NAME, decoded, runCompanion };
