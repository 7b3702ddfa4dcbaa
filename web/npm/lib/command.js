'use strict';
// The tool itself, for the telmcksum command (bin/telmcksum.js): the map in
// the current folder, the return code as the exit status. The command runs
// it in its own process, or, under a limit on its address space, starts
// this file in a process of its own on the same standard streams (see
// lib/child.js). That process watches the other end of a pipe on the handle
// given as the argument, which only the command holds: once that pipe
// closes, the command has ended, and so does this process, before its next
// call to the system.
const fs = require('fs');
const { NO_GUARD_PAGES, GUARD_PAGES, addressSpaceLimit, addressSpaceUse, outOfAddressSpace } =
    require('./address_space');
const files = require('./files');
const { compiledModule } = require('./builds');
const { runModule } = require('./module');

// What the tool's memory needs beside the guard pages, with room to grow.
const TOOL_MEMORY = 64 * 1024 ** 2;

function isOutOfAddressSpace(error, limit) {
    return limit !== Infinity && error instanceof RangeError && /out of memory/i.test(error.message);
}

// One run of the tool on `host` (files.js), its exit status: the tool's
// return code, or 70 with a line on standard error where the module traps
// or cannot be had (a fault of this package, or too little address space).
function runTool(host) {
    const limit = addressSpaceLimit();
    try {
        return runModule(compiledModule(), host);
    } catch (error) {
        let said = error.message;
        if (isOutOfAddressSpace(error, limit)) {
            const guarded = !process.execArgv.includes(NO_GUARD_PAGES);
            const needed = addressSpaceUse('VmSize') + TOOL_MEMORY + (guarded ? GUARD_PAGES : 0);
            said = outOfAddressSpace(limit, needed);
        }
        host.write(2, Buffer.from(`telmcksum: ${said}\n`));
        return 70;
    }
}

// The native tool dies of SIGUSR1; node would start its debugger. Without
// a listener the signal has its default action again.
function resetUser1() {
    process.on('SIGUSR1', () => {});
    process.removeAllListeners('SIGUSR1');
}

// The tool's own process, started by lib/child.js.
function runWatched(watched) {
    const net = require('net');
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
    const host = Object.fromEntries(Object.entries(files.host).map(([name, call]) =>
        [name, (...args) => (endIfAlone(), call(...args))]));
    process.exitCode = runTool(host);
}

if (require.main === module) {
    resetUser1();
    if (process.argv.length > 2) runWatched(Number(process.argv[2]));
    else process.exitCode = runTool(files.host);
}

module.exports = { runTool, resetUser1 };
