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

// The bytes of the example in each form the functions take, and in forms
// they refuse: [name, the map, taken].
const vm = require('node:vm');
const detached = (buffer) => {
    structuredClone(buffer, { transfer: [buffer] });
    return buffer;
};
const exampleIn = (Kind) => {
    const buffer = new Kind(example.length);
    new Uint8Array(buffer).set(example);
    return buffer;
};
const MAP_FORMS = [
    ['a Buffer', example, true],
    ['a Uint8Array', Uint8Array.from(example), true],
    ['a Uint8Array of another realm', vm.runInNewContext('Uint8Array.from(bytes)', { bytes: example }),
        true],
    ['a Uint8Array whose own subarray lies',
        Object.assign(Uint8Array.from(example), { subarray: () => new Uint8Array(0) }), true],
    ['an ArrayBuffer', exampleIn(ArrayBuffer), true],
    ['a SharedArrayBuffer', exampleIn(SharedArrayBuffer), true],
    ['an ArrayBuffer of another realm',
        vm.runInNewContext('Uint8Array.from(bytes).buffer', { bytes: example }), true],
    ['a detached ArrayBuffer', detached(exampleIn(ArrayBuffer)), false],
    ['a Uint8Array over a detached buffer', (() => {
        const buffer = exampleIn(ArrayBuffer);
        const view = new Uint8Array(buffer);
        detached(buffer);
        return view;
    })(), false],
    ['a Proxy of a Uint8Array', new Proxy(Uint8Array.from(example), {}), false],
    ['an Int8Array', new Int8Array(exampleIn(ArrayBuffer)), false],
    ['a DataView', new DataView(exampleIn(ArrayBuffer)), false],
    ['a string', example.toString('latin1'), false],
    ['an array of numbers', [...example], false],
    ['undefined', undefined, false],
];
const TAKES = 'the map as a Uint8Array (a Buffer too), an ArrayBuffer or a SharedArrayBuffer';

test('each function takes the map in each form of bytes, and says what it takes to any other', () => {
    const expected = { run: 364, explain: 364, explainSvg: telmcksum.explainSvg(example) };
    const calls = {
        run: [(map) => telmcksum.run(map).checksum,
            `run(map, options) takes ${TAKES}, or null for no map, and options as an object ` +
            'such as { build: "plain" }, or none'],
        explain: [(map) => telmcksum.explain(map).checksum, `explain(map) takes ${TAKES}`],
        explainSvg: [(map) => telmcksum.explainSvg(map), `explainSvg(map) takes ${TAKES}`],
    };
    for (const [name, map, taken] of MAP_FORMS) {
        for (const [call, [apply, takes]] of Object.entries(calls)) {
            if (taken) {
                assert.strictEqual(apply(map), expected[call], `${call} on ${name}`);
            } else {
                assert.throws(() => apply(map), { name: 'TypeError',
                    message: `telmcksum: ${takes}, not ${name.replace(/ of a Uint8Array$/, '')
                        .replace(/^an array of numbers$/, 'an object of another kind')}` },
                `${call} on ${name}`);
            }
        }
    }
    assert.throws(() => telmcksum.explain(null), /explain\(map\) takes .*, not null$/);
});

test('run() says what options it takes, and which builds', () => {
    const takes = `telmcksum: run(map, options) takes ${TAKES}, or null for no map, and options ` +
        'as an object such as { build: "plain" }, or none, not';
    for (const [options, what] of [[null, 'null'], [5, 'a number'], ['plain', 'a string'],
        [new Proxy({ build: 'plain' }, {}), 'a Proxy']]) {
        assert.throws(() => telmcksum.run(example, options),
            { name: 'TypeError', message: `${takes} ${what} as options` }, what);
    }
    for (const [build, shown] of [['sse2', '"sse2"'], [1, '1'], [Symbol('plain'), 'Symbol(plain)']]) {
        assert.throws(() => telmcksum.run(example, { build }), { name: 'RangeError',
            message: `telmcksum: run()'s build is "auto", "simd128" or "plain", not ${shown}` });
    }
    for (const options of [undefined, {}, { build: undefined }, { build: 'auto' }, []]) {
        assert.strictEqual(telmcksum.run(example, options).checksum, 364);
    }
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

// explain(): the companion's report, under the package's own WASI.

const withLine = (map, index, line) => {
    const lines = map.toString('latin1').split('\r\n');
    lines[index] = line;
    return bytes(lines.join('\r\n'));
};
const shortElevationRow = withLine(example, 5, '12');

test('explain() reports on the example and on a failing row', () => {
    const passing = telmcksum.explain(example);
    assert.deepStrictEqual(
        [passing.path, passing.found, passing.passes, passing.checksum, passing.return_code,
            passing.failure, passing.warnings.map((warning) => warning.kind)],
        ['MAIN.MAP', true, true, 364, 108, null, ['terrain_upper_case']]);
    assert.deepStrictEqual(passing.blocks.map((block) => block.block).slice(0, 3),
        ['dimensions', 'terrain', 'elevation']);

    const failing = telmcksum.explain(shortElevationRow);
    assert.deepStrictEqual(
        [failing.passes, failing.message, failing.return_code, failing.failure.block,
            failing.failure.line, failing.failure.expected_length, failing.failure.found_length],
        [false, 'Elevation map error!', 255, 'elevation', 6, 4, 3]);
    assert.ok(failing.failure.hints.some((hint) => hint.kind === 'row_shorter'),
        JSON.stringify(failing.failure.hints));
});

// The fields that index.d.ts declares for explain()'s report and what it
// holds, by interface.
function declaredFields() {
    const declarations = fs.readFileSync(path.join(packageFolder, 'index.d.ts'), 'utf8');
    const fields = new Map();
    for (const [, name, base, body] of declarations.matchAll(
        /^export interface (\w+)(?: extends (\w+))? \{\n(.*?)^\}/gms)) {
        const own = [...body.matchAll(/^ {4}(\w+)\??:/gm)].map(([, field]) => field);
        fields.set(name, [...(base ? fields.get(base) : []), ...own]);
    }
    return fields;
}

test('index.d.ts declares every field of explain()\'s report, and no other', () => {
    const fields = declaredFields();
    const keys = (objects) => [...new Set(objects.flatMap(Object.keys))].sort();
    const sorted = (name) => [...fields.get(name)].sort();
    const reports = [example, shortElevationRow].map((map) => telmcksum.explain(map));
    const blocks = reports.flatMap((report) => report.blocks);
    const failures = reports.map((report) => report.failure).filter((failure) => failure);
    assert.deepStrictEqual(keys(reports), sorted('Report'));
    assert.deepStrictEqual(keys(blocks), sorted('Block'));
    assert.deepStrictEqual(keys(blocks.flatMap((block) => block.characters ?? [])),
        sorted('TerrainCharacter'));
    assert.deepStrictEqual(keys(failures), sorted('Failure'));
    assert.deepStrictEqual(keys(reports.flatMap((report) => report.layout)), sorted('Place'));
    assert.deepStrictEqual(keys(failures.flatMap((failure) => failure.hints)), sorted('Hint'));
    assert.deepStrictEqual(keys(reports.flatMap((report) => report.warnings)), sorted('Warning'));
    // Each failure after the first, one of them out of step (W and H swapped).
    const further = [withLine(withLine(example, 3, 'wfo '), 5, '123 '), withLine(example, 1, '2 3')]
        .flatMap((map) => telmcksum.explain(map).more_failures);
    assert.deepStrictEqual(further.map((failure) => failure.number), [2, 2]);
    assert.deepStrictEqual(keys(further), sorted('FurtherFailure'));
    assert.deepStrictEqual(keys(further.map((failure) => failure.shift).filter((shift) => shift)),
        sorted('Shift'));
});

// Seeded, so that a failure repeats.
function generator(seed) {
    let state = seed >>> 0;
    const next = () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = Math.imul(state ^ (state >>> 15), 1 | state);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const below = (n) => Math.floor(next() * n);
    const pick = (items) => items[below(items.length)];
    return { below, pick };
}

// A map near a valid one, with one kind of damage or none.
function generatedMap({ below, pick }, width, height) {
    const row = (alphabet) => Array.from({ length: width }, () => pick(alphabet)).join('');
    const lines = ['Generated map', `${width} ${height}`, 'notes'];
    for (let i = 0; i < height; ++i) lines.push(row('wfotmsh W7.\xe9'));
    for (let i = 0; i < height; ++i) lines.push(row('0123456789'));
    for (let layer = 0; layer < 10; ++layer) {
        const present = below(2) === 1;
        lines.push(present ? '1' : '0');
        for (let i = 0; present && i < height; ++i) lines.push(row(' +-=x|\t'));
    }
    const at = below(lines.length);
    const damage = pick(['none', 'none', 'drop line', 'longer line', 'NUL', 'end mark', 'cut',
        'lone CR', 'swap W and H', 'flag 2']);
    if (damage === 'drop line') lines.splice(at, 1);
    if (damage === 'longer line') lines[at] += 'w';
    if (damage === 'NUL') lines[at] = '\0' + lines[at];
    if (damage === 'end mark') lines[at] += '\x1a';
    if (damage === 'swap W and H') lines[1] = `${height} ${width}`;
    if (damage === 'flag 2') lines[3 + 2 * height] = '2';
    const text = lines.join(pick(['\r\n', '\n', damage === 'lone CR' ? '\r' : '\n'])) + '\r\n';
    return bytes(damage === 'cut' ? text.slice(0, below(text.length)) : text);
}

const random = generator(20261231);
const GENERATED = Array.from({ length: 20 }, (_, i) =>
    [`generated map ${i}`, generatedMap(random, 1 + random.below(6), 1 + random.below(4))]);
// Larger than one read of the companion, and than its first memory.
GENERATED.push(['map of 200 x 300', generatedMap(random, 200, 300)]);
const EXPLAINED = [
    ...CASES.filter(([, map]) => map !== null).map(([name, map]) => [name, map]),
    ['example with a short elevation row', shortElevationRow],
    ...GENERATED,
];

test('explain() gives run()\'s verdict', () => {
    const verdicts = new Set();
    for (const [name, map] of EXPLAINED) {
        const ran = telmcksum.run(map);
        const stderr = Buffer.from(ran.stderr).toString('latin1');
        const report = telmcksum.explain(map);
        assert.deepStrictEqual(
            [report.passes, report.checksum, report.return_code, report.message],
            [ran.checksum !== null, ran.checksum, ran.returnCode,
                stderr === '' ? null : stderr.replace(/\r\n$/, '')], name);
        verdicts.add(report.message ?? `passes ${report.passes}`);
    }
    // The table is worth little if the generator makes only one kind of map.
    assert.ok(verdicts.size >= 4, [...verdicts].join(', '));
});

// The package's WASI against node's own, on the same module and files (a Map
// from path to bytes). Node's runs in a child, without fast API calls: its
// WASI with them can corrupt the heap of a long-lived process
// (nodejs/node#46777). Gives what the run wrote, the files it left and the
// picture at `picture`, if any.
function underNodeWasi(args, files, picture = 'picture.svg') {
    const folder = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'telmcksum-'));
    try {
        for (const [name, data] of files) {
            fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
            fs.writeFileSync(path.join(folder, name), data);
        }
        const run = spawnSync(process.execPath, ['--no-warnings', '--no-turbo-fast-api-calls',
            path.join(__dirname, 'companion', 'run_wasi.cjs'),
            path.join(packageFolder, 'telmcksum-explain.wasm'), ...args],
        { cwd: folder, encoding: 'utf8' });
        assert.ok(run.status === 0 || run.status === 1 || run.status === 2, run.stderr);
        const drawn = path.join(folder, picture);
        const left = fs.readdirSync(folder, { recursive: true })
            .filter((name) => fs.statSync(path.join(folder, name)).isFile()).sort();
        return { status: run.status, stdout: run.stdout, stderr: run.stderr, files: left,
            picture: fs.existsSync(drawn) ? fs.readFileSync(drawn, 'utf8') : null };
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

test('explain() and explainSvg() give what the companion gives under node\'s WASI', () => {
    for (const [name, map] of [['example', example], ['short elevation row', shortElevationRow],
        ...GENERATED.slice(-3)]) {
        const files = new Map([['MAIN.MAP', map]]);
        const reference = underNodeWasi(['--json', 'MAIN.MAP'], files);
        assert.deepStrictEqual(telmcksum.explain(map), JSON.parse(reference.stdout)[0], name);
        const picture = underNodeWasi(['--svg', 'picture.svg', 'MAIN.MAP'], files).picture;
        assert.ok(picture.startsWith('<?xml') && picture.endsWith('</svg>\n'), name);
        assert.strictEqual(telmcksum.explainSvg(map), picture, name);
    }
});

const { runWasi } = require(path.join(packageFolder, 'lib', 'wasi.js'));
const companionModule = () =>
    new WebAssembly.Module(fs.readFileSync(path.join(packageFolder, 'telmcksum-explain.wasm')));

// Folders of maps as the page hands them to its worker: the lookup in a
// folder, a folder named as a map, paths through '..' and through a file.
const TREE = new Map([
    ['maps/coast/MAIN.MAP', example],
    ['maps/river/MAIN.MAP', shortElevationRow],
    ['maps/shore/Main.map', example],
    ['maps/shore/mAIN.MAP', bytes('x')],
    ['maps/empty/notes.txt', bytes('no map')],
    ['maps/folder/MAIN.MAP/inside.txt', bytes('a folder named as the map')],
    ['deep/a/b/main.map', example],
    // Three letter cases at once: the lookup's order picks, and map_file
    // names the pick.
    ['maps/cases/MAIN.MAP', bytes('x')],
    ['maps/cases/Main.Map', bytes('y')],
    ['maps/cases/main.map', example],
    // A name that begins with U+FEFF is a name of its own, kept whole.
    ['maps/bom/\ufeffMAIN.MAP', example],
    ['maps/bom/\ufeff', shortElevationRow],
]);

test('the package\'s WASI serves a tree of folders as node\'s WASI serves one', () => {
    const companion = companionModule();
    const cases = [
        ['--json', 'maps/coast', 'maps/river', 'maps/shore', 'maps/empty', 'maps/folder',
            'deep/a/b', 'deep/a/../a/b/main.map', 'maps/none', 'maps/coast/MAIN.MAP/x',
            'maps/cases', 'maps/bom', 'maps/bom/\ufeffMAIN.MAP', 'maps/bom/\ufeff'],
        ['--svg', 'maps/bom/\ufeffpicture.svg', 'maps/bom/\ufeffMAIN.MAP'],
        ['maps/shore', 'maps'],
        ['--svg', 'maps/river/picture.svg', 'maps/river'],
        // The map itself is refused as a picture's name.
        ['--svg', 'maps/coast/MAIN.MAP', 'maps/coast'],
        ['../outside'],
    ];
    for (const args of cases) {
        const drawn = args[0] === '--svg' ? args[1] : 'maps/river/picture.svg';
        const reference = underNodeWasi(args, TREE, drawn);
        const run = runWasi(companion, ['telmcksum-explain', ...args], TREE);
        const picture = run.files.get(drawn);
        assert.deepStrictEqual(
            { status: run.status, stdout: Buffer.from(run.stdout).toString('utf8'),
                stderr: Buffer.from(run.stderr).toString('utf8'), files: [...run.files.keys()].sort(),
                picture: picture ? Buffer.from(picture).toString('utf8') : null },
            reference, args.join(' '));
    }
});

// A passing map of some 3 MB, read in many blocks.
const LARGE = (() => {
    const [width, height] = [200, 8000];
    const row = (text) => text.repeat(width / text.length) + '\n';
    return bytes(`large map\n${width} ${height}\nnotes\n` + row('wfost').repeat(height)
        + row('0123456789').repeat(height) + noLayers);
})();

test('a read-progress callback is told how far the maps are read, and changes no result', () => {
    const companion = companionModule();
    const { runOnMap } = require(path.join(packageFolder, 'lib', 'module.js'));
    const tool = require(path.join(packageFolder, 'lib', 'builds.js')).compiledModule('auto');
    const twoFolders = new Map([['a/MAIN.MAP', LARGE], ['b/main.map', LARGE]]);
    // [what runs, the bytes it is given, a run with `onRead`]
    const runs = [
        ['the companion', LARGE.length, (onRead) => runWasi(companion,
            ['telmcksum-explain', '--json', 'MAIN.MAP'], new Map([['MAIN.MAP', LARGE]]),
            { onRead })],
        ['the companion over two folders', 2 * LARGE.length, (onRead) => runWasi(companion,
            ['telmcksum-explain', '--json', 'a', 'b'], twoFolders, { onRead })],
        ['the tool', LARGE.length, (onRead) => runOnMap(tool, LARGE, { onRead })],
    ];
    for (const [name, total, run] of runs) {
        const told = [];
        const watched = run((...call) => told.push(call));
        assert.deepStrictEqual(watched, run(undefined), name);
        assert.ok(told.every(([, of]) => of === total), name);
        const done = told.map(([count]) => count);
        assert.strictEqual(done[done.length - 1], total, name);
        assert.ok(done.every((count, i) => i === 0 || count > done[i - 1]), `${name}: ${done}`);
        // At every MiB or so, not at every read.
        assert.ok(done.length >= 2 && done.length <= Math.ceil(total / 2 ** 20) + 2,
            `${name}: ${done.length} calls`);
    }
    assert.strictEqual(telmcksum.explain(LARGE).checksum, telmcksum.run(LARGE).checksum);
});

test('the package\'s WASI needs nothing of node', () => {
    const vm = require('node:vm');
    // A page's globals, without node's and without crypto.
    const context = vm.createContext({ module: { exports: {} }, TextEncoder, TextDecoder,
        binary: fs.readFileSync(path.join(packageFolder, 'telmcksum-explain.wasm')),
        map: example });
    vm.runInContext(fs.readFileSync(path.join(packageFolder, 'lib', 'wasi.js'), 'utf8'), context);
    const run = vm.runInContext(`module.exports.runWasi(new WebAssembly.Module(binary),
        ['telmcksum-explain', '--json', '--svg', 'picture.svg', 'MAIN.MAP'],
        new Map([['MAIN.MAP', map]]))`, context);
    assert.strictEqual(run.status, 0);
    assert.deepStrictEqual([...run.files.keys()].sort(), ['MAIN.MAP', 'picture.svg']);
    assert.deepStrictEqual(JSON.parse(new TextDecoder().decode(run.stdout)),
        [telmcksum.explain(example)]);
});

test('explain() and explainSvg() refuse a map that is not bytes', () => {
    for (const map of [null, undefined, example.toString('latin1')]) {
        assert.throws(() => telmcksum.explain(map), TypeError);
        assert.throws(() => telmcksum.explainSvg(map), TypeError);
    }
});

test('run() on its reused instance gives what a new instance gives, run after run', () => {
    const { runOnMap } = require(path.join(packageFolder, 'lib', 'module.js'));
    const builds = require(path.join(packageFolder, 'lib', 'builds.js'));
    // Each case after each other: no run leaves anything to the next.
    const maps = [...CASES, ...GENERATED].map(([, map]) => map);
    for (const build of telmcksum.BUILDS) {
        const module = builds.compiledModule(build);
        for (const [i, map] of maps.entries()) {
            for (const onConsole of [false, true]) {
                assert.deepStrictEqual(runOnMap(module, map, { onConsole }),
                    runOnMap(module, map, { onConsole, afresh: true }), `map ${i} on ${build}`);
            }
        }
    }
    // A run asked for from inside a run gets an instance of its own.
    const module = builds.compiledModule('auto');
    let inner = null;
    const outer = runOnMap(module, LARGE, { onRead: () => {
        inner ??= runOnMap(module, example);
    } });
    assert.deepStrictEqual([outer.checksum, inner.checksum],
        [telmcksum.run(LARGE).checksum, 364]);
});

test('fix() gives --fix\'s copy and statuses: a guess only with { guess: true }', () => {
    const lines = example.toString('latin1').split('\r\n');
    const withLine = (at, text) => bytes(lines.map((line, i) => (i === at ? text : line))
        .join('\r\n'));
    // [name, map, options, status, lines changed, guesses made, guesses not made]
    for (const [name, map, options, status, changed, made, notMade] of [
        ['nothing to mend', example, undefined, 0, [], 0, 0],
        ['two blanks after a row, certain', withLine(3, 'wfo  '), undefined, 0, [4], 0, 0],
        ['one blank after a row, a guess not made', withLine(3, 'wfo '), undefined, 1, [], 0, 1],
        ['one blank after a row, guessed', withLine(3, 'wfo '), { guess: true }, 3, [4], 1, 0],
    ]) {
        const fixed = telmcksum.fix(map, options);
        assert.strictEqual(fixed.status, status, name);
        assert.deepStrictEqual(fixed.changes.map(({ line }) => line), changed, name);
        assert.strictEqual(fixed.guesses.filter((g) => g.made).length, made, name);
        assert.strictEqual(fixed.guesses.filter((g) => !g.made).length, notMade, name);
        assert.ok(fixed.guesses.every(({ other }) => other.startsWith('or ')), name);
        assert.strictEqual(fixed.bytes === null, changed.length === 0, name);
        if (fixed.bytes !== null) {
            assert.deepStrictEqual(Buffer.from(fixed.bytes), example, name);
            assert.strictEqual(telmcksum.run(fixed.bytes).checksum, 364, name);
            assert.strictEqual(fixed.copy.passes, true, name);
        }
    }
    assert.throws(() => telmcksum.fix('MAIN.MAP'), TypeError);
    assert.throws(() => telmcksum.fix(example, 'guess'), TypeError);
});
