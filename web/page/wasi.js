// The worker that runs the companion (and the tool, where it is built in)
// over the maps it is given. This file is a classic script that only
// defines telmcksumWorker: the page starts it from a blob: URL made of its
// source and telmcksumRunModule's (modules.js), since a page opened from
// disk may not start a worker from a file. Each run gets a file system of
// its own in memory: the folder "." holds the maps' folders, and the
// companion finds each map itself, by the tool's lookup.
'use strict';

function telmcksumWorker() {
  const ERRNO = { SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52,
    NOTDIR: 54, NOTEMPTY: 55 };
  const FILETYPE = { UNKNOWN: 0, DIRECTORY: 3, REGULAR: 4 };
  const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
  const ALL_RIGHTS = 0x1fffffffn;

  class ProgramExit {
    constructor(code) { this.code = code; }
  }

  let nextInode = 1;
  const makeFolder = () => ({ folder: true, entries: new Map(), inode: nextInode++ });
  const makeFile = (data) => ({ folder: false, data, inode: nextInode++ });

  // A tree of folders from [{path: 'a/b/MAIN.MAP', data: Uint8Array}].
  function treeOf(files) {
    const root = makeFolder();
    for (const { path, data } of files) {
      const parts = path.split('/').filter((part) => part !== '');
      let folder = root;
      parts.slice(0, -1).forEach((part) => {
        if (!folder.entries.has(part)) folder.entries.set(part, makeFolder());
        folder = folder.entries.get(part);
      });
      folder.entries.set(parts[parts.length - 1], makeFile(data));
    }
    return root;
  }

  // Runs a WASI command to its end: its exit status and both streams.
  function runWasi(module, args, root) {
    const out = [];
    const err = [];
    const descriptors = new Map([[3, { node: root, parents: [], position: 0 }]]);
    let nextDescriptor = 4;
    let memory;
    const view = () => new DataView(memory.buffer);
    const bytes = () => new Uint8Array(memory.buffer);
    const text = (pointer, length) =>
      new TextDecoder().decode(bytes().slice(pointer, pointer + length));
    const encoded = args.map((arg) => new TextEncoder().encode(arg + '\0'));

    // The node a path names from folder descriptor `at`, with the folders
    // above it ('..' never leaves the root), or an errno.
    function lookUp(at, path, create) {
      const start = descriptors.get(at);
      if (!start || !start.node.folder) return { error: ERRNO.BADF };
      const chain = [...start.parents, start.node];
      const parts = path.split('/');
      for (let i = 0; i < parts.length; ++i) {
        const part = parts[i];
        const folder = chain[chain.length - 1];
        if (part === '' || part === '.') continue;
        if (!folder.folder) return { error: ERRNO.NOTDIR };
        if (part === '..') {
          if (chain.length > 1) chain.pop();
          continue;
        }
        const next = folder.entries.get(part);
        if (!next) {
          const last = parts.slice(i + 1).every((rest) => rest === '');
          return last && create ? { folder, name: part, chain } : { error: ERRNO.NOENT };
        }
        chain.push(next);
      }
      const node = chain.pop();
      return { node, parents: chain, folder: chain[chain.length - 1],
        name: parts.filter((p) => p !== '' && p !== '.').pop() };
    }

    function writeStat(pointer, node) {
      const v = view();
      v.setBigUint64(pointer, 1n, true);
      v.setBigUint64(pointer + 8, BigInt(node.inode), true);
      v.setUint8(pointer + 16, node.folder ? FILETYPE.DIRECTORY : FILETYPE.REGULAR);
      v.setBigUint64(pointer + 24, 1n, true);
      v.setBigUint64(pointer + 32, BigInt(node.folder ? 0 : node.data.length), true);
      for (const at of [40, 48, 56]) v.setBigUint64(pointer + at, 0n, true);
    }

    function* buffers(list, count) {
      const v = view();
      for (let i = 0; i < count; ++i)
        yield [v.getUint32(list + 8 * i, true), v.getUint32(list + 8 * i + 4, true)];
    }

    const wasi = {
      args_sizes_get(count, size) {
        view().setUint32(count, encoded.length, true);
        view().setUint32(size, encoded.reduce((sum, arg) => sum + arg.length, 0), true);
        return ERRNO.SUCCESS;
      },
      args_get(pointers, buffer) {
        for (const [i, arg] of encoded.entries()) {
          view().setUint32(pointers + 4 * i, buffer, true);
          bytes().set(arg, buffer);
          buffer += arg.length;
        }
        return ERRNO.SUCCESS;
      },
      environ_sizes_get(count, size) {
        view().setUint32(count, 0, true);
        view().setUint32(size, 0, true);
        return ERRNO.SUCCESS;
      },
      environ_get() { return ERRNO.SUCCESS; },
      fd_prestat_get(fd, pointer) {
        if (fd !== 3) return ERRNO.BADF;
        view().setUint32(pointer, 0, true);
        view().setUint32(pointer + 4, 1, true);
        return ERRNO.SUCCESS;
      },
      fd_prestat_dir_name(fd, pointer) {
        if (fd !== 3) return ERRNO.BADF;
        bytes()[pointer] = 46;  // "."
        return ERRNO.SUCCESS;
      },
      fd_fdstat_get(fd, pointer) {
        const open = descriptors.get(fd);
        if (fd > 2 && !open) return ERRNO.BADF;
        const v = view();
        // The standard streams are no terminal: nothing is written line by
        // line for a console that is not there.
        v.setUint8(pointer, open ? (open.node.folder ? FILETYPE.DIRECTORY : FILETYPE.REGULAR)
          : FILETYPE.UNKNOWN);
        v.setUint16(pointer + 2, 0, true);
        v.setBigUint64(pointer + 8, ALL_RIGHTS, true);
        v.setBigUint64(pointer + 16, ALL_RIGHTS, true);
        return ERRNO.SUCCESS;
      },
      fd_fdstat_set_flags() { return ERRNO.SUCCESS; },
      fd_filestat_get(fd, pointer) {
        const open = descriptors.get(fd);
        if (!open) return ERRNO.BADF;
        writeStat(pointer, open.node);
        return ERRNO.SUCCESS;
      },
      path_filestat_get(fd, flags, path, length, pointer) {
        const found = lookUp(fd, text(path, length), false);
        if (found.error) return found.error;
        writeStat(pointer, found.node);
        return ERRNO.SUCCESS;
      },
      path_open(fd, dirflags, path, length, oflags, rightsBase, rightsInheriting, fdflags, result) {
        let found = lookUp(fd, text(path, length), (oflags & OFLAGS.CREAT) !== 0);
        if (found.error) return found.error;
        if (found.node && (oflags & OFLAGS.EXCL)) return ERRNO.EXIST;
        if (!found.node) {
          const file = makeFile(new Uint8Array(0));
          found.folder.entries.set(found.name, file);
          found = { node: file, parents: found.chain };
        }
        if ((oflags & OFLAGS.DIRECTORY) && !found.node.folder) return ERRNO.NOTDIR;
        if ((oflags & OFLAGS.TRUNC) && !found.node.folder) found.node.data = new Uint8Array(0);
        const descriptor = nextDescriptor++;
        descriptors.set(descriptor, { node: found.node, parents: found.parents, position: 0 });
        view().setUint32(result, descriptor, true);
        return ERRNO.SUCCESS;
      },
      fd_close(fd) {
        return descriptors.delete(fd) || fd <= 2 ? ERRNO.SUCCESS : ERRNO.BADF;
      },
      fd_read(fd, list, count, result) {
        const open = descriptors.get(fd);
        if (!open) return fd === 0 ? (view().setUint32(result, 0, true), ERRNO.SUCCESS) : ERRNO.BADF;
        if (open.node.folder) return ERRNO.ISDIR;
        let total = 0;
        for (const [pointer, length] of buffers(list, count)) {
          const chunk = open.node.data.subarray(open.position, open.position + length);
          bytes().set(chunk, pointer);
          open.position += chunk.length;
          total += chunk.length;
          if (chunk.length < length) break;
        }
        view().setUint32(result, total, true);
        return ERRNO.SUCCESS;
      },
      fd_write(fd, list, count, result) {
        const open = descriptors.get(fd);
        if (fd > 2 && !open) return ERRNO.BADF;
        let total = 0;
        for (const [pointer, length] of buffers(list, count)) {
          const chunk = bytes().slice(pointer, pointer + length);
          if (fd === 1) out.push(chunk);
          else if (fd === 2) err.push(chunk);
          else {
            const end = open.position + chunk.length;
            if (end > open.node.data.length) {
              const grown = new Uint8Array(Math.max(end, 2 * open.node.data.length));
              grown.set(open.node.data);
              open.node.data = grown.subarray(0, end);
            }
            open.node.data.set(chunk, open.position);
            open.position = end;
          }
          total += length;
        }
        view().setUint32(result, total, true);
        return ERRNO.SUCCESS;
      },
      fd_seek(fd, offset, whence, result) {
        const open = descriptors.get(fd);
        if (!open || open.node.folder) return ERRNO.BADF;
        const base = [0, open.position, open.node.data.length][whence];
        const position = base + Number(offset);
        if (base === undefined || position < 0) return ERRNO.INVAL;
        open.position = position;
        view().setBigUint64(result, BigInt(position), true);
        return ERRNO.SUCCESS;
      },
      fd_readdir(fd, buffer, length, cookie, result) {
        const open = descriptors.get(fd);
        if (!open || !open.node.folder) return ERRNO.BADF;
        const names = [...open.node.entries.keys()].sort();
        let used = 0;
        for (let i = Number(cookie); i < names.length && used < length; ++i) {
          const name = new TextEncoder().encode(names[i]);
          const entry = new Uint8Array(24 + name.length);
          const v = new DataView(entry.buffer);
          const node = open.node.entries.get(names[i]);
          v.setBigUint64(0, BigInt(i + 1), true);
          v.setBigUint64(8, BigInt(node.inode), true);
          v.setUint32(16, name.length, true);
          v.setUint8(20, node.folder ? FILETYPE.DIRECTORY : FILETYPE.REGULAR);
          entry.set(name, 24);
          // A full buffer tells the reader to ask again from its cookie.
          const room = Math.min(entry.length, length - used);
          bytes().set(entry.subarray(0, room), buffer + used);
          used += room;
        }
        view().setUint32(result, used, true);
        return ERRNO.SUCCESS;
      },
      path_readlink() { return ERRNO.INVAL; },
      path_rename(fd, path, length, newFd, newPath, newLength) {
        const from = lookUp(fd, text(path, length), false);
        if (from.error) return from.error;
        const to = lookUp(newFd, text(newPath, newLength), true);
        if (to.error) return to.error;
        from.folder.entries.delete(from.name);
        to.folder.entries.set(to.name, from.node);
        return ERRNO.SUCCESS;
      },
      path_unlink_file(fd, path, length) {
        const found = lookUp(fd, text(path, length), false);
        if (found.error) return found.error;
        if (found.node.folder) return ERRNO.ISDIR;
        found.folder.entries.delete(found.name);
        return ERRNO.SUCCESS;
      },
      path_remove_directory(fd, path, length) {
        const found = lookUp(fd, text(path, length), false);
        if (found.error) return found.error;
        if (!found.node.folder) return ERRNO.NOTDIR;
        if (found.node.entries.size) return ERRNO.NOTEMPTY;
        found.folder.entries.delete(found.name);
        return ERRNO.SUCCESS;
      },
      random_get(pointer, length) {
        crypto.getRandomValues(bytes().subarray(pointer, pointer + length));
        return ERRNO.SUCCESS;
      },
      proc_exit(code) { throw new ProgramExit(code); },
    };
    const imports = { wasi_snapshot_preview1: new Proxy(wasi, {
      get: (target, name) => target[name] || (() => ERRNO.NOSYS),
    }) };
    const instance = new WebAssembly.Instance(module, imports);
    memory = instance.exports.memory;
    let status = 0;
    try {
      instance.exports._start();
    } catch (thrown) {
      if (!(thrown instanceof ProgramExit)) throw thrown;
      status = thrown.code;
    }
    const join = (chunks) => {
      const whole = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
      let at = 0;
      for (const chunk of chunks) { whole.set(chunk, at); at += chunk.length; }
      return whole;
    };
    return { status, stdout: join(out), stderr: join(err), root };
  }

  let companion = null;
  let tool = null;
  const decode = (data) => new TextDecoder().decode(data);

  function nodeAt(root, path) {
    let node = root;
    for (const part of path.split('/')) node = node && node.folder ? node.entries.get(part) : null;
    return node || null;
  }

  function fileAt(root, path) {
    const node = nodeAt(root, path);
    return node && !node.folder ? node.data : null;
  }

  // The map the tool reads for `path`: a file given by itself, whatever its
  // name, or in a folder the tool's pick: main.map, MAIN.MAP, then the
  // other letter cases in byte order (names are ASCII, so code-unit order is
  // byte order).
  function toolMap(root, path) {
    const node = nodeAt(root, path);
    if (!node || !node.folder) return node ? node.data : null;
    const rank = (name) => (name === 'main.map' ? 0 : name === 'MAIN.MAP' ? 1 : 2);
    const names = [...node.entries.keys()]
      .filter((name) => /^[\x00-\x7f]*$/.test(name) && name.toLowerCase() === 'main.map'
        && !node.entries.get(name).folder)
      .sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : a > b ? 1 : 0));
    return names.length === 0 ? null : node.entries.get(names[0]).data;
  }

  const { runOnMap } = telmcksumRunModule();

  self.onmessage = (event) => {
    const { id, kind } = event.data;
    try {
      if (kind === 'start') {
        const binary = Uint8Array.from(atob(event.data.companion), (c) => c.charCodeAt(0));
        companion = new WebAssembly.Module(binary);
        if (event.data.tool) {
          tool = new WebAssembly.Module(Uint8Array.from(atob(event.data.tool),
            (c) => c.charCodeAt(0)));
        }
        self.postMessage({ id, ok: true });
      } else if (kind === 'folders') {
        // One run over every folder: the verdict of each.
        const run = runWasi(companion, ['telmcksum-explain', '--json', ...event.data.paths],
          treeOf(event.data.files));
        self.postMessage({ id, ok: true, status: run.status, json: decode(run.stdout),
          stderr: decode(run.stderr) });
      } else if (kind === 'one') {
        // One map: its report, the report for people and its picture.
        const files = event.data.files;
        const json = runWasi(companion, ['telmcksum-explain', '--json', '--svg',
          '.picture.svg', event.data.path], treeOf(files));
        const textRun = runWasi(companion, ['telmcksum-explain', event.data.path], treeOf(files));
        const svg = fileAt(json.root, '.picture.svg');
        const map = tool && toolMap(treeOf(files), event.data.path);
        const toolRuns = tool && { console: runOnMap(tool, map, true),
          redirected: runOnMap(tool, map, false) };
        self.postMessage({ id, ok: true, status: json.status, json: decode(json.stdout),
          stderr: decode(json.stderr), text: decode(textRun.stdout),
          svg: svg ? decode(svg) : null, tool: toolRuns });
      }
    } catch (error) {
      self.postMessage({ id, ok: false, error: String(error && error.stack || error) });
    }
  };
}
