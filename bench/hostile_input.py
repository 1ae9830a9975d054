#!/usr/bin/env python3
"""Time and peak resident memory of the real program on hostile input: the
import of a million empty JSON objects and of a series of
objects (twice the input must take at most 2.2 times as long), of a 300 MB file and of 300 MB through a pipe, and the
editor's start-up and save beside a sparse player.dat of 4 GiB.

Usage: hostile_input.py VELKEDIT
"""
import os
import subprocess
import sys
import tempfile
import time

from pty_editor import editor_in_pty, read_until

GIB = 1 << 30


def num(v):
    return (" " if v >= 0 else "-") + str(abs(v)) + " "


def roster(count, alias_length=0):
    lines = [num(count)]
    for p in range(1, count + 1):
        alias = f"Alias {p}"
        lines += [f"Real Name {p}", alias + "x" * (alias_length - len(alias)), "Weapon", "Armour"]
        lines += [num(p * 1000 + f) for f in range(1, 18)]
    return "".join(l + "\r\n" for l in lines).encode()


# GNU time measures the program's own peak: a child of this script would
# count the script's memory from before its exec.
TIME = "/usr/bin/time"


def timed(argv, peak_file):
    return [TIME, "-f", "%M", "-o", peak_file] + argv


def peak_mib(peak_file):
    with open(peak_file) as f:
        return int(f.read().split()[-1]) / 1024


def measure(argv, cwd, stdin=None, feed=None):
    """Runs argv; returns (seconds, peak RSS in MiB, status, stderr's first line)."""
    peak_file = os.path.join(cwd, "peak.txt")
    start = time.monotonic()
    proc = subprocess.Popen(timed(argv, peak_file), cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    if feed:
        try:
            feed(proc.stdin)
        except BrokenPipeError:
            pass
        proc.stdin.close()
    err = proc.stderr.read().decode(errors="replace")
    status = proc.wait()
    elapsed = time.monotonic() - start
    # The first complaint, and the last one when there are more (the one
    # that stopped the reading).
    lines = [l for l in err.splitlines()
             if not l.startswith("Command exited") and "nothing was changed" not in l and ": ... and " not in l]
    said = " / ".join(dict.fromkeys(lines[:1] + lines[-1:]))
    return elapsed, peak_mib(peak_file), status, said


def import_of(binary, game, n, obj):
    path = os.path.join(game, "objects.json")
    with open(path, "w") as out:
        out.write("[" + ",".join([obj] * n) + "]")
    size = os.path.getsize(path)
    runs = [measure([binary, "import", "players", path], game) for _ in range(5)]
    os.remove(path)
    best = min(runs)
    return size, best


def objects(binary, game):
    size, (t, rss, status, err) = import_of(binary, game, 1_000_000, "{}")
    print(f"import of 1,000,000 empty objects ({size / 1e6:.1f} MB): {t:.3f} s, peak RSS {rss:.1f} MiB, "
          f"status {status}: {err}")
    print("import of N objects with one unknown key (every object: 22 problems), best of 5")
    times = {}
    for n in (250_000, 500_000, 1_000_000):
        size, (t, rss, _, _) = import_of(binary, game, n, '{"Experiense":1}')
        times[n] = t
        print(f"  {n:>9,} objects ({size / 1e6:.1f} MB): {t:.3f} s, peak RSS {rss:.1f} MiB")
    for n in (500_000, 1_000_000):
        print(f"  time for {n:,} / for {n // 2:,}: {times[n] / times[n // 2]:.2f}x")


def big_files(binary, game):
    path = os.path.join(game, "big.json")
    with open(path, "w") as out:
        out.write("[")
    os.truncate(path, 300_000_000)
    t, rss, status, err = measure([binary, "import", "players", path], game)
    print(f"import of a 300 MB file: {t:.3f} s, peak RSS {rss:.1f} MiB, status {status}: {err}")
    os.remove(path)

    def pipe(to):
        block = b"{}," * (1 << 20)
        to.write(b"[")
        for _ in range(300_000_000 // len(block)):
            to.write(block)

    t, rss, status, err = measure([binary, "import", "players", "-"], game, subprocess.PIPE, pipe)
    print(f"import of 300 MB through a pipe: {t:.3f} s, peak RSS {rss:.1f} MiB, status {status}: {err}")


def editor(binary, game):
    """Starts the editor in an 80x25 pty; returns (pid, fd)."""
    return editor_in_pty(timed([binary], EDITOR_PEAK), game)


def startup_beside_sparse(binary, game):
    player = os.path.join(game, "player.dat")
    with open(player, "wb") as out:
        out.write(roster(908))
    os.truncate(player, 4 * GIB)
    start = time.monotonic()
    pid, fd = editor(binary, game)
    read_until(fd, b"Error 7")
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    print(f"start-up beside a 4 GiB sparse player.dat: {time.monotonic() - start:.3f} s to Error 7, "
          f"peak RSS {peak_mib(EDITOR_PEAK):.1f} MiB, status {os.waitstatus_to_exitcode(status)}")


def save_beside_sparse(binary, game):
    player = os.path.join(game, "player.dat")
    with open(player, "wb") as out:
        out.write(roster(908))
    with open(os.path.join(game, "time.dat"), "w") as out:
        out.write(time.strftime("%m-%d-%Y") + "\r\n")   # no maintenance warning
    pid, fd = editor(binary, game)
    read_until(fd, b"Quit")
    os.write(fd, b"p")   # the player editor: the save writes player.dat
    read_until(fd, b"Weapon name")
    os.write(fd, b"q")
    time.sleep(0.2)
    os.truncate(player, 4 * GIB)
    os.write(fd, b"q")
    read_until(fd, b"Save changes?")
    start = time.monotonic()
    os.write(fd, b"y")
    read_until(fd, b"Write yours over it?")
    refused = time.monotonic() - start
    os.write(fd, b"n")   # cancels the save, the edits stay: back at the menu
    time.sleep(0.2)
    os.truncate(player, len(roster(908)))
    os.write(fd, b"q")
    read_until(fd, b"Save changes?")
    start = time.monotonic()
    os.write(fd, b"y")
    _, status = os.waitpid(pid, 0)
    saved = time.monotonic() - start
    os.close(fd)
    print(f"save beside a 4 GiB sparse player.dat: asked about in {refused:.3f} s, N kept the session; "
          f"saved again once it was put right in {saved:.3f} s; peak RSS {peak_mib(EDITOR_PEAK):.1f} MiB, "
          f"status {os.waitstatus_to_exitcode(status)}")


EDITOR_PEAK = ""


def session_at_the_limit(binary, game):
    """Start-up, the player editor and a save of a player.dat just below its
    16 MiB limit (908 aliases of 18,000 characters)."""
    player = os.path.join(game, "player.dat")
    with open(player, "wb") as out:
        out.write(roster(908, 18_000))
    size = os.path.getsize(player)
    with open(os.path.join(game, "time.dat"), "w") as out:
        out.write(time.strftime("%m-%d-%Y") + "\r\n")
    start = time.monotonic()
    pid, fd = editor(binary, game)
    read_until(fd, b"Quit")
    started = time.monotonic() - start
    os.write(fd, b"p")
    read_until(fd, b"Weapon name")
    os.write(fd, b"q")
    time.sleep(0.2)
    os.write(fd, b"q")
    read_until(fd, b"Save changes?")
    start = time.monotonic()
    os.write(fd, b"y")
    _, status = os.waitpid(pid, 0)
    saved = time.monotonic() - start
    os.close(fd)
    print(f"a player.dat of {size / 1048576:.1f} MiB: start-up {started:.3f} s, save {saved:.3f} s, "
          f"peak RSS {peak_mib(EDITOR_PEAK):.1f} MiB, status {os.waitstatus_to_exitcode(status)}")


def main():
    global EDITOR_PEAK
    binary = os.path.abspath(sys.argv[1])
    if not os.access(TIME, os.X_OK):
        raise SystemExit(f"{TIME} (GNU time) is needed")
    with tempfile.TemporaryDirectory() as game:
        EDITOR_PEAK = os.path.join(game, "editor-peak.txt")
        objects(binary, game)
        big_files(binary, game)
        startup_beside_sparse(binary, game)
        save_beside_sparse(binary, game)
        session_at_the_limit(binary, game)


main()
