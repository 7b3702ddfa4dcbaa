'use strict';
// The tool as a function: its result for a map given as bytes. No file is
// looked up or read; the map is the bytes, whatever its name would be. And
// the companion's report on such a map, for editors.
const { BUILDS, chosenBuild, compiledModule } = require('./lib/builds');
const { MAP_NAME, runCompanion } = require('./lib/companion');
const { runModule } = require('./lib/module');

const MAP_HANDLE = 3;
const CHECKSUM_LINE = /Checksum: {2}(-?[0-9]+)\r\n$/;

// The map as a file that the tool opens once; standard output and standard
// error gathered apart, neither of them a console.
function memoryHost(map) {
    const written = { 1: [], 2: [] };
    let position = 0;
    let open = false;
    const openMap = () => {
        if (map === null || open) return -1;
        open = true;
        return MAP_HANDLE;
    };
    return {
        written,
        openForReading: openMap,
        openExactly: openMap,
        read(handle, buffer) {
            if (handle !== MAP_HANDLE || !open) return -1;
            const count = Math.min(buffer.length, map.length - position);
            buffer.set(map.subarray(position, position + count));
            position += count;
            return count;
        },
        write(handle, buffer) {
            if (!(handle in written)) return -1;
            written[handle].push(buffer.slice());
            return buffer.length;
        },
        close(handle) {
            if (handle !== MAP_HANDLE || !open) return -1;
            open = false;
            return 0;
        },
        isConsole: () => false,
    };
}

function joined(chunks) {
    const bytes = new Uint8Array(chunks.reduce((length, chunk) => length + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
    }
    return bytes;
}

function run(map, options = {}) {
    if (map !== null && !(map instanceof Uint8Array)) {
        throw new TypeError('telmcksum: the map must be a Uint8Array (or null for no map)');
    }
    const host = memoryHost(map);
    const returnCode = runModule(compiledModule(options.build ?? 'auto'), host);
    const stdout = joined(host.written[1]);
    const stderr = joined(host.written[2]);
    // The tool prints the line exactly when the map passes.
    const line = CHECKSUM_LINE.exec(Buffer.from(stdout.buffer).toString('latin1'));
    return { stdout, stderr, returnCode, checksum: line === null ? null : Number(line[1]) };
}

function mapBytes(map) {
    if (!(map instanceof Uint8Array)) {
        throw new TypeError('telmcksum: the map must be a Uint8Array');
    }
    return map;
}

// The map as the file MAIN.MAP, named as such, so that the report's path is
// "MAIN.MAP".
function explain(map) {
    const run = runCompanion(['--json', MAP_NAME], mapBytes(map));
    const reports = JSON.parse(new TextDecoder().decode(run.stdout));
    if (reports.length !== 1) {
        throw new Error(`telmcksum: the companion gave ${reports.length} reports`);
    }
    return reports[0];
}

// Beside a map the companion draws under no name that the tool would take
// for the map.
const PICTURE = 'picture.svg';

function explainSvg(map) {
    const run = runCompanion(['--svg', PICTURE, MAP_NAME], mapBytes(map));
    const picture = run.files.get(PICTURE);
    if (picture === undefined) throw new Error('telmcksum: the companion drew no picture');
    return new TextDecoder().decode(picture);
}

module.exports = { run, explain, explainSvg, chosenBuild, BUILDS };
