'use strict';
// The node command's own lookup (lib/files.js of the package at PACKAGE) of
// the tool's map in the current folder: the name it opened, in hex, or
// nothing where it found none.
const path = require('path');

const files = require(path.join(process.argv[2], 'lib', 'files.js'));
const handle = files.openForReading(null, Buffer.from('main.map'));
process.stdout.write(handle < 0 ? '' : files.openedName().toString('hex'));
