'use strict';
// run() of the package at TELMCKSUM_PACKAGE, on both builds, and the choice
// of build on engines with and without simd128.
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const packageFolder = process.env.TELMCKSUM_PACKAGE;
const telmcksum = require(packageFolder);
const examplePath = path.join(__dirname, '..', '..', 'examples', 'MAIN.MAP');
const example = fs.readFileSync(examplePath);
const BANNER =
    'Corvanth Telm Series MAIN.MAP Checksum Generator v1.1\r\n' +
    'Copyright (c) the telmcksum authors.\r\n' +
    'Free to use, copy and change; no warranty.\r\n\r\n';
const noLayers = '0\n'.repeat(10);
const bytes = (text) => Buffer.from(text, 'latin1');

// [name, map, standard output after the banner, standard error, return code, checksum]
const CASES = [
    ['example', example, 'Checksum:  364\r\n', '', 108, 364],
    ['no map', null, '', "Can't find MAIN.MAP file!\r\n", 255, null],
    ['empty map', bytes(''), '', 'EOF error!\r\n', 255, null],
    ['short elevation row', bytes('h\n3 1\ns\nwfo\n12\n' + noLayers), '',
        'Elevation map error!\r\n', 255, null],
    ['checksum 255 prints its line', bytes('h\n255 0\ns\n' + noLayers), 'Checksum:  255\r\n', '',
        255, 255],
    ['negative checksum', bytes('h\n3 1\ns\nXXX\nXXX\n1\n\t\t\t\n' + '0\n'.repeat(9)),
        'Checksum:  -65\r\n', '', 191, -65],
    ['sum of exactly -1 prints nothing', bytes('h\n2147483647 -2147483648\ns\n' + noLayers), '', '',
        255, null],
    // A view into a larger buffer: only its own bytes are the map.
    ['map as a view', Uint8Array.from(Buffer.concat([bytes('xx'), example, bytes('1\r\nzz')]))
        .subarray(2, 2 + example.length), 'Checksum:  364\r\n', '', 108, 364],
];

test('run() gives the tool\'s bytes, return code and checksum on each build', () => {
    for (const build of telmcksum.BUILDS) {
        for (const [name, map, stdout, stderr, returnCode, checksum] of CASES) {
            const result = telmcksum.run(map, { build });
            assert.ok(result.stdout instanceof Uint8Array && result.stderr instanceof Uint8Array);
            assert.deepStrictEqual(
                [Buffer.from(result.stdout).toString('latin1'),
                    Buffer.from(result.stderr).toString('latin1'), result.returnCode,
                    result.checksum],
                [BANNER + stdout, stderr, returnCode, checksum], `${name} on ${build}`);
        }
    }
});

test('each run starts afresh', () => {
    const first = telmcksum.run(example);
    assert.strictEqual(telmcksum.run(bytes('')).checksum, null);
    assert.deepStrictEqual(telmcksum.run(example), first);
});

test('a map that is not bytes, or an unknown build, is refused', () => {
    assert.throws(() => telmcksum.run(example.toString('latin1')), TypeError);
    assert.throws(() => telmcksum.run(undefined), TypeError);
    assert.throws(() => telmcksum.run(example, { build: 'sse2' }), RangeError);
});

test('an engine with simd128 takes that build', () => {
    assert.strictEqual(telmcksum.chosenBuild(), 'simd128');
});

test('an engine without simd128 takes the plain build, in run() and in the command', () => {
    const preload = ['--require', path.join(__dirname, 'no_simd128.js')];
    const script = `const t = require(${JSON.stringify(packageFolder)});
        const r = t.run(require('fs').readFileSync(${JSON.stringify(examplePath)}));
        process.stdout.write(JSON.stringify([t.chosenBuild(), r.checksum, r.returnCode]));`;
    const api = spawnSync(process.execPath, [...preload, '-e', script], { encoding: 'latin1' });
    assert.deepStrictEqual([api.stderr, api.stdout], ['', JSON.stringify(['plain', 364, 108])]);
    const command = spawnSync(process.execPath,
        [...preload, path.join(packageFolder, 'bin', 'telmcksum.js')],
        { cwd: path.dirname(examplePath), encoding: 'latin1' });
    assert.deepStrictEqual([command.stdout, command.stderr, command.status],
        [BANNER + 'Checksum:  364\r\n', '', 108]);
});
