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

// Instantiates `module` with `host` answering its calls, runs the tool once
// and gives its return code (0 to 255). A module instance serves one run:
// the tool's state lives in its memory.
function runModule(module, host) {
    let memory = null;
    const view = (pointer, size) => new Uint8Array(memory.buffer, pointer, size >>> 0);
    const name = (pointer) => bytesBefore(memory, pointer);
    const folder = (pointer) => (pointer === 0 ? null : bytesBefore(memory, pointer));
    const env = {
        open_for_reading: (at, named) => host.openForReading(folder(at), name(named)) | 0,
        open_exactly: (at, named) => host.openExactly(folder(at), name(named)) | 0,
        read: (handle, pointer, size) => host.read(handle, view(pointer, size)) | 0,
        write: (handle, pointer, size) => host.write(handle, view(pointer, size)) | 0,
        close: (handle) => host.close(handle) | 0,
        is_console: (handle) => (host.isConsole(handle) ? 1 : 0),
    };
    const instance = new WebAssembly.Instance(module, { env });
    memory = instance.exports.memory;
    return instance.exports.telmcksum_start();
}

module.exports = { runModule };
