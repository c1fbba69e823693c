#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""contrib/dask on a local cluster: a scheduler and three worker processes
on 127.0.0.1, the corpus's rows and exports compared byte for byte with one
sieveline-cli run over the same files.

Usage: test_sieveline_dask.py SIEVELINE_CLI
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sieveline_dask  # noqa: E402

TOOL = None
SPLIT = 48 << 10  # small, so that the larger digests go in ranges


def digest(seed, sessions):
    rnd = random.Random(seed)
    lines = ["header"] * rnd.randint(0, 3)
    for s in range(sessions):
        lines.append(f"Told by {seed}-{s}")
        for i in range(rnd.choice([0, 2, 5, 12, 40])):
            r = rnd.random()
            lines.append("12 марта: date" if r < 0.03 else
                         "ENDS here" if r < 0.05 else
                         f"wife and neighbour {i}\tёж" if r < 0.2 else
                         f"text {i} of {s}\b\f")
    return ("\r\n".join(lines) + "\r\n").encode()


class Corpus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        from dask.distributed import LocalCluster
        cls.cluster = LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                   host="127.0.0.1", dashboard_address=None)
        cls.dir = tempfile.TemporaryDirectory()
        folder = os.path.join(cls.dir.name, "corpus")
        os.mkdir(folder)
        cls.files = []
        for i in range(16):
            path = os.path.join(folder, f"digest-{i:02}.txt")
            with open(path, "wb") as f:
                f.write(digest(i, 40 if i % 4 else 900))  # every fourth over SPLIT
            cls.files.append(path)
        # One in windows-1251, one with a byte that is no UTF-8.
        with open(cls.files[5], "wb") as f:
            f.write("Told by Я\r\nжена\r\nTold by Ю\r\n".encode("cp1251"))
        with open(cls.files[6], "ab") as f:
            f.write(b"Told by \xff\r\nwife\r\n")
        cls.folder = folder
        cls.common = ["-s", "Told by", "-e", "ENDS", "--no-presets", "--offset", "-1"]

    @classmethod
    def tearDownClass(cls):
        cls.cluster.close()
        cls.dir.cleanup()

    def one_run(self, command, *args):
        return subprocess.run([TOOL, command, *self.files, *self.common, *args, "--format",
                               "jsonl"], capture_output=True).stdout

    def test_rows_on_the_cluster_are_one_runs(self):
        self.assertTrue(any(b is not None for _, b, _ in sieveline_dask.plan(self.files, SPLIT)))
        for command, args in [("list", []), ("find", ["--containing", "wife", "-i",
                                                      "--containing", "neighbour"])]:
            with self.subTest(command=command):
                rows = sieveline_dask.run_corpus(command, [self.folder], self.common + args,
                                                 tool=TOOL, split_bytes=SPLIT,
                                                 scheduler=self.cluster.scheduler_address)
                self.assertEqual(rows, self.one_run(command, *args))
                self.assertGreater(rows.count(b'"type":"session"'), 300)

    def test_the_exports_on_the_cluster_are_one_runs(self):
        args = ["--containing", "wife"]
        mine = os.path.join(self.dir.name, "dask-out")
        names = sieveline_dask.run_corpus("export", [self.folder], self.common + args, tool=TOOL,
                                          split_bytes=SPLIT, out_dir=mine,
                                          scheduler=self.cluster.scheduler_address)
        theirs = os.path.join(self.dir.name, "one-out")
        os.mkdir(theirs)
        subprocess.run([TOOL, "export", *self.files, *self.common, *args, "-d", theirs],
                       capture_output=True, check=True)
        self.assertEqual(sorted(names), sorted(os.listdir(theirs)))
        self.assertEqual(len(names), 16)
        for name in names:
            with open(os.path.join(mine, name), "rb") as a, \
                    open(os.path.join(theirs, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_the_command_with_a_list_and_a_file_that_fails(self):
        listing = os.path.join(self.dir.name, "list.txt")
        missing = os.path.join(self.dir.name, "missing.txt")
        chosen = [self.files[0], missing, self.files[4]]
        with open(listing, "w", encoding="utf-8") as f:
            f.write("\n".join(chosen) + "\n")
        out = os.path.join(self.dir.name, "rows.jsonl")
        status = sieveline_dask.main(["list", "@" + listing, "--scheduler",
                                      self.cluster.scheduler_address, "--tool", TOOL,
                                      "--split-bytes", str(SPLIT), "-o", out, "--", *self.common])
        self.assertEqual(status, 0)
        one = subprocess.run([TOOL, "list", *chosen, *self.common, "--format", "jsonl"],
                             capture_output=True).stdout
        with open(out, "rb") as f:
            self.assertEqual(f.read(), one)
        self.assertIn(b'"type":"error"', one)
        # A command line the tool refuses fails the run.
        self.assertEqual(sieveline_dask.main(["list", self.files[0], "--scheduler",
                                              self.cluster.scheduler_address, "--tool", TOOL,
                                              "--", "--bogus"]), 2)


class WithoutAScheduler(unittest.TestCase):
    def test_a_local_cluster_of_its_own(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "a.txt")
            with open(path, "wb") as f:
                f.write(digest(99, 300))
            args = ["-s", "Told by", "--no-presets"]
            rows = sieveline_dask.run_corpus("list", [path], args, tool=TOOL, workers=2,
                                             split_bytes=8 << 10)
            one = subprocess.run([TOOL, "list", path, *args, "--format", "jsonl"],
                                 capture_output=True).stdout
            self.assertEqual(rows, one)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
