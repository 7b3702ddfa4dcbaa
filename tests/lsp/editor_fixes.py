"""Maps whose line ends editors count otherwise than the protocol, and
other mechanical mistakes: in a real editor, every preferred quick fix
taken in turn and the map saved must give the intended map, the example
map with LF or CR LF line ends (its checksum, no line lost), and after each fix the diagnostics the editor
shows must be those of a check of the text it holds (the server's text
and the editor's are the same)."""
import json
import os
import subprocess
import tempfile

import lsp_client

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "..", "..", "examples", "MAIN.MAP"), "rb") as f:
    EXAMPLE = f.read()

CASES = [
    ("CR alone", EXAMPLE.replace(b"\r\n", b"\r")),
    # Two blanks, as one after a row of terrain is a guess (a letter typed
    # too many before a blank hexagon looks the same), never preferred.
    ("CR alone, two blanks after a row", EXAMPLE.replace(b"wfo\r\n", b"wfo  \r\n")
     .replace(b"\r\n", b"\r")),
    ("CR CR LF", EXAMPLE.replace(b"\r\n", b"\r\r\n")),
    ("a CR before a last end-of-file mark", EXAMPLE[:-1] + b"\x1a"),
    ("a blank line before layer 1's first row", EXAMPLE.replace(b"1\r\n1 2", b"1\r\n\r\n1 2")),
    ("blanks after two rows, a blank line before the elevation map, no last line end, a "
     "UTF-8 mark", b"\xef\xbb\xbf" + EXAMPLE.replace(b"wfo\r\nW t\r\n", b"wfo  \r\nW t\t\r\n\r\n")
     [:-2]),
    # Every block holds 2 rows of 3 characters: the numbers swapped.
    ("W and H swapped, a blank after a row", EXAMPLE.replace(b"\r\n3 2\r\n", b"\r\n2 3\r\n")
     .replace(b"456\r\n", b"456 \r\n")),
]
URI = "file:///nowhere/MAIN.MAP"


def told_by_server(companion, text):
    """(line, code) of each diagnostic that the server publishes of `text`."""
    server = lsp_client.Server(companion)
    server.initialize()
    server.open(URI, text)
    told = sorted([d["range"]["start"]["line"], d.get("code")]
                  for d in server.diagnostics(URI))
    server.close()
    return told


def checksum_of(companion, data):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "MAIN.MAP"), "wb") as f:
            f.write(data)
        run = subprocess.run([companion, "--format=json"], cwd=folder, capture_output=True)
        report = json.loads(run.stdout)[0]
        return report.get("checksum") if report.get("passes") else None


def fixes_in(companion, run):
    """`run(map)` runs the editor's script on a map: (log, status, output,
    saved map)."""
    failures = []
    intended = checksum_of(companion, EXAMPLE)
    for name, data in CASES:
        log, status, output, saved = run(data)
        records = [json.loads(line) for line in log.splitlines()]
        if not records or records[-1] != {"passed": True} or status != 0:
            failures.append("%s: the editor stopped (%r): %r\n%s"
                            % (name, status, records[-1:], output[-2000:]))
            continue
        steps = [record for record in records[:-1] if "fix" in record]
        # Once saved, what the editor shows is what a check of the file says
        # (where the editor's script tells it).
        for after_save in (record for record in records[:-1] if record.get("saved")):
            expected = told_by_server(companion, saved.decode("utf-8", "surrogateescape"))
            shown = sorted(d for d in after_save["told"] if d[1] != "file_on_disk")
            if shown != expected:
                failures.append("%s: once saved the editor shows %r, the saved file gives %r"
                                % (name, after_save["told"], expected))
        for record in steps:
            expected = told_by_server(companion, record["text"])
            shown = sorted(d for d in record["told"] if d[1] != "file_on_disk")
            if shown != expected:
                failures.append("%s: after %r the editor shows %r, its text %r gives %r"
                                % (name, record["fix"], record["told"], record["text"],
                                   expected))
        # LF or CR LF, as the editor writes them: the tool reads both alike.
        # What follows an end-of-file mark is never read.
        read = saved.split(b"\x1a")[0]
        if read.replace(b"\r\n", b"\n") != EXAMPLE.replace(b"\r\n", b"\n") \
                or checksum_of(companion, saved) != intended:
            failures.append("%s: after %r the saved map is %r"
                            % (name, [r["fix"] for r in steps], saved))
    return failures
