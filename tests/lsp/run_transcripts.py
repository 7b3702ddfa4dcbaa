#!/usr/bin/env python3
"""The language server (telmcksum-explain --lsp) through transcripts: what a
client sends and the answers it must get, each a fresh server; then the
quick fixes, each applied as a client applies it and the map checked again.

Usage: run_transcripts.py COMPANION [--large | --windows]
With --large, a document of 200 MB instead. With --windows, COMPANION runs
telmcksum-explain.exe (under Wine): the files on disk are named by Windows'
file URIs, a folder stands for the FIFO, and the case of the private
folder's mode and a link in it is left out."""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lsp_client  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "explain"))
import worded_maps  # noqa: E402

COMPANION = sys.argv[1]
WINDOWS = sys.argv[2:] == ["--windows"]
lsp_client.Server.restart_dead_start = WINDOWS
URI = "file:///nowhere/MAIN.MAP"
FLAGS = "0\n" * 10
# W = 3, H = 2: the README's example map with LF line ends.
GOOD = "Example map\n3 2\nNotes\nwfo\nw t\n123\n456\n" + FLAGS
# A blank at the end of row 1 (line 4).
TRAILING = GOOD.replace("wfo\n", "wfo \n")
# A character beyond the BMP (U+1D11E, 4 bytes of UTF-8, 2 UTF-16 units)
# before a blank, in row 1: the row is too long from its 4th byte on.
CLEF = GOOD.replace("wfo\n", "w\U0001d11e \n")
# After the blank of row 1: a blank at the end of row 2 too.
TWO_BLANKS = TRAILING.replace("w t\n", "w t \n")
# After it: an elevation row one short, and no line end after the last flag.
THREE_KINDS = TRAILING.replace("456\n", "45\n")[:-1]
# After it: a blank line before the elevation map, and a flag of 1 on line
# 10 whose rows are not there, which puts every line after it out of step.
OUT_OF_STEP = TRAILING.replace("w t\n", "w t\n\n").replace("456\n0\n", "456\n1\n")
# Every one of 60 rows with a blank at its end: more than the bound of 50.
EXAMPLE = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples",
                            "MAIN.MAP"), newline="").read()
MANY = "Many\n3 60\nNotes\n" + "wfo \n" * 60 + "123\n" * 60 + FLAGS


class Raw(bytes):
    """Bytes sent as they are, unframed."""


class Wait(int):
    """Waits until so many messages have come, so that a check is published
    before the next change."""


def init(encodings=None, old=None):
    capabilities = {}
    if encodings is not None:
        capabilities["general"] = {"positionEncodings": encodings}
    if old is not None:
        capabilities["offsetEncoding"] = old
    return {"jsonrpc": "2.0", "id": 1, "method": "initialize",
            "params": {"processId": None, "rootUri": None, "capabilities": capabilities}}


def note(method, params=None):
    return {"jsonrpc": "2.0", "method": method, "params": params}


def ask(id, method, params=None):
    return {"jsonrpc": "2.0", "id": id, "method": method, "params": params}


def opened(text, uri=URI, language="telmmap", version=1):
    return note("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": language, "version": version, "text": text}})


def at(line, character):
    return {"line": line, "character": character}


def span(a, b, c, d):
    return {"start": at(a, b), "end": at(c, d)}


def hover(id, line, character, uri=URI):
    return ask(id, "textDocument/hover", {"textDocument": {"uri": uri},
                                          "position": at(line, character)})


def changed(version, changes, uri=URI):
    return note("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                           "contentChanges": changes})


def diagnostics(items, version=1, uri=URI):
    return {"method": "textDocument/publishDiagnostics",
            "params": {"uri": uri, "version": version, "diagnostics": items}}


def answer(id, result):
    return {"id": id, "result": result}


def error(id, code):
    return {"id": id, "error": {"code": code}}


SHUTDOWN = [ask(90, "shutdown"), note("exit")]
BYE = [answer(90, None)]

# (name, what the client sends, what the server answers in order, its exit
# status). An answer matches where it holds every member given; a list
# must match item by item.
TRANSCRIPTS = [
    ("utf-8 where offered", [init(["utf-16", "utf-8"])] + SHUTDOWN,
     [answer(1, {"capabilities": {"positionEncoding": "utf-8",
                                  "textDocumentSync": {"openClose": True, "change": 1},
                                  "hoverProvider": True, "documentSymbolProvider": True,
                                  "codeActionProvider": {"codeActionKinds": ["quickfix"]}}})]
     + BYE, 0),
    ("utf-16 where utf-8 is not offered", [init(["utf-16", "utf-32"])] + SHUTDOWN,
     [answer(1, {"capabilities": {"positionEncoding": "utf-16"}})] + BYE, 0),
    ("utf-16 where nothing is offered", [init()] + SHUTDOWN,
     [answer(1, {"capabilities": {"positionEncoding": "utf-16"}})] + BYE, 0),
    ("offsetEncoding, as older clients offer it", [init(old=["utf-8", "utf-16"])] + SHUTDOWN,
     [answer(1, {"offsetEncoding": "utf-8", "capabilities": {"positionEncoding": "utf-8"}})]
     + BYE, 0),
    ("a request before initialize", [ask(7, "textDocument/hover", {}), init()] + SHUTDOWN,
     [error(7, -32002), answer(1, {})] + BYE, 0),
    ("initialize twice", [init(), init()] + SHUTDOWN, [answer(1, {}), error(1, -32600)] + BYE, 0),
    ("an unknown method, and an unknown notification that gets no answer",
     [init(), note("telm/whatever"), note("$/setTrace", {"value": "off"}),
      ask("x", "telm/whatever", {})] + SHUTDOWN,
     [answer(1, {}), error("x", -32601)] + BYE, 0),
    ("a body that is no JSON, then the server goes on",
     [init(), b"{\"jsonrpc\": \"2.0\", \"id\": 2, \"method\": ", ask(3, "shutdown"),
      note("exit")],
     [answer(1, {}), {"id": None, "error": {"code": -32700}}, answer(3, None)], 0),
    ("a string that is no UTF-8, a lone surrogate, nesting too deep",
     [init(), b'{"jsonrpc":"2.0","id":2,"method":"\xff"}',
      b'{"jsonrpc":"2.0","id":2,"method":"\\ud800"}', b"[" * 100 + b"]" * 100] + SHUTDOWN,
     [answer(1, {}), {"id": None, "error": {"code": -32700}},
      {"id": None, "error": {"code": -32700}}, {"id": None, "error": {"code": -32700}}]
     + BYE, 0),
    ("no request: an array, no method, an id that is an object",
     [init(), [1, 2], {"jsonrpc": "2.0", "id": 5}, {"jsonrpc": "2.0", "id": {}, "method": "x"}]
     + SHUTDOWN,
     [answer(1, {}), {"id": None, "error": {"code": -32600}}, error(5, -32600),
      {"id": None, "error": {"code": -32600}}] + BYE, 0),
    ("a header without Content-Length", [init(), Raw(b"Content-Type: x\r\n\r\n")] + SHUTDOWN,
     [answer(1, {}), {"id": None, "error": {"code": -32700}}] + BYE, 0),
    ("a request after shutdown", [init(), ask(2, "shutdown"), hover(3, 0, 0), note("exit")],
     [answer(1, {}), answer(2, None), error(3, -32600)], 0),
    ("exit without shutdown", [init(), note("exit")], [answer(1, {})], 1),
    ("the input closed", [init()], [answer(1, {})], 1),
    ("the input closed within a message", [init(), Raw(b"Content-Length: 100\r\n\r\n{")],
     [answer(1, {})], 1),
    ("a failing row: an error on the part that fails, code the hint's kind",
     [init(["utf-8"]), opened(TRAILING)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{
         "range": span(3, 3, 3, 4), "severity": 1, "code": "trailing_blank",
         "source": "telmcksum-explain",
         "relatedInformation": [{"location": {"uri": URI, "range": span(3, 0, 3, 4)}}]}])]
     + BYE, 0),
    ("every further failure as the first: an Error on its part of the line, numbered",
     [init(["utf-8"]), opened(TWO_BLANKS)] + SHUTDOWN,
     [answer(1, {}), diagnostics([
         {"range": span(3, 3, 3, 4), "severity": 1, "code": "trailing_blank"},
         {"range": span(4, 3, 4, 4), "severity": 1, "code": "trailing_blank",
          "message": "Hex terrain map error! (failure 2): row 2 of 2 of the hex terrain map, "
                     "4 expected (W = 3 and the line end), 5 found\nthe row ends in 1 blank "
                     "after its 3 characters: white space at the end of a row makes it too "
                     "long, and an editor does not show it (a guess, or a character too many "
                     "stands elsewhere in the row; the picture shows the row against its "
                     "neighbours)",
          "relatedInformation": [{"location": {"uri": URI, "range": span(4, 0, 4, 4)}}]}])]
     + BYE, 0),
    ("further failures of other kinds: a short elevation row, the last line end missing",
     [init(["utf-8"]), opened(THREE_KINDS)] + SHUTDOWN,
     [answer(1, {}), diagnostics([
         {"code": "trailing_blank"},
         {"range": span(6, 0, 6, 2), "severity": 1, "code": "row_shorter"},
         {"range": span(16, 0, 16, 1), "severity": 1, "code": "missing_line_end"}])] + BYE, 0),
    ("a further failure that puts the reading out of step: once, where it begins",
     [init(["utf-8"]), opened(OUT_OF_STEP)] + SHUTDOWN,
     [answer(1, {}), diagnostics([
         {"code": "trailing_blank"},
         {"range": span(5, 0, 5, 0), "severity": 1, "code": "blank_line"},
         {"range": span(9, 0, 9, 1), "severity": 1, "code": "out_of_step",
          "message": "out of step (failure 3): the flag on line 9 takes the H = 2 lines after "
                     "it as the rows of layer 1, so every line from line 10 on is read as "
                     "another part of the map than it is, and what fails there is not told row "
                     "by row"}])] + BYE, 0),
    ("more further failures than the bound: said once, at the last told",
     [init(["utf-8"]), opened(MANY)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{"code": "trailing_blank"}] * 51 + [
         {"range": span(53, 0, 53, 4), "severity": 3, "code": "more_failures_cut",
          "message": "read on as if each failure were mended: more than 50 more fail; the "
                     "first 50 are told, and the reading stopped there"}])] + BYE, 0),
    ("beyond the BMP in UTF-16: the row fails from the character its 4th byte is in",
     [init(["utf-16"]), opened(CLEF)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{"range": span(3, 1, 3, 4), "code": "non_ascii"}])] + BYE, 0),
    ("beyond the BMP in UTF-8: the same, to the end of the row's 6 bytes",
     [init(["utf-8"]), opened(CLEF)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{"range": span(3, 1, 3, 6), "code": "non_ascii"}])] + BYE, 0),
    ("an incremental change in UTF-16 beyond the BMP: the clef made \"fo\", then the blank",
     [init(), opened(CLEF), Wait(2), changed(2, [{"range": span(3, 1, 3, 3), "text": "fo"}]),
      Wait(3), changed(3, [{"range": span(3, 3, 3, 4), "text": ""}]), Wait(4)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{"code": "non_ascii"}]),
      diagnostics([{"code": "trailing_blank", "range": span(3, 3, 3, 4)}], 2),
      diagnostics([], 3)] + BYE, 0),
    ("changes in a row are checked once, for the last",
     [init(), opened(TRAILING), Wait(2)]
     # In one write, so that no pause between them lets a check start.
     + [Raw(b"".join(lsp_client.frame(changed(v, [{"range": span(3, 3, 3, 4), "text": " "}]))
                     for v in range(2, 40)) + lsp_client.frame(changed(40, [{"text": GOOD}])))]
     + [Wait(3)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{"code": "trailing_blank"}]), diagnostics([], 40)] + BYE, 0),
    ("a full change that mends the map clears its diagnostics",
     [init(), opened(TRAILING), Wait(2), changed(2, [{"text": GOOD}]), Wait(3)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{"code": "trailing_blank"}]), diagnostics([], 2)] + BYE, 0),
    ("a passing map's warnings: Caps Lock and a tab",
     [init(), opened(GOOD.replace("w t", "W\tt"))] + SHUTDOWN,
     [answer(1, {}), diagnostics([
         {"severity": 2, "code": "terrain_upper_case", "range": span(4, 0, 4, 1)},
         {"severity": 2, "code": "terrain_control", "range": span(4, 1, 4, 2)}])] + BYE, 0),
    ("the line to change: text after the numbers, told on line 2 too",
     [init(), opened(GOOD.replace("3 2\nNotes\n", "3 2 first try\n\n"))] + SHUTDOWN,
     [answer(1, {}), diagnostics([
         {"severity": 1, "code": "text_after_dimensions", "range": span(2, 0, 2, 0)},
         {"severity": 3, "code": "text_after_dimensions", "range": span(1, 0, 1, 13)}])]
     + BYE, 0),
    ("hover: a terrain letter, the dimension line, a layer's flag line, past a failure",
     [init(), opened(GOOD), hover(2, 3, 1), hover(3, 1, 2), hover(4, 8, 0), hover(5, 2, 2),
      hover(7, 0, 0), opened(TRAILING, version=2), hover(6, 5, 0)] + SHUTDOWN,
     [answer(1, {}), diagnostics([]),
      answer(2, {"contents": {"value": "line 4, column 2: row 1 of H = 2 of the hex terrain map "
                              "(lines 4-5) adds 18\n\n'f': terrain, weight 3"},
                 "range": span(3, 1, 3, 2)}),
      answer(3, {"contents": {"value": "line 2, column 3: the dimension line, W = 3 (the row "
                              "length) and H = 2 (the rows of each block): W + H adds 5"}}),
      answer(4, {"contents": {"value": "line 9, column 1: the flag line of layer 2: 0, the "
                              "layer is absent"}}),
      answer(5, {"contents": {"value": "line 3, column 3: the skipped line, which is not read"}}),
      answer(7, {"contents": {"value": "line 1, column 1: the header line, which is not read"
                              "\n\nthe map: passes, checksum 23, return code 23"}}),
      diagnostics([{"code": "trailing_blank"}], 2),
      answer(6, {"contents": {"value": "line 6, column 1: not read, since the map fails on "
                              "line 4"}})] + BYE, 0),
    ("hover on the skipped line before a row longer than a read: the skipped line, as read",
     [init(), opened("h\n254 2\ns\n" + "w" * 300 + "\n" + "w" * 254 + "\n"), hover(2, 2, 0)]
     + SHUTDOWN,
     [answer(1, {}), diagnostics([{}, {}]),
      answer(2, {"contents": {"value": "line 3, column 1: the skipped line, which is not "
                              "read"}})] + BYE, 0),
    ("hover on W and H on two lines, and on the skipped text behind H: the dimension line",
     [init(), opened(GOOD.replace("3 2\nNotes\n", "3\n2 Notes\n")), hover(2, 2, 0),
      hover(3, 2, 4), hover(4, 2, 1)] + SHUTDOWN,
     [answer(1, {}), diagnostics([]),
      answer(2, {"contents": {"value": "line 3, column 1: the dimension line, W = 3 (the row "
                              "length) and H = 2 (the rows of each block): W + H adds 5"}}),
      answer(3, {"contents": {"value": "line 3, column 5: the skipped line, which is not read"}}),
      answer(4, {"contents": {"value": "line 3, column 2: the dimension line, W = 3 (the row "
                              "length) and H = 2 (the rows of each block): W + H adds 5"}})]
     + BYE, 0),
    ("hover on a further failure's row: the failure that the reading on finds there",
     [init(), opened(TWO_BLANKS), hover(2, 4, 1)] + SHUTDOWN,
     [answer(1, {}), diagnostics([{}, {}]),
      answer(2, {"contents": {"value": "line 5, column 2: not read, since the map fails on "
                              "line 4; read on as if each failure were mended, it is "
                              "failure 2: Hex terrain map error!, row 2 of 2 of the hex terrain "
                              "map"}})] + BYE, 0),
    ("the outline and the lens",
     [init(), opened(GOOD), ask(2, "textDocument/documentSymbol", {"textDocument": {"uri": URI}}),
      ask(3, "textDocument/codeLens", {"textDocument": {"uri": URI}}),
      ask(4, "workspace/executeCommand", {"command": "telmcksum-explain.verdict"})] + SHUTDOWN,
     [answer(1, {}), diagnostics([]), answer(2, [
         {"name": "header", "range": span(0, 0, 0, 11)},
         {"name": "dimensions W = 3, H = 2", "detail": "line 2, adds 5"},
         {"name": "skipped line", "detail": "line 3, not read"},
         {"name": "hex terrain map", "detail": "lines 4-5, 2 rows, adds 18",
          "range": span(3, 0, 4, 3)},
         {"name": "elevation map", "detail": "lines 6-7, 2 rows, adds 0"},
         {"name": "layer 1", "detail": "line 8: absent"}] + [{}] * 9),
      answer(3, [{"range": span(0, 0, 0, 0),
                  "command": {"title": "checksum 23, return code 23"}}]),
      answer(4, None)] + BYE, 0),
    ("the outline of a present layer: one symbol, from its flag line",
     [init(), opened(GOOD.replace("456\n0\n", "456\n1\n+-+\nx=x\n")),
      ask(2, "textDocument/documentSymbol", {"textDocument": {"uri": URI}})] + SHUTDOWN,
     [answer(1, {}), diagnostics([]), answer(2, [{}] * 5 + [
         {"name": "layer 1", "detail": "lines 8-10, 2 rows, adds 240",
          "range": span(7, 0, 9, 3)},
         {"name": "layer 2", "detail": "line 11: absent"}] + [{}] * 8)] + BYE, 0),
    ("a document that is no map gets nothing; MAIN.MAP in any letter case is one",
     [init(), opened(TRAILING, uri="file:///a/notes.txt", language="plaintext"),
      hover(2, 0, 0, "file:///a/notes.txt"),
      opened(TRAILING, uri="file:///a/Main.Map", language="plaintext")] + SHUTDOWN,
     [answer(1, {}), answer(2, None),
      diagnostics([{"code": "trailing_blank"}], uri="file:///a/Main.Map")] + BYE, 0),
    ("code actions of other kinds only: none",
     [init(), opened(TRAILING), ask(2, "textDocument/codeAction", {
         "textDocument": {"uri": URI}, "range": span(3, 0, 3, 0),
         "context": {"diagnostics": [], "only": ["refactor"]}})] + SHUTDOWN,
     [answer(1, {}), diagnostics([{}]), answer(2, [])] + BYE, 0),
    ("closing a document clears its diagnostics",
     [init(), opened(TRAILING), note("textDocument/didClose", {"textDocument": {"uri": URI}})]
     + SHUTDOWN,
     [answer(1, {}), diagnostics([{}]),
      {"method": "textDocument/publishDiagnostics", "params": {"uri": URI, "diagnostics": []}}]
     + BYE, 0),
]


def matches(expected, actual):
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(
            key in actual and matches(value, actual[key]) for key, value in expected.items())
    if isinstance(expected, list):
        return isinstance(actual, list) and len(expected) == len(actual) and all(
            matches(e, a) for e, a in zip(expected, actual))
    return expected == actual


def run_transcript(name, sent, expected, status, failures):
    server = lsp_client.Server(COMPANION)
    for message in sent:
        if isinstance(message, Wait):
            server.wait_count(message)
        elif isinstance(message, Raw):
            server.send_bytes(message)
        else:
            server.send(message if isinstance(message, bytes) else json.dumps(message).encode())
    server.process.stdin.close()
    try:
        got_status = server.process.wait(30)
    except Exception:
        server.process.kill()
        got_status = "no exit"
    server.reader.join(10)
    got = server.messages
    for message in got:
        if message.get("jsonrpc") != "2.0":
            failures.append("%s: a message without jsonrpc 2.0: %r" % (name, message))
    if server.stray:
        failures.append("%s: bytes that are no message on standard output: %r"
                        % (name, server.stray[:200]))
    if not matches(expected, got):
        failures.append("%s:\n  expected %s\n  got      %s" % (
            name, json.dumps(expected), json.dumps(got)))
    if got_status != status:
        failures.append("%s: exit status %r, expected %r" % (name, got_status, status))
    stderr = server.process.stderr.read()
    if stderr:
        failures.append("%s: standard error %r" % (name, stderr))


# (name, map, the line asked about, the start of the action's title, the
# diagnostics' codes after it is applied)
REPAIRS = [
    ("white space at the end of a row", TRAILING, 3, "Guess: Remove the white space", []),
    ("white space at the end of a further failure's row", TWO_BLANKS, 4,
     "Guess: Remove the white space", ["trailing_blank"]),
    ("a blank line between blocks, a further failure", OUT_OF_STEP, 5, "Remove the blank line 6",
     ["trailing_blank", "out_of_step"]),
    ("a tab and a blank at the end of a row", GOOD.replace("w t\n", "w t\t \n"), 4,
     "Remove the white space", []),
    ("the missing last line end", GOOD[:-1], 16, "Add the missing line end", []),
    ("the missing last line end, CR LF as the file has them",
     GOOD.replace("\n", "\r\n")[:-2], 16, "Add the missing line end", []),
    ("a blank line between blocks", GOOD.replace("w t\n", "w t\n\n"), 5,
     "Remove the blank line 6", []),
    ("text after the numbers, onto an empty skipped line",
     GOOD.replace("3 2\nNotes\n", "3 2 Notes\n\n"), 1, "Move \"Notes\"", []),
    ("text after the numbers, after what the skipped line holds, as --fix puts it",
     GOOD.replace("3 2\n", "3 2  first\n"), 1, "Move \"first\"", []),
    ("a tab for a blank, the maker's choice", GOOD.replace("w t", "w\tt"), 4,
     "Replace each tab", []),
    ("Caps Lock, the maker's choice", GOOD.replace("wfo\nw t", "WFO\nW T"), 3,
     "Write the upper-case", []),
]


def apply(text, edits, encoding):
    """The edits as a client makes them: from the last to the first."""
    lines = text.splitlines(keepends=True) + [""]
    def offset(position):
        before = sum(len(line.encode()) for line in lines[:position["line"]])
        line = lines[position["line"]].encode()
        units = position["character"]
        if encoding == "utf-16":
            chars = line.decode()
            taken, count = 0, 0
            while count < units and taken < len(chars):
                count += 2 if ord(chars[taken]) > 0xFFFF else 1
                taken += 1
            return before + len(chars[:taken].encode())
        return before + units
    data = text.encode()
    def offset_or_end(position):
        # Past the last line is the end of the text, as clients take it.
        return len(data) if position["line"] >= len(lines) else offset(position)
    for edit in sorted(edits, key=lambda e: offset(e["range"]["start"]), reverse=True):
        data = (data[:offset_or_end(edit["range"]["start"])] + edit["newText"].encode()
                + data[offset_or_end(edit["range"]["end"]):])
    return data.decode()


def run_repair(name, text, line, title, after, failures):
    server = lsp_client.Server(COMPANION)
    encoding = server.initialize()["result"]["capabilities"]["positionEncoding"]
    server.open(URI, text)
    before = server.diagnostics(URI)
    actions = server.request("textDocument/codeAction", {
        "textDocument": {"uri": URI}, "range": span(line, 0, line, 0),
        "context": {"diagnostics": before}})["result"]
    chosen = [a for a in actions if a["title"].startswith(title)]
    if len(chosen) != 1:
        failures.append("%s: no single action %r among %r" % (name, title,
                                                              [a["title"] for a in actions]))
        server.close()
        return
    action = chosen[0]
    mechanical = not title.startswith(("Replace", "Write", "Guess"))
    if action["isPreferred"] != mechanical:
        failures.append("%s: isPreferred is %r" % (name, action["isPreferred"]))
    mended = apply(text, action["edit"]["changes"][URI], encoding)
    server.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2},
                                             "contentChanges": [{"text": mended}]})
    codes = [d.get("code") for d in server.diagnostics(URI, 2)]
    if codes != after:
        failures.append("%s: after the fix %r, expected %r; the text %r"
                        % (name, codes, after, mended))
    # Only where it applies: none is offered on a map that passes clean.
    server.close()


# Maps with every mechanical mistake at once: a UTF-8 mark, text after the
# numbers, white space after rows (a blank, a tab), a blank line between
# blocks and no last line end, in CR LF, in LF and in CR alone; a map of
# 60 rows with a blank each, past the bound of failures that are told; two
# changes of one line.
LIKE_FIX = [
    ("every mistake, CR LF", "\ufeffExample map\r\n3 2 first try\r\n\r\nwfo \r\nw t\t\r\n\r\n"
     "123\r\n456 \r\n" + "0\r\n" * 9 + "0"),
    ("every mistake, LF, text on the skipped line",
     "Example map\n3 2  first\nNotes\nwfo \nw t\n\n123 \n456\n" + "0\n" * 9 + "0"),
    ("more failing rows than are told", MANY),
    ("lines ended by CR alone, a mark and text after the numbers",
     "\ufeffExample map\r3 2 first\r\rwfo \rw t\r\r123\r456\r" + "0\r" * 9 + "0"),
    ("a last row with a blank at its end and no line end",
     GOOD[:-2] + "1\nabc\nabc  "),
    # Line ends that editors count otherwise than the protocol: one edit
    # of the whole map mends them, then the rest as --fix does.
    ("lines ended by CR alone, then an end-of-file mark and LF",
     GOOD.replace("\n", "\r") + "\x1a\n"),
    ("a UTF-8 mark and a blank line before the hex terrain map",
     "\ufeff" + GOOD.replace("Notes\n", "Notes\n\n")),
    ("the example map, CR alone", EXAMPLE.replace("\r\n", "\r")),
    ("W and H on two lines and a blank after a row",
     "Example map\n3\n2\nNotes\nwfo \nw t\n123\n456\n" + FLAGS),
    ("the example map, CR alone and a blank after a row",
     EXAMPLE.replace("wfo\r\n", "wfo \r\n").replace("\r\n", "\r")),
    ("the example map, CR CR LF", EXAMPLE.replace("\r\n", "\r\r\n")),
    ("the example map, a CR before a last end-of-file mark", EXAMPLE[:-1] + "\x1a"),
    ("the example map, a blank line before layer 1's first row",
     EXAMPLE.replace("1\r\n1 2", "1\r\n\r\n1 2")),
    ("the example map, a blank after two rows, a blank line before the elevation map, no last "
     "line end, a UTF-8 mark",
     "\ufeff" + EXAMPLE.replace("wfo\r\nW t\r\n", "wfo \r\nW t \r\n\r\n")[:-2]),
]


def run_like_fix(failures):
    """Every preferred quick fix applied in turn, each asked for the whole
    map, leaves the bytes that --fix writes of the same map."""
    for name, text in LIKE_FIX:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "MAIN.MAP"), "wb") as f:
                f.write(text.encode())
            copy = os.path.join(folder, "copy.map")
            # Exit status 1 where the copy still fails; no copy where
            # nothing is to be mended.
            told = subprocess.run([COMPANION, "--fix", copy, os.path.join(folder, "MAIN.MAP")],
                                  capture_output=True).stdout.decode()
            # Where the place of the text after the numbers is a guess, no
            # quick fix is preferred: each passes the map only in that
            # reading.
            reading_guessed = re.search(r":2: not made, as it is a guess \(or the text", told)
            expected = original = text.encode()
            if os.path.exists(copy):
                with open(copy, "rb") as f:
                    expected = f.read()
        server = lsp_client.Server(COMPANION)
        encoding = server.initialize()["result"]["capabilities"]["positionEncoding"]
        server.open(URI, text)
        server.diagnostics(URI)
        titles = []
        for version in range(2, 200):
            lines = text.count("\n") + 1
            actions = server.request("textDocument/codeAction", {
                "textDocument": {"uri": URI}, "range": span(0, 0, lines, 0),
                "context": {"diagnostics": []}})["result"]
            preferred = [a for a in actions if a["isPreferred"]]
            if not preferred:
                break
            titles.append(preferred[0]["title"])
            text = apply(text, preferred[0]["edit"]["changes"][URI], encoding)
            server.notify("textDocument/didChange", {
                "textDocument": {"uri": URI, "version": version},
                "contentChanges": [{"text": text}]})
        if reading_guessed:
            expected = original
        if text.encode() != expected:
            failures.append("like --fix, %s: after %r\n  %r\n  --fix gives %r"
                            % (name, titles, text.encode(), expected))
        server.close()


def run_utf16_buffer(failures):
    """A buffer that still reads as UTF-16 (ASCII between NULs): --fix's
    edits are of the text it reads, not of the buffer, and none is offered."""
    text = "".join(c + "\0" for c in GOOD.replace("w t\n", "w t\n\n"))
    server = lsp_client.Server(COMPANION)
    server.initialize()
    server.open(URI, text)
    server.diagnostics(URI)
    actions = server.request("textDocument/codeAction", {
        "textDocument": {"uri": URI}, "range": span(0, 0, text.count("\n") + 1, 0),
        "context": {"diagnostics": []}})["result"]
    if actions:
        failures.append("a buffer read as UTF-16: offered %r" % [a["title"] for a in actions])
    server.close()


def file_uri(path):
    """As the client names a file: under Wine, / is the drive Z:, and VS Code
    writes its colon as %3A."""
    return ("file:///z%3A" if WINDOWS else "file://") + path.replace(" ", "%20")


def run_disk(failures):
    """On open and save, what the file on disk hides from the editor."""
    cases = [
        ("a UTF-8 byte-order mark", b"\xef\xbb\xbf" + GOOD.encode(), "byte-order mark"),
        ("CR-only line ends", GOOD.replace("\n", "\r").encode(), "CR alone"),
        ("no last line end", GOOD[:-1].encode(), "no line end after its last line"),
        ("UTF-16", b"\xff\xfe" + GOOD.encode("utf-16-le"), "UTF-16"),
    ]
    with tempfile.TemporaryDirectory() as folder:
        for name, disk, words in cases:
            path = os.path.join(folder, "MAIN.MAP")
            with open(path, "wb") as f:
                f.write(disk)
            uri = file_uri(path)
            server = lsp_client.Server(COMPANION)
            server.initialize()
            server.open(uri, GOOD, language="plaintext")
            found = [d for d in server.diagnostics(uri) if d.get("code") == "file_on_disk"]
            if len(found) != 1 or words not in found[0]["message"]:
                failures.append("disk, %s: %r" % (name, found))
            # Once the file holds what the buffer does, saving clears it.
            with open(path, "wb") as f:
                f.write(GOOD.encode())
            server.notify("textDocument/didSave", {"textDocument": {"uri": uri}})
            if server.diagnostics(uri):
                failures.append("disk, %s: still told after the save" % name)
            server.close()


def told_in_json(report):
    """The diagnostics that the JSON report's words make, as (severity,
    code, message): each failure with its tool's message, where, the lengths
    and each hint; the line a hint names where it is another; the reading
    out of step, the bound reached; each warning."""
    told = []
    failures = [(report["failure"], report["message"], "")] if report["failure"] else []
    failures += [(f, f["message"], " (failure %d)" % f["number"]) for f in report["more_failures"]]
    for failure, message, number in failures:
        if failure.get("shift"):
            told.append((1, "out_of_step", "out of step%s: %s" % (number, failure["shift"]["text"])))
            continue
        words = message + number + ": " + failure["where"]
        if failure["lengths"]:
            words += ", " + failure["lengths"]
        hints = failure["hints"]
        told.append((1, hints[0]["kind"] if hints else None,
                     "\n".join([words] + [hint["text"] for hint in hints])))
        told += [(3, hint["kind"], "the line to change%s: %s" % (number, hint["text"]))
                 for hint in hints if hint["line"] not in (None, failure["line"])]
    if report["more_failures_cut"]:
        told.append((3, "more_failures_cut", report["more_failures_words"]))
    told += [(2, warning["kind"], warning["text"]) for warning in report["warnings"]]
    return told


def run_same_words(failures):
    """On a map of each kind of hint and warning, the server's diagnostics
    say the JSON report's words, which the page shows too: every diagnostic
    one that the JSON makes, and each of those told, but where a line end
    that editors count otherwise stands before it (one diagnostic then
    stands for the rest, with the verdict's words). A map whose bytes are
    not UTF-8 is no editor's buffer; a folder without a map is no document,
    but a document named as a misnamed map is told the folder's words."""
    for name, files, kinds in worded_maps.worded_maps(COMPANION):
        with tempfile.TemporaryDirectory() as folder:
            for file_name, data in files.items():
                path = os.path.join(folder, file_name)
                if data is None:
                    os.mkdir(path)
                else:
                    with open(path, "wb") as f:
                        f.write(data)
            report = json.loads(subprocess.run([COMPANION, "--json", folder],
                                               capture_output=True).stdout)[0]
        data = files.get("MAIN.MAP")
        if not report["found"]:
            misnamed = [(file_name, hint["text"]) for hint in report["failure"]["hints"]
                        if hint["kind"] == "map_misnamed" for file_name in files
                        if '"%s"' % file_name in hint["text"]]
            for file_name, text in misnamed:
                uri = "file:///nowhere/" + file_name
                server = lsp_client.Server(COMPANION)
                server.initialize()
                server.open(uri, files[file_name].decode())
                got = [d["message"] for d in server.diagnostics(uri)
                       if d.get("code") == "map_misnamed"]
                server.close()
                if got != [text]:
                    failures.append("same words, %s: the server says %r, the JSON %r"
                                    % (name, got, text))
            continue
        try:
            text = data.decode()
        except UnicodeDecodeError:
            continue
        server = lsp_client.Server(COMPANION)
        server.initialize()
        server.open(URI, text)
        got = [(d["severity"], d.get("code"), d["message"]) for d in server.diagnostics(URI)]
        server.close()
        expected = told_in_json(report)
        uncertain = [message for _, code, message in got if code == "uncertain_line_ends"]
        got = [d for d in got if d[1] != "uncertain_line_ends"]
        if uncertain:
            if not uncertain[0].endswith("\n" + report["verdict"]):
                failures.append("same words, %s: %r ends in no verdict" % (name, uncertain[0]))
            unknown = [d for d in got if d not in expected]
        else:
            unknown = [d for d in got if d not in expected] + \
                [d for d in expected if d not in got]
        if unknown or len(got) != len(set(got)):
            failures.append("same words, %s (%s):\n  the server %r\n  the JSON   %r"
                            % (name, ", ".join(kinds), got, expected))


def run_misnamed_words(failures):
    """A document named as a map the tool would not read is told the
    folder's words on it (the JSON's map_misnamed hint), and one named as
    the map, or as no map, nothing of its name."""
    for name in ["MAIN.MAP.txt", "main", "main.txt", "Main.Map.bak", "main.map.map", "MAIN.MAP",
                 "mAiN.mAp", "notes.txt", "domain.map"]:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(GOOD.encode())
            report = json.loads(subprocess.run([COMPANION, "--json", folder],
                                               capture_output=True).stdout)[0]
        hints = report["failure"]["hints"] if not report["found"] else []
        expected = [hint["text"] for hint in hints if hint["kind"] == "map_misnamed"]
        uri = "file:///nowhere/" + name
        server = lsp_client.Server(COMPANION)
        server.initialize()
        server.open(uri, GOOD)
        got = [d["message"] for d in server.diagnostics(uri) if d.get("code") == "map_misnamed"]
        server.close()
        if got != expected:
            failures.append("misnamed, %s: the server says %r, the JSON %r" % (name, got, expected))


def run_cr_cr_lf(failures):
    """A file whose lines end in CR CR LF, as the editors hold it: Emacs as
    a CR shown before each line end, VS Code as two line ends (a blank line
    after each line). The one preferred fix gives the map with one line end
    a line, a blank line of its own kept, and is not offered again; the
    file on disk is told once, as CR CR LF."""
    disk = EXAMPLE.replace("Notes", "").replace("\r\n", "\r\r\n")
    intended = EXAMPLE.replace("Notes", "")
    cases = [("as Emacs holds it", disk.replace("\r\r\n", "\r\n"),
              "Remove the CR shown at the end of every line", intended.replace("\r\n", "\n")),
             ("as VS Code holds it", disk.replace("\r\r\n", "\r\n\r\n"),
              "Remove the blank line shown after every line (one edit of the whole map)",
              intended)]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "MAIN.MAP")
        with open(path, "wb") as f:
            f.write(disk.encode())
        uri = file_uri(path)
        for name, text, title, expected in cases:
            server = lsp_client.Server(COMPANION)
            encoding = server.initialize()["result"]["capabilities"]["positionEncoding"]
            server.open(uri, text)
            told = [d["message"] for d in server.diagnostics(uri)
                    if d.get("code") == "file_on_disk"]
            if len(told) != 1 or "CR CR LF" not in told[0]:
                failures.append("CR CR LF %s: the file on disk told as %r" % (name, told))
            taken = []
            for version in (2, 3):
                actions = server.request("textDocument/codeAction", {
                    "textDocument": {"uri": uri}, "range": span(0, 0, text.count("\n") + 1, 0),
                    "context": {"diagnostics": []}})["result"]
                preferred = [a for a in actions if a["isPreferred"]]
                if not preferred:
                    break
                taken.append(preferred[0]["title"])
                text = apply(text, preferred[0]["edit"]["changes"][uri], encoding)
                server.notify("textDocument/didChange", {
                    "textDocument": {"uri": uri, "version": version},
                    "contentChanges": [{"text": text}]})
                server.diagnostics(uri, version)
            if taken != [title] or text != expected:
                failures.append("CR CR LF %s: after %r %r" % (name, taken, text))
            server.close()


def answered_unread(name, uri, failures, opened):
    """The server given a map at `uri`, whose file on disk it must not read:
    its check of the buffer, the shutdown and the exit as for any map, and
    `opened()` false after them."""
    server = lsp_client.Server(COMPANION)
    try:
        server.initialize()
        server.open(uri, GOOD)
        if server.diagnostics(uri, timeout=30):
            failures.append("%s: diagnostics for a map that passes" % name)
        if server.request("shutdown", None, 30).get("result", 0) is not None:
            failures.append("%s: shutdown not answered" % name)
        server.notify("exit", None)
        if server.process.wait(30) != 0:
            failures.append("%s: exit status %r" % (name, server.process.returncode))
        if opened():
            failures.append("%s was opened" % name)
    except Exception as e:
        failures.append("%s: %r" % (name, e))
    finally:
        server.process.kill()
        server.process.wait(30)


def run_not_files(failures):
    """A document whose name is a device, a FIFO or a folder: the file on
    disk is not read (a read of /dev/zero would never end, one of a FIFO
    wait for a writer), and the server goes on answering."""
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, "MAIN.MAP")
        cases = [("a device", file_uri("/dev/zero"))]
        writer = None
        # Windows has no FIFO in a folder; Wine passes /dev/zero on.
        if WINDOWS:
            os.mkdir(fifo)
            cases.append(("a folder", file_uri(fifo)))
        else:
            os.mkfifo(fifo)
            # A writer that waits for a reader: the server must never be one.
            writer = threading.Thread(target=lambda: os.close(os.open(fifo, os.O_WRONLY)),
                                      daemon=True)
            writer.start()
            cases += [("a FIFO", file_uri(fifo)), ("memory", file_uri("/proc/self/mem"))]
        for name, uri in cases:
            answered_unread(name, uri, failures,
                            lambda: name == "a FIFO" and not writer.is_alive())
        # The writer goes once a reader comes.
        if writer is not None:
            os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
            writer.join(10)
    if WINDOWS:
        run_device_names(failures)


def run_device_names(failures):
    """Under Wine, a document whose file name Windows takes for a device in
    any folder, in any letter case, with an extension, a colon or the dots
    and blanks that the system drops: the file on disk is never opened.
    Wine's COM8 is made a FIFO with a writer waiting, which an opening
    would release; CON, whose input would wait, and the others must be
    passed over the same way."""
    ports = ["COM8", "com8.map", "CoM8 . ", "Com8.txt.", "com8:"]
    others = ["CON", "NUL.txt", "aux .map", "lpt1", "CONIN$", "prn."]
    devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, "port")
        os.mkfifo(fifo)
        port = os.path.join(devices, "com8")
        if os.path.lexists(port):
            os.remove(port)
        os.symlink(fifo, port)
        try:
            for name in ports + others:
                released = threading.Event()
                writer = None
                if name in ports:
                    writer = threading.Thread(
                        target=lambda: (os.close(os.open(fifo, os.O_WRONLY)), released.set()),
                        daemon=True)
                    writer.start()
                answered_unread("the device %r" % name, file_uri(folder + "/" + name), failures,
                                lambda: released.wait(0.5))
                # The writer goes once a reader comes.
                if writer is not None and not released.is_set():
                    os.close(os.open(fifo, os.O_RDONLY | os.O_NONBLOCK))
                    writer.join(10)
        finally:
            os.remove(port)


def run_scratch(failures):
    """The server checks a buffer where it holds it: nothing is written to
    the temporary folder, so nothing is left there by a signal that ends
    it, and no link planted there is ever written through."""
    for ending in (None, signal.SIGTERM, signal.SIGKILL):
        with tempfile.TemporaryDirectory() as folder:
            server = lsp_client.Server(COMPANION, env=dict(os.environ, TMPDIR=folder))
            try:
                server.initialize()
                server.open(URI, GOOD)
                server.diagnostics(URI, 1)
                server.notify("textDocument/didChange", {
                    "textDocument": {"uri": URI, "version": 2},
                    "contentChanges": [{"text": GOOD.replace("wfo\n", "wfo \n")}]})
                found = server.diagnostics(URI, 2)
                if [d.get("code") for d in found] != ["trailing_blank"]:
                    failures.append("in memory, the check after a change: %r" % found)
                if ending is None:
                    server.close()
                else:
                    server.process.send_signal(ending)
                    server.process.wait(30)
                if os.listdir(folder):
                    failures.append("in memory, after %s the temporary folder holds %r"
                                    % (ending or "the end", os.listdir(folder)))
            finally:
                server.process.kill()


def run_large(failures):
    """A document of 200 MB: checked, hovered and changed as a small one is."""
    width, height = 250, 400_000
    row = b"wfostdr " * 31 + b"ww\n"
    # The last elevation row one short: the failure is at the very end.
    text = (b"Large map\n%d %d\nNotes\n" % (width, height) + row * height
            + (b"1" * width + b"\n") * (height - 1) + b"1" * (width - 1) + b"\n" + b"0\n" * 10)
    line = 3 + 2 * height - 1  # the failing row, from 0
    server = lsp_client.Server(COMPANION)
    server.initialize()
    body = (b'{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":'
            b'{"uri":"%s","languageId":"telmmap","version":1,"text":"' % URI.encode()
            + text.replace(b"\n", b"\\n") + b'"}}}')
    server.send_bytes(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    del body
    found = server.diagnostics(URI, 1, timeout=240)
    if [(d["code"], d["range"]["start"]["line"]) for d in found] != [("row_shorter", line)]:
        failures.append("200 MB: %r" % found)
    hover = server.request("textDocument/hover", {"textDocument": {"uri": URI},
                                                  "position": at(3 + height // 2, 7)}, 240)
    if "a blank: terrain, weight 1" not in hover["result"]["contents"]["value"]:
        failures.append("200 MB: the hover %r" % hover)
    # The map mended, and while that is checked (a second or so), a blank
    # put at the end of row 2: the check of the mended text is not
    # published, as a newer text waits, and the newer one's is.
    server.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2},
                                             "contentChanges": [{"range": span(line, 0, line, 0),
                                                                 "text": "1"}]})
    time.sleep(0.1)
    server.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 3},
                                             "contentChanges": [{"range": span(4, width, 4, width),
                                                                 "text": " "}]})
    found = server.diagnostics(URI, 3, timeout=240)
    if [(d["code"], d["range"]["start"]["line"]) for d in found] != [("trailing_blank", 4)]:
        failures.append("200 MB, after two changes: %r" % found)
    published = [m["params"].get("version") for m in server.messages
                 if m.get("method") == "textDocument/publishDiagnostics"]
    if published:
        failures.append("200 MB: diagnostics of versions %r beside the last" % published)
    status, error = server.close(240)
    if len(text) < 100_000_000 or status != 1 or error:
        failures.append("200 MB: %d bytes, status %r, %r" % (len(text), status, error))


def main():
    failures = []
    if sys.argv[2:] == ["--large"]:
        run_large(failures)
        for failure in failures:
            print(failure)
        print("the 200 MB document failed" if failures else "the 200 MB document passed")
        return 1 if failures else 0
    for case in TRANSCRIPTS:
        run_transcript(*case, failures)
    for case in REPAIRS:
        run_repair(*case, failures)
    run_like_fix(failures)
    run_utf16_buffer(failures)
    run_disk(failures)
    run_cr_cr_lf(failures)
    run_not_files(failures)
    run_same_words(failures)
    run_misnamed_words(failures)
    # The signals that end the server are POSIX's.
    if not WINDOWS:
        run_scratch(failures)
    for failure in failures:
        print(failure)
    count = len(TRANSCRIPTS) + len(REPAIRS) + len(LIKE_FIX)
    print("%d of %d cases failed" % (len(failures), count) if failures else
          "every transcript, repair and disk case passed (%d)" % count)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
