// Runs a WASI program under node's own WASI, as a shell would run a native
// one: node run_wasi.js PROGRAM.wasm [ARG]... in the current folder, which
// the program is granted (as "."), with the standard streams and exit
// status passed through.
'use strict';
const fs = require('node:fs');
const { WASI } = require('node:wasi');

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({
  version: 'preview1',
  args: [program, ...args],
  env: {},
  preopens: { '.': process.cwd() },
  returnOnExit: true,
});
const compiled = new WebAssembly.Module(fs.readFileSync(program));
const instance = new WebAssembly.Instance(compiled, wasi.getImportObject());
process.exitCode = wasi.start(instance);
