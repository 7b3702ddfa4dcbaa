'use strict';
// run() of the package at PACKAGE with one BUILD on the maps ROOT/m0000/MAIN.MAP
// up to COUNT: one JSON line for each, the bytes in hex.
const fs = require('fs');
const path = require('path');

const [packageFolder, build, root, count] = process.argv.slice(2);
const { run } = require(packageFolder);
const lines = [];
for (let i = 0; i < Number(count); ++i) {
    const map = fs.readFileSync(path.join(root, `m${String(i).padStart(4, '0')}`, 'MAIN.MAP'));
    const result = run(map, { build });
    lines.push(JSON.stringify({
        stdout: Buffer.from(result.stdout).toString('hex'),
        stderr: Buffer.from(result.stderr).toString('hex'),
        returnCode: result.returnCode,
        checksum: result.checksum,
    }));
}
fs.writeSync(1, lines.join('\n') + '\n');
