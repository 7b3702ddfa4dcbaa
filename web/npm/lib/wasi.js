'use strict';
// A WASI (preview1) command run to its end, synchronously and in memory: its
// arguments, no environment, an empty standard input, standard output and
// error gathered, and one preopened folder "." holding a tree of folders
// and plain files. That is all the companion needs to explain maps; a call
// that is not answered here fails with ENOSYS. Nothing here needs node, so
// a page can use it with a module it compiled itself.

const ERRNO = {
    SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52, NOTDIR: 54,
    NOTEMPTY: 55, SPIPE: 70, NOTCAPABLE: 76,
};
const FILETYPE = { UNKNOWN: 0, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const FDFLAGS_APPEND = 1;
const ALL_RIGHTS = 0x1fffffffn;
const FOLDER_FD = 3;
const DIRENT_SIZE = 24;
// Reads come in blocks of some KiB: telling of every one would cost more
// than the read.
const PROGRESS_STEP = 1 << 20;

class ProgramExit {
    constructor(code) { this.code = code; }
}

// A file's bytes with room to grow: `bytes` holds `size` of them. The bytes
// given stay the caller's: the first write copies them, so that a large map
// is not copied for a run that only reads it. `readTo` is how far a run has
// read into the `share` bytes the file was given with.
function fileOf(data, inode) {
    return { folder: false, bytes: data, size: data.length, owned: false, inode, readTo: 0,
             share: data.length };
}

function folderOf(inode) {
    return { folder: true, entries: new Map(), inode };
}

function contents(file) {
    return file.bytes.subarray(0, file.size);
}

// The files below `folder`, as [path, file].
function* filesIn(folder, prefix = '') {
    for (const [name, node] of folder.entries) {
        if (node.folder) yield* filesIn(node, `${prefix}${name}/`);
        else yield [prefix + name, node];
    }
}

function writeToFile(file, position, chunk) {
    const end = position + chunk.length;
    if (!file.owned || end > file.bytes.length) {
        const grown = new Uint8Array(Math.max(end, 2 * file.size));
        grown.set(contents(file));
        file.bytes = grown;
        file.owned = true;
    }
    // A write past the end leaves zeros between, as a file system does.
    if (position > file.size) file.bytes.fill(0, file.size, position);
    file.bytes.set(chunk, position);
    file.size = Math.max(file.size, end);
    return end;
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
// first) over `files`, a Map (or any list of [path, bytes]) from a path
// such as "maps/coast/MAIN.MAP" to its Uint8Array; its folders are made as
// the paths need. Gives its exit status, both streams, and the files as the
// run left them, by path (views, not copies). `options.onRead(done, total)`,
// when given, is told how far the run has read into the files it was
// given: `done` of their `total` bytes, each byte counted once, at every
// MiB or so and where a file is read to its end. `options.onRenamed(path,
// bytes)`, when given, is told of each file renamed into place, by its path
// and its bytes as they stand (a view): the companion writes each output so
// once it is whole, and a caller may take one before the run ends.
function runWasi(module, args, files, options = {}) {
    let nextInode = 1;
    const root = folderOf(nextInode++);
    for (const [path, data] of files) {
        const parts = path.split('/').filter((part) => part !== '' && part !== '.');
        let folder = root;
        for (const part of parts.slice(0, -1)) {
            if (!folder.entries.has(part)) folder.entries.set(part, folderOf(nextInode++));
            folder = folder.entries.get(part);
            if (!folder.folder) break;
        }
        if (parts.length === 0 || !folder.folder) throw new Error(`telmcksum: no file at ${path}`);
        folder.entries.set(parts[parts.length - 1], fileOf(data, nextInode++));
    }
    const onRead = options.onRead;
    let total = 0;
    for (const [, file] of filesIn(root)) total += file.share;
    let done = 0;
    let told = 0;
    // A descriptor's trail is the folders from the root down to its node,
    // each with its name in the one above: '..' climbs it.
    const descriptors = new Map([[FOLDER_FD,
        { node: root, trail: [{ node: root, name: null }], position: 0, append: false }]]);
    let nextDescriptor = FOLDER_FD + 1;
    const stdout = fileOf(new Uint8Array(0), 0);
    const stderr = fileOf(new Uint8Array(0), 0);
    const encoder = new TextEncoder();
    // Names whole: the default decoder drops a leading U+FEFF.
    const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
    const encodedArgs = args.map((arg) => encoder.encode(arg + '\0'));

    let memory = null;
    // The memory may grow between calls: a view is taken afresh each time.
    const data = () => new DataView(memory.buffer);
    const bytes = () => new Uint8Array(memory.buffer);
    const textAt = (pointer, length) =>
        decoder.decode(bytes().subarray(pointer, pointer + length));

    // What `path` names from folder descriptor `fd`: { node, folder, name,
    // trail } (node null for a name not there yet in `folder`), or { error }.
    // '..' climbs to the root, not past it.
    function lookUp(fd, pointer, length) {
        const base = descriptors.get(fd);
        if (!base) return { error: ERRNO.BADF };
        if (!base.node.folder) return { error: ERRNO.NOTDIR };
        const trail = [...base.trail];
        for (const part of textAt(pointer, length).split('/')) {
            if (part === '' || part === '.') continue;
            const here = trail[trail.length - 1].node;
            if (here === null) return { error: ERRNO.NOENT };
            if (!here.folder) return { error: ERRNO.NOTDIR };
            if (part !== '..') {
                trail.push({ node: here.entries.get(part) ?? null, name: part });
            } else if (trail.length > 1) {
                trail.pop();
            } else {
                return { error: ERRNO.NOTCAPABLE };
            }
        }
        const { node, name } = trail[trail.length - 1];
        const folder = trail.length > 1 ? trail[trail.length - 2].node : null;
        return { node, folder, name, trail };
    }

    function writeStat(pointer, node) {
        const view = data();
        view.setBigUint64(pointer, 1n, true);
        view.setBigUint64(pointer + 8, BigInt(node ? node.inode : 0), true);
        view.setUint8(pointer + 16, typeOf(node));
        view.setBigUint64(pointer + 24, 1n, true);
        view.setBigUint64(pointer + 32, BigInt(node && !node.folder ? node.size : 0), true);
        for (const at of [40, 48, 56]) view.setBigUint64(pointer + at, 0n, true);
    }

    // The standard streams are of no known type, so none is taken for a
    // terminal.
    function typeOf(node) {
        return !node ? FILETYPE.UNKNOWN : node.folder ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE;
    }

    function* buffers(list, count) {
        const view = data();
        for (let i = 0; i < count; ++i) {
            yield [view.getUint32(list + 8 * i, true), view.getUint32(list + 8 * i + 4, true)];
        }
    }

    function tellRead(file, position) {
        const reached = Math.min(position, file.share);
        if (reached <= file.readTo) return;
        done += reached - file.readTo;
        file.readTo = reached;
        if (done - told >= PROGRESS_STEP || reached === file.share) {
            told = done;
            onRead(done, total);
        }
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
            view.setUint8(pointer, typeOf(open && open.node));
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
                found.folder.entries.set(found.name, node);
                found.trail[found.trail.length - 1].node = node;
            }
            if (oflags & OFLAGS.TRUNC) node.size = 0;
            const descriptor = nextDescriptor++;
            descriptors.set(descriptor, { node, trail: found.trail, position: 0,
                                          append: (fdflags & FDFLAGS_APPEND) !== 0 });
            data().setUint32(result, descriptor, true);
            return ERRNO.SUCCESS;
        },
        fd_close(fd) {
            return descriptors.delete(fd) || fd <= 2 ? ERRNO.SUCCESS : ERRNO.BADF;
        },
        fd_read(fd, list, count, result) {
            const open = descriptors.get(fd);
            let read = 0;
            if (open) {
                if (open.node.folder) return ERRNO.ISDIR;
                for (const [pointer, length] of buffers(list, count)) {
                    const end = Math.min(open.position + length, open.node.size);
                    const chunk = open.node.bytes.subarray(Math.min(open.position, end), end);
                    bytes().set(chunk, pointer);
                    open.position += chunk.length;
                    read += chunk.length;
                    if (chunk.length < length) break;
                }
                if (onRead) tellRead(open.node, open.position);
            } else if (fd !== 0) {
                return ERRNO.BADF;
            }
            data().setUint32(result, read, true);
            return ERRNO.SUCCESS;
        },
        fd_write(fd, list, count, result) {
            const open = descriptors.get(fd);
            if (open ? open.node.folder : fd !== 1 && fd !== 2) return ERRNO.BADF;
            const file = open ? open.node : fd === 1 ? stdout : stderr;
            let written = 0;
            for (const [pointer, length] of buffers(list, count)) {
                const at = !open || open.append ? file.size : open.position;
                const end = writeToFile(file, at, bytes().subarray(pointer, pointer + length));
                if (open) open.position = end;
                written += length;
            }
            data().setUint32(result, written, true);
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
            const entries = open.node.entries;
            const names = [...entries.keys()].sort();
            let used = 0;
            for (let i = Number(cookie); i < names.length && used < length; ++i) {
                const name = encoder.encode(names[i]);
                const node = entries.get(names[i]);
                const entry = new Uint8Array(DIRENT_SIZE + name.length);
                const view = new DataView(entry.buffer);
                view.setBigUint64(0, BigInt(i + 1), true);
                view.setBigUint64(8, BigInt(node.inode), true);
                view.setUint32(16, name.length, true);
                view.setUint8(20, typeOf(node));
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
        // Files only: the companion moves nothing but its picture into place.
        path_rename(fd, path, length, newFd, newPath, newLength) {
            const from = lookUp(fd, path, length);
            if (from.error) return from.error;
            const to = lookUp(newFd, newPath, newLength);
            if (to.error) return to.error;
            if (!from.node) return ERRNO.NOENT;
            if (from.node.folder || (to.node && to.node.folder)) return ERRNO.ISDIR;
            from.folder.entries.delete(from.name);
            to.folder.entries.set(to.name, from.node);
            if (options.onRenamed) {
                const names = to.trail.slice(1).map(({ name }) => name);
                options.onRenamed(names.join('/'), contents(from.node));
            }
            return ERRNO.SUCCESS;
        },
        path_unlink_file(fd, path, length) {
            const found = lookUp(fd, path, length);
            if (found.error) return found.error;
            if (!found.node) return ERRNO.NOENT;
            if (found.node.folder) return ERRNO.ISDIR;
            found.folder.entries.delete(found.name);
            return ERRNO.SUCCESS;
        },
        path_remove_directory(fd, path, length) {
            const found = lookUp(fd, path, length);
            if (found.error) return found.error;
            if (!found.node) return ERRNO.NOENT;
            if (!found.node.folder) return ERRNO.NOTDIR;
            if (!found.folder) return ERRNO.INVAL;
            if (found.node.entries.size > 0) return ERRNO.NOTEMPTY;
            found.folder.entries.delete(found.name);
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
    const left = new Map([...filesIn(root)].map(([path, file]) => [path, contents(file)]));
    return { status, stdout: contents(stdout), stderr: contents(stderr), files: left };
}

module.exports = { runWasi };
