#!/usr/bin/env node
'use strict';
// The memory of a process that calls the package's run() over and over, as
// a map editor that checks on every keystroke does: the resident set after
// 1,000, 10,000, 100,000 and 1,000,000 calls on examples/MAIN.MAP, each
// after a full garbage collection. Target: the last figure where the first
// is. The time of the calls is shown too, as a figure, not a target.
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

const residentAfterGc = () => {
    globalThis.gc();
    globalThis.gc();
    return process.memoryUsage.rss();
};

console.log(`run() on examples/MAIN.MAP, ${packageFolder}, node ${process.version}`);
console.log(`  before any call: ${(residentAfterGc() / MIB).toFixed(1)} MiB resident`);
let calls = 0;
const started = process.hrtime.bigint();
for (const target of [1000, 10000, 100000, 1000000]) {
    for (; calls < target; ++calls) {
        if (run(map).checksum !== 364) throw new Error(`call ${calls} gave another checksum`);
    }
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    console.log(`  after ${target.toLocaleString('en')} calls: ` +
        `${(residentAfterGc() / MIB).toFixed(1)} MiB resident, ` +
        `${(1e6 * seconds / calls).toFixed(1)} us a call`);
}
