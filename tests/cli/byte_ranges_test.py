#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""sieveline-cli --range: ranges of bytes that cover a file, their rows
renumbered by what each range's end says, give the whole file's rows, row
for row; their exports, one after another, the whole file's export.

Usage: byte_ranges_test.py SIEVELINE_CLI
"""
import gzip
import json
import os
import random
import subprocess
import sys
import tempfile
import unittest

TOOL = None


def digest(sessions, seed, long_line=False):
    """A UTF-8 digest with CR LF endings: sessions of a few to a few dozen
    lines, some stopped by a date line or the end mark, a start mark now and
    then right after another, and with `long_line` a line of 200 KiB."""
    rnd = random.Random(seed)
    lines = ["a header before the first session"] * rnd.randint(0, 9)
    for s in range(sessions):
        lines.append(f"Told by teller {s}")
        for i in range(rnd.choice([0, 1, 2, 5, 9, 30])):
            r = rnd.random()
            if r < 0.03:
                lines.append("12 марта: a date line")
            elif r < 0.05:
                lines.append("so ENDS it")
            elif r < 0.1:
                lines.append("")
            elif r < 0.4:
                lines.append(f"the wife of {s} said {i}")
            else:
                lines.append(f"line {i} of story {s}, ёлка")
        if long_line and s == sessions // 2:
            lines.append("wife " + "x" * (200 << 10))
    return ("\r\n".join(lines) + "\r\n").encode()


def cuts(size, n, rnd):
    inner = sorted(rnd.sample(range(1, size), n - 1))
    return list(zip([0] + inner, inner + [size]))


class Ranges(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.rnd = random.Random(35)

    def source(self, data):
        path = os.path.join(self.dir.name, "d.txt")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_tool(self, *args):
        done = subprocess.run([TOOL, *args], capture_output=True)
        self.assertIn(done.returncode, (0, 1), done.stderr)
        return done

    def objects(self, *args):
        out = self.run_tool(*args, "--format", "jsonl").stdout.decode()
        return [json.loads(line) for line in out.splitlines()]

    def gathered(self, args, ranges):
        """The rows of every range, renumbered to the whole file's."""
        rows, sessions, lines = [], 0, 0
        for start, end in ranges:
            objects = self.objects(*args, "--range", f"{start}:{end}")
            self.assertEqual(objects[0]["range"], [start, end])
            for o in objects[1:-1]:
                o["session"] += sessions
                o["line"] += lines
                if "term_lines" in o:
                    o["term_lines"] = [n + lines for n in o["term_lines"]]
                rows.append(o)
            sessions += objects[-1]["sessions"]
            lines += objects[-1]["lines"]
        return rows, sessions, lines

    def test_ranges_renumbered_give_the_whole_files_rows(self):
        cases = [
            # offset, threads, sessions, a line longer than a piece, the mark
            ("0", "1", 400, False, ["-s", "Told by"]),
            ("-3", "1", 400, False, ["-s", "Told by"]),
            ("-7", "1", 400, True, ["-s", "Told by"]),
            ("2", "1", 400, False, ["-s", "Told by"]),
            ("-1", "1", 400, False, ["-s", "^Told by teller [0-9]+$", "--mark-regex"]),
            ("-2", "4", 10000, False, ["-s", "Told by"]),  # over 2 MiB: the scan in parts
        ]
        for offset, threads, count, long_line, mark in cases:
            data = digest(count, seed=count + len(offset), long_line=long_line)
            path = self.source(data)
            for command in (["list"], ["find", "--containing", "wife", "-i"]):
                with self.subTest(offset=offset, threads=threads, command=command[0], mark=mark):
                    args = [command[0], path, *command[1:], *mark, "-e", "ENDS",
                            "--offset", offset, "--no-presets", "--encoding", "UTF-8",
                            "--threads", threads]
                    whole = self.objects(*args)
                    rows, sessions, lines = self.gathered(args, cuts(len(data), 7, self.rnd))
                    self.assertEqual(rows, whole[1:-1])
                    self.assertEqual((sessions, lines),
                                     (whole[-1]["sessions"], whole[-1]["lines"]))
                    self.assertGreater(len(rows), 50)

    def test_text_rows_and_the_closing_line(self):
        data = digest(300, seed=7)
        path = self.source(data)
        args = ["list", path, "-s", "Told by", "--offset", "-1", "--no-presets",
                "--encoding", "UTF-8"]
        whole = self.run_tool(*args).stdout.decode().splitlines()
        gathered, sessions, lines = [], 0, 0
        for start, end in cuts(len(data), 5, self.rnd) + [(len(data), len(data))]:
            done = self.run_tool(*args, "--range", f"{start}:{end}")
            (closing,) = done.stderr.decode().splitlines()
            head, counts = closing.rsplit(": ", 1)
            self.assertEqual(head, f"range {start}:{end}")
            n, _, m, _ = counts.split()
            for row in done.stdout.decode().splitlines():
                fields = row.split("\t")
                fields[0] = str(int(fields[0]) + sessions)
                fields[1] = str(int(fields[1]) + lines)
                gathered.append("\t".join(fields))
            sessions += int(n)
            lines += int(m)
        self.assertEqual(gathered, whole)
        # Open at its end: to the end of the file.
        done = self.run_tool(*args, "--range", "0:")
        self.assertEqual(done.stdout.decode().splitlines(), whole)

    def test_the_exports_of_ranges_one_after_another_are_the_whole_export(self):
        data = digest(500, seed=11)
        path = self.source(data)
        common = ["-s", "Told by", "-e", "ENDS", "--offset", "-2", "--no-presets",
                  "--encoding", "UTF-8"]
        for query in ([], ["--containing", "wife"]):
            with self.subTest(query=query):
                whole = os.path.join(self.dir.name, "whole.txt")
                self.run_tool("export", path, *common, *query, "-o", whole)
                parts = b""
                for i, (start, end) in enumerate(cuts(len(data), 7, self.rnd)):
                    out = os.path.join(self.dir.name, f"part{i}.txt")
                    self.run_tool("export", path, *common, *query, "--range",
                                  f"{start}:{end}", "-o", out)
                    with open(out, "rb") as f:
                        parts += f.read()
                with open(whole, "rb") as f:
                    self.assertEqual(parts, f.read())

    def test_refusals(self):
        path = self.source(digest(20, seed=1))
        packed = path + ".gz"
        with open(path, "rb") as f, gzip.open(packed, "wb") as g:
            g.write(f.read())
        for args, message in [
            (["list", packed, "-s", "Told by", "--range", "0:10"], "is compressed"),
            (["list", path, "-s", "Told by", "--range", "10:5"], "no range of bytes"),
            (["list", path, "-s", "Told by", "--range", "5"], "no range of bytes"),
            (["export", path, "-s", "Told by", "--range", "0:9", "--sessions", "1"],
             "--range and --sessions"),
            (["scan", path, "-s", "Told by", "--range", "0:9"], "unknown option"),
        ]:
            with self.subTest(args=args):
                done = subprocess.run([TOOL, *args], capture_output=True)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr.decode())


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
