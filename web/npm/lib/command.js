'use strict';
// The tool itself, for the telmcksum command (bin/telmcksum.js), which
// starts this in a process of its own on the same standard streams: the
// map in the current folder, the return code as the exit status.
const fs = require('fs');
const files = require('./files');
const { compiledModule } = require('./builds');
const { runModule } = require('./module');

try {
    process.exitCode = runModule(compiledModule(), files);
} catch (error) {
    // A trap or a module that cannot be loaded: a fault of this package.
    files.write(2, Buffer.from(`telmcksum: ${error.message}\n`));
    process.exitCode = 70;
}
