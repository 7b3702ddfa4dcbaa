'use strict';
// The host of the node command: the tool's files and standard streams, as
// the POSIX backend (platform/posix) gives them, on node's synchronous
// file calls. Handles are the system's file descriptors.
const fs = require('fs');
const tty = require('tty');

const { O_RDONLY } = fs.constants;
const O_NOCTTY = fs.constants.O_NOCTTY ?? 0;
const O_NONBLOCK = fs.constants.O_NONBLOCK ?? 0;
const MAX_NAME_LENGTH = 255;
const SLASH = Buffer.from('/');

// The name that the last open that succeeded took, in its folder, as the
// platform's opened_name() tells it: the tests compare it with the native
// companion's map_file on the same folders.
let opened = Buffer.alloc(0);

function pathIn(folder, name) {
    return folder === null ? Buffer.from(name) : Buffer.concat([folder, SLASH, name]);
}

// ASCII case only, as the POSIX backend folds (the C locale's strcasecmp).
function foldedUpper(name) {
    return Buffer.from(name.map((c) => (c >= 0x61 && c <= 0x7a ? c - 0x20 : c)));
}

function sameIgnoringCase(a, b) {
    return a.length === b.length && foldedUpper(a).equals(foldedUpper(b));
}

// The type is checked before the open, so that no device or FIFO is ever
// opened (a device may act on an open). The open handle is then confirmed
// to be the same regular file, in case the name was swapped in between;
// O_NONBLOCK keeps a FIFO swapped in from blocking the open.
function openRegularFile(folder, name) {
    const path = pathIn(folder, name);
    let named;
    try {
        named = fs.statSync(path, { bigint: true });
    } catch {
        return -1;
    }
    if (!named.isFile()) return -1;
    let handle;
    try {
        handle = fs.openSync(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    } catch {
        return -1;
    }
    try {
        const same = fs.fstatSync(handle, { bigint: true });
        if (same.isFile() && same.dev === named.dev && same.ino === named.ino) {
            opened = Buffer.from(name);
            return handle;
        }
    } catch {
        // Not confirmed: closed below.
    }
    fs.closeSync(handle);
    return -1;
}

// The other names of the folder that match `name` in some letter case, in
// byte order; the two names tried directly are left out.
function otherMatches(folder, name, upper) {
    let names;
    try {
        names = fs.readdirSync(folder === null ? '.' : folder, { encoding: 'buffer' });
    } catch {
        return [];
    }
    return names
        .filter((n) => sameIgnoringCase(n, name) && !n.equals(name) && !n.equals(upper))
        .sort(Buffer.compare);
}

// The pick rule: the name as asked, then its upper-case form (the DOS
// form), then the other matches in byte order; the first that opens as a
// regular file wins. The first two are tried directly, so that a folder that
// can be entered but not listed still gives them.
function openForReading(folder, name) {
    if (name.length > MAX_NAME_LENGTH) return -1;
    let handle = openRegularFile(folder, name);
    const upper = foldedUpper(name);
    if (handle < 0 && !upper.equals(name)) handle = openRegularFile(folder, upper);
    if (handle >= 0) return handle;
    for (const other of otherMatches(folder, name, upper)) {
        handle = openRegularFile(folder, other);
        if (handle >= 0) break;
    }
    return handle;
}

function openExactly(folder, name) {
    return openRegularFile(folder, name);
}

function openedName() {
    return opened;
}

function read(handle, buffer) {
    try {
        return fs.readSync(handle, buffer, 0, buffer.length, null);
    } catch {
        return -1;
    }
}

const pause = new Int32Array(new SharedArrayBuffer(4));

// All the bytes, waiting while a non-blocking handle is full, as a blocking
// one would: node has no poll, so the wait is a sleep, growing to 20 ms.
function write(handle, buffer) {
    let written = 0;
    let sleep = 1;
    while (written < buffer.length) {
        try {
            written += fs.writeSync(handle, buffer, written, buffer.length - written, null);
            sleep = 1;
        } catch (error) {
            if (error.code !== 'EAGAIN' && error.code !== 'EINTR') return -1;
            Atomics.wait(pause, 0, 0, sleep);
            sleep = Math.min(2 * sleep, 20);
        }
    }
    return written;
}

function close(handle) {
    try {
        fs.closeSync(handle);
        return 0;
    } catch {
        return -1;
    }
}

function isConsole(handle) {
    return tty.isatty(handle);
}

module.exports = { openForReading, openExactly, openedName, read, write, close, isConsole };
