#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""sieveline-cli --unique and --repeats: sessions whose text is the same in
any case, with ё as е and runs of spaces as one, are one text; the first of
them is kept.

Usage: repeated_sessions_test.py SIEVELINE_CLI
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None

SESSIONS = [
    ["Told by Ann", "the  Wife came"],        # 1
    ["Told by ann", "the wife\tcame"],         # 2: 1's text
    ["Told by Bob", "other"],                  # 3
    ["Told by Ёж", "ЁЛКА  зелёная"],          # 4
    ["Told by ежъ", "елка зеленая"],           # 5: another text (ъ)
    ["Told by еж", "ёлка ЗЕЛЕНАЯ"],            # 6: 4's text
    ["Told by Bob", "other", ""],              # 7: an empty line more: another
    ["Told by ANN", "THE WIFE CAME"],          # 8: 1's, the last session
]


def write(path, sessions, encoding="utf-8", end="\r\n"):
    lines = [line for s in sessions for line in s]
    with open(path, "wb") as f:
        f.write((end.join(lines) + end).encode(encoding))


class Repeats(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.path = os.path.join(self.dir.name, "d.txt")

    def tool(self, *args, encoding="UTF-8"):
        done = subprocess.run([TOOL, *args, "-s", "Told by", "--no-presets", "--encoding",
                               encoding], capture_output=True)
        self.assertIn(done.returncode, (0, 1), done.stderr)
        return done

    def test_groups_in_every_form_of_the_text(self):
        for encoding, codec in [("UTF-8", "utf-8"), ("windows-1251", "cp1251"),
                                ("KOI8-R", "koi8_r")]:
            with self.subTest(encoding=encoding):
                write(self.path, SESSIONS, codec)
                done = self.tool("list", self.path, "--repeats", encoding=encoding)
                self.assertEqual(done.stdout.decode().splitlines(), ["1\t2,8", "4\t6"])

    def test_unique_keeps_the_first_of_each_text_and_says_how_many_went(self):
        write(self.path, SESSIONS)
        every = self.tool("list", self.path).stdout.decode().splitlines()
        done = self.tool("list", self.path, "--unique")
        self.assertEqual(done.stdout.decode().splitlines(),
                         [every[k - 1] for k in (1, 3, 4, 5, 7)])
        self.assertEqual(done.stderr.decode(), "3 repeated sessions left out\n")
        objects = [json.loads(line) for line in
                   self.tool("find", self.path, "--unique", "--containing", "wife", "-i",
                             "--format", "jsonl").stdout.decode().splitlines()]
        self.assertEqual([o["session"] for o in objects[1:-1]], [1])
        self.assertEqual((objects[-1]["found"], objects[-1]["left_out"]), (1, 2))
        # The export: the sessions kept, each as the export of those alone.
        unique = os.path.join(self.dir.name, "unique.txt")
        chosen = os.path.join(self.dir.name, "chosen.txt")
        done = self.tool("export", self.path, "--unique", "-o", unique)
        self.assertIn(b"3 repeated sessions left out", done.stdout + done.stderr)
        self.tool("export", self.path, "--sessions", "1,3-5,7", "-o", chosen)
        with open(unique, "rb") as a, open(chosen, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_shared_among_workers_as_on_one_thread_and_long_lines(self):
        sessions = []
        for s in range(12000):
            text = f"text {s % 4000}  of  the digest"
            sessions.append([f"Told by {s % 4000}", text.upper() if s // 4000 == 1 else text])
        long_line = "x" * (3 << 20)
        sessions += [["Told by long", long_line + "a"], ["Told by LONG", long_line.upper() + "A"],
                     ["Told by long", long_line + "b"]]
        write(self.path, sessions, end="\n")
        one = self.tool("list", self.path, "--repeats", "--threads", "1").stdout
        self.assertEqual(self.tool("list", self.path, "--repeats", "--threads", "4").stdout, one)
        lines = one.decode().splitlines()
        self.assertEqual(lines[-1], "12001\t12002")
        self.assertEqual(len(lines), 4000 + 1)
        self.assertEqual(lines[0], "1\t4001,8001")

    def test_refusals(self):
        write(self.path, SESSIONS)
        for args, message in [
            (["list", self.path, "--unique", "--repeats"], "--repeats and --unique"),
            (["list", self.path, "--repeats", "--format", "csv"], "--repeats and --format"),
            (["export", self.path, "--unique", "--sessions", "1"], "--unique goes with neither"),
            (["find", self.path, "--repeats", "--containing", "x"], "unknown option"),
        ]:
            with self.subTest(args=args):
                done = subprocess.run([TOOL, *args, "-s", "Told by"], capture_output=True)
                self.assertEqual(done.returncode, 2)
                self.assertIn(message, done.stderr.decode())


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
