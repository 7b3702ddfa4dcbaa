'use strict';
// One run of the tool's module. The module asks the system for what
// platform/platform.h names, as imports of module "env"; a host object
// answers in JavaScript terms: names and folders as their bytes
// (Uint8Array, folder null for the current one), buffers as views of the
// module's memory. Each host call returns the tool's own values (a handle
// or -1, a count or -1, 0 or -1, a boolean) and never throws. Nothing here
// needs node, so a page can use it with a host of its own.

// The NUL-terminated bytes at `pointer`, copied out of the memory.
function bytesBefore(memory, pointer) {
    const all = new Uint8Array(memory.buffer);
    const end = all.indexOf(0, pointer);
    return all.slice(pointer, end);
}

// An instance of `module` whose calls go to `slot.host`.
function instanceOf(module) {
    const slot = { host: null, memory: null, instance: null, initial: null, busy: false };
    const view = (pointer, size) => new Uint8Array(slot.memory.buffer, pointer, size >>> 0);
    const name = (pointer) => bytesBefore(slot.memory, pointer);
    const folder = (pointer) => (pointer === 0 ? null : bytesBefore(slot.memory, pointer));
    const env = {
        open_for_reading: (at, named) => slot.host.openForReading(folder(at), name(named)) | 0,
        open_exactly: (at, named) => slot.host.openExactly(folder(at), name(named)) | 0,
        read: (handle, pointer, size) => slot.host.read(handle, view(pointer, size)) | 0,
        write: (handle, pointer, size) => slot.host.write(handle, view(pointer, size)) | 0,
        close: (handle) => slot.host.close(handle) | 0,
        is_console: (handle) => (slot.host.isConsole(handle) ? 1 : 0),
    };
    slot.instance = new WebAssembly.Instance(module, { env });
    slot.memory = slot.instance.exports.memory;
    return slot;
}

function start(slot, host) {
    slot.host = host;
    slot.busy = true;
    try {
        return slot.instance.exports.telmcksum_start();
    } finally {
        slot.busy = false;
        slot.host = null;
    }
}

// Instantiates `module` with `host` answering its calls, runs the tool once
// and gives its return code (0 to 255): the plain form of runModule.
function runModuleAfresh(module, host) {
    return start(instanceOf(module), host);
}

// The instance of each module that runModule reuses, with `initial`, the
// bytes of its memory as instantiation left them.
const reused = new WeakMap();

// The same as runModuleAfresh, on one instance of `module` run after run: a
// new instance costs some 0.13 ms, the whole of a run on a small map 6 us.
// The tool's state lives in its memory, which is set back to what
// instantiation gave before each run; its one other state, the
// stack pointer, comes back to where it was when a run returns. A run that
// traps, or grows the memory, leaves an instance that is not reused; one
// asked for while the instance is running (from a host's call) is made anew.
function runModule(module, host) {
    let slot = reused.get(module);
    if (slot !== undefined && slot.busy) return runModuleAfresh(module, host);
    if (slot === undefined || slot.memory.buffer.byteLength !== slot.initial.length) {
        slot = instanceOf(module);
        slot.initial = new Uint8Array(slot.memory.buffer).slice();
        reused.set(module, slot);
    } else {
        new Uint8Array(slot.memory.buffer).set(slot.initial);
    }
    let returned = false;
    try {
        const returnCode = start(slot, host);
        returned = true;
        return returnCode;
    } finally {
        if (!returned) reused.delete(module);
    }
}

const MAP_HANDLE = 3;
const CHECKSUM_LINE = /Checksum: {2}(-?[0-9]+)\r\n$/;
const MAP_NAME = 'MAIN.MAP';

// The name the tool asks for, in any ASCII letter case, as its backends
// fold it.
function isMapName(name) {
    return name.length === MAP_NAME.length && name.every((c, i) =>
        (c >= 0x61 && c <= 0x7a ? c - 0x20 : c) === MAP_NAME.charCodeAt(i));
}

function joined(chunks) {
    const bytes = new Uint8Array(chunks.reduce((length, chunk) => length + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
    }
    return bytes;
}

// Reads come in blocks of some KiB: telling of every one would cost more
// than the read.
const PROGRESS_STEP = 1 << 20;

// One run of the tool over `map` (bytes, or null for no map) as the file
// MAIN.MAP of the current folder, both standard handles a console where
// `onConsole` is true, else neither. Every write is kept in the order made,
// with its handle (writes in a row on one handle as one part): that order
// is what one screen or one file gets.
// `onRead(done, total)`, when given, is told how far the tool has read into
// the map, at every MiB or so and at its end. `afresh` runs it on an
// instance of its own (runModuleAfresh), which tests compare with.
function runOnMap(module, map, { onConsole = false, onRead = null, afresh = false } = {}) {
    const writes = [];
    let position = 0;
    let told = 0;
    let open = false;
    const openMap = (folder, name) => {
        if (map === null || open || folder !== null || !isMapName(name)) return -1;
        open = true;
        position = 0;
        return MAP_HANDLE;
    };
    const returnCode = (afresh ? runModuleAfresh : runModule)(module, {
        openForReading: openMap,
        openExactly: openMap,
        read(handle, buffer) {
            if (handle !== MAP_HANDLE || !open) return -1;
            const count = Math.min(buffer.length, map.length - position);
            buffer.set(map.subarray(position, position + count));
            position += count;
            if (onRead && position > told
                && (position - told >= PROGRESS_STEP || position === map.length)) {
                told = position;
                onRead(position, map.length);
            }
            return count;
        },
        write(handle, buffer) {
            if (handle !== 1 && handle !== 2) return -1;
            const last = writes[writes.length - 1];
            if (last && last.stream === handle) last.pieces.push(buffer.slice());
            else writes.push({ stream: handle, pieces: [buffer.slice()] });
            return buffer.length;
        },
        close(handle) {
            if (handle !== MAP_HANDLE || !open) return -1;
            open = false;
            return 0;
        },
        isConsole: (handle) => onConsole && (handle === 1 || handle === 2),
    });
    const parts = writes.map(({ stream, pieces }) => ({ stream, bytes: joined(pieces) }));
    const stream = (handle) =>
        joined(parts.filter((part) => part.stream === handle).map((part) => part.bytes));
    const stdout = stream(1);
    // The tool prints the line exactly when the map passes.
    let text = '';
    for (const byte of stdout) text += String.fromCharCode(byte);
    const line = CHECKSUM_LINE.exec(text);
    return { returnCode, parts, stdout, stderr: stream(2),
             checksum: line === null ? null : Number(line[1]) };
}

module.exports = { runModule, runModuleAfresh, runOnMap };
