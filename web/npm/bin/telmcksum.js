#!/usr/bin/env node
'use strict';
// The telmcksum command: the checksum of MAIN.MAP in the current folder, as
// the native tool gives it. The tool runs in a child process on this
// process's own standard streams, so that its writes wait on a full pipe
// exactly as the native tool's do, while this process, which only waits for
// it, stays free to answer Control-C. (Node ends no process while one of its
// threads waits in a write, so the tool cannot run in a worker thread.)
// This process never touches process.stdout or process.stderr: node would
// make a pipe behind them non-blocking for the child too.
const INTERRUPTED = Buffer.from('Interrupted\r\n');
let tool;
let interrupted = false;

// Control-C ends the run at once with 255: the tool goes first, and its
// buffered output with it, then the report, if it can go without waiting.
// A second Control-C ends the run without waiting for anything.
function interrupt() {
    if (interrupted) process.exit(255);
    interrupted = true;
    if (tool.exitCode !== null || tool.signalCode !== null) return reportInterrupted();
    tool.kill('SIGKILL');
    // Its end comes within a moment; this only guards against a tool held
    // in the kernel.
    setTimeout(reportInterrupted, 1000);
}
process.on('SIGINT', interrupt);

function reportInterrupted() {
    writeWithoutWaiting(2, INTERRUPTED);
    process.exit(255);
}

const childProcess = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const tty = require('tty');
const { NO_GUARD_PAGES, addressSpaceLimit, addressSpaceUse, outOfAddressSpace } =
    require('../lib/address_space');

function flagsOf(handle) {
    try {
        const info = fs.readFileSync(`/proc/self/fdinfo/${handle}`, 'latin1');
        const flags = /^flags:\s+([0-7]+)$/m.exec(info);
        return flags === null ? null : parseInt(flags[1], 8);
    } catch {
        return null;
    }
}

function tryWrite(handle, bytes) {
    try {
        fs.writeSync(handle, bytes);
    } catch {
        // Full, or failed: the report is lost, as any failed write is.
    }
}

// Writes `bytes` to `handle` only if it takes them at once. A file or a
// device other than a terminal takes them at once. A pipe or a terminal is
// opened anew, non-blocking, where the system allows (Linux's /proc), so
// that the description that others share is left as it is. Otherwise a pipe
// or socket is made non-blocking for the one write, and then set back.
function writeWithoutWaiting(handle, bytes) {
    let stat;
    try {
        stat = fs.fstatSync(handle);
    } catch {
        return;
    }
    const isTerminal = tty.isatty(handle);
    if (!isTerminal && !stat.isFIFO() && !stat.isSocket()) return tryWrite(handle, bytes);
    if (!stat.isSocket()) {
        const { O_WRONLY, O_NONBLOCK, O_NOCTTY } = fs.constants;
        let own = -1;
        try {
            own = fs.openSync(`/proc/self/fd/${handle}`, O_WRONLY | O_NONBLOCK | O_NOCTTY);
        } catch {
            // No such path here: the shared description below.
        }
        if (own >= 0) {
            tryWrite(own, bytes);
            fs.closeSync(own);
            return;
        }
        if (isTerminal) return tryWrite(handle, bytes);
    }
    const flags = flagsOf(handle);
    let stream;
    try {
        // Takes the handle over and makes it non-blocking.
        stream = new net.Socket({ fd: handle, readable: false, writable: true });
    } catch {
        return;
    }
    tryWrite(handle, bytes);
    if (flags === null || (flags & fs.constants.O_NONBLOCK) === 0) stream._handle.setBlocking(true);
}

function report(text) {
    tryWrite(2, Buffer.from(`telmcksum: ${text}\n`));
}

// The signals that end the native tool, but Control-C, handled above, and
// the faults that the system raises for a process's own errors (SEGV, BUS,
// ILL, FPE, TRAP, ABRT). Each ends the tool first, so that it writes nothing
// more, then this process by the same signal, so that a shell sees the
// native tool's status. (Node would start its debugger on USR1.)
const ENDING_SIGNALS = ['SIGHUP', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGALRM', 'SIGTERM',
    'SIGSTKFLT', 'SIGVTALRM', 'SIGPROF', 'SIGIO', 'SIGPWR', 'SIGSYS', 'SIGXCPU']
    .filter((signal) => Object.hasOwn(os.constants.signals, signal));
let endingSignal = null;

function endAs(signal) {
    for (const each of ENDING_SIGNALS) process.removeAllListeners(each);
    process.removeAllListeners('SIGINT');
    process.kill(process.pid, signal);
}

function endOn(signal) {
    if (endingSignal !== null) return;
    endingSignal = signal;
    if (tool.exitCode !== null || tool.signalCode !== null) return endAs(signal);
    tool.kill('SIGKILL');
    setTimeout(() => endAs(signal), 1000);
}

// Under a limit the tool runs without WebAssembly's guard pages: slower,
// but it runs wherever node does.
const TOOL_ADDRESS_SPACE = 128 * 1024 * 1024;
const limit = addressSpaceLimit();
const nodeOptions = [...process.execArgv];
if (limit !== Infinity && process.allowedNodeEnvironmentFlags.has(NO_GUARD_PAGES)) {
    nodeOptions.push(NO_GUARD_PAGES);
}

// The tool's process watches the other end of a pipe on its handle 3, which
// only this process holds: when this process ends, however it ends, SIGKILL
// included, the pipe closes and the tool ends itself at its next call to the
// system (a read of some KiB of the map, or a write). A tool that waits in
// a write for room in a full pipe makes no such call: on Linux the system
// itself kills it once this process is gone (util-linux's setpriv sets
// that up, then runs node).
const command = path.join(__dirname, '..', 'lib', 'command.js');
const WATCHED_HANDLE = 3;
const toolNode = [process.execPath, ...nodeOptions, command, String(WATCHED_HANDLE)];
const setpriv = process.platform !== 'linux' ? undefined
    : ['/usr/bin/setpriv', '/bin/setpriv'].find((file) => {
        try {
            fs.accessSync(file, fs.constants.X_OK);
            return true;
        } catch {
            return false;
        }
    });
const [program, ...args] = setpriv ? [setpriv, '--pdeathsig', 'KILL', '--', ...toolNode] : toolNode;
tool = childProcess.spawn(program, args, { stdio: ['inherit', 'inherit', 'inherit', 'pipe'] });
tool.on('error', (error) => {
    report(`cannot start node: ${error.message}`);
    process.exit(255);
});
tool.on('exit', (code, signal) => {
    if (interrupted) return reportInterrupted();
    if (endingSignal !== null) return endAs(endingSignal);
    if (signal === 'SIGINT') return interrupt();
    if (limit !== Infinity && (signal === 'SIGTRAP' || signal === 'SIGABRT')) {
        // Node ends itself so where it cannot reserve its own heap; the
        // tool's process needs what this one needs, and the tool's memory,
        // and more than it had.
        const needed = addressSpaceUse('VmPeak') + TOOL_ADDRESS_SPACE;
        report(outOfAddressSpace(limit, Math.max(needed, limit + 1)));
        process.exit(70);
    }
    if (signal !== null) return endAs(signal);
    process.exitCode = code;
});
for (const signal of ENDING_SIGNALS) process.on(signal, endOn);
