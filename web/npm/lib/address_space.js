'use strict';
// The address space that `ulimit -v` allows, for the node command: node
// needs far more of it than the native tool, and says little when it runs
// out. Linux's /proc tells the limit and the use; elsewhere neither is known.
const fs = require('fs');

const KIB = 1024;
const MIB = 1024 * KIB;

// Node's WebAssembly reserves some 10 GiB of address space for each memory,
// so that its bounds are checked by the hardware; with this option they are
// checked in the code instead, slower, and the reservation is the memory.
const NO_GUARD_PAGES = '--disable-wasm-trap-handler';
const GUARD_PAGES = 10 * 1024 * MIB;

// This process's soft limit in bytes, or Infinity.
function addressSpaceLimit() {
    try {
        const limits = fs.readFileSync('/proc/self/limits', 'latin1');
        const soft = /^Max address space\s+(\S+)/m.exec(limits);
        return soft === null || soft[1] === 'unlimited' ? Infinity : Number(soft[1]);
    } catch {
        return Infinity;
    }
}

// The address space this process uses now ("VmSize") or has used at most
// ("VmPeak"), in bytes, or 0.
function addressSpaceUse(field) {
    try {
        const status = fs.readFileSync('/proc/self/status', 'latin1');
        const use = new RegExp(`^${field}:\\s+([0-9]+) kB$`, 'm').exec(status);
        return use === null ? 0 : Number(use[1]) * KIB;
    } catch {
        return 0;
    }
}

// The one line that tells that `limit` is too small, and about what is
// needed: `needed` bytes, rounded up to 64 MiB.
function outOfAddressSpace(limit, needed) {
    const rounded = Math.ceil(needed / (64 * MIB)) * 64 * MIB;
    const shown = (bytes) => `${Math.round(bytes / MIB)} MiB (ulimit -v ${Math.ceil(bytes / KIB)})`;
    return `the address space is limited to ${shown(limit)}, and node needs about ` +
        `${shown(rounded)} to run the tool`;
}

module.exports = { NO_GUARD_PAGES, GUARD_PAGES, addressSpaceLimit, addressSpaceUse,
                   outOfAddressSpace };
