"""A small client of the language server (telmcksum-explain --lsp) for the
tests and the benchmark: frames messages, reads each answer and keeps every
byte the server wrote, so that a test can see that nothing else came."""
import json
import os
import subprocess
import sys
import threading
import time


def frame(message):
    body = message if isinstance(message, bytes) else json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    # Under Wine a program started through cmd at times ends before its
    # first byte (seen once in CI, never here in many runs): where this is
    # set, initialize starts such a server once more and says so.
    restart_dead_start = False

    def __init__(self, companion, cwd=None, env=None):
        self.start = ([companion, "--lsp"], cwd, env)
        self._launch()

    def _launch(self):
        arguments, cwd, env = self.start
        self.process = subprocess.Popen(arguments, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        cwd=cwd, env=env)
        self.messages = []
        self.stray = b""  # bytes that were not a framed message
        self.lock = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.next_id = 0

    def _read(self):
        out = self.process.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                byte = out.read(1)
                if not byte:
                    with self.lock:
                        self.stray += header
                        self.lock.notify_all()
                    return
                header += byte
            length = None
            for line in header.split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            if length is None:
                with self.lock:
                    self.stray += header
                continue
            body = out.read(length)
            with self.lock:
                self.messages.append(json.loads(body))
                self.lock.notify_all()

    def send_bytes(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        self.send_bytes(frame(message))

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params, timeout=30):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.wait(lambda m: m.get("id") == self.next_id and "method" not in m, timeout)

    def wait(self, match, timeout=30):
        """The first message not yet taken that `match` accepts."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for i, message in enumerate(self.messages):
                    if match(message):
                        return self.messages.pop(i)
                left = deadline - time.monotonic()
                if left <= 0 or not self.reader.is_alive() and not self.messages:
                    raise TimeoutError("no matching message; have %r" % self.messages[-3:])
                self.lock.wait(min(left, 0.5))

    def wait_count(self, count, timeout=30):
        """Until `count` messages have come."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while len(self.messages) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("%d of %d messages" % (len(self.messages), count))
                self.lock.wait(min(left, 0.5))

    def diagnostics(self, uri, version=None, timeout=30):
        return self.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                         and m["params"]["uri"] == uri
                         and (version is None or m["params"].get("version") == version),
                         timeout)["params"]["diagnostics"]

    def initialize(self, encodings=None):
        capabilities = {}
        if encodings is not None:
            capabilities["general"] = {"positionEncodings": encodings}
        params = {"processId": os.getpid(), "rootUri": None, "capabilities": capabilities}
        try:
            answer = self.request("initialize", params)
        except TimeoutError:
            ended = self.process.poll()
            if not self.restart_dead_start or ended is None or self.stray or self.messages:
                raise
            sys.stderr.write("the server ended before its first byte (status %s); started "
                             "once more\n" % ended)
            self._launch()
            answer = self.request("initialize", params)
        self.notify("initialized", {})
        return answer

    def open(self, uri, text, language="telmmap", version=1):
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": language, "version": version, "text": text}})

    def close(self, timeout=30):
        """Closes the input; the exit status and what came on standard error."""
        self.process.stdin.close()
        status = self.process.wait(timeout)
        self.reader.join(timeout)
        return status, self.process.stderr.read()
