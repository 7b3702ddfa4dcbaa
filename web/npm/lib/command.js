'use strict';
// The tool itself, for the telmcksum command (bin/telmcksum.js), which
// starts this in a process of its own on the same standard streams: the
// map in the current folder, the return code as the exit status. The
// command's process holds the other end of a pipe on the handle given as
// the argument: once that pipe closes, the command has ended, and so does
// this process, before its next call to the system.
const fs = require('fs');
const net = require('net');
const { NO_GUARD_PAGES, GUARD_PAGES, addressSpaceLimit, addressSpaceUse, outOfAddressSpace } =
    require('./address_space');
const files = require('./files');
const { compiledModule } = require('./builds');
const { runModule } = require('./module');

// The native tool dies of SIGUSR1; node would start its debugger. Without
// a listener the signal has its default action again.
process.on('SIGUSR1', () => {});
process.removeAllListeners('SIGUSR1');

const watched = process.argv.length > 2 ? Number(process.argv[2]) : null;
let host = files;
if (watched !== null) {
    // Made non-blocking, so that a read tells at once whether the other
    // end is still there.
    new net.Socket({ fd: watched, readable: false, writable: false });
    const probe = Buffer.alloc(1);
    const endIfAlone = () => {
        let count = -1;
        try {
            count = fs.readSync(watched, probe, 0, 1, null);
        } catch {
            // EAGAIN: the command is there.
        }
        if (count === 0) process.kill(process.pid, 'SIGKILL');
    };
    host = Object.fromEntries(Object.entries(files).map(([name, call]) =>
        [name, (...args) => (endIfAlone(), call(...args))]));
}

// What the tool's memory needs beside the guard pages, with room to grow.
const TOOL_MEMORY = 64 * 1024 ** 2;

function isOutOfAddressSpace(error, limit) {
    return limit !== Infinity && error instanceof RangeError && /out of memory/i.test(error.message);
}

const limit = addressSpaceLimit();
try {
    process.exitCode = runModule(compiledModule(), host);
} catch (error) {
    // A trap or a module that cannot be loaded: a fault of this package.
    let said = error.message;
    if (isOutOfAddressSpace(error, limit)) {
        const guarded = !process.execArgv.includes(NO_GUARD_PAGES);
        const needed = addressSpaceUse('VmSize') + TOOL_MEMORY + (guarded ? GUARD_PAGES : 0);
        said = outOfAddressSpace(limit, needed);
    }
    files.write(2, Buffer.from(`telmcksum: ${said}\n`));
    process.exitCode = 70;
}
