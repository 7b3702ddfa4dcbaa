#!/usr/bin/env node
'use strict';
// The telmcksum command: the checksum of MAIN.MAP in the current folder, as
// the native tool gives it. The tool runs in this process's own thread,
// which a second node would double the start of (2.5x `node -e 0`). What
// the native tool does on a signal comes from that:
// - Control-C: node's script watchdog (vm's breakOnSigint) ends the tool's
//   run wherever it is, its buffered output with it, and the report follows.
//   Node ends a thread in its code or in a sleep, not in a write that waits
//   for room: the tool's writes never wait in the system (files.js's
//   hostThatNeverWaitsInWrites) and its reads are of regular files.
// - Every other signal has its default action, as in the native tool
//   (SIGUSR1's is set back: node would start its debugger), and there is no
//   other process to outlive this one.
// Under a limit on the address space the tool runs in a child instead
// (lib/child.js): this process's WebAssembly would need guard pages that do
// not fit.
const { NO_GUARD_PAGES, addressSpaceLimit } = require('../lib/address_space');

const limit = addressSpaceLimit();
if (limit !== Infinity && !process.execArgv.includes(NO_GUARD_PAGES)
    && process.allowedNodeEnvironmentFlags.has(NO_GUARD_PAGES)) {
    require('../lib/child').runInChild(limit);
} else {
    const vm = require('vm');
    const { hostThatNeverWaitsInWrites, reportInterrupted } = require('../lib/files');
    // The watchdog watches a script's run: the script's one call reaches the
    // run through a global, named so that no other code takes it. The rest
    // of the package loads in the run, so that Control-C is answered from as
    // early as can be (before, node's own handler ends the process by
    // SIGINT).
    const RUN = Symbol.for('telmcksum.run');
    globalThis[RUN] = () => {
        const { runTool, resetUser1 } = require('../lib/command');
        resetUser1();
        return runTool(hostThatNeverWaitsInWrites());
    };
    try {
        process.exitCode = new vm.Script(`globalThis[Symbol.for('telmcksum.run')]()`)
            .runInThisContext({ breakOnSigint: true });
    } catch (error) {
        if (error.code !== 'ERR_SCRIPT_EXECUTION_INTERRUPTED') throw error;
        // Control-C ends the run with 255, the report going only if it can
        // without waiting.
        reportInterrupted();
        process.exit(255);
    }
}
