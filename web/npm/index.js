'use strict';
// The tool as a function: its result for a map given as bytes. No file is
// looked up or read; the map is the bytes, whatever its name would be. And
// the companion's report on such a map, for editors.
const { BUILDS, chosenBuild, compiledModule } = require('./lib/builds');
const { MAP_NAME, runCompanion } = require('./lib/companion');
const { runOnMap } = require('./lib/module');

function run(map, options = {}) {
    if (map !== null && !(map instanceof Uint8Array)) {
        throw new TypeError('telmcksum: the map must be a Uint8Array (or null for no map)');
    }
    const { stdout, stderr, returnCode, checksum } =
        runOnMap(compiledModule(options.build ?? 'auto'), map);
    return { stdout, stderr, returnCode, checksum };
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
