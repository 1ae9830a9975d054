#!/usr/bin/env python3
"""The change log's cost: a one-field save of 908 players beside a 512 KiB
log (the player editor, N, then Q Q Y: timed from Y to the end of the
process) against a durable write of the same player.dat plus one appended,
synced record, side by side, median of 5; the bytes that save adds to the
log and, under strace when it is there, the fsyncs it makes and the bytes it
writes into the log; then `velkedit log` on a full log and three rotated
ones: time and peak RSS, in text and JSON, with and without --player, and
on one log of 60 MiB.

Usage: change_log.py VELKEDIT
"""
import json
import os
import re
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from pty_editor import editor_in_pty, read_until

TIME = "/usr/bin/time"
LOG_LIMIT = 1024 * 1024


def num(v):
    return (" " if v >= 0 else "-") + str(abs(v)) + " "


def roster(count):
    lines = [num(count)]
    for p in range(1, count + 1):
        lines += [f"Real Name {p}", f"Alias {p}", "Weapon", "Armour"]
        lines += [num(p * 1000 + f) for f in range(1, 18)]
    return "".join(l + "\r\n" for l in lines).encode()


def record(n):
    return json.dumps({"time": "2026-12-22T10:00:00+01:00", "user": "sysop", "uid": 1000, "sudoUser": "",
                       "action": "save", "file": "player.dat", "who": f"Real Name {n % 908 + 1}",
                       "alias": f"Alias {n % 908 + 1}", "change": "changed", "field": "Experience",
                       "old": str(n), "new": str(n + 1)}, separators=(",", ":")) + "\n"


def log_of(size):
    out, n = [], 0
    total = 0
    while True:
        line = record(n)
        if total + len(line) > size:
            return "".join(out)
        out.append(line)
        total += len(line)
        n += 1


def game(dir, log_size):
    with open(os.path.join(dir, "player.dat"), "wb") as out:
        out.write(roster(908))
    with open(os.path.join(dir, "time.dat"), "w") as out:
        out.write(time.strftime("%m-%d-%Y") + "\r\n")   # no maintenance warning
    with open(os.path.join(dir, "velklog"), "w") as out:
        out.write(log_of(log_size))


def one_field_save(argv, dir):
    """Seconds from Y to the end of the editor."""
    pid, fd = editor_in_pty(argv, dir)
    read_until(fd, b"Quit", 20)
    os.write(fd, b"p")
    read_until(fd, b"Weapon name", 20)
    os.write(fd, b"n")   # In the Inn: one value, redrawn
    select.select([fd], [], [], 20)
    os.read(fd, 65536)
    os.write(fd, b"q")
    read_until(fd, b"Quit", 20)
    os.write(fd, b"q")
    read_until(fd, b"Save changes?", 20)
    start = time.monotonic()
    os.write(fd, b"y")
    _, status = os.waitpid(pid, 0)
    elapsed = time.monotonic() - start
    os.close(fd)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"the editor ended with status {os.waitstatus_to_exitcode(status)}")
    return elapsed


def durable_write(dir, data, line):
    """The same player.dat written aside, synced and renamed in, the folder
    synced, and one record appended and synced."""
    start = time.monotonic()
    temp = os.path.join(dir, ".player.dat.tmp")
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    os.write(fd, data)
    os.fsync(fd)
    os.close(fd)
    os.rename(temp, os.path.join(dir, "player.dat"))
    dfd = os.open(dir, os.O_RDONLY)
    os.fsync(dfd)
    os.close(dfd)
    fd = os.open(os.path.join(dir, "velklog"), os.O_WRONLY | os.O_APPEND)
    os.write(fd, line.encode())
    os.fsync(fd)
    os.close(fd)
    return time.monotonic() - start


def save_figures(binary, base):
    saves, writes, added = [], [], []
    for _ in range(5):
        with tempfile.TemporaryDirectory(dir=base) as dir:
            game(dir, 512 * 1024)
            before = os.path.getsize(os.path.join(dir, "velklog"))
            saves.append(one_field_save([binary], dir))
            added.append(os.path.getsize(os.path.join(dir, "velklog")) - before)
        with tempfile.TemporaryDirectory(dir=base) as dir:
            game(dir, 512 * 1024)
            writes.append(durable_write(dir, roster(908), record(1)))
    save, write = statistics.median(saves), statistics.median(writes)
    print(f"one-field save of 908 players beside a 512 KiB log: {save * 1000:.1f} ms "
          f"(runs {', '.join(f'{s * 1000:.1f}' for s in saves)}); durable write of player.dat plus one synced "
          f"record: {write * 1000:.2f} ms (runs {', '.join(f'{w * 1000:.2f}' for w in writes)}); "
          f"{save / write:.1f}x, medians of 5")
    print(f"bytes the save added to the log: {statistics.median(added):.0f}")
    if shutil.which("strace"):
        with tempfile.TemporaryDirectory(dir=base) as dir:
            game(dir, 512 * 1024)
            trace = os.path.join(base, "strace.txt")
            one_field_save(["/usr/bin/strace", "-f", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,write",
                            binary], dir)
            syncs, logged = [], 0
            with open(trace) as f:
                for line in f:
                    m = re.search(r"\b(fsync|fdatasync)\((\d+)<([^>]*)>", line)
                    if m:
                        syncs.append(os.path.relpath(m.group(3), dir))
                    m = re.search(r"\bwrite\(\d+<[^>]*/\.?velklog[^/>]*>.*= (\d+)$", line)
                    if m:
                        logged += int(m.group(1))
            print(f"fsyncs of that save: {len(syncs)} ({', '.join(syncs)}); bytes written to velklog: {logged}")


def log_command(binary, base):
    with tempfile.TemporaryDirectory(dir=base) as dir:
        game(dir, LOG_LIMIT)
        for n in (1, 2, 3):
            shutil.copy(os.path.join(dir, "velklog"), os.path.join(dir, f"velklog.{n}"))
        records = 4 * log_of(LOG_LIMIT).count("\n")
        peak = os.path.join(base, "peak.txt")
        for label, extra in (("text", []), ("json", ["--format", "json"]), ("--player", ["--player", "Alias 7"])):
            runs = []
            for _ in range(5):
                start = time.monotonic()
                subprocess.run([TIME, "-f", "%M", "-o", peak, binary, "-C", dir, "log"] + extra,
                               stdout=subprocess.DEVNULL, check=True)
                runs.append(time.monotonic() - start)
            with open(peak) as f:
                rss = int(f.read().split()[-1]) / 1024
            print(f"velkedit log {label} of a full log and three rotated ones ({records:,} records, 4 MiB): "
                  f"{statistics.median(runs) * 1000:.0f} ms, peak RSS {rss:.1f} MiB, median of 5")


def log_command_of_one_large_log(binary, base):
    """An old log that an earlier version let grow to 60 MiB: the memory
    stays what it is for a small one."""
    with tempfile.TemporaryDirectory(dir=base) as dir:
        game(dir, 0)
        one = log_of(LOG_LIMIT)
        with open(os.path.join(dir, "velklog"), "w") as out:
            for _ in range(60):
                out.write(one)
        peak = os.path.join(base, "peak.txt")
        start = time.monotonic()
        subprocess.run([TIME, "-f", "%M", "-o", peak, binary, "-C", dir, "log"], stdout=subprocess.DEVNULL,
                       check=True)
        elapsed = time.monotonic() - start
        with open(peak) as f:
            rss = int(f.read().split()[-1]) / 1024
        print(f"velkedit log text of one 60 MiB log ({60 * one.count(chr(10)):,} records): {elapsed:.2f} s, "
              f"peak RSS {rss:.1f} MiB")


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as base:
        save_figures(binary, base)
        log_command(binary, base)
        log_command_of_one_large_log(binary, base)


main()
