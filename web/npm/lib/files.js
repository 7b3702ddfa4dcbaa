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

function writeSome(handle, buffer, at) {
    return fs.writeSync(handle, buffer, at, buffer.length - at, null);
}

// All the bytes, by `some(buffer, at)`, a write of some of them from `at`,
// waiting while a non-blocking handle is full, as a blocking one would:
// node has no poll, so the wait is a sleep, growing to 20 ms.
function writeAll(some, buffer) {
    let written = 0;
    let sleep = 1;
    while (written < buffer.length) {
        try {
            written += some(buffer, written);
            sleep = 1;
        } catch (error) {
            if (error.code !== 'EAGAIN' && error.code !== 'EINTR') return -1;
            Atomics.wait(pause, 0, 0, sleep);
            sleep = Math.min(2 * sleep, 20);
        }
    }
    return written;
}

function write(handle, buffer) {
    return writeAll((bytes, at) => writeSome(handle, bytes, at), buffer);
}

// A handle of its own, non-blocking, on the pipe or terminal behind
// `handle`, opened anew where the system allows (Linux's /proc), so that
// the description that others share is left as it is; else -1.
function ownNonBlocking(handle) {
    try {
        const { O_WRONLY } = fs.constants;
        return fs.openSync(`/proc/self/fd/${handle}`, O_WRONLY | O_NONBLOCK | O_NOCTTY);
    } catch {
        return -1;
    }
}

function flagsOf(handle) {
    try {
        const info = fs.readFileSync(`/proc/self/fdinfo/${handle}`, 'latin1');
        const flags = /^flags:\s+([0-7]+)$/m.exec(info);
        return flags === null ? null : parseInt(flags[1], 8);
    } catch {
        return null;
    }
}

// A socket's description, or a pipe's where it cannot be opened anew, can
// only be shared: it is made non-blocking for each write and then set
// back, so that others who write to it see non-blocking writes for that
// moment only. The stream takes the handle over (net makes it
// non-blocking); it is never read from or closed.
function sharedNonBlockingWriter(handle) {
    const flags = flagsOf(handle);
    let stream;
    try {
        stream = new (require('net').Socket)({ fd: handle, readable: false, writable: true });
    } catch {
        return null;
    }
    const blocking = flags === null || (flags & O_NONBLOCK) === 0;
    if (blocking) stream._handle.setBlocking(true);
    return (bytes, at) => {
        if (!blocking) return writeSome(handle, bytes, at);
        stream._handle.setBlocking(false);
        try {
            return writeSome(handle, bytes, at);
        } finally {
            stream._handle.setBlocking(true);
        }
    };
}

// How to write to `handle` without ever waiting in the system: a function
// (bytes, at) that writes some of `bytes` from `at` and gives the count, or
// throws EAGAIN where none fit now. A file, or a device other than a
// terminal, takes its bytes at once.
function writerWithoutWaiting(handle) {
    let stat;
    try {
        stat = fs.fstatSync(handle);
    } catch {
        return (bytes, at) => writeSome(handle, bytes, at);
    }
    const isTerminal = tty.isatty(handle);
    if (isTerminal || stat.isFIFO()) {
        const own = ownNonBlocking(handle);
        if (own >= 0) return (bytes, at) => writeSome(own, bytes, at);
    }
    if (!isTerminal && (stat.isFIFO() || stat.isSocket())) {
        const writer = sharedNonBlockingWriter(handle);
        if (writer !== null) return writer;
    }
    // Not to be had here: the handle as it is, which may wait.
    return (bytes, at) => writeSome(handle, bytes, at);
}

// The host for a tool that runs in the command's own thread: its writes to
// the standard streams wait in sleeps, never in the system, so that
// Control-C ends a run at once (node ends its thread in a sleep, not in a
// write), as a full pipe would otherwise keep it.
function hostThatNeverWaitsInWrites() {
    const writers = new Map();
    return {
        ...host,
        write(handle, buffer) {
            if (handle !== 1 && handle !== 2) return write(handle, buffer);
            if (!writers.has(handle)) writers.set(handle, writerWithoutWaiting(handle));
            return writeAll(writers.get(handle), buffer);
        },
    };
}

function tryWrite(write, bytes) {
    try {
        write(bytes, 0);
    } catch {
        // Full, or failed: the report is lost, as any failed write is.
    }
}

// Writes `bytes` to `handle` only if it takes them at once, in one write.
function writeWithoutWaiting(handle, bytes) {
    tryWrite(writerWithoutWaiting(handle), bytes);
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

const INTERRUPTED = Buffer.from('Interrupted\r\n');

// The line of a run ended by Control-C, as the native tool writes it, if it
// can go without waiting.
function reportInterrupted() {
    writeWithoutWaiting(2, INTERRUPTED);
}

// A line of the command's own, on standard error.
function report(text) {
    tryWrite((bytes, at) => writeSome(2, bytes, at), Buffer.from(`telmcksum: ${text}\n`));
}

// The host whose writes wait in the system as the native tool's do.
const host = Object.freeze({ openForReading, openExactly, openedName, read, write, close,
                             isConsole });

module.exports = { ...host, host, hostThatNeverWaitsInWrites, report, reportInterrupted };
