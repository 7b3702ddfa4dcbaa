'use strict';
// The telmcksum command under a limit on its address space: node's
// WebAssembly needs some 10 GiB of it for the guard pages of the tool's
// memory unless it starts with NO_GUARD_PAGES, so the tool runs in a second
// node so started (lib/command.js), on this process's own standard streams,
// so that its writes wait on a full pipe exactly as the native tool's do,
// while this process, which only waits for it, stays free to answer
// Control-C. This process never touches process.stdout or process.stderr:
// node would make a pipe behind them non-blocking for the child too.
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { NO_GUARD_PAGES, addressSpaceUse, outOfAddressSpace } = require('./address_space');
const { report, reportInterrupted } = require('./files');

// The signals that end the native tool, but Control-C, handled apart, and
// the faults that the system raises for a process's own errors (SEGV, BUS,
// ILL, FPE, TRAP, ABRT). (Node would start its debugger on USR1.)
const ENDING_SIGNALS = ['SIGHUP', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGALRM', 'SIGTERM',
    'SIGSTKFLT', 'SIGVTALRM', 'SIGPROF', 'SIGIO', 'SIGPWR', 'SIGSYS', 'SIGXCPU']
    .filter((signal) => Object.hasOwn(os.constants.signals, signal));

function endAs(signal) {
    for (const each of ENDING_SIGNALS) process.removeAllListeners(each);
    process.removeAllListeners('SIGINT');
    process.kill(process.pid, signal);
}

// What the tool's process needs beside what this one needs.
const TOOL_ADDRESS_SPACE = 128 * 1024 * 1024;
const WATCHED_HANDLE = 3;

// Runs the tool in its child under `limit` (bytes) and ends as it ends.
function runInChild(limit) {
    let tool;
    let interrupted = false;
    let endingSignal = null;

    function endInterrupted() {
        reportInterrupted();
        process.exit(255);
    }

    // Control-C ends the run at once with 255: the tool goes first, and its
    // buffered output with it, then the report, if it can go without
    // waiting. A second Control-C ends the run without waiting for anything.
    function interrupt() {
        if (interrupted) process.exit(255);
        interrupted = true;
        if (tool.exitCode !== null || tool.signalCode !== null) return endInterrupted();
        tool.kill('SIGKILL');
        // Its end comes within a moment; this only guards against a tool
        // held in the kernel.
        setTimeout(endInterrupted, 1000);
    }

    // Each ending signal ends the tool first, so that it writes nothing
    // more, then this process by the same signal, so that a shell sees the
    // native tool's status.
    function endOn(signal) {
        if (endingSignal !== null) return;
        endingSignal = signal;
        if (tool.exitCode !== null || tool.signalCode !== null) return endAs(signal);
        tool.kill('SIGKILL');
        setTimeout(() => endAs(signal), 1000);
    }

    process.on('SIGINT', interrupt);
    const nodeOptions = [...process.execArgv];
    if (process.allowedNodeEnvironmentFlags.has(NO_GUARD_PAGES)) nodeOptions.push(NO_GUARD_PAGES);

    // The tool's process watches the other end of a pipe on its handle 3,
    // which only this process holds: when this process ends, however it
    // ends, SIGKILL included, the pipe closes and the tool ends itself at
    // its next call to the system (a read of a block of the map, or a
    // write). A tool that waits in a write for room in a full pipe makes no
    // such call: on Linux the system itself kills it once this process is
    // gone (util-linux's setpriv sets that up, then runs node).
    const command = path.join(__dirname, 'command.js');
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
    const [program, ...args] = setpriv ? [setpriv, '--pdeathsig', 'KILL', '--', ...toolNode]
        : toolNode;
    tool = childProcess.spawn(program, args, { stdio: ['inherit', 'inherit', 'inherit', 'pipe'] });
    tool.on('error', (error) => {
        report(`cannot start node: ${error.message}`);
        process.exit(255);
    });
    tool.on('exit', (code, signal) => {
        if (interrupted) return endInterrupted();
        if (endingSignal !== null) return endAs(endingSignal);
        if (signal === 'SIGINT') return interrupt();
        if (signal === 'SIGTRAP' || signal === 'SIGABRT') {
            // Node ends itself so where it cannot reserve its own heap; the
            // tool's process needs what this one needs, and the tool's
            // memory, and more than it had.
            const needed = addressSpaceUse('VmPeak') + TOOL_ADDRESS_SPACE;
            report(outOfAddressSpace(limit, Math.max(needed, limit + 1)));
            process.exit(70);
        }
        if (signal !== null) return endAs(signal);
        process.exitCode = code;
    });
    for (const signal of ENDING_SIGNALS) process.on(signal, endOn);
}

module.exports = { runInChild };
