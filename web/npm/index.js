'use strict';
// The tool as a function: its result for a map given as bytes. No file is
// looked up or read; the map is the bytes, whatever its name would be. And
// the companion's report on such a map, for editors.
const { types } = require('util');
const { BUILDS, chosenBuild, compiledModule } = require('./lib/builds');
const { MAP_NAME, decoded, runCompanion } = require('./lib/companion');
const { runOnMap } = require('./lib/module');

const MAP_TAKES = 'the map as a Uint8Array (a Buffer too), an ArrayBuffer or a SharedArrayBuffer';
const TAKES = {
    run: `run(map, options) takes ${MAP_TAKES}, or null for no map, and options as an ` +
        'object such as { build: "plain" }, or none',
    explain: `explain(map) takes ${MAP_TAKES}`,
    explainSvg: `explainSvg(map) takes ${MAP_TAKES}`,
    fix: `fix(map, options) takes ${MAP_TAKES}, and options as an object such as ` +
        '{ guess: true }, or none',
};

// The typed arrays' own getters, which a Uint8Array of any realm answers
// and which no property of the object itself can change.
const typedArray = Object.getPrototypeOf(Uint8Array.prototype);
const getter = (name) => Object.getOwnPropertyDescriptor(typedArray, name).get;
const [bufferOf, offsetOf, lengthOf] = ['buffer', 'byteOffset', 'byteLength'].map(getter);
const toStringTagOf = getter(Symbol.toStringTag);

// What `value` is, for the sentence that refuses it.
function described(value) {
    if (value === null) return 'null';
    if (types.isProxy(value)) return 'a Proxy';
    if (types.isTypedArray(value)) {
        const kind = toStringTagOf.call(value);
        return kind === 'Uint8Array' ? 'a Uint8Array over a detached buffer' : `an ${kind}`;
    }
    if (types.isAnyArrayBuffer(value)) return 'a detached ArrayBuffer';
    if (types.isDataView(value)) return 'a DataView';
    if (value === undefined) return 'undefined';
    return typeof value === 'object' ? 'an object of another kind' : `a ${typeof value}`;
}

function refused(call, value) {
    return new TypeError(`telmcksum: ${TAKES[call]}, not ${described(value)}`);
}

// The map's bytes as a Uint8Array of this realm over the same memory: a
// Uint8Array of any realm, a Buffer, an ArrayBuffer or a SharedArrayBuffer;
// a Proxy, or a buffer that has been detached (transferred), is refused.
function mapBytes(call, map) {
    if (!types.isProxy(map)) {
        try {
            if (types.isUint8Array(map)) {
                return new Uint8Array(bufferOf.call(map), offsetOf.call(map), lengthOf.call(map));
            }
            if (types.isAnyArrayBuffer(map)) return new Uint8Array(map);
        } catch {
            // Detached: refused below.
        }
    }
    throw refused(call, map);
}

function buildOf(options) {
    if (options === undefined) return 'auto';
    if (typeof options !== 'object' || options === null || types.isProxy(options)) {
        throw new TypeError(`telmcksum: ${TAKES.run}, not ${described(options)} as options`);
    }
    const build = options.build ?? 'auto';
    if (build !== 'auto' && !BUILDS.includes(build)) {
        throw new RangeError(`telmcksum: run()'s build is "auto", ${BUILDS.map((b) => `"${b}"`)
            .join(' or ')}, not ${typeof build === 'string' ? `"${build}"` : String(build)}`);
    }
    return build;
}

function run(map, options) {
    const bytes = map === null ? null : mapBytes('run', map);
    const { stdout, stderr, returnCode, checksum } = runOnMap(compiledModule(buildOf(options)), bytes);
    return { stdout, stderr, returnCode, checksum };
}

// The map as the file MAIN.MAP, named as such, so that the report's path is
// "MAIN.MAP".
function explain(map) {
    const run = runCompanion(['--json', MAP_NAME], mapBytes('explain', map));
    const reports = JSON.parse(decoded(run.stdout));
    if (reports.length !== 1) {
        throw new Error(`telmcksum: the companion gave ${reports.length} reports`);
    }
    return reports[0];
}

// Beside a map the companion draws under no name that the tool would take
// for the map.
const PICTURE = 'picture.svg';

function explainSvg(map) {
    const run = runCompanion(['--svg', PICTURE, MAP_NAME], mapBytes('explainSvg', map));
    const picture = run.files.get(PICTURE);
    if (picture === undefined) throw new Error('telmcksum: the companion drew no picture');
    return decoded(picture);
}

// The copy that telmcksum-explain --fix writes, beside the map under a
// name that the tool would not take for it, with --fix's JSON and status:
// 0 every change certain and the copy passes, 1 the copy (or, where nothing
// is mended, the map) fails, 3 it passes after a guess ({ guess: true }).
const REPAIRED = 'repaired.map';

function fix(map, options) {
    const bytes = mapBytes('fix', map);
    if (options !== undefined &&
        (typeof options !== 'object' || options === null || types.isProxy(options))) {
        throw new TypeError(`telmcksum: ${TAKES.fix}, not ${described(options)} as options`);
    }
    const guess = options !== undefined && options.guess === true;
    const run = runCompanion(['--json', '--fix', REPAIRED, ...(guess ? ['--guess'] : []),
        MAP_NAME], bytes, [3]);
    const told = JSON.parse(decoded(run.stdout));
    const repaired = run.files.get(REPAIRED);
    return { status: run.status, changes: told.changes, guesses: told.guesses, map: told.map,
        copy: told.copy, bytes: told.written && repaired !== undefined
            ? new Uint8Array(repaired) : null };
}

module.exports = { run, explain, explainSvg, fix, chosenBuild, BUILDS };
