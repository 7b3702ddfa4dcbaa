'use strict';
// A WASI (preview1) command run to its end, synchronously and in memory: its
// arguments, no environment, an empty standard input, standard output and
// error gathered, and one preopened folder "." of plain files, without
// subfolders. That is all the companion needs to explain a map; a call
// that is not answered here fails with ENOSYS. Nothing here needs node, so
// a page can use it with a module it compiled itself.

const ERRNO = {
    SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52, NOTDIR: 54,
    SPIPE: 70, NOTCAPABLE: 76,
};
const FILETYPE = { UNKNOWN: 0, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const FDFLAGS_APPEND = 1;
const ALL_RIGHTS = 0x1fffffffn;
const FOLDER_FD = 3;
const DIRENT_SIZE = 24;

class ProgramExit {
    constructor(code) { this.code = code; }
}

// A file's bytes with room to grow: `bytes` holds `size` of them.
function fileOf(data, inode) {
    return { bytes: Uint8Array.from(data), size: data.length, inode };
}

function contents(file) {
    return file.bytes.slice(0, file.size);
}

function fillRandom(view) {
    // The companion draws only the name of a picture's temporary file.
    if (globalThis.crypto && globalThis.crypto.getRandomValues) {
        for (let at = 0; at < view.length; at += 65536) {
            globalThis.crypto.getRandomValues(view.subarray(at, at + 65536));
        }
    } else {
        for (let i = 0; i < view.length; ++i) view[i] = Math.floor(Math.random() * 256);
    }
}

// Runs the command `module` (a WebAssembly.Module) with `args` (its name
// first) over the folder `files`, a Map from name to Uint8Array. Gives its
// exit status, both streams, and the folder as the run left it.
function runWasi(module, args, files) {
    const FOLDER = { folder: true, inode: 1 };
    let nextInode = 2;
    const entries = new Map();
    for (const [name, data] of files) entries.set(name, fileOf(data, nextInode++));
    const descriptors = new Map([[FOLDER_FD, { node: FOLDER, position: 0, append: false }]]);
    let nextDescriptor = FOLDER_FD + 1;
    const stdout = [];
    const stderr = [];
    const encoder = new TextEncoder();
    const encodedArgs = args.map((arg) => encoder.encode(arg + '\0'));

    let memory = null;
    // The memory may grow between calls: a view is taken afresh each time.
    const data = () => new DataView(memory.buffer);
    const bytes = () => new Uint8Array(memory.buffer);
    const textAt = (pointer, length) =>
        new TextDecoder().decode(bytes().subarray(pointer, pointer + length));

    // What `path` names from folder descriptor `fd`: { node, name } (node
    // null for a name not there yet), or { error }.
    function lookUp(fd, pointer, length) {
        const base = descriptors.get(fd);
        if (!base) return { error: ERRNO.BADF };
        if (!base.node.folder) return { error: ERRNO.NOTDIR };
        const parts = textAt(pointer, length).split('/').filter((p) => p !== '' && p !== '.');
        if (parts.includes('..')) return { error: ERRNO.NOTCAPABLE };
        if (parts.length === 0) return { node: FOLDER, name: null };
        if (parts.length > 1) {
            return { error: entries.has(parts[0]) ? ERRNO.NOTDIR : ERRNO.NOENT };
        }
        return { node: entries.get(parts[0]) ?? null, name: parts[0] };
    }

    function writeStat(pointer, node) {
        const view = data();
        view.setBigUint64(pointer, 1n, true);
        view.setBigUint64(pointer + 8, BigInt(node ? node.inode : 0), true);
        const type = !node ? FILETYPE.UNKNOWN : node.folder ? FILETYPE.DIRECTORY
            : FILETYPE.REGULAR_FILE;
        view.setUint8(pointer + 16, type);
        view.setBigUint64(pointer + 24, 1n, true);
        view.setBigUint64(pointer + 32, BigInt(node && !node.folder ? node.size : 0), true);
        for (const at of [40, 48, 56]) view.setBigUint64(pointer + at, 0n, true);
    }

    function* buffers(list, count) {
        const view = data();
        for (let i = 0; i < count; ++i) {
            yield [view.getUint32(list + 8 * i, true), view.getUint32(list + 8 * i + 4, true)];
        }
    }

    function writeToFile(file, position, chunk) {
        const end = position + chunk.length;
        if (end > file.bytes.length) {
            const grown = new Uint8Array(Math.max(end, 2 * file.bytes.length));
            grown.set(file.bytes.subarray(0, file.size));
            file.bytes = grown;
        }
        // A write past the end leaves zeros between, as a file system does.
        if (position > file.size) file.bytes.fill(0, file.size, position);
        file.bytes.set(chunk, position);
        file.size = Math.max(file.size, end);
        return end;
    }

    const calls = {
        args_sizes_get(count, size) {
            data().setUint32(count, encodedArgs.length, true);
            data().setUint32(size, encodedArgs.reduce((sum, arg) => sum + arg.length, 0), true);
            return ERRNO.SUCCESS;
        },
        args_get(pointers, buffer) {
            for (const [i, arg] of encodedArgs.entries()) {
                data().setUint32(pointers + 4 * i, buffer, true);
                bytes().set(arg, buffer);
                buffer += arg.length;
            }
            return ERRNO.SUCCESS;
        },
        environ_sizes_get(count, size) {
            data().setUint32(count, 0, true);
            data().setUint32(size, 0, true);
            return ERRNO.SUCCESS;
        },
        environ_get: () => ERRNO.SUCCESS,
        fd_prestat_get(fd, pointer) {
            if (fd !== FOLDER_FD) return ERRNO.BADF;
            data().setUint8(pointer, 0);
            data().setUint32(pointer + 4, 1, true);
            return ERRNO.SUCCESS;
        },
        fd_prestat_dir_name(fd, pointer, length) {
            if (fd !== FOLDER_FD) return ERRNO.BADF;
            if (length < 1) return ERRNO.INVAL;
            bytes()[pointer] = 0x2e;
            return ERRNO.SUCCESS;
        },
        fd_fdstat_get(fd, pointer) {
            const open = descriptors.get(fd);
            if (!open && fd > 2) return ERRNO.BADF;
            const view = data();
            // The standard streams are of no known type, so none is taken for
            // a terminal.
            view.setUint8(pointer, !open ? FILETYPE.UNKNOWN : open.node.folder
                ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE);
            view.setUint16(pointer + 2, open && open.append ? FDFLAGS_APPEND : 0, true);
            view.setBigUint64(pointer + 8, ALL_RIGHTS, true);
            view.setBigUint64(pointer + 16, ALL_RIGHTS, true);
            return ERRNO.SUCCESS;
        },
        fd_fdstat_set_flags(fd, flags) {
            const open = descriptors.get(fd);
            if (!open && fd > 2) return ERRNO.BADF;
            if (open) open.append = (flags & FDFLAGS_APPEND) !== 0;
            return ERRNO.SUCCESS;
        },
        fd_filestat_get(fd, pointer) {
            const open = descriptors.get(fd);
            if (!open && fd > 2) return ERRNO.BADF;
            writeStat(pointer, open ? open.node : null);
            return ERRNO.SUCCESS;
        },
        path_filestat_get(fd, flags, path, length, pointer) {
            const found = lookUp(fd, path, length);
            if (found.error) return found.error;
            if (!found.node) return ERRNO.NOENT;
            writeStat(pointer, found.node);
            return ERRNO.SUCCESS;
        },
        path_open(fd, dirflags, path, length, oflags, rightsBase, rightsInheriting, fdflags,
            result) {
            const found = lookUp(fd, path, length);
            if (found.error) return found.error;
            let node = found.node;
            if (node && (oflags & OFLAGS.CREAT) && (oflags & OFLAGS.EXCL)) return ERRNO.EXIST;
            if (node && node.folder && (oflags & (OFLAGS.CREAT | OFLAGS.TRUNC))) {
                return ERRNO.ISDIR;
            }
            if (node && !node.folder && (oflags & OFLAGS.DIRECTORY)) return ERRNO.NOTDIR;
            if (!node) {
                if (!(oflags & OFLAGS.CREAT) || (oflags & OFLAGS.DIRECTORY)) return ERRNO.NOENT;
                node = fileOf(new Uint8Array(0), nextInode++);
                entries.set(found.name, node);
            }
            if (oflags & OFLAGS.TRUNC) node.size = 0;
            const descriptor = nextDescriptor++;
            descriptors.set(descriptor,
                { node, position: 0, append: (fdflags & FDFLAGS_APPEND) !== 0 });
            data().setUint32(result, descriptor, true);
            return ERRNO.SUCCESS;
        },
        fd_close(fd) {
            return descriptors.delete(fd) || fd <= 2 ? ERRNO.SUCCESS : ERRNO.BADF;
        },
        fd_read(fd, list, count, result) {
            const open = descriptors.get(fd);
            let total = 0;
            if (open) {
                if (open.node.folder) return ERRNO.ISDIR;
                for (const [pointer, length] of buffers(list, count)) {
                    const end = Math.min(open.position + length, open.node.size);
                    const chunk = open.node.bytes.subarray(Math.min(open.position, end), end);
                    bytes().set(chunk, pointer);
                    open.position += chunk.length;
                    total += chunk.length;
                    if (chunk.length < length) break;
                }
            } else if (fd !== 0) {
                return ERRNO.BADF;
            }
            data().setUint32(result, total, true);
            return ERRNO.SUCCESS;
        },
        fd_write(fd, list, count, result) {
            const open = descriptors.get(fd);
            if (open ? open.node.folder : fd !== 1 && fd !== 2) return ERRNO.BADF;
            let total = 0;
            for (const [pointer, length] of buffers(list, count)) {
                const chunk = bytes().slice(pointer, pointer + length);
                if (!open) {
                    (fd === 1 ? stdout : stderr).push(chunk);
                } else {
                    const at = open.append ? open.node.size : open.position;
                    open.position = writeToFile(open.node, at, chunk);
                }
                total += length;
            }
            data().setUint32(result, total, true);
            return ERRNO.SUCCESS;
        },
        fd_seek(fd, offset, whence, result) {
            const open = descriptors.get(fd);
            if (!open) return fd <= 2 ? ERRNO.SPIPE : ERRNO.BADF;
            if (open.node.folder) return ERRNO.BADF;
            const base = [0, open.position, open.node.size][whence];
            if (base === undefined) return ERRNO.INVAL;
            const position = base + Number(offset);
            if (position < 0) return ERRNO.INVAL;
            open.position = position;
            data().setBigUint64(result, BigInt(position), true);
            return ERRNO.SUCCESS;
        },
        // The names in byte order; a cookie is the index of the next name.
        fd_readdir(fd, buffer, length, cookie, result) {
            const open = descriptors.get(fd);
            if (!open) return ERRNO.BADF;
            if (!open.node.folder) return ERRNO.NOTDIR;
            const names = [...entries.keys()].sort();
            let used = 0;
            for (let i = Number(cookie); i < names.length && used < length; ++i) {
                const name = encoder.encode(names[i]);
                const entry = new Uint8Array(DIRENT_SIZE + name.length);
                const view = new DataView(entry.buffer);
                view.setBigUint64(0, BigInt(i + 1), true);
                view.setBigUint64(8, BigInt(entries.get(names[i]).inode), true);
                view.setUint32(16, name.length, true);
                view.setUint8(20, FILETYPE.REGULAR_FILE);
                entry.set(name, DIRENT_SIZE);
                // An entry cut short by a full buffer tells the reader to ask
                // again from its cookie.
                const room = Math.min(entry.length, length - used);
                bytes().set(entry.subarray(0, room), buffer + used);
                used += room;
            }
            data().setUint32(result, used, true);
            return ERRNO.SUCCESS;
        },
        // No file here is a symbolic link.
        path_readlink(fd, path, length) {
            const found = lookUp(fd, path, length);
            if (found.error) return found.error;
            return found.node ? ERRNO.INVAL : ERRNO.NOENT;
        },
        path_rename(fd, path, length, newFd, newPath, newLength) {
            const from = lookUp(fd, path, length);
            if (from.error) return from.error;
            const to = lookUp(newFd, newPath, newLength);
            if (to.error) return to.error;
            if (!from.node) return ERRNO.NOENT;
            if (from.node.folder || (to.node && to.node.folder)) return ERRNO.ISDIR;
            entries.delete(from.name);
            entries.set(to.name, from.node);
            return ERRNO.SUCCESS;
        },
        path_unlink_file(fd, path, length) {
            const found = lookUp(fd, path, length);
            if (found.error) return found.error;
            if (!found.node) return ERRNO.NOENT;
            if (found.node.folder) return ERRNO.ISDIR;
            entries.delete(found.name);
            return ERRNO.SUCCESS;
        },
        clock_time_get(id, precision, result) {
            data().setBigUint64(result, BigInt(Date.now()) * 1000000n, true);
            return ERRNO.SUCCESS;
        },
        random_get(pointer, length) {
            fillRandom(bytes().subarray(pointer, pointer + length));
            return ERRNO.SUCCESS;
        },
        proc_exit(code) {
            throw new ProgramExit(code);
        },
    };

    const imports = {};
    for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
        if (from === 'wasi_snapshot_preview1' && kind === 'function') {
            imports[name] = Object.hasOwn(calls, name) ? calls[name] : () => ERRNO.NOSYS;
        }
    }
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports });
    memory = instance.exports.memory;
    let status = 0;
    try {
        instance.exports._start();
    } catch (error) {
        if (!(error instanceof ProgramExit)) throw error;
        status = error.code;
    }
    const folder = new Map([...entries].map(([name, file]) => [name, contents(file)]));
    return { status, stdout: joined(stdout), stderr: joined(stderr), files: folder };
}

function joined(chunks) {
    const whole = new Uint8Array(chunks.reduce((length, chunk) => length + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
        whole.set(chunk, at);
        at += chunk.length;
    }
    return whole;
}

module.exports = { runWasi };
