#!/usr/bin/env node
'use strict';
// The memory of a process that calls the package's run() over and over, as
// a map editor that checks on every keystroke does: after 1,000, 10,000,
// 100,000 and 1,000,000 calls on examples/MAIN.MAP, each after a full
// garbage collection, the resident set, and beside it the same less the
// room of the engine's young generation, which the engine widens in any
// loop that allocates, up to a bound (32 MiB in node 20), leaked or not;
// then the JavaScript objects alive and the memory outside the heap (array
// buffers, the modules' memories). Target: the resident set less the young
// generation after the last where it is after the first. The time of the
// calls is shown too, as a figure, not a target.
//
// Usage: node --expose-gc bench/npm_rss.js [PACKAGE-FOLDER]
//        (PACKAGE-FOLDER: build-web/web/npm by default)
const fs = require('fs');
const path = require('path');

const source = path.join(__dirname, '..');
const packageFolder = path.resolve(process.argv[2] ?? path.join(source, 'build-web', 'web', 'npm'));
if (typeof globalThis.gc !== 'function') {
    process.stderr.write('npm_rss.js: run it as node --expose-gc bench/npm_rss.js\n');
    process.exit(2);
}
const { run } = require(packageFolder);
const map = fs.readFileSync(path.join(source, 'examples', 'MAIN.MAP'));
const MIB = 1024 * 1024;

const v8 = require('v8');

const memoryAfterGc = () => {
    globalThis.gc();
    globalThis.gc();
    const { rss, heapUsed, external } = process.memoryUsage();
    const young = v8.getHeapSpaceStatistics().find((space) => space.space_name === 'new_space');
    const mib = (bytes) => `${(bytes / MIB).toFixed(1)} MiB`;
    return `${mib(rss)} resident, ${mib(rss - young.space_size)} less the young generation's ` +
        `${mib(young.space_size)} (alive ${mib(heapUsed)}, outside the heap ${mib(external)})`;
};

console.log(`run() on examples/MAIN.MAP, ${packageFolder}, node ${process.version}`);
console.log(`  before any call: ${memoryAfterGc()}`);
let calls = 0;
const started = process.hrtime.bigint();
for (const target of [1000, 10000, 100000, 1000000]) {
    for (; calls < target; ++calls) {
        if (run(map).checksum !== 364) throw new Error(`call ${calls} gave another checksum`);
    }
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    console.log(`  after ${target.toLocaleString('en')} calls: ${memoryAfterGc()}, ` +
        `${(1e6 * seconds / calls).toFixed(1)} us a call`);
}
