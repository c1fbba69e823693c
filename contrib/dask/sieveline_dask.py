#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A corpus of digests on a Dask cluster: sieveline-cli's find, list or
export --containing over many files, one task a file, or one a byte range
(--range) for a file over a size, the rows gathered in order and numbered
as one run over all the files numbers them, the exports written into one
folder.

    python3 sieveline_dask.py list|find|export [options] PATH... [-- TOOL-OPTIONS...]

PATH is a digest, a folder (its files, by name), or @LIST (a file that names
one digest a line). TOOL-OPTIONS go to every sieveline-cli call as they
stand (-s MARK, --containing TERM, --encoding NAME, ...). Without
--scheduler the tasks run on a LocalCluster on this machine.

As a module: run_corpus(...) returns the gathered JSON Lines (list, find)
or writes the exports (export); gather_rows(...) renumbers the rows of a
file's ranges.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

# A file that starts so is compressed: its bytes are no text's, and it is
# read whole, in one task.
_COMPRESSED = (b"\x1f\x8b", b"BZh", b"\xfd7zXZ\x00", b"\x28\xb5\x2f\xfd", b"\x04\x22\x4d\x18",
               b"PK\x03\x04")

DEFAULT_SPLIT = 256 << 20  # a file over this many bytes is read in ranges of about this size


class ToolFailed(RuntimeError):
    """sieveline-cli refused the command line (exit status 2)."""


def corpus_files(paths):
    """The digests PATHs name, in order: a folder's regular files by name,
    @LIST's lines."""
    files = []
    for p in paths:
        if p.startswith("@"):
            with open(p[1:], encoding="utf-8") as f:
                files.extend(line.rstrip("\n") for line in f if line.strip())
        elif os.path.isdir(p):
            files.extend(os.path.join(p, n) for n in sorted(os.listdir(p))
                         if os.path.isfile(os.path.join(p, n)))
        else:
            files.append(p)
    return files


def _compressed(path):
    try:
        with open(path, "rb") as f:
            head = f.read(6)
    except OSError:
        return False  # the tool says what is wrong with it
    return any(head.startswith(m) for m in _COMPRESSED)


def plan(files, split_bytes):
    """The tasks: (file, start, end) for each range of a file over
    split_bytes, (file, None, None) for a file read whole."""
    tasks = []
    for f in files:
        try:
            size = os.path.getsize(f)
        except OSError:
            size = 0
        if not split_bytes or size <= split_bytes or _compressed(f):
            tasks.append((f, None, None))
            continue
        parts = -(-size // split_bytes)
        cuts = [size * i // parts for i in range(parts + 1)]
        tasks.extend((f, a, b) for a, b in zip(cuts, cuts[1:]))
    return tasks


def _range_args(start, end):
    return [] if start is None else ["--range", f"{start}:{end}"]


def rows_task(tool, command, path, start, end, args):
    """One task of list or find: the tool's JSON Lines for a file or a
    range of it."""
    done = subprocess.run([tool, command, path, *args, "--format", "jsonl",
                           *_range_args(start, end)], capture_output=True)
    if done.returncode == 2 and not done.stdout:
        raise ToolFailed(done.stderr.decode("utf-8", "replace").strip())
    return done.stdout


def export_task(tool, path, start, end, args):
    """One task of export: the name and the bytes of the file the tool
    writes, made in a folder of the worker's own (so the workers need no
    folder in common), or the error line."""
    with tempfile.TemporaryDirectory() as folder:
        done = subprocess.run([tool, "export", path, *args, "-d", folder,
                               *_range_args(start, end)], capture_output=True)
        if done.returncode == 2:
            raise ToolFailed(done.stderr.decode("utf-8", "replace").strip())
        written = [n for n in os.listdir(folder)]
        if done.returncode != 0 or len(written) != 1:
            return None, done.stderr
        with open(os.path.join(folder, written[0]), "rb") as f:
            return written[0], f.read()


def _dumps(obj):
    # As the tool writes its objects: no spaces, UTF-8 as it stands.
    return json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode() + b"\n"


def gather_rows(pieces):
    """A file's JSON Lines from its ranges' (in order), as one run over the
    whole file writes them: one begin and one end, the sessions and lines
    numbered on from the ranges before. One piece is the file's own, kept
    as it stands."""
    if len(pieces) == 1:
        return pieces[0]
    out = []
    begin, end = None, None
    sessions = lines = found = 0
    for piece in pieces:
        objects = [json.loads(line) for line in piece.decode("utf-8").splitlines()]
        errors = [o for o in objects if o["type"] == "error"]
        if errors:
            # The file failed: as one run, its rows so far and the error.
            if begin is not None:
                out.append(_dumps(begin))
            out.extend(_dumps(o) for o in errors[:1])
            return b"".join(out)
        for o in objects:
            if o["type"] == "begin":
                if begin is None:
                    o.pop("range", None)
                    begin = o
                    out.append(b"")  # the begin's place, filled at the end
            elif o["type"] == "session":
                o["session"] += sessions
                o["line"] += lines
                if "term_lines" in o:
                    o["term_lines"] = [n + lines for n in o["term_lines"]]
                out.append(_dumps(o))
            elif o["type"] == "end":
                sessions += o["sessions"]
                lines += o["lines"]
                found += o.get("found", 0)
                end = o
    out[0] = _dumps(begin)
    end.pop("range", None)
    end["sessions"], end["lines"] = sessions, lines
    if "found" in end:
        end["found"] = found
    out.append(_dumps(end))
    return b"".join(out)


def _client(scheduler, workers):
    from dask.distributed import Client, LocalCluster
    if scheduler:
        return Client(scheduler), None
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None)
    return Client(cluster), cluster


def run_corpus(command, paths, args=(), tool="sieveline-cli", scheduler=None,
               split_bytes=DEFAULT_SPLIT, out=None, out_dir=None, workers=3):
    """Runs `command` (list, find or export) over the digests `paths` name.
    list and find: the JSON Lines of all the files, as one sieveline-cli
    run over them writes them, written to `out` (a path or a binary stream)
    as each file's are ready, or returned when `out` is None. export:
    writes each file's export into `out_dir` and returns the names
    written. Each file is one task, or one a range when it is over
    `split_bytes`. On the cluster at `scheduler`, or on a LocalCluster of
    `workers` processes."""
    if command not in ("list", "find", "export"):
        raise ValueError(f"no such command: {command}")
    files = corpus_files(paths)
    tasks = plan(files, split_bytes)
    client, cluster = _client(scheduler, workers)
    try:
        # The tasks are this module's functions: every worker gets it.
        client.upload_file(os.path.abspath(__file__))
        if command == "export":
            futures = [client.submit(export_task, tool, f, a, b, list(args), pure=False)
                       for f, a, b in tasks]
        else:
            futures = [client.submit(rows_task, tool, command, f, a, b, list(args), pure=False)
                       for f, a, b in tasks]
        # Taken in order, a file at a time, each result let go once written:
        # the client holds one file's results, the workers the rest.
        if command == "export":
            return _write_exports(_by_file(tasks, futures), out_dir)
        if out is None:
            return b"".join(gather_rows(pieces) for _, pieces in _by_file(tasks, futures))
        with open(out, "wb") if isinstance(out, str) else _Kept(out) as f:
            for _, pieces in _by_file(tasks, futures):
                f.write(gather_rows(pieces))
        return None
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


class _Kept:
    """A stream given, left open."""

    def __init__(self, stream):
        self.stream = stream

    def __enter__(self):
        return self.stream

    def __exit__(self, *exc):
        self.stream.flush()
        return False


def _by_file(tasks, futures):
    """(file, its tasks' results in order) for each file in turn."""
    i = 0
    while i < len(tasks):
        f = tasks[i][0]
        pieces = []
        while i < len(tasks) and tasks[i][0] == f:
            pieces.append(futures[i].result())
            futures[i].release()
            futures[i] = None
            i += 1
        yield f, pieces


def _write_exports(by_file, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for f, pieces in by_file:
        if any(name is None for name, _ in pieces):
            failed = next(text for name, text in pieces if name is None)
            sys.stderr.write(failed.decode("utf-8", "replace"))
            continue
        name = pieces[0][0]
        with open(os.path.join(out_dir, name), "wb") as out:
            for _, data in pieces:
                out.write(data)
        written.append(name)
    return written


def main(argv=None):
    argv = list(sys.argv[1:] if argv is None else argv)
    tool_args = []
    if "--" in argv:
        at = argv.index("--")
        argv, tool_args = argv[:at], argv[at + 1:]
    p = argparse.ArgumentParser(prog="sieveline_dask.py", description=__doc__.split("\n\n")[0])
    p.add_argument("command", choices=["list", "find", "export"])
    p.add_argument("paths", nargs="+", metavar="PATH")
    p.add_argument("--scheduler", help="the address of a Dask scheduler (default: a LocalCluster)")
    p.add_argument("--workers", type=int, default=3, help="the LocalCluster's worker processes")
    p.add_argument("--split-bytes", type=int, default=DEFAULT_SPLIT,
                   help="read a file over this many bytes in ranges of about this size "
                        "(0: every file whole)")
    p.add_argument("--tool", default="sieveline-cli", help="the sieveline-cli the workers run")
    p.add_argument("-o", "--out", help="list, find: the JSON Lines file (default: standard output)")
    p.add_argument("-d", "--out-dir", default=".", help="export: the folder of the exports")
    o = p.parse_args(argv)
    try:
        rows = run_corpus(o.command, o.paths, tool_args, tool=o.tool, scheduler=o.scheduler,
                          split_bytes=o.split_bytes,
                          out=o.out if o.out is not None or o.command == "export"
                          else sys.stdout.buffer,
                          out_dir=o.out_dir, workers=o.workers)
    except ToolFailed as e:
        sys.stderr.write(f"{e}\n")
        return 2
    del rows
    return 0


if __name__ == "__main__":
    sys.exit(main())
