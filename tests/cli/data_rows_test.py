#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""sieveline-cli's rows for programs (--format), read by the programs that
read them: Python's json and csv modules, jq and Miller.

Usage: data_rows_test.py SIEVELINE_CLI
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None

# «марта» in UTF-8 and in windows-1251.
MARCH = "марта"


def digest_bytes():
    """A small UTF-8 digest: a header, four sessions, one stopped by a date
    line, one whose first line holds a tab, quotes, a comma, a backslash and
    a byte that is no UTF-8."""
    lines = [
        b"header line",
        b"Told by Ann",
        b"the wife came home",
        ("12 " + MARCH + ": evening").encode(),
        b"hidden after the date",
        b"Told by Bob\there, \"quoted\", back\\slash \xff end",
        b"a neighbour and his wife",
        b"",
        b"Told by Cy",
        b"nothing here",
        b"Told by Dee",
        b"wife",
        b"last line without an end",
    ]
    return b"\r\n".join(lines[:6]) + b"\r\n" + b"\n".join(lines[6:])


def run(*args, check=True, cwd=None):
    done = subprocess.run([TOOL, *args], capture_output=True, cwd=cwd)
    if check and done.returncode not in (0,):
        raise AssertionError(f"{args}: status {done.returncode}: {done.stderr!r}")
    return done


class Rows(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "d.txt")
        self.data = digest_bytes()
        with open(self.path, "wb") as f:
            f.write(self.data)
        self.common = ["-s", "Told by", "--no-presets", "--encoding", "UTF-8"]

    def tearDown(self):
        self.dir.cleanup()

    def jsonl(self, command, *more):
        out = run(command, self.path, *self.common, "--format", "jsonl", *more).stdout
        return [json.loads(line) for line in out.decode("utf-8").splitlines()]

    def test_list_objects_agree_with_the_text_list_and_the_bytes(self):
        objects = self.jsonl("list")
        self.assertEqual([o["type"] for o in objects], ["begin"] + ["session"] * 4 + ["end"])
        begin, end = objects[0], objects[-1]
        self.assertEqual(begin["version"], 1)
        self.assertEqual(begin["command"], "list")
        self.assertEqual(begin["file"], self.path)
        self.assertEqual(begin["encoding"], "UTF-8")
        self.assertEqual(end["sessions"], 4)
        self.assertEqual(end["lines"], 13)
        # The text list, in UTF-8: number, first line, text, trailer, lines.
        text = run("list", self.path, *self.common, "-u").stdout.decode("utf-8", "replace")
        rows = [line.split("\t") for line in text.splitlines()]
        sessions = objects[1:-1]
        for o, row in zip(sessions, rows):
            self.assertEqual(o["session"], int(row[0]))
            self.assertEqual(o["line"], int(row[1]))
            self.assertEqual(o["lines"], int(row[-1]))
            if not o["escaped"]:
                self.assertEqual(o["text"], row[2])
                self.assertEqual(o["trailer"], row[3])
        # The offset and the bytes: the source's lines, by the line numbers.
        starts = [0]
        for i, b in enumerate(self.data):
            if b == 0x0A:
                starts.append(i + 1)
        for o in sessions:
            self.assertEqual(o["offset"], starts[o["line"] - 1])
            piece = self.data[o["offset"]:o["offset"] + o["bytes"]]
            self.assertEqual(piece.count(b"\n") + (0 if piece.endswith(b"\n") else 1), o["lines"])
        self.assertEqual(sessions[0]["trailer"], "12 " + MARCH)
        self.assertTrue(sessions[0]["stopped"])
        self.assertFalse(sessions[2]["stopped"])

    def test_bytes_with_no_character_are_escaped_and_said(self):
        bob = self.jsonl("list")[2]
        self.assertTrue(bob["escaped"])
        self.assertEqual(bob["text"], 'Told by Bob\there, "quoted", back\\\\slash \\xFF end')
        # A windows-1251 source: 0x98 is no character of it; Cyrillic decodes.
        with open(self.path, "wb") as f:
            f.write("Told by Я\nx\nTold by ".encode("cp1251") + b"\x98\\\n")
        objects = self.jsonl("list", "--encoding", "windows-1251")
        self.assertEqual(objects[0]["encoding"], "windows-1251")
        self.assertEqual([(o["text"], o["escaped"]) for o in objects[1:-1]],
                         [("Told by Я", False), ("Told by \\x98\\\\", True)])

    def test_csv_by_python_and_miller_and_tsv_by_miller_hold_the_same_rows(self):
        sessions = [o for o in self.jsonl("list") if o["type"] == "session"]
        as_text = [{k: (json.dumps(v) if isinstance(v, bool) else str(v)) for k, v in o.items()
                    if k != "type"} for o in sessions]
        out = run("list", self.path, *self.common, "--format", "csv").stdout
        self.assertTrue(out.startswith(b"file,session,line,offset,lines,bytes,text,trailer,"
                                       b"stopped,escaped\r\n"))
        records = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
        self.assertEqual(records, as_text)
        for fmt in ("csv", "tsv"):
            with self.subTest(fmt=fmt):
                out = run("list", self.path, *self.common, "--format", fmt).stdout
                mlr = subprocess.run(["mlr", "--i" + fmt, "--ojson", "-S", "cat"], input=out,
                                     capture_output=True, check=True)
                read = json.loads(mlr.stdout)
                self.assertEqual(read, as_text)

    def test_find_gives_the_terms_and_each_ones_first_line(self):
        objects = self.jsonl("find", "--containing", "wife", "--containing", "neighbour")
        self.assertEqual(objects[-1]["found"], 1)
        bob = objects[1]
        self.assertEqual((bob["session"], bob["terms"], bob["term_lines"]),
                         (2, ["wife", "neighbour"], [7, 7]))
        # jq reads them as they are; a term may be found in the trailer line.
        out = run("find", self.path, *self.common, "--format", "jsonl", "--containing", "wife",
                  "--containing", MARCH, "--containing", "came").stdout
        jq = subprocess.run(["jq", "-c", "select(.type == \"session\") | [.session, .term_lines]"],
                            input=out, capture_output=True, check=True)
        self.assertEqual(jq.stdout.decode().split(), ["[1,[3,4,3]]"])
        # A line number is that of a line holding the term, the first such.
        lines = self.data.split(b"\n")
        out = run("find", self.path, *self.common, "--format", "csv", "--containing", "wife",
                  "-i").stdout
        records = list(csv.DictReader(io.StringIO(out.decode("utf-8"), newline="")))
        self.assertEqual([r["session"] for r in records], ["1", "2", "4"])
        for r in records:
            (line,) = json.loads(r["term_lines"])
            self.assertIn(b"wife", lines[line - 1])
            self.assertNotIn(b"wife", b"".join(lines[int(r["line"]) - 1:line - 1]))
            self.assertEqual(json.loads(r["terms"]), ["wife"])
        # Only terms that must be absent: none to give.
        objects = self.jsonl("find", "--not-containing", "wife")
        self.assertEqual([(o["session"], o["terms"], o["term_lines"]) for o in objects[1:-1]],
                         [(3, [], [])])

    def test_many_rows_made_by_workers_are_those_of_one_thread(self):
        # More sessions found than a worker's chunk of rows.
        lines = []
        for s in range(9000):
            lines += [f"Told by {s}", f"x {s}", "the wife" if s % 3 else "none", "y"]
        with open(self.path, "wb") as f:
            f.write("\n".join(lines).encode())
        args = ["--containing", "wife", "--containing", "x"]
        one = self.jsonl("find", *args, "--threads", "1")
        self.assertEqual(self.jsonl("find", *args, "--threads", "3"), one)
        self.assertEqual(one[-1]["found"], 6000)
        text = run("find", self.path, *self.common, *args).stdout.decode().splitlines()
        self.assertEqual([f"{o['session']}\t{o['line']}\t{o['text']}" for o in one[1:-1]], text)
        self.assertEqual({tuple(o["term_lines"]) for o in one[1:-1]},
                         {(o["line"] + 2, o["line"] + 1) for o in one[1:-1]})

    def test_scan_rows_are_the_tables(self):
        objects = self.jsonl("scan")
        self.assertEqual([(o["session"], o["line"]) for o in objects[1:-1]],
                         [(1, 2), (2, 6), (3, 9), (4, 11)])
        out = run("scan", self.path, *self.common, "--format", "tsv").stdout.decode()
        self.assertEqual(out.splitlines()[0], "file\tsession\tline")
        self.assertEqual(len(out.splitlines()), 5)

    def test_many_files_and_a_failure_each_in_its_objects(self):
        missing = os.path.join(self.dir.name, "missing.txt")
        done = run("list", self.path, missing, *self.common, "--format", "jsonl", check=False)
        self.assertEqual(done.returncode, 1)
        objects = [json.loads(line) for line in done.stdout.decode().splitlines()]
        self.assertEqual([o["type"] for o in objects], ["begin"] + ["session"] * 4 +
                         ["end", "error"])
        self.assertEqual(objects[-1]["file"], missing)
        self.assertIn("File not found", objects[-1]["message"])
        self.assertIn(b"missing.txt", done.stderr)  # the error line is written too
        # CSV: one header for all the files' rows.
        done = run("list", self.path, self.path, *self.common, "--format", "csv")
        self.assertEqual(done.stdout.count(b"file,session"), 1)
        self.assertEqual(len(list(csv.reader(io.StringIO(done.stdout.decode(), newline="")))), 9)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
