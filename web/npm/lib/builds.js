'use strict';
// The two builds of the tool's module, shipped beside this package's code:
// the row work in simd128 vectors, and the plain loops for an engine without
// simd128. Each is compiled once per process.
const fs = require('fs');
const path = require('path');

const FILES = { simd128: 'telmcksum-simd128.wasm', plain: 'telmcksum.wasm' };
const BUILDS = Object.freeze(['simd128', 'plain']);
const bytes = new Map();
const compiled = new Map();

function bytesOf(build) {
    if (!bytes.has(build)) {
        bytes.set(build, fs.readFileSync(path.join(__dirname, '..', FILES[build])));
    }
    return bytes.get(build);
}

let chosen = null;

// The build that this engine runs: simd128 where it accepts that module,
// else the plain one. Decided once: a validation of the module costs some
// 0.1 ms, and leaves memory in the engine for good.
function chosenBuild() {
    chosen ??= WebAssembly.validate(bytesOf('simd128')) ? 'simd128' : 'plain';
    return chosen;
}

// The compiled module of `build` ("auto" for the chosen one).
function compiledModule(build = 'auto') {
    if (build === 'auto') build = chosenBuild();
    if (!BUILDS.includes(build)) {
        throw new RangeError(`telmcksum: no build "${build}"; the builds are ${BUILDS.join(', ')}`);
    }
    if (!compiled.has(build)) compiled.set(build, new WebAssembly.Module(bytesOf(build)));
    return compiled.get(build);
}

module.exports = { BUILDS, chosenBuild, compiledModule };
